#pragma once

#include "classroom/KoMessageModel.h"
#include "classroom/chat/ChatTextWorker.h"
#include "classroom/chat/KoChatToolBar.h"
#include "ui/KoDelegatePointer.h"
#include "ui/KoFlippedView.h"
#include "whiteboard/FlippedScrollView.h"

#include <QList>
#include <QPointer>

#include <optional>

class KoBaseMessageCell;
class KoChatAreaView;

class KoChatAreaViewDelegate
{
public:
    virtual ~KoChatAreaViewDelegate() = default;
    // The student's chat command ("IM") to send.
    virtual void chatAreaViewSendMessage(KoChatAreaView *, const QString &) {}
};

// The chat under the video tiles: the lines of the lesson, newest at the
// bottom, a strip, and the input box. A sent line goes to the delegate as a
// chat command and is shown on the right at once. Received lines wait in a
// queue and are measured, broken and drawn on a worker (ChatTextWorker), one
// after the other in order; the main thread only places each finished row and
// scrolls to it, so no line of any script or length holds the window. Rows
// out of view let go of their pictures. At most kMaxRows lines, kMaxRowsHeight
// high together, are kept: the oldest kDroppedRows go together when a line
// passes either (moving the rest up then costs little per line), and a
// received line that could never be kept is dropped before it is laid out.
// However many lines a peer sends, memory stays bounded and the list never
// grows past the tallest a widget can be. The student's own lines are never
// dropped before they show. Main thread only.
class KoChatAreaView : public KoFlippedView, public KoChatToolBarDelegate
{
    Q_OBJECT

public:
    static constexpr int kStripHeight = 30;
    static constexpr int kInputHeight = 80;
    static constexpr int kMaxRows = 500;
    static constexpr int kDroppedRows = 100;
    static constexpr double kMaxRowsHeight = QWIDGETSIZE_MAX / 2;

    using KoFlippedView::KoFlippedView;

    void setDelegate(KoChatAreaViewDelegate *delegate) { m_delegate.set(delegate); }

    // Queues the line; it is appended and scrolled to once the worker has
    // laid it out.
    void receivedMsg(const KoMessageModel &model);
    // Lines not yet shown.
    qsizetype pendingLineCount() const { return m_waiting.size() + (m_atWorker ? 1 : 0); }
    void chatToolBarSendMsg(KoChatToolBar *bar, const QString &text) override;
    // The number of the own line being sent, while the delegate is told of
    // it; the line is then shown with it.
    qint64 sendingLine() const { return m_sentLines; }
    // The own line with that number, if still kept, shows what became of it.
    void markDelivery(qint64 sentLine, KoMessageModel::Delivery delivery);

    const QList<KoMessageModel> &messages() const { return m_messages; }
    QList<KoBaseMessageCell *> cells() const { return m_cells; }
    FlippedScrollView *scrollView() const { return m_scrollView; }
    KoChatToolBar *chatToolBar() const { return m_chatToolBar; }
    QWidget *strip() const { return m_strip; }

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Hands the next waiting line to the worker, unless it is busy with one.
    void layOutNextLine();
    void appendRow(const ChatRow &row);
    // The table as tall as its rows, the newest in view.
    void fitRowsAndScroll();
    void scrollTobottom();
    void dropOldestRows(int count);
    void releaseHiddenPictures();

    KoDelegatePointer<KoChatAreaViewDelegate> m_delegate;
    QList<KoMessageModel> m_messages;
    QList<KoBaseMessageCell *> m_cells; // children of the table view
    // Not yet laid out: received lines cut to what can show, and own lines
    // sent while others waited.
    QList<KoMessageModel> m_waiting;
    std::optional<KoMessageModel> m_atWorker; // the line being laid out
    ChatTextWorker m_textWorker;
    double m_rowsHeight = 0;
    qint64 m_sentLines = 0;
    QPointer<FlippedScrollView> m_scrollView;
    QPointer<QWidget> m_tableView;
    QPointer<QWidget> m_strip;
    QPointer<KoChatToolBar> m_chatToolBar;
};
