#include "kits/rtc/wire/RtcSendQueue.h"

#include "kits/rtc/wire/RtcPicturePieces.h"

void RtcSendQueue::pushPicture(const RtcMediaPacket &picture)
{
    m_bytes += picture.payload.size();
    m_pictures.push_back({picture});
    // The picture being written is finished; older ones waiting give way.
    while (int(m_pictures.size()) > kMaxPictures) {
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
    const qsizetype leftBefore = picture.left();
    QByteArray message;
    if (picture.written == 0 && picture.packet.payload.size() <= pieceBytes) {
        message = picture.packet.encode();
        picture.written = picture.packet.payload.size();
    } else {
        if (picture.written == 0)
            picture.number = m_pictureNumber++;
        RtcMediaPacket piece = picture.packet;
        piece.kind = RtcMediaPacket::VideoPiece;
        piece.payload = RtcPicturePieces::piece(picture.packet.payload, picture.number, picture.written, pieceBytes);
        message = piece.encode();
        picture.written += piece.payload.size() - RtcPicturePieces::kHeaderSize;
    }
    m_bytes -= leftBefore - picture.left();
    if (picture.left() == 0)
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
    m_bytes -= m_pictures.front().left();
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
