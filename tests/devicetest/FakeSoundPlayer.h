/*
 * Test players that keep only state (playing flag, position, play count) and never make sound,
 * plus a guard object that installs a TestSoundPlayer factory making these players while it lives
 * and clears the factory when it is destroyed. Code that creates players through the factory gets
 * fakes, and the test finds them again by file name to check or change their state. finish stands
 * in for reaching the end of the music and sends the same signal a real player would.
 */
#pragma once

#include "devicetest/TestSoundPlayer.h"

#include <QList>
#include <QPointer>

// A sound player that only keeps its state: playing or not, and where.
class FakeSoundPlayer : public TestSoundPlayer
{
    Q_OBJECT

public:
    FakeSoundPlayer(const QString &fileName, QObject *parent)
        : TestSoundPlayer(parent)
        , m_fileName(fileName)
    {
    }

    void play() override
    {
        m_playing = true;
        // The count goes up on each call, even when the player is already playing, so tests can
        // tell whether play was called again.
        ++m_playCount;
    }
    void stop() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }
    double currentTime() const override { return m_time; }
    void setCurrentTime(double seconds) override { m_time = seconds; }
    // A fixed 10 s length keeps position-to-progress figures easy: 5 s is half.
    double duration() const override { return 10; }

    QString fileName() const { return m_fileName; }
    int playCount() const { return m_playCount; }
    // The music reaches its end.
    void finish()
    {
        m_playing = false;
        // Leaves the position at the end, as reaching the end would, before telling listeners
        // about it.
        m_time = duration();
        emit didFinishPlaying(true);
    }

private:
    QString m_fileName;
    bool m_playing = false;
    double m_time = 0;
    int m_playCount = 0;
};

// Puts fake players in place of the real ones while it lives.
class FakeSoundPlayers
{
public:
    FakeSoundPlayers()
    {
        // The factory keeps this object's address, so it must be cleared before this object goes
        // away; the destructor does that.
        TestSoundPlayer::setFactory([this](const QString &fileName, QObject *parent) {
            // The given parent owns the player; this object keeps only a watching pointer to it.
            auto *player = new FakeSoundPlayer(fileName, parent);
            m_players.append(player);
            return player;
        });
    }
    // Clearing the factory means no player created later can reach this object once it is gone.
    ~FakeSoundPlayers() { TestSoundPlayer::setFactory({}); }

    FakeSoundPlayer *named(const QString &fileName) const
    {
        // Players deleted by their parent show up as null and are skipped. If two players share a
        // name, the first one made is returned.
        for (const auto &player : m_players)
            if (player && player->fileName() == fileName)
                return player;
        return nullptr;
    }

private:
    QList<QPointer<FakeSoundPlayer>> m_players;
};
