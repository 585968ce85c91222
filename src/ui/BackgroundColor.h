#pragma once

#include <QColor>

class QWidget;

// A plain widget's background colour, kept with the widget and painted behind
// its content. Widgets with a background setting of their own (text fields,
// scroll areas) use theirs instead.
namespace BackgroundColor {

void setBackgroundColor(QWidget *view, const QColor &color);
// The colour last set, or an invalid QColor when none was.
QColor backgroundColor(const QWidget *view);

} // namespace BackgroundColor
