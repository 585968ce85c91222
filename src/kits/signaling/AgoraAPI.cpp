/*
 * Gives the signaling client a thread of its own and carries calls from any thread to it in order.
 * The constructor makes a SignalingSession, moves it to a named QThread and starts that thread.
 * Each public call wraps its work in a function, and OperationQueue hands those functions to the
 * session's thread, where drain runs them one by one. login2 alone waits behind a gate that a
 * queued call on the caller's thread opens, so its answers come after that caller's current
 * event-loop turn. A process-wide instance lives in a function-local pointer that a Qt post
 * routine releases.
 */
#include "kits/signaling/AgoraAPI.h"

#include "kits/signaling/SignalingSession.h"
#include "kits/signaling/WebSocketSignalingTransport.h"
#include "kits/signaling/rules/SignalingProtocol.h"

#include "VantikoConfig.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <deque>
#include <mutex>

// The operations on their way to the client's thread, in call order. An
// operation may wait behind a gate that opens when its caller's current turn
// of the event loop ends; the ones after it wait too, so the order holds.
class AgoraAPI::OperationQueue
{
public:
    struct Operation
    {
        // Runs on the client's thread, with the session the queue was made for.
        std::function<void(SignalingSession &)> run;
        std::shared_ptr<std::atomic_bool> gate; // none: ready
    };

    // The session is shared with AgoraAPI; detach() sets it to null, after which nothing more is
    // posted.
    explicit OperationQueue(SignalingSession *session) : m_session(session) {}

    void push(Operation operation)
    {
        QMutexLocker lock(&m_mutex);
        m_operations.push_back(std::move(operation));
        // Each push posts one drain. A drain empties all it can, so a drain posted later may find
        // nothing and return at once.
        wakeLocked();
    }
    void wake()
    {
        QMutexLocker lock(&m_mutex);
        wakeLocked();
    }
    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_session = nullptr;
        m_operations.clear();
    }

private:
    void wakeLocked()
    {
        // The session is the context object, so the queued lambda runs on the thread the session
        // lives on.
        if (m_session)
            QMetaObject::invokeMethod(m_session, [this, session = m_session] { drain(*session); }, Qt::QueuedConnection);
    }
    // On the client's thread.
    void drain(SignalingSession &session)
    {
        for (;;) {
            Operation operation;
            {
                QMutexLocker lock(&m_mutex);
                // A closed gate at the front stops the drain. The operations behind it stay queued
                // until the gate's wake posts another drain.
                if (m_operations.empty() || (m_operations.front().gate && !*m_operations.front().gate))
                    return;
                operation = std::move(m_operations.front());
                m_operations.pop_front();
            }
            // Runs outside the lock, so an operation, or a callback it triggers, can call back
            // into AgoraAPI and push more without blocking on this non-recursive mutex.
            operation.run(session);
        }
    }

    QMutex m_mutex;
    SignalingSession *m_session;
    std::deque<Operation> m_operations;
};

namespace {

// A function-local static, made on first use and shared by getInstanceWithoutMedia and
// setSharedInstanceForTesting.
std::unique_ptr<AgoraAPI> &sharedInstance()
{
    static std::unique_ptr<AgoraAPI> instance;
    return instance;
}

// The shared client goes while the application object still exists: its
// thread and sockets are not for static destruction.
void releaseSharedInstanceAtExit()
{
    static std::once_flag registered;
    // call_once registers only one post routine, however many times an instance is set. The
    // routine runs while QCoreApplication is being destroyed.
    std::call_once(registered, [] { qAddPostRoutine([] { sharedInstance().reset(); }); });
}

} // namespace

// m_callbacks is declared before m_thread and m_session, so it exists when the session takes a
// reference to it. The thread starts only after the session has been moved onto it.
AgoraAPI::AgoraAPI(const QString &appId, SignalingTransportFactory transport, int secondMs)
    : m_appId(appId)
    , m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("signaling"));
    m_session = new SignalingSession(std::move(transport), m_callbacks, secondMs);
    m_session->moveToThread(m_thread.get());
    // The session is deleted on its own thread when that thread's event loop stops, not by the
    // destructor directly.
    QObject::connect(m_thread.get(), &QThread::finished, m_session, &QObject::deleteLater);
    m_operations = std::make_shared<OperationQueue>(m_session);
    m_thread->start();
}

AgoraAPI::~AgoraAPI()
{
    // Detaching first means no new drain is posted and nothing still queued runs. The callbacks
    // are cleared before the thread is stopped and joined.
    m_operations->detach();
    m_callbacks.clear();
    m_thread->quit();
    m_thread->wait();
}

AgoraAPI *AgoraAPI::getInstanceWithoutMedia(const QString &appId)
{
    // Serialises the first calls so that only one client is made. A later call's appId is ignored.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    std::unique_ptr<AgoraAPI> &instance = sharedInstance();
    if (!instance) {
        // The ping interval and the dead-peer timeout come from the protocol rules.
        const WebSocketSignalingTransport::Timings timings{SignalingProtocol::kPingIntervalMs,
                                                           SignalingProtocol::kDeadPeerMs};
        instance = std::make_unique<AgoraAPI>(
            appId, WebSocketSignalingTransport::factory(QUrl(QString::fromUtf8(VantikoConfig::kSignalingUrl)), timings));
        releaseSharedInstanceAtExit();
    }
    return instance.get();
}

void AgoraAPI::setSharedInstanceForTesting(std::unique_ptr<AgoraAPI> instance)
{
    // Replacing the pointer destroys the previous client here, on the calling thread.
    sharedInstance() = std::move(instance);
    releaseSharedInstanceAtExit();
}

void AgoraAPI::login2(const QString &appId, const QString &account, const QString &token, quint32 uid,
                      const QString &deviceID, int retry_time_in_s, int retry_count)
{
    SignalingSession::Login login{appId, account, token, uid, deviceID, retry_time_in_s, retry_count};
    // Only the id the client was made with is sent. Any other id is replaced by an empty one.
    if (appId != m_appId)
        login.appId.clear(); // the client is bound to its first id: the service refuses any other
    // Login is the only operation sent through the gate.
    enqueue([login](SignalingSession &session) { session.login(login); }, true);
}

void AgoraAPI::channelJoin(const QString &channelID)
{
    enqueue([channelID](SignalingSession &session) { session.join(channelID); });
}

void AgoraAPI::channelLeave(const QString &channelID)
{
    enqueue([channelID](SignalingSession &session) { session.leave(channelID); });
}

void AgoraAPI::logout()
{
    enqueue([](SignalingSession &session) { session.logout(); });
}

void AgoraAPI::messageChannelSend(const QString &channelID, const QString &msg, const SignalingMessageId &msgID)
{
    enqueue([channelID, msg, msgID](SignalingSession &session) { session.sendToChannel(channelID, {msg}, msgID); });
}

void AgoraAPI::messageChannelSendAll(const QString &channelID, const QStringList &msgs, const SignalingMessageId &msgID,
                                     SignalingSendFailure failed)
{
    enqueue([channelID, msgs, msgID, failed = std::move(failed)](SignalingSession &session) {
        session.sendToChannel(channelID, msgs, msgID, failed);
    });
}

void AgoraAPI::messageInstantSend(const QString &account, quint32, const QString &msg, const SignalingMessageId &msgID)
{
    enqueue([account, msg, msgID](SignalingSession &session) { session.sendInstant(account, msg, msgID); });
}

void AgoraAPI::enqueue(std::function<void(SignalingSession &)> operation, bool afterCallerTurn)
{
    OperationQueue::Operation queued{std::move(operation), nullptr};
    QThread *caller = QThread::currentThread();
    // There is no gate on the client's own thread or on a thread without an event dispatcher. On
    // such a thread the end of the turn cannot be observed, so the operation is ready at once.
    if (afterCallerTurn && caller != m_thread.get() && caller->eventDispatcher()) {
        queued.gate = std::make_shared<std::atomic_bool>(false);
        // An object of the caller's thread carries the opening of the gate
        // through that thread's event loop.
        auto *relay = new QObject;
        // The weak pointer keeps a relay that outlives the client from holding the queue alive.
        // The gate is opened regardless.
        QMetaObject::invokeMethod(relay, [relay, gate = queued.gate, weak = std::weak_ptr(m_operations)] {
            *gate = true;
            if (const auto operations = weak.lock())
                operations->wake();
            relay->deleteLater();
        }, Qt::QueuedConnection);
    }
    // The relay cannot open the gate before this push: it is queued on the very thread running
    // this code.
    m_operations->push(std::move(queued));
}
