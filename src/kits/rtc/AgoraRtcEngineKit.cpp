#include "kits/rtc/AgoraRtcEngineKit.h"

#include "foundation/Threads.h"
#include "kits/rtc/QtRtcEngine.h"

#include <QSet>

namespace {

// The engine answered now, and the one the process made itself (kept apart so
// that a test's engine is never deleted here).
AgoraRtcEngineKit *g_current = nullptr;
AgoraRtcEngineKit *g_made = nullptr;
// Every engine alive, so that a delegate going away is forgotten by each.
QSet<AgoraRtcEngineKit *> &liveEngines()
{
    static QSet<AgoraRtcEngineKit *> engines;
    return engines;
}

} // namespace

AgoraRtcEngineKit::AgoraRtcEngineKit(QObject *parent)
    : QObject(parent)
{
    liveEngines().insert(this);
}

AgoraRtcEngineKit::~AgoraRtcEngineKit()
{
    liveEngines().remove(this);
    if (g_current == this)
        g_current = nullptr;
    if (g_made == this)
        g_made = nullptr;
}

AgoraRtcEngineKit *AgoraRtcEngineKit::sharedEngineWithAppId(const QString &appId,
                                                            AgoraRtcEngineDelegate *delegate)
{
    Q_ASSERT(Threads::isMainThread());
    if (!g_current) {
        if (!g_made)
            g_made = new QtRtcEngine(appId, QtRtcEngine::defaultSettings());
        g_current = g_made;
    }
    g_current->setDelegate(delegate);
    return g_current;
}

void AgoraRtcEngineKit::setSharedEngineForTesting(AgoraRtcEngineKit *engine)
{
    g_current = engine;
    if (!engine && g_made) {
        delete g_made;
        g_made = nullptr;
    }
}

void AgoraRtcEngineKit::forgetDelegate(AgoraRtcEngineDelegate *delegate)
{
    for (AgoraRtcEngineKit *engine : std::as_const(liveEngines())) {
        if (engine->m_delegate == delegate)
            engine->m_delegate = nullptr;
    }
}

void AgoraRtcEngineKit::deliver(std::function<void(AgoraRtcEngineDelegate &delegate)> callback)
{
    Threads::dispatchMainAsync(this, [this, callback = std::move(callback)] {
        if (m_delegate)
            callback(*m_delegate);
    });
}
