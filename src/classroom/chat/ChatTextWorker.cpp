/*
 * Lays out chat lines and draws parts of their text off the main thread. finishedRow lays a line
 * out once and keeps the layout as an immutable shared_ptr, so the cell and later draw requests
 * can share it. It then draws the bottom of the text through pictureAround, which picks an area at
 * most kPictureHeight tall around a requested span and clamps it inside the text. layOut and draw
 * run this work on the serial queue in the order asked and post each result back to the main
 * thread. There the callback runs only while the context object still exists.
 */
#include "classroom/chat/ChatTextWorker.h"

#include <QPointer>

#include <algorithm>

ChatRow ChatTextWorker::finishedRow(const KoMessageModel &line, qreal devicePixelRatio)
{
    ChatRow row;
    auto layout = std::make_shared<const ChatTextLayout>(line.msg());
    // The model is rebuilt from the shown text, so the row keeps the bounded text with "…" rather
    // than the full message; the size, sent-line number and undelivered flag are then carried over
    // by hand.
    row.model = KoMessageModel::messageModelWithMsgType(line.roleType(), layout->shownText());
    row.model.setMsgSize(layout->size());
    row.model.setSentLine(line.sentLine());
    row.model.setUndelivered(line.isUndelivered());
    const double height = layout->size().height();
    // Asking for the span height..height centres the area on the very bottom and clamps it: a
    // 3000-unit text gives height 1024 and top 2488 clamped to 1976, the last 1024 units.
    row.picture = pictureAround(*layout, height, height, devicePixelRatio);
    row.layout = std::move(layout);
    return row;
}

ChatTextPicture ChatTextWorker::pictureAround(const ChatTextLayout &layout, double from, double to, qreal devicePixelRatio)
{
    const double textHeight = layout.size().height();
    // An empty text gives a null picture, so covers() is false for it and bottom() equals its top.
    if (textHeight <= 0)
        return {};
    from = std::clamp(from, 0.0, textHeight);
    // The end is clamped against the start, so a reversed span collapses to from..from.
    to = std::clamp(to, from, textHeight);
    // The span, and around it as much more as fits, so that scrolling a
    // little further needs no new picture.
    const double height = std::min(textHeight, std::max(kPictureHeight, to - from));
    // The area is centred on the span and then pushed inside the text: a 5000-unit text with span
    // 2000..2100 gives height 1024 and top (4100 - 1024) / 2 = 1538.
    const double top = std::clamp((from + to - height) / 2, 0.0, textHeight - height);
    const QRectF area(0, top, layout.size().width(), height);
    return ChatTextPicture{layout.picture(area, devicePixelRatio), top, height};
}

void ChatTextWorker::layOut(const KoMessageModel &line, qreal devicePixelRatio, QObject *context,
                            std::function<void(ChatRow)> done)
{
    // The context is held as a QPointer, so the check on the main thread sees whether it was
    // destroyed while the work ran.
    m_queue.async([line, devicePixelRatio, context = QPointer<QObject>(context), done = std::move(done)] {
        ChatRow row = finishedRow(line, devicePixelRatio);
        Threads::dispatchMainAsync([context, row = std::move(row), done] {
            if (context)
                done(row);
        });
    });
}

void ChatTextWorker::draw(std::shared_ptr<const ChatTextLayout> layout, double from, double to, qreal devicePixelRatio,
                          QObject *context, std::function<void(ChatTextPicture)> done)
{
    m_queue.async([layout = std::move(layout), from, to, devicePixelRatio, context = QPointer<QObject>(context),
                   done = std::move(done)] {
        ChatTextPicture picture = pictureAround(*layout, from, to, devicePixelRatio);
        Threads::dispatchMainAsync([context, picture = std::move(picture), done] {
            if (context)
                done(picture);
        });
    });
}
