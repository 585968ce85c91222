#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ClassRoomSignaling;
class LessonLifecycle;

// How the lesson gets its signaling back when the student cannot log in: the
// student is asked to try again, and a key the service refuses is renewed
// once from a fresh room answer. A refusal of the stored key when the
// student's own retry logs in with it (the key expired during an outage)
// fetches the fresh key at once, without asking again. When no key can log
// in, signaling cannot be had in this lesson.
//
// Main thread only; nothing happens once the lesson no longer takes answers.
class SignalingKeyRenewal : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Asks the student to try again; the answer comes back to retry().
        std::function<void(bool keyRefused)> askToRetry;
        // The course whose room answer carries a fresh key.
        std::function<QString()> courseUuid;
        // A fresh key, before the login with it.
        std::function<void(const QString &key)> keyRenewed;
        // No key can log in: the classroom closes.
        std::function<void()> giveUp;
    };

    // The signaling half and lifecycle must outlive this.
    SignalingKeyRenewal(ClassRoomSignaling &signaling, LessonLifecycle &life, Hooks hooks, QObject *parent = nullptr);

    // The login failed or the connection was lost and the retries ran out;
    // keyRefused: the service refused the key.
    void unreachable(bool keyRefused);
    // The student asked to try again after unreachable(keyRefused).
    void retry(bool keyRefused);
    // The command channel is joined: the key works.
    void joined() { m_state = State::None; }

private:
    // RetryingStoredKey: the student's retry logs in with the stored key.
    // Fetching: the room's answer is being fetched. LoggingIn: the login with
    // the fresh key has not joined yet.
    enum class State { None, RetryingStoredKey, Fetching, LoggingIn };

    void renewKey();
    void fail();

    ClassRoomSignaling &m_signaling;
    LessonLifecycle &m_life;
    Hooks m_hooks;
    State m_state = State::None;
};
