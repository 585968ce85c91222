/*
 * Holds what one connection still has to write. Pictures sit in their own queue; sound, text and
 * control messages share one ordered queue, and m_bytes tracks the unwritten total across both.
 * Pictures leave piece by piece through takePicturePiece, while in-order messages leave whole
 * through takeInOrder. Over the byte budget, whole pictures go first, then the oldest sound; the
 * budget never drops text or control. Sound that has waited too long is discarded when sound is
 * pushed and whenever a message is taken.
 */
#include "kits/rtc/wire/RtcSendQueue.h"

#include "kits/rtc/wire/RtcPicturePieces.h"

#include <algorithm>

void RtcSendQueue::pushPicture(const RtcMediaPacket &picture)
{
    m_bytes += picture.payload.size();
    m_pictures.push_back({picture});
    // The picture being written is finished; older ones waiting give way.
    while (int(m_pictures.size()) > kMaxPictures) {
        // An unstarted front picture is dropped. Once it is partly written it stays, and the
        // next-oldest is erased instead, taking its unwritten bytes out of m_bytes.
        if (m_pictures.front().written == 0) {
            dropFrontPicture();
        } else {
            m_bytes -= m_pictures[1].left();
            m_pictures.erase(m_pictures.begin() + 1);
        }
    }
    dropOverBudget();
}

void RtcSendQueue::pushSound(const QByteArray &message, qint64 nowMs)
{
    // Stale sound is cleared before the new message is counted.
    dropStaleSound(nowMs);
    m_bytes += message.size();
    m_inOrder.push_back({message, Message::Sound, nowMs});
    dropOverBudget();
}

void RtcSendQueue::pushText(const QString &text, qint64 nowMs)
{
    // Text is kept as UTF-8, so its budget share is counted in encoded bytes.
    Message message{text.toUtf8(), Message::Text, nowMs};
    m_bytes += message.bytes.size();
    m_inOrder.push_back(std::move(message));
}

void RtcSendQueue::pushControl(const QByteArray &message, qint64 nowMs)
{
    m_bytes += message.size();
    m_inOrder.push_back({message, Message::Control, nowMs});
}

void RtcSendQueue::dropPicturesOf(quint64 uid)
{
    for (auto picture = m_pictures.begin(); picture != m_pictures.end();) {
        if (picture->packet.uid == uid) {
            m_bytes -= picture->left();
            picture = m_pictures.erase(picture);
        } else {
            ++picture;
        }
    }
}

int RtcSendQueue::sounds() const
{
    return int(std::count_if(m_inOrder.begin(), m_inOrder.end(), [](const Message &message) { return message.type == Message::Sound; }));
}

void RtcSendQueue::dropOverBudget()
{
    // Runs until the total is within kMaxBytes or nothing droppable remains; text and control
    // alone may keep m_bytes above the budget.
    while (m_bytes > kMaxBytes) {
        if (!m_pictures.empty())
            dropFrontPicture();
        else if (!dropOldestSound())
            return;
    }
}

std::optional<RtcSendQueue::Message> RtcSendQueue::takeInOrder(qint64 nowMs, qint64 linkWaitMs)
{
    // The link's wait counts toward a sound's age: 150 ms queued plus 100 ms in the link is judged
    // as 250 ms.
    dropStaleSound(nowMs, linkWaitMs);
    if (m_inOrder.empty())
        return std::nullopt;
    Message message = std::move(m_inOrder.front());
    m_inOrder.pop_front();
    m_bytes -= message.bytes.size();
    return message;
}

std::optional<QByteArray> RtcSendQueue::takePicturePiece(int pieceBytes)
{
    if (m_pictures.empty())
        return std::nullopt;
    Picture &picture = m_pictures.front();
    const qsizetype leftBefore = picture.left();
    QByteArray message;
    // An unstarted picture that fits one piece goes whole, in its own kind; otherwise it is split
    // into VideoPiece messages with a header.
    if (picture.written == 0 && picture.packet.payload.size() <= pieceBytes) {
        message = picture.packet.encode();
        picture.written = picture.packet.payload.size();
    } else {
        // The number is taken at the first piece only, so all pieces share it, and whole pictures
        // use up none.
        if (picture.written == 0)
            picture.number = m_pictureNumber++;
        RtcMediaPacket piece = picture.packet;
        piece.kind = RtcMediaPacket::VideoPiece;
        piece.payload = RtcPicturePieces::piece(picture.packet.payload, picture.number, picture.written, pieceBytes);
        message = piece.encode();
        // A piece's payload is the 10-byte header plus at most pieceBytes picture bytes, so
        // written advances by those picture bytes alone.
        picture.written += piece.payload.size() - RtcPicturePieces::kHeaderSize;
    }
    // m_bytes falls by the picture bytes that left, not by the message size, since headers were
    // never counted.
    m_bytes -= leftBefore - picture.left();
    if (picture.left() == 0)
        m_pictures.pop_front();
    return message;
}

void RtcSendQueue::clear()
{
    m_pictures.clear();
    m_inOrder.clear();
    m_bytes = 0;
}

void RtcSendQueue::dropFrontPicture()
{
    m_bytes -= m_pictures.front().left();
    m_pictures.pop_front();
}

bool RtcSendQueue::dropOldestSound()
{
    const auto sound = std::find_if(m_inOrder.begin(), m_inOrder.end(), [](const Message &message) { return message.type == Message::Sound; });
    // False tells dropOverBudget that nothing more can go.
    if (sound == m_inOrder.end())
        return false;
    m_bytes -= sound->bytes.size();
    m_inOrder.erase(sound);
    return true;
}

void RtcSendQueue::dropStaleSound(qint64 nowMs, qint64 linkWaitMs)
{
    // The predicate also subtracts each removed message's size, keeping m_bytes in step in the
    // same pass.
    m_inOrder.erase(std::remove_if(m_inOrder.begin(), m_inOrder.end(), [&](const Message &message) {
        const bool stale = message.type == Message::Sound && nowMs - message.queuedAtMs + linkWaitMs > kMaxSoundWaitMs;
        if (stale)
            m_bytes -= message.bytes.size();
        return stale;
    }), m_inOrder.end());
}
