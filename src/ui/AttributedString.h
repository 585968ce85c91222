#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

// A text with one font, one colour and one alignment over the whole of it.
struct AttributedString
{
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    // Shows it in the label as plain text.
    void applyTo(QLabel *label) const;
};
