#pragma once

#include "../classroom/ClassRoomFixture.h"
#include "RecordingSignalingTransport.h"

#include "classroom/LessonCountdownDriver.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"

#include <QPushButton>

// The classroom fixture with a record of what the student's client sends,
// other accounts to send from, and helpers to end the notice dialogs.
class LessonFlowFixture : public ClassRoomFixture
{
protected:
    static inline const QString kConsultant = QStringLiteral("300001");
    static inline const QString kStranger = QStringLiteral("999999");

    LessonFlowFixture()
    {
        AgoraAPI::setSharedInstanceForTesting(std::make_unique<AgoraAPI>(
            appId(), RecordingSignalingTransport::wrap(m_server.transportFactory(), m_sent, &m_received),
            kSecondMs));
    }
    ~LessonFlowFixture() override
    {
        closeDialogs();
        // The student's client records into m_sent until it is gone.
        delete m_classRoom;
        m_others.clear();
        AgoraAPI::setSharedInstanceForTesting(nullptr);
    }

    // Another account logged in (and in the lesson's channel).
    AgoraAPI &other(const QString &account)
    {
        auto &api = m_others[account];
        if (!api) {
            api = std::make_unique<AgoraAPI>(appId(), m_server.transportFactory(), kSecondMs);
            SignalingRecorder events(*api);
            api->login2(appId(), account, QStringLiteral("k"), account.toUInt(), QString(), 30, 3);
            EXPECT_TRUE(events.waitFor(QStringLiteral("loginSuccess")));
            api->channelJoin(kChannel);
            EXPECT_TRUE(events.waitFor(QStringLiteral("joined:") + kChannel));
            api->clearCallbacks();
        }
        return *api;
    }
    void instantFrom(const QString &account, const QString &msg)
    {
        (account == kTeacher ? teacher() : other(account)).messageInstantSend(kStudent, 0, msg, QString());
    }

    // The instant messages the student sent: "to:msg:id" ("<none>" without id).
    QStringList sentInstants() const
    {
        QStringList sent;
        for (const QJsonObject &frame : m_sent.withOp(SignalingProtocol::Op::inst))
            sent.append(QStringLiteral("%1:%2:%3").arg(frame.value("to").toString(), frame.value("msg").toString(),
                                                      frame.contains("id") ? frame.value("id").toString()
                                                                           : QStringLiteral("<none>")));
        return sent;
    }
    // How many instant messages the student's client received and handled
    // from the account.
    int instantsReceivedFrom(const QString &account) const
    {
        int received = 0;
        for (const QJsonObject &frame : m_received.withOp(SignalingProtocol::Op::inst))
            received += frame.value("from").toString() == account;
        return received;
    }
    // The codes of the channel commands the student sent, with their ids.
    QStringList sentCommands() const
    {
        QStringList sent;
        for (const QJsonObject &frame : m_sent.withOp(SignalingProtocol::Op::chan)) {
            const QJsonObject command = QJsonDocument::fromJson(frame.value("msg").toString().toUtf8()).object();
            sent.append(command.value("methodtype").toString() + u':' + frame.value("id").toString());
        }
        return sent;
    }

    // The texts of the dialogs on screen ("title|info|buttons").
    static QStringList dialogTexts()
    {
        QStringList texts;
        for (KoTipsViewController *tips : openDialogs()) {
            QStringList buttons;
            for (KoBaseButton *button : tips->buttons())
                buttons.append(button->attributedTitle() ? button->attributedTitle()->text : button->text());
            texts.append(QStringLiteral("%1|%2|%3").arg(tips->tipTitleL()->text(), tips->infoTextL()->text(),
                                                        buttons.join(u',')));
        }
        return texts;
    }
    // Ends the one dialog on screen with the button (0: its close button).
    static void endDialog(int tag)
    {
        const QList<KoTipsViewController *> dialogs = openDialogs();
        ASSERT_EQ(dialogs.size(), 1);
        if (tag == 0)
            dialogs.first()->closeWindowAction();
        else
            dialogs.first()->btnClick(dialogs.first()->buttons().at(tag - 1));
        QCoreApplication::processEvents();
    }
    static bool waitForDialog() { return waitUntil([] { return !openDialogs().isEmpty(); }); }

    SentFrames m_sent;
    SentFrames m_received;
    std::map<QString, std::unique_ptr<AgoraAPI>> m_others;
};
