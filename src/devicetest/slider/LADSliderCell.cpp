/*
 * Holds the knob and bar images and draws them into rectangles that the slider supplies. placeKnob
 * centres the knob image in the handle rectangle and remembers that place. beforeKnobRect and
 * afterKnobRect read that remembered place, so a knob has to be placed before the bar is drawn.
 * Each bar half is drawn as a nine-slice pixmap using its cap insets.
 */
#include "devicetest/slider/LADSliderCell.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <qdrawutil.h>

namespace {

// Sizes are in device-independent units: a 40×40 image at pixel ratio 2 counts as 20×20.
QSizeF pointSize(const QImage &image)
{
    return image.deviceIndependentSize();
}

void drawBarImage(QPainter &painter, const QRectF &target, const LADBarImage &bar)
{
    // A half of zero or negative length, such as when the knob sits at the bar's start, draws
    // nothing.
    if (target.isEmpty())
        return;
    // The rectangle is rounded outward to whole pixels; the insets keep the edges at their size
    // and stretch the middle.
    qDrawBorderPixmap(&painter, target.toAlignedRect(), bar.capInsets, QPixmap::fromImage(bar.image));
}

} // namespace

std::unique_ptr<LADSliderCell> LADSliderCell::initWithKnobImage(const QImage &knobImage)
{
    if (knobImage.isNull())
        return nullptr;
    auto cell = std::make_unique<LADSliderCell>();
    cell->setKnobImage(knobImage);
    return cell;
}

std::unique_ptr<LADSliderCell> LADSliderCell::initWithKnobImage(const QImage &knobImage,
                                                                const LADBarImage &minimumValueImage,
                                                                const LADBarImage &maximumValueImage)
{
    // If any of the three images is null, no cell is made.
    if (knobImage.isNull() || minimumValueImage.isNull() || maximumValueImage.isNull())
        return nullptr;
    auto cell = std::make_unique<LADSliderCell>();
    cell->setKnobImage(knobImage);
    cell->setMinimumValueImage(minimumValueImage);
    cell->setMaximumValueImage(maximumValueImage);
    return cell;
}

bool LADSliderCell::hasBarImages() const
{
    // A bar is drawn only when the knob image and both bar images are all present.
    return !m_knobImage.isNull() && !m_minimumValueImage.isNull() && !m_maximumValueImage.isNull();
}

QRectF LADSliderCell::placeKnob(const QRectF &knobRect)
{
    const QSizeF size = pointSize(m_knobImage);
    // The rectangle shrinks by half the size difference on each side. A 30×30 handle at (0,0) with
    // a 20×20 image gives (5,5,20,20). An image larger than the handle grows past the handle.
    m_currentKnobRect = knobRect.adjusted((knobRect.width() - size.width()) / 2,
                                          (knobRect.height() - size.height()) / 2,
                                          -(knobRect.width() - size.width()) / 2,
                                          -(knobRect.height() - size.height()) / 2);
    return m_currentKnobRect;
}

void LADSliderCell::drawKnob(QPainter &painter, const QRectF &knobRect)
{
    painter.drawImage(placeKnob(knobRect), m_knobImage);
}

void LADSliderCell::drawBarInside(QPainter &painter, const QRectF &barRect, bool) const
{
    drawBarImage(painter, beforeKnobRect(barRect), m_minimumValueImage);
    drawBarImage(painter, afterKnobRect(barRect), m_maximumValueImage);
}

QRectF LADSliderCell::beforeKnobRect(const QRectF &barRect) const
{
    // Reads the last placed knob; before any placement this is the default empty rectangle, whose
    // centre is (0,0).
    const QPointF knobCentre = m_currentKnobRect.center();
    const QSizeF size = pointSize(m_minimumValueImage.image);
    if (m_vertical)
        return QRectF(barRect.center().x() - size.width() / 2, barRect.y(), size.width(),
                      knobCentre.y() - barRect.y());
    // The half runs from the bar's start to the knob centre: with the bar at x 10 and the knob
    // centre at 60, it is 50 wide. It is as tall as the image and centred across the bar.
    return QRectF(barRect.x(), barRect.center().y() - size.height() / 2, knobCentre.x() - barRect.x(),
                  size.height());
}

QRectF LADSliderCell::afterKnobRect(const QRectF &barRect) const
{
    const QPointF knobCentre = m_currentKnobRect.center();
    const QSizeF size = pointSize(m_maximumValueImage.image);
    // From the knob's centre to the bar's far end, wherever the bar starts.
    const qreal barRight = barRect.x() + barRect.width();
    const qreal barBottom = barRect.y() + barRect.height();
    if (m_vertical)
        return QRectF(barRect.x() + (barRect.width() - size.width()) / 2, knobCentre.y(), size.width(),
                      barBottom - knobCentre.y());
    // The half runs from the knob centre to the bar's far end: with the bar from 10 to 210 and the
    // knob centre at 60, it is 150 wide. It is centred across the bar at the image's height.
    return QRectF(knobCentre.x(), barRect.y() + (barRect.height() - size.height()) / 2, barRight - knobCentre.x(),
                  size.height());
}
