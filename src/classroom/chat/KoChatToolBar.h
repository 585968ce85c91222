#pragma once

#include "ui/KoDelegatePointer.h"
#include "ui/KoFlippedView.h"

#include "classroom/chat/ChatInputView.h"

#include <QPointer>

class KoChatToolBar;

class KoChatToolBarDelegate
{
public:
    virtual ~KoChatToolBarDelegate() = default;
    virtual void chatToolBarSendMsg(KoChatToolBar *, const QString &) {}
};

// The chat's input box, which holds at most the length a chat line shows
// whole. Return or Enter sends the text as typed (no line break is typed);
// Ctrl+Return adds a line break at the end.
class KoChatToolBar : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    void setDelegate(KoChatToolBarDelegate *delegate) { m_delegate.set(delegate); }
    ChatInputView *textView() const { return m_textView; }

    // Empties the box, then hands the text to the delegate; an empty text
    // does nothing.
    void sendMessage(const QString &text);

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KoDelegatePointer<KoChatToolBarDelegate> m_delegate;
    QPointer<ChatInputView> m_textView;
};
