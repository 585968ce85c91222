#include "devicetest/MediaTestSoundPlayer.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

MediaTestSoundPlayer::MediaTestSoundPlayer(const QString &resourcePath, QObject *parent)
    : TestSoundPlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
    , m_file(new QFile(resourcePath, this))
{
    m_player->setAudioOutput(m_output);
    if (m_file->open(QIODevice::ReadOnly))
        m_player->setSourceDevice(m_file, QUrl::fromLocalFile(resourcePath));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit didFinishPlaying(true);
    });
}

void MediaTestSoundPlayer::play()
{
    m_player->play();
}

void MediaTestSoundPlayer::stop()
{
    // A pause: the next play goes on from here.
    m_player->pause();
}

bool MediaTestSoundPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double MediaTestSoundPlayer::currentTime() const
{
    return double(m_player->position()) / 1000.0;
}

void MediaTestSoundPlayer::setCurrentTime(double seconds)
{
    m_player->setPosition(qint64(seconds * 1000.0));
}

double MediaTestSoundPlayer::duration() const
{
    return double(m_player->duration()) / 1000.0;
}
