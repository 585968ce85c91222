#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMutex>

// Sound waiting to be played, read by a QAudioSink in pull mode from its own
// thread. Reads never starve the sink: missing sound is read as silence. Play
// starts (and starts again after running dry) only once `startBytes` are
// buffered, which smooths the arrival of network packets; at most `maxBytes`
// are kept, the oldest dropped.
class RtcPcmQueue : public QIODevice
{
    Q_OBJECT

public:
    RtcPcmQueue(qsizetype startBytes, qsizetype maxBytes, QObject *parent = nullptr);

    void push(const QByteArray &pcm);
    // Silence queued ahead of what comes (the echo test's delay).
    void pushSilence(qsizetype bytes);
    qsizetype buffered() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    mutable QMutex m_mutex;
    QByteArray m_buffer;
    qsizetype m_startBytes;
    qsizetype m_maxBytes;
    bool m_playing = false;
};
