#pragma once

#include "devicetest/TestSoundPlayer.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QAudioSink;
class QBuffer;

// A sound of the program's resources, a PCM WAV file, played on the default
// audio output. The file is decoded into memory when the player is made and
// played through an audio sink, which stops at once whatever it is doing, so
// the player may go at any moment. The position runs on a clock of its own:
// the sound keeps time and reaches its end on a machine without an audio
// output too.
class MediaTestSoundPlayer : public TestSoundPlayer
{
    Q_OBJECT

public:
    MediaTestSoundPlayer(const QString &resourcePath, QObject *parent = nullptr);
    ~MediaTestSoundPlayer() override;

    void play() override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;

private:
    void startOutput();
    void stopOutput();
    void playedToEnd();

    QAudioFormat m_format;
    QByteArray m_samples;
    // Where the sound stands while stopped, or stood when it last started.
    double m_startedAt = 0;
    QElapsedTimer m_playing;
    QTimer m_endTimer;
    // The sink reads from the buffer: the buffer goes after it.
    std::unique_ptr<QBuffer> m_source;
    std::unique_ptr<QAudioSink> m_sink;
};
