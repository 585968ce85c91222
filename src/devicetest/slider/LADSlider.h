#pragma once

#include "devicetest/slider/LADSliderCell.h"

#include <QSlider>

#include <memory>

// A slider drawn from pictures through its LADSliderCell: a knob image, and a
// bar in two images that meet at the knob's centre. Without images it looks
// like a plain slider. Any repaint redraws the whole slider, since the bar
// images move with the knob.
class LADSlider : public QSlider
{
    Q_OBJECT

public:
    // A slider with a plain cell.
    explicit LADSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    ~LADSlider() override;

    // A slider of a cell made from the images; none when the cell would be none.
    static LADSlider *initWithKnobImage(const QImage &knobImage, QWidget *parent = nullptr);
    static LADSlider *initWithKnobImage(const QImage &knobImage, const QImage &minimumValueImage,
                                        const QImage &maximumValueImage, QWidget *parent = nullptr);

    LADSliderCell *sliderCell() const { return m_cell.get(); }

    QImage knobImage() const { return m_cell->knobImage(); }
    void setKnobImage(const QImage &image);
    LADBarImage minimumValueImage() const { return m_cell->minimumValueImage(); }
    LADBarImage maximumValueImage() const { return m_cell->maximumValueImage(); }
    // A bar image without cap insets gets them here: all but one column (or,
    // on a vertical slider, which turns the image first, one row) keep their
    // size, so the bar stretches at the knob's end.
    void setMinimumValueImage(const LADBarImage &image);
    void setMaximumValueImage(const LADBarImage &image);

    // The bar image as it goes to the cell.
    static LADBarImage preparedBarImage(const LADBarImage &image, bool minimum, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    LADSlider(std::unique_ptr<LADSliderCell> cell, QWidget *parent);

    std::unique_ptr<LADSliderCell> m_cell;
};
