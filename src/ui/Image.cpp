/*
 * Grabs a widget as an image and scales it down with ImageScale.
 */
#include "ui/Image.h"

#include "foundation/ImageScale.h"

#include <QWidget>

namespace Image {

QImage viewSnapshot(QWidget *view)
{
    // A null or zero-sized view gives a null QImage instead of a grab.
    if (!view || view->width() <= 0 || view->height() <= 0)
        return {};
    return ImageScale::representeWithCompressionFactor(view->grab().toImage(), 0.1);
}

} // namespace Image
