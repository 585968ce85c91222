#pragma once

#include <QByteArray>

#include <deque>
#include <optional>

// Media waiting to be written while the connection is behind. At most a few
// pictures wait, the oldest giving way, and sound waits at most 300 ms (late
// media is worth nothing in a conversation); all of it stays within a byte
// budget that drops pictures before sound. Each kind keeps its order; sound
// is written first. Times are milliseconds on one steady clock.
class RtcSendQueue
{
public:
    static constexpr int kMaxPictures = 3;
    static constexpr qint64 kMaxSoundWaitMs = 300;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    void pushPicture(const QByteArray &message);
    void pushSound(const QByteArray &message, qint64 nowMs);
    // The next message to write; nothing when none waits.
    std::optional<QByteArray> take(qint64 nowMs);
    void clear();

    qsizetype bytes() const { return m_bytes; }
    int pictures() const { return int(m_pictures.size()); }
    int sounds() const { return int(m_sound.size()); }

private:
    struct Entry
    {
        QByteArray message;
        qint64 queuedAtMs = 0;
    };

    void push(std::deque<Entry> &queue, Entry entry);
    void dropFront(std::deque<Entry> &queue);
    void dropStaleSound(qint64 nowMs);

    std::deque<Entry> m_pictures;
    std::deque<Entry> m_sound;
    qsizetype m_bytes = 0;
};
