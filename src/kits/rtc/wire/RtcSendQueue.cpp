#include "kits/rtc/wire/RtcSendQueue.h"

#include "kits/rtc/wire/RtcPicturePieces.h"

void RtcSendQueue::pushPicture(const RtcMediaPacket &picture)
{
    m_bytes += picture.payload.size();
    m_pictures.push_back({picture, {}, picture.payload.size()});
    // The picture being written is finished; older ones waiting give way.
    while (int(m_pictures.size()) > kMaxPictures) {
        if (m_pictures.front().messages.isEmpty()) {
            dropFrontPicture();
        } else {
            m_bytes -= m_pictures[1].bytes;
            m_pictures.erase(m_pictures.begin() + 1);
        }
    }
    dropOverBudget();
}

void RtcSendQueue::pushSound(const QByteArray &message, qint64 nowMs)
{
    dropStaleSound(nowMs);
    m_bytes += message.size();
    m_sound.push_back({message, nowMs});
    dropOverBudget();
}

void RtcSendQueue::dropOverBudget()
{
    while (m_bytes > kMaxBytes) {
        if (m_pictures.empty())
            dropFrontSound();
        else
            dropFrontPicture();
    }
}

std::optional<QByteArray> RtcSendQueue::takeSound(qint64 nowMs)
{
    dropStaleSound(nowMs);
    if (m_sound.empty())
        return std::nullopt;
    QByteArray message = std::move(m_sound.front().message);
    m_sound.pop_front();
    m_bytes -= message.size();
    return message;
}

std::optional<QByteArray> RtcSendQueue::takePicturePiece(int pieceBytes)
{
    if (m_pictures.empty())
        return std::nullopt;
    Picture &picture = m_pictures.front();
    if (picture.messages.isEmpty()) {
        if (picture.packet.payload.size() <= pieceBytes) {
            picture.messages.append(picture.packet.encode());
        } else {
            RtcMediaPacket piece = picture.packet;
            piece.kind = RtcMediaPacket::VideoPiece;
            for (const QByteArray &payload : RtcPicturePieces::cut(picture.packet.payload, m_pictureNumber++, pieceBytes)) {
                piece.payload = payload;
                picture.messages.append(piece.encode());
            }
        }
        picture.packet.payload.clear();
        m_bytes -= picture.bytes;
        picture.bytes = 0;
        for (const QByteArray &message : std::as_const(picture.messages))
            picture.bytes += message.size();
        m_bytes += picture.bytes;
    }
    QByteArray message = picture.messages.takeFirst();
    picture.bytes -= message.size();
    m_bytes -= message.size();
    if (picture.messages.isEmpty())
        m_pictures.pop_front();
    return message;
}

void RtcSendQueue::clear()
{
    m_pictures.clear();
    m_sound.clear();
    m_bytes = 0;
}

void RtcSendQueue::dropFrontPicture()
{
    m_bytes -= m_pictures.front().bytes;
    m_pictures.pop_front();
}

void RtcSendQueue::dropFrontSound()
{
    m_bytes -= m_sound.front().message.size();
    m_sound.pop_front();
}

void RtcSendQueue::dropStaleSound(qint64 nowMs)
{
    while (!m_sound.empty() && nowMs - m_sound.front().queuedAtMs > kMaxSoundWaitMs)
        dropFrontSound();
}
