/*
 * Creates sound players. A factory set through setFactory takes every request; without one, a
 * MediaTestSoundPlayer plays the named file under the ":/sounds/" resource prefix.
 */
#include "devicetest/TestSoundPlayer.h"

#include "devicetest/MediaTestSoundPlayer.h"

namespace {

TestSoundPlayer::Factory &factory()
{
    static TestSoundPlayer::Factory current;
    return current;
}

} // namespace

TestSoundPlayer *TestSoundPlayer::playerForSound(const QString &fileName, QObject *parent)
{
    if (factory())
        return factory()(fileName, parent);
    return new MediaTestSoundPlayer(QStringLiteral(":/sounds/") + fileName, parent);
}

void TestSoundPlayer::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}
