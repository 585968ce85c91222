#pragma once

#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QList>

#include <deque>
#include <optional>

// Media waiting to be written while the connection is behind. A picture is
// written in pieces (RtcPicturePieces) of the size asked for at each, whole
// when it fits in the first; sound goes before the next piece. Control
// messages (texts, receive reports) go in order with the sound, so that none
// overtakes sound queued before it, and are never dropped.
// Besides the picture being written, only the newest waits (a picture is
// worth less than the next one), and sound waits at most 300 ms, counting the
// time the writer expects it to wait in the link after it (late media is
// worth nothing in a conversation); all of it stays within a byte budget that
// drops pictures before sound. Times are milliseconds on one steady clock.
class RtcSendQueue
{
public:
    static constexpr int kMaxPictures = 2;
    static constexpr qint64 kMaxSoundWaitMs = 300;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    // A whole picture (kind Video); its uid and time go with each piece.
    void pushPicture(const RtcMediaPacket &picture);
    void pushSound(const QByteArray &message, qint64 nowMs);
    void pushText(const QString &text, qint64 nowMs);
    // A binary control message.
    void pushControl(const QByteArray &message, qint64 nowMs);
    // Pictures from uid, also one partly written, go (a member that left).
    void dropPicturesOf(quint64 uid);
    struct Message
    {
        enum Type { Sound, Text, Control };
        QByteArray bytes; // a text's UTF-8
        Type type = Sound;
        qint64 queuedAtMs = 0;
    };
    // The next sound or control message to write, when sound will wait
    // linkWaitMs in the link after it; nothing when none waits.
    std::optional<Message> takeInOrder(qint64 nowMs, qint64 linkWaitMs = 0);
    // The next message of the oldest picture, with at most pieceBytes of it;
    // nothing when none waits.
    std::optional<QByteArray> takePicturePiece(int pieceBytes);
    void clear();

    qsizetype bytes() const { return m_bytes; }
    int pictures() const { return int(m_pictures.size()); }
    int sounds() const;

private:
    struct Picture
    {
        RtcMediaPacket packet;
        qsizetype written = 0; // of the payload, in pieces
        quint16 number = 0;
        qsizetype left() const { return packet.payload.size() - written; }
    };

    void dropOverBudget();
    void dropFrontPicture();
    // Answers false when no sound waits.
    bool dropOldestSound();
    void dropStaleSound(qint64 nowMs, qint64 linkWaitMs = 0);

    std::deque<Picture> m_pictures;
    std::deque<Message> m_inOrder; // sound and control messages
    qsizetype m_bytes = 0; // of what is still to be written
    quint16 m_pictureNumber = 0;
};
