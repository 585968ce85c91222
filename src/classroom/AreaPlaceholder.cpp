/*
 * Paints the whole widget in the given background through its palette, which setAutoFillBackground
 * makes take effect, and shows the note as centred, wrapped, white plain text at 13 pixels.
 */
#include "classroom/AreaPlaceholder.h"

#include <QLabel>
#include <QPalette>

AreaPlaceholder::AreaPlaceholder(const QString &note, const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_note(new QLabel(note, this))
{
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, background);
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    QFont font = m_note->font();
    font.setPixelSize(13);
    m_note->setFont(font);
}
