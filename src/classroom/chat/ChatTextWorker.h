#pragma once

#include "classroom/KoMessageModel.h"
#include "classroom/chat/ChatTextLayout.h"
#include "foundation/Threads.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>

class QObject;

// A drawn part of a line's text: the picture covers the text from `top` down
// `height` units. The picture's pixels are rounded up and may reach a little
// further at a fractional pixel ratio; what it covers is kept as asked, so
// that the span asked for is covered at any ratio.
struct ChatTextPicture
{
    QImage image;
    double top = 0;
    double height = 0;

    double bottom() const { return top + (image.isNull() ? 0 : height); }
    bool covers(double from, double to) const { return !image.isNull() && top <= from && to <= bottom(); }
};

// A chat line ready to be placed: its model measured (the text as shown and
// its size), its layout, and the bottom of its text drawn, which is what shows
// when the list scrolls to it.
struct ChatRow
{
    KoMessageModel model;
    std::shared_ptr<const ChatTextLayout> layout;
    ChatTextPicture picture;
};

// Measures, breaks and draws chat text on a thread of its own. Finding and
// loading the fonts of a script or a character not seen before takes tens of
// milliseconds, and each thread loads its own, so the main thread never lays
// out or draws a line's text: it places the rows and pictures this hands
// back. Results go to the main thread, in the order asked for, and are
// dropped when their context is gone.
class ChatTextWorker
{
public:
    // At most this much of a tall text is drawn at once.
    static constexpr double kPictureHeight = 1024;

    // The row of the line, made on the calling thread.
    static ChatRow finishedRow(const KoMessageModel &line, qreal devicePixelRatio);
    // The part of the text around the span from..to (in the text's
    // coordinates), made on the calling thread.
    static ChatTextPicture pictureAround(const ChatTextLayout &layout, double from, double to, qreal devicePixelRatio);

    void layOut(const KoMessageModel &line, qreal devicePixelRatio, QObject *context, std::function<void(ChatRow)> done);
    void draw(std::shared_ptr<const ChatTextLayout> layout, double from, double to, qreal devicePixelRatio,
              QObject *context, std::function<void(ChatTextPicture)> done);

private:
    SerialQueue m_queue;
};
