#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QAudioDevice;
class QAudioSink;
class QIODevice;
class RtcPcmQueue;

// The remote members' sound mixed into one output. Each member keeps a jitter
// buffer of its own (an RtcPcmQueue); every few milliseconds the buffers are
// added up just far enough to keep the output's short buffer full, so sound
// is heard soon after it arrives. The mix, exactly as handed to the output,
// also goes to the tap (the echo canceller's reference).
class RtcPlayoutMixer : public QObject
{
    Q_OBJECT

public:
    using Tap = std::function<void(const QByteArray &pcm)>;

    // Bytes of 16 kHz mono 16-bit sound kept in the output.
    static constexpr int kOutputBufferBytes = 100 * 32;

    RtcPlayoutMixer(const QAudioDevice &output, qsizetype startBytes, qsizetype maxBytes, Tap tap,
                    QObject *parent = nullptr);
    ~RtcPlayoutMixer() override;

    void push(quint64 uid, const QByteArray &pcm);
    void remove(quint64 uid);
    void setVolume(float factor);
    // Sound handed to the output and not yet heard.
    qsizetype outputBufferedBytes() const;

private:
    void feed();

    qsizetype m_startBytes;
    qsizetype m_maxBytes;
    Tap m_tap;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_output = nullptr;
    QTimer m_timer;
    QHash<quint64, std::shared_ptr<RtcPcmQueue>> m_queues;
};
