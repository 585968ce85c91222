/*
 * Runs the chat list. A line the student sends goes out through the delegate; when nothing waits,
 * it is laid out on the main thread and appended at once. Received lines, and own lines sent
 * behind them, wait in m_waiting and pass through the worker one at a time, with m_atWorker
 * holding the line in flight; each reply appends a row and starts the next. appendRow stacks cells
 * by a running fractional height and drops the oldest rows in blocks past kMaxRows or
 * kMaxRowsHeight. fitRowsAndScroll then sizes the table, pins the view to the bottom and frees the
 * pictures of rows out of view. m_messages and m_cells stay parallel, index for index.
 */
#include "classroom/chat/KoChatAreaView.h"

#include "classroom/ChannelCommands.h"
#include "classroom/chat/ChatTextLayout.h"
#include "classroom/chat/KoMeMessageCell.h"
#include "classroom/chat/KoOtherMessageCell.h"
#include "courses/KoUserAgroaInfo.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "whiteboard/FlippedScrollView.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

void KoChatAreaView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    const QColor rowColor = ColorCustom::rgbColor(229, 229, 229);
    BackgroundColor::setBackgroundColor(this, rowColor);
    m_scrollView = new FlippedScrollView(this);
    // The table is not resized by the scroll area: its height is set from m_rowsHeight, and rows
    // are placed in it by absolute geometry.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView = new QWidget;
    BackgroundColor::setBackgroundColor(m_tableView, rowColor);
    m_scrollView->setWidget(m_tableView);
    QPalette colors = m_scrollView->viewport()->palette();
    colors.setColor(QPalette::Window, rowColor);
    m_scrollView->viewport()->setPalette(colors);

    m_strip = new QWidget(this);
    BackgroundColor::setBackgroundColor(m_strip, ColorCustom::rgbColor(205, 203, 203));
    m_chatToolBar = ::create<KoChatToolBar>(this);
    m_chatToolBar->setDelegate(this);
    // Any scroll lets the rows that left the viewport drop their pictures; they ask for them again
    // when painted.
    connect(m_scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this, &KoChatAreaView::releaseHiddenPictures);
}

void KoChatAreaView::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    m_chatToolBar->setGeometry(0, h - kInputHeight, w, kInputHeight);
    m_strip->setGeometry(0, h - kInputHeight - kStripHeight, w, kStripHeight);
    m_scrollView->setGeometry(0, 0, w, std::max(0, h - kInputHeight - kStripHeight));
    m_tableView->resize(w, int(std::ceil(m_rowsHeight)));
    for (KoBaseMessageCell *cell : m_cells)
        cell->resize(w, cell->height());
    scrollTobottom();
}

void KoChatAreaView::chatToolBarSendMsg(KoChatToolBar *, const QString &text)
{
    // Own lines are numbered from 1, and receivedMsg treats a sentLine of 0 as a received line.
    ++m_sentLines;
    if (KoChatAreaViewDelegate *delegate = m_delegate.get())
        delegate->chatAreaViewSendMessage(this, ChannelCommands::chat(text, KoUserAgroaInfo::shareRole().timeStampNUM()));
    KoMessageModel own = KoMessageModel::messageModelWithMsgType(KoUserAgroaInfo::kStudentRole, text);
    own.setSentLine(m_sentLines);
    // The student's line shows at once, unless lines wait before it. It is
    // laid out here: the input box has just laid out the same text in the
    // same font on this thread, so its fonts are loaded already.
    if (pendingLineCount() > 0) {
        // Appending it ahead of lines still queued would put it out of order, so it joins the end
        // of the queue.
        m_waiting.append(own);
        return;
    }
    appendRow(ChatTextWorker::finishedRow(own, KoBaseMessageCell::textDrawing(own, this)));
    fitRowsAndScroll();
}

void KoChatAreaView::markDelivery(qint64 sentLine, KoMessageModel::Delivery delivery)
{
    // The line is looked for at the worker, then among the waiting lines, then among the shown
    // rows from the newest. A line already dropped matches nothing, and the call then does
    // nothing.
    if (m_atWorker && m_atWorker->sentLine() == sentLine) {
        m_atWorker->setDelivery(delivery);
        return;
    }
    for (KoMessageModel &waiting : m_waiting) {
        if (waiting.sentLine() == sentLine) {
            waiting.setDelivery(delivery);
            return;
        }
    }
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
        if (m_messages[i].sentLine() == sentLine) {
            m_messages[i].setDelivery(delivery);
            m_cells[i]->setDelivery(delivery);
            return;
        }
    }
}

void KoChatAreaView::receivedMsg(const KoMessageModel &model)
{
    // Only the beginning of a long text can show: the rest is let go at once.
    const QString &text = model.msg();
    // Keeping kMaxShownUnits + 1 units is enough for the layout to see that the text is longer and
    // add "…". Only the role is carried into the cut model.
    const KoMessageModel bounded = text.size() > ChatTextLayout::kMaxShownUnits + 1
        ? KoMessageModel::messageModelWithMsgType(model.roleType(), text.left(ChatTextLayout::kMaxShownUnits + 1))
        : model;
    // Received lines past the most kept would be dropped as soon as shown:
    // the oldest waiting one goes now. The student's own lines stay.
    const auto isReceived = [](const KoMessageModel &line) { return line.sentLine() == 0; };
    // When kMaxRows received lines already wait, the oldest of them is erased first; find_if
    // always finds one here, since the count is at least kMaxRows.
    if (std::count_if(m_waiting.cbegin(), m_waiting.cend(), isReceived) >= kMaxRows)
        m_waiting.erase(std::find_if(m_waiting.cbegin(), m_waiting.cend(), isReceived));
    m_waiting.append(bounded);
    layOutNextLine();
}

void KoChatAreaView::layOutNextLine()
{
    if (m_atWorker || m_waiting.isEmpty())
        return;
    // While m_atWorker holds a line, later calls return at once, so only one line is at the worker
    // and rows arrive in queue order.
    m_atWorker = m_waiting.takeFirst();
    m_textWorker.layOut(*m_atWorker, KoBaseMessageCell::textDrawing(*m_atWorker, this), this, [this](ChatRow row) {
        // A delivery marked while the line was at the worker went to m_atWorker, so it is copied
        // into the row before the slot is cleared.
        row.model.setDelivery(m_atWorker->delivery());
        m_atWorker.reset();
        appendRow(row);
        fitRowsAndScroll();
        layOutNextLine();
    });
}

void KoChatAreaView::appendRow(const ChatRow &row)
{
    KoBaseMessageCell *cell = row.model.isOwn() ? static_cast<KoBaseMessageCell *>(::create<KoMeMessageCell>(m_tableView.data()))
                                                : ::create<KoOtherMessageCell>(m_tableView.data());
    cell->setMessageModel(row, &m_textWorker);
    // Cell edges are rounded from the running sum, so fractional heights never add up to drift:
    // heights 20.4 and 20.4 give cells at 0..20 and 20..41.
    const int top = int(std::round(m_rowsHeight));
    m_rowsHeight += row.model.cellHeight();
    cell->setGeometry(0, top, width(), int(std::round(m_rowsHeight)) - top);
    cell->show();
    m_messages.append(row.model);
    m_cells.append(cell);
    // At least one row always stays, so a single row taller than kMaxRowsHeight is still kept;
    // each pass drops up to kDroppedRows but never the newest.
    while ((m_cells.size() > kMaxRows || m_rowsHeight > kMaxRowsHeight) && m_cells.size() > 1)
        dropOldestRows(int(std::min<qsizetype>(kDroppedRows, m_cells.size() - 1)));
}

void KoChatAreaView::fitRowsAndScroll()
{
    m_tableView->resize(width(), int(std::ceil(m_rowsHeight)));
    scrollTobottom();
    releaseHiddenPictures();
}

void KoChatAreaView::releaseHiddenPictures()
{
    const int top = m_scrollView->verticalScrollBar()->value();
    const int bottom = top + m_scrollView->viewport()->height();
    for (KoBaseMessageCell *cell : std::as_const(m_cells)) {
        // A row counts as hidden only when it lies wholly above or below the viewport; a partly
        // shown row keeps its picture.
        if (cell->y() + cell->height() <= top || cell->y() >= bottom)
            cell->releaseTextPicture();
    }
}

void KoChatAreaView::dropOldestRows(int count)
{
    // Rows are taken from the front and the remaining rows are moved up by their summed pixel
    // height.
    int height = 0;
    for (int i = 0; i < count; ++i) {
        KoBaseMessageCell *oldest = m_cells.takeFirst();
        height += oldest->height();
        delete oldest;
    }
    // m_messages is trimmed by the same count, so it stays parallel with m_cells, which
    // markDelivery indexes together.
    m_messages.remove(0, count);
    m_rowsHeight -= height;
    for (KoBaseMessageCell *cell : std::as_const(m_cells))
        cell->move(cell->x(), cell->y() - height);
}

void KoChatAreaView::scrollTobottom()
{
    QScrollBar *bar = m_scrollView->verticalScrollBar();
    // The range is set from the table's height directly, so the bottom is reached in this call; a
    // table shorter than the viewport gives maximum 0.
    const int maximum = std::max(0, m_tableView->height() - m_scrollView->viewport()->height());
    bar->setRange(0, maximum);
    bar->setValue(maximum);
}
