#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Types the text into the widget one key press per character, as a keyboard
// sends them: a character outside the Basic Multilingual Plane (an emoji) is
// one press carrying two UTF-16 units. QTest::keyClicks knows ASCII only.
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, units));
        QCoreApplication::sendEvent(widget, &press);
        i += units;
    }
}
