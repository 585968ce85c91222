#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QAudioDevice;

// The remote members' sound, played on a thread of its own so that nothing
// the main thread does can starve the output: packets are decoded there into
// each member's jitter buffer (an RtcRemoteVoice), and every 10 ms the
// buffers are mixed just far enough to keep the output's short buffer full.
// The mix, exactly as handed to the output, goes to the tap (the echo
// canceller's reference), on the playout thread.
// Packets are handed over to the playout thread through a queue of bounded
// size (the oldest give way), taken in one go whenever the thread comes to it,
// so a flood can grow neither memory nor the thread's event queue.
class RtcPlayoutMixer : public QObject
{
    Q_OBJECT

public:
    using Tap = std::function<void(const QByteArray &pcm)>;

    // Bytes of 16 kHz mono 16-bit sound kept in the output (80 ms).
    static constexpr int kOutputBufferBytes = 80 * 32;

    RtcPlayoutMixer(const QAudioDevice &output, Tap tap, QObject *parent = nullptr);
    ~RtcPlayoutMixer() override;

    // At most this many packets, and bytes of them, wait to be taken.
    static constexpr int kMaxHandedPackets = 256;
    static constexpr qsizetype kMaxHandedBytes = 1024 * 1024;

    // Any thread: one packet of the relay's audio kinds from a member.
    void push(quint64 uid, quint8 kind, const QByteArray &payload);
    // Any thread: the member's sound stops, its packets that still wait are
    // dropped, and its voice, decoder and count go. A packet pushed after
    // this is the member's sound again (a member that joined again).
    void remove(quint64 uid);
    void setVolume(float factor);

    // Any thread: sound handed to the output and not yet heard.
    qsizetype outputBufferedBytes() const { return m_outputBuffered.load(); }
    // Any thread: how long the output had nothing to play, in ms.
    qint64 outputDryMs() const { return m_outputDryMs.load(); }
    // Any thread: ms of a member's sound decoded so far.
    qint64 decodedMs(quint64 uid) const;

private:
    struct Output;
    struct Handed
    {
        quint64 uid;
        quint8 kind;
        QByteArray payload;
    };

    void feed();
    // On the playout thread: what was handed over, removals first.
    void take();
    // With m_handMutex held.
    void postTake();

    Tap m_tap;
    QThread m_thread;
    QObject m_context; // lives on m_thread: queued calls run there
    std::unique_ptr<Output> m_output; // only touched on m_thread
    std::atomic<qsizetype> m_outputBuffered{0};
    std::atomic<qint64> m_outputDryMs{0};

    QMutex m_handMutex;
    std::deque<Handed> m_handed; // guarded by m_handMutex, as are the three below
    qsizetype m_handedBytes = 0;
    QSet<quint64> m_removed;
    bool m_takePosted = false;

    mutable QMutex m_statsMutex;
    QHash<quint64, qint64> m_decodedMs; // guarded by m_statsMutex
};
