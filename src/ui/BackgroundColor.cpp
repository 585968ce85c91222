/*
 * Keeps the colour as a dynamic property so it can be read back, and paints it through the
 * palette's Window role with auto-fill.
 */
#include "ui/BackgroundColor.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace BackgroundColor {

namespace {
const char *const kColorProperty = "koBackgroundColor";
}

void setBackgroundColor(QWidget *view, const QColor &color)
{
    view->setProperty(kColorProperty, color);
    QPalette palette = view->palette();
    // An invalid colour sets transparent and turns auto-fill off, so nothing is painted behind the
    // content.
    palette.setColor(QPalette::Window, color.isValid() ? color : QColor(Qt::transparent));
    view->setPalette(palette);
    view->setAutoFillBackground(color.isValid());
}

QColor backgroundColor(const QWidget *view)
{
    return view->property(kColorProperty).value<QColor>();
}

} // namespace BackgroundColor
