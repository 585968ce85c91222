#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioSource;
class QIODevice;

// The default microphone as 16 kHz mono 16-bit sound, delivered on the main
// thread as it arrives.
class RtcMicrophone : public QObject
{
    Q_OBJECT

public:
    explicit RtcMicrophone(QObject *parent = nullptr);
    ~RtcMicrophone() override;

    // The format of everything the engine records, plays and sends.
    static QAudioFormat pcmFormat();

    // Opens the default microphone; false (nothing opened) when there is none.
    bool start();
    void stop();
    bool isRunning() const { return m_source != nullptr; }

signals:
    void samplesReady(const QByteArray &pcm);

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
};
