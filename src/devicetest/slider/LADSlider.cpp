/*
 * Draws a QSlider through a LADSliderCell that it owns. Image setters hand their image to the cell
 * and repaint, and bar images first go through preparedBarImage for the current orientation. Each
 * paint with a knob image asks the style for the groove and handle rectangles, places the knob,
 * draws either the cell's bar or the style's own groove, and then draws the knob image. Without a
 * knob image the paint is QSlider's own.
 */
#include "devicetest/slider/LADSlider.h"

#include "devicetest/slider/Rotated.h"

#include <QPainter>
#include <QStyleOptionSlider>

LADSlider::LADSlider(Qt::Orientation orientation, QWidget *parent)
    : LADSlider(std::make_unique<LADSliderCell>(), parent)
{
    // The delegated constructor always builds a horizontal slider, so the requested orientation is
    // applied afterwards.
    setOrientation(orientation);
}

LADSlider::LADSlider(std::unique_ptr<LADSliderCell> cell, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_cell(std::move(cell))
{
}

LADSlider::~LADSlider() = default;

LADSlider *LADSlider::initWithKnobImage(const QImage &knobImage, QWidget *parent)
{
    std::unique_ptr<LADSliderCell> cell = LADSliderCell::initWithKnobImage(knobImage);
    // A null knob image makes the cell factory return none, and then no slider is made.
    return cell ? new LADSlider(std::move(cell), parent) : nullptr;
}

LADSlider *LADSlider::initWithKnobImage(const QImage &knobImage, const QImage &minimumValueImage,
                                        const QImage &maximumValueImage, QWidget *parent)
{
    std::unique_ptr<LADSliderCell> cell = LADSliderCell::initWithKnobImage(
        knobImage, LADBarImage{minimumValueImage, {}}, LADBarImage{maximumValueImage, {}});
    if (!cell)
        return nullptr;
    auto *slider = new LADSlider(std::move(cell), parent);
    // The cell's images go through the same preparation as later ones.
    slider->setMinimumValueImage(LADBarImage{minimumValueImage, {}});
    slider->setMaximumValueImage(LADBarImage{maximumValueImage, {}});
    return slider;
}

void LADSlider::setKnobImage(const QImage &image)
{
    m_cell->setKnobImage(image);
    update();
}

LADBarImage LADSlider::preparedBarImage(const LADBarImage &image, bool minimum, Qt::Orientation orientation)
{
    // A null image, or one that already has cap insets, goes to the cell unchanged.
    if (image.isNull() || !image.capInsets.isNull())
        return image;
    // For example, a 10-pixel-wide horizontal minimum image gets a left inset of 9, so only its
    // rightmost column stretches; a maximum image gets a right inset of 9, so only its leftmost
    // column stretches.
    const int cap = image.image.width() - 1;
    if (orientation == Qt::Horizontal)
        return LADBarImage{image.image, minimum ? QMargins(cap, 0, 0, 0) : QMargins(0, 0, cap, 0)};
    // On a vertical slider the image is first turned 90° counter-clockwise, so the insets count
    // rows: a minimum image keeps its bottom rows and stretches its top row.
    const QImage turned = Rotated::imageRotated(image.image, 90);
    return LADBarImage{turned, minimum ? QMargins(0, 0, 0, cap) : QMargins(0, cap, 0, 0)};
}

void LADSlider::setMinimumValueImage(const LADBarImage &image)
{
    // The orientation is read at the moment the image is set. Changing the orientation later does
    // not prepare an image that was set earlier a second time.
    m_cell->setMinimumValueImage(preparedBarImage(image, true, orientation()));
    update();
}

void LADSlider::setMaximumValueImage(const LADBarImage &image)
{
    m_cell->setMaximumValueImage(preparedBarImage(image, false, orientation()));
    update();
}

void LADSlider::paintEvent(QPaintEvent *event)
{
    if (m_cell->knobImage().isNull()) {
        QSlider::paintEvent(event);
        return;
    }
    // Set on every paint, because the cell splits the bar along this axis and the orientation may
    // have changed.
    m_cell->setVertical(orientation() == Qt::Vertical);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    QPainter painter(this);
    // The bar meets the knob where the knob is about to be drawn.
    m_cell->placeKnob(QRectF(handle));
    if (m_cell->hasBarImages()) {
        m_cell->drawBarInside(painter, QRectF(groove), true);
    } else {
        // Only the groove is asked for, so the style does not paint its own handle under the knob
        // image.
        option.subControls = QStyle::SC_SliderGroove;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
    // drawKnob places the knob again from the same handle rectangle, so the stored rectangle stays
    // the same.
    m_cell->drawKnob(painter, QRectF(handle));
}

void LADSlider::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    // Repaints the whole widget after the press moves the value, because the bar images follow the
    // knob.
    update();
}
