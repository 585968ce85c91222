#pragma once

#include <QObject>
#include <QString>

#include <functional>

// One sound of the device test: a prompt or the test music. Stopping keeps
// the position (the next play continues there); only setCurrentTime(0)
// rewinds.
class TestSoundPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Seconds.
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;

    // Makes the player of a sound shipped with the program ("voice_test.wav").
    using Factory = std::function<TestSoundPlayer *(const QString &fileName, QObject *parent)>;
    static TestSoundPlayer *playerForSound(const QString &fileName, QObject *parent);
    // Tests put players of their own in place of the real ones.
    static void setFactory(Factory factory);

signals:
    // The sound played to its end.
    void didFinishPlaying(bool successfully);
};
