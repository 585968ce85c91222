#pragma once

#include <QByteArray>

#include <deque>
#include <optional>

// Media waiting to be written while the connection is behind. At most a few
// pictures wait, the oldest giving way (a late picture is worth nothing), and
// all of it stays within a byte budget that drops pictures before sound. Each
// kind keeps its order; sound is written first.
class RtcSendQueue
{
public:
    static constexpr int kMaxPictures = 3;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    void pushPicture(const QByteArray &message);
    void pushSound(const QByteArray &message);
    // The next message to write; nothing when none waits.
    std::optional<QByteArray> take();
    void clear();

    qsizetype bytes() const { return m_bytes; }
    int pictures() const { return int(m_pictures.size()); }
    int sounds() const { return int(m_sound.size()); }

private:
    void push(std::deque<QByteArray> &queue, const QByteArray &message);
    void dropFront(std::deque<QByteArray> &queue);

    std::deque<QByteArray> m_pictures;
    std::deque<QByteArray> m_sound;
    qsizetype m_bytes = 0;
};
