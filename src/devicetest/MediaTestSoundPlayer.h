#pragma once

#include "devicetest/TestSoundPlayer.h"

class QAudioOutput;
class QFile;
class QMediaPlayer;

// A sound of the program's resources played on the default audio output.
class MediaTestSoundPlayer : public TestSoundPlayer
{
    Q_OBJECT

public:
    MediaTestSoundPlayer(const QString &resourcePath, QObject *parent = nullptr);

    void play() override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QFile *m_file = nullptr;
};
