#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The state of the leave-lesson handshake, on the main thread: whether the
// student may ask again (not within the cooldown after a request), which
// account the last request went to and is still unanswered, and whether the
// other side's request is on screen.
class LeaveHandshake : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCooldownMs = 30000;

    // The three words of the handshake, sent and received as instant messages.
    static inline const QString kAsk = QStringLiteral("00");
    static inline const QString kAgree = QStringLiteral("ok");
    static inline const QString kRefuse = QStringLiteral("no");
    static inline const QString kAgreeMessageId = QStringLiteral("Agree_leave_classroom");

    // What the end-lesson button leads to.
    enum class Ask {
        ConfirmLocalLeave, // no anchor: ask whether to leave without ending the lesson
        TooSoon,           // a request went out within the cooldown
        Send,              // send the request to the anchor's account
    };

    explicit LeaveHandshake(int cooldownMs = kCooldownMs, QObject *parent = nullptr);

    bool canApplyLeave() const { return m_canApplyLeave; }
    bool isPopedApplyLeaveAlert() const { return m_isPopedApplyLeaveAlert; }
    // The account whose answer is awaited; empty when none.
    const QString &pendingAccount() const { return m_pendingAccount; }
    const QTimer &cooldownTimer() const { return m_cooldown; }
    void setCooldownMs(int ms) { m_cooldown.setInterval(ms); }

    // The student asks to end the lesson while the anchor has this id (0: no
    // anchor). On Send the request counts as sent to the anchor's account (in
    // account) and the cooldown runs.
    Ask apply(quint64 anchorUid, QString *account = nullptr);

    // An answer ("ok" or "no") from the account: true when it answers the
    // request awaiting an answer, which is then settled, so a request is
    // answered once at most.
    bool takeAnswerFrom(const QString &account);

    // The other side's request arrives: true when it is to be shown, false
    // while one is on screen already.
    bool showRequest();
    // The shown request has been answered.
    void requestAnswered() { m_isPopedApplyLeaveAlert = false; }

    // The classroom closes: no cooldown runs on and no answer is awaited.
    void cancel();

private:
    QTimer m_cooldown;
    QString m_pendingAccount;
    bool m_canApplyLeave = true;
    bool m_isPopedApplyLeaveAlert = false;
};
