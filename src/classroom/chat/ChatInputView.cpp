#include "classroom/chat/ChatInputView.h"

#include "foundation/TextCut.h"

#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

ChatInputView::ChatInputView(qsizetype maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    connect(this, &QPlainTextEdit::textChanged, this, &ChatInputView::dropExcess);
}

qsizetype ChatInputView::room() const
{
    const QTextCursor cursor = textCursor();
    return std::max<qsizetype>(0, m_maxLength - length() + (cursor.selectionEnd() - cursor.selectionStart()));
}

void ChatInputView::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    textCursor().insertText(text.left(TextCut::pairSafeEnd(text, std::min(text.size(), room()))));
    ensureCursorVisible();
}

// Typing (an input method's text included) adds a little at the cursor: what
// passes the bound is taken back from before the cursor. Text set as a whole
// is cut at its end.
void ChatInputView::dropExcess()
{
    const qsizetype excess = length() - m_maxLength;
    if (excess <= 0)
        return;
    QTextCursor cursor = textCursor();
    if (cursor.position() < excess)
        cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, int(excess));
    cursor.removeSelectedText();
    setTextCursor(cursor);
}
