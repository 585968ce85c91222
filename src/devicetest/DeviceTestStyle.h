#pragma once

#include <QColor>
#include <QString>

class KoBaseButton;
class KoLabel;
class KoLHSlider;
class QWidget;

// The look the device-test pages share.
namespace DeviceTestStyle {

// The labels' and buttons' red.
QColor accentColor();
// The highlighted phrases of the failure view.
QColor highlightColor();

// A rounded red button with a centred white 16-pixel title.
KoBaseButton *answerButton(const QString &title, QWidget *parent);
// A label of the font size and colour.
KoLabel *coloredLabel(const QString &text, QWidget *parent, double pixelSize, const QColor &color);
// A one-line 16-pixel label in the accent colour.
KoLabel *hintLabel(const QString &text, QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A bar that shows a value from 0 to the maximum, without a knob, that the
// student cannot drag.
KoLHSlider *readOnlyBar(double maximum, QWidget *parent);

} // namespace DeviceTestStyle
