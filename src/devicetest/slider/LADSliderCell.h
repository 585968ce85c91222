#pragma once

#include <QImage>
#include <QMargins>
#include <QRectF>

#include <memory>

class QPainter;

// An image for a stretched bar: the cap insets are the edges that keep their
// size, and only the part between them stretches.
struct LADBarImage
{
    QImage image;
    QMargins capInsets;
    bool isNull() const { return image.isNull(); }
};

// How a LADSlider draws itself from pictures: the knob image centred in the
// knob's place, the minimum-value image from the bar's start to the knob's
// centre and the maximum-value image from there to the bar's end.
class LADSliderCell
{
public:
    // A plain cell (the base look) until images are given.
    LADSliderCell() = default;

    // A cell drawing the knob; none for a null image.
    static std::unique_ptr<LADSliderCell> initWithKnobImage(const QImage &knobImage);
    // A cell drawing knob and bar; none when any image is null.
    static std::unique_ptr<LADSliderCell> initWithKnobImage(const QImage &knobImage,
                                                            const LADBarImage &minimumValueImage,
                                                            const LADBarImage &maximumValueImage);

    QImage knobImage() const { return m_knobImage; }
    void setKnobImage(const QImage &image) { m_knobImage = image; }
    LADBarImage minimumValueImage() const { return m_minimumValueImage; }
    void setMinimumValueImage(const LADBarImage &image) { m_minimumValueImage = image; }
    LADBarImage maximumValueImage() const { return m_maximumValueImage; }
    void setMaximumValueImage(const LADBarImage &image) { m_maximumValueImage = image; }
    bool hasBarImages() const;

    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    // Where the knob image was last placed.
    QRectF currentKnobRect() const { return m_currentKnobRect; }
    void setCurrentKnobRect(const QRectF &rect) { m_currentKnobRect = rect; }

    // The knob image's place in the knob rectangle: centred at its own size.
    // Remembers it as the current knob rectangle.
    QRectF placeKnob(const QRectF &knobRect);
    void drawKnob(QPainter &painter, const QRectF &knobRect);
    void drawBarInside(QPainter &painter, const QRectF &barRect, bool flipped) const;

    // Where the two bar images go in the bar rectangle, split at the centre of
    // the current knob rectangle.
    QRectF beforeKnobRect(const QRectF &barRect) const;
    QRectF afterKnobRect(const QRectF &barRect) const;

private:
    QImage m_knobImage;
    LADBarImage m_minimumValueImage;
    LADBarImage m_maximumValueImage;
    QRectF m_currentKnobRect;
    bool m_vertical = false;
};
