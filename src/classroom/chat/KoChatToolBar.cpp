/*
 * Wraps a ChatInputView as the classroom's chat input bar. setUpSubViews builds the box in the
 * bar's dark colour and installs the bar as the box's event filter, resizeEvent keeps the box
 * filling the bar, and eventFilter turns Return presses into sends. sendMessage empties the box
 * and passes the text to the delegate, if one is set.
 */
#include "classroom/chat/KoChatToolBar.h"

#include "classroom/chat/ChatInputView.h"
#include "classroom/chat/ChatTextLayout.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

void KoChatToolBar::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(50, 55, 75));
    // A line the student writes is never longer than the chat shows whole.
    m_textView = new ChatInputView(ChatTextLayout::kMaxShownUnits, this);
    m_textView->setObjectName(QStringLiteral("chatInput"));
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setFont(ChatTextLayout::font());
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colors = m_textView->palette();
    colors.setColor(QPalette::Base, ColorCustom::rgbColor(50, 55, 75));
    colors.setColor(QPalette::Text, Qt::white);
    m_textView->setPalette(colors);
    m_textView->installEventFilter(this);
}

void KoChatToolBar::resizeEvent(QResizeEvent *)
{
    m_textView->setGeometry(rect());
}

void KoChatToolBar::sendMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    // Clearing first is harmless: toPlainText returned its own QString, so the text handed on
    // below is unchanged.
    m_textView->clear();
    if (KoChatToolBarDelegate *delegate = m_delegate.get())
        delegate->chatToolBarSendMsg(this, text);
}

bool KoChatToolBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the box are handled here; every other object or event goes to the base
    // filter.
    if (watched != m_textView || event->type() != QEvent::KeyPress)
        return KoFlippedView::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Returning false lets the box handle every other key itself.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the numeric keypad carries KeypadModifier; dropping it makes that key act like
    // plain Return.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        sendMessage(m_textView->toPlainText());
        return true;
    }
    if (modifiers == Qt::ControlModifier) {
        // The line break always goes at the end of the text, wherever the cursor was.
        m_textView->moveCursor(QTextCursor::End);
        m_textView->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    return false;
}
