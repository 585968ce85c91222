#include "feedback/LimitedPlainTextEdit.h"

#include "foundation/TextCut.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace {

// The text a key press types, as the editor would insert it; empty for keys
// that type nothing.
QString typedText(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QStringLiteral("\n");
    const QString text = event->text();
    if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')))
        return QString();
    return text;
}

} // namespace

LimitedPlainTextEdit::LimitedPlainTextEdit(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
}

bool LimitedPlainTextEdit::cutToLimit()
{
    const QString text = toPlainText();
    if (text.size() <= m_maxLength)
        return false;
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(TextCut::pairSafeEnd(text, m_maxLength));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    moveCursor(QTextCursor::End);
    return true;
}

bool LimitedPlainTextEdit::refuses(const QString &entry) const
{
    const QTextCursor cursor = textCursor();
    // Replacing a selection changes the text even when the entry is cut.
    if (entry.isEmpty() || cursor.hasSelection())
        return false;
    const int at = cursor.position();
    const QString text = toPlainText();
    const QString entered = text.left(at) + entry + text.mid(at);
    return TextCut::pairSafeEnd(entered, std::min<qsizetype>(entered.size(), m_maxLength)) <= at;
}

bool LimitedPlainTextEdit::fills(const QString &entry) const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return !entry.isEmpty() && toPlainText().size() - selected + entry.size() >= m_maxLength;
}

void LimitedPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys held with Control or Alt are shortcuts, not typing.
    const Qt::KeyboardModifiers typing = Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    const QString entry = isReadOnly() || (event->modifiers() & ~typing) ? QString() : typedText(event);
    if (refuses(entry)) {
        event->accept();
        emit entryRefused();
        return;
    }
    if (!fills(entry)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The editor merges keys typed one after another into one undo step, and
    // the keys refused once the text is full never reach it to end the step:
    // the key that fills the text is a step of its own, so one undo after
    // typing past the limit never takes back everything typed before.
    QTextCursor step = textCursor();
    step.beginEditBlock();
    QPlainTextEdit::keyPressEvent(event);
    step.endEditBlock();
}

void LimitedPlainTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->replacementLength() == 0 && refuses(event->commitString())) {
        // The composition still ends; only its text is dropped.
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        event->accept();
        emit entryRefused();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (source && refuses(source->text())) {
        emit entryRefused();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}
