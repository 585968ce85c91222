#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <algorithm>

// What the output was handed, waiting to be paired with the microphone's
// sound recorded while it played: the echo canceller gets the two in step,
// an equal length of each, however late the microphone's sound reaches the
// engine (a stalled main thread delivers it in one burst afterwards).
//
// When microphone sound went missing, what was played meanwhile would never
// be taken: the played sound left over after each take then stays above a
// few tens of ms for a fifth of a second (a stalled main thread's burst is
// taken at once), and that surplus is dropped down to what was left over
// while in step before, so the echo canceller finds the echo where it was.
// Appended on the playout thread, taken on the capture side.
class RtcPlayedSound
{
public:
    static constexpr int kBytesPerMs = 32;
    // Played sound kept at most (a longer silence of the microphone).
    static constexpr int kMaxMs = 2000;
    // Left over after takes over this long, above kSlackMs, is surplus.
    static constexpr int kWindowMs = 200;
    static constexpr int kSlackMs = 60;

    struct Taken
    {
        QByteArray pcm;
        // Played sound still waiting after it: that much later than `pcm`
        // is what was handed to the output last.
        int leftoverMs = 0;

        // How much later than `pcm` its echo reaches the microphone, when
        // the output held `outputMs` as the microphone's sound came in.
        int echoDelayMs(int outputMs) const { return std::max(0, outputMs - leftoverMs); }
    };

    void append(const QByteArray &pcm);
    // The oldest `bytes` of played sound (less when less is there), for
    // microphone sound that reached the engine at `nowMs`.
    Taken take(qsizetype bytes, qint64 nowMs);
    void clear();

private:
    struct Leftover
    {
        qint64 atMs;
        qsizetype bytes;
    };

    QMutex m_mutex;
    QByteArray m_played;       // guarded by m_mutex
    QList<Leftover> m_recent;  // guarded by m_mutex: after each take, oldest first
    qsizetype m_inStep = -1;   // guarded by m_mutex: the last leftover within kSlackMs
};
