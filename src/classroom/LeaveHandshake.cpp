/*
 * Keeps the leave handshake's state between calls. apply starts a single-shot cooldown whose
 * timeout lets the student ask again. takeAnswerFrom matches an answer against the stored account
 * and clears it. showRequest and requestAnswered let only one of the other side's requests be on
 * screen.
 */
#include "classroom/LeaveHandshake.h"

LeaveHandshake::LeaveHandshake(int cooldownMs, QObject *parent)
    : QObject(parent)
{
    m_cooldown.setSingleShot(true);
    m_cooldown.setInterval(cooldownMs);
    connect(&m_cooldown, &QTimer::timeout, this, [this] { m_canApplyLeave = true; });
}

LeaveHandshake::Ask LeaveHandshake::apply(quint64 anchorUid, QString *account)
{
    // This is checked before the cooldown, so without an anchor the local-leave question comes
    // even within the cooldown, and nothing here changes.
    if (anchorUid == 0)
        return Ask::ConfirmLocalLeave;
    if (!m_canApplyLeave)
        return Ask::TooSoon;
    m_canApplyLeave = false;
    m_pendingAccount = QString::number(anchorUid);
    if (account)
        *account = m_pendingAccount;
    m_cooldown.start();
    return Ask::Send;
}

bool LeaveHandshake::takeAnswerFrom(const QString &account)
{
    if (m_pendingAccount.isEmpty() || account != m_pendingAccount)
        return false;
    m_pendingAccount.clear();
    return true;
}

bool LeaveHandshake::showRequest()
{
    if (m_isPopedApplyLeaveAlert)
        return false;
    m_isPopedApplyLeaveAlert = true;
    return true;
}

void LeaveHandshake::cancel()
{
    m_cooldown.stop();
    m_pendingAccount.clear();
}
