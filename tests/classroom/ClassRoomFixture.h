#pragma once

#include "ApiTestServer.h"
#include "FakeRtcEngine.h"
#include "SignalingRecorder.h"
#include "TestSupport.h"

#include "classroom/KQLivingClassRoom.h"
#include "courses/KoUserAgroaInfo.h"
#include "kits/signaling/InMemorySignalingServer.h"
#include "network/NetworkClient.h"
#include "ui/KoModalWindow.h"
#include "ui/KoTipsViewController.h"
#include "whiteboard/KoPenModel.h"

#include "VantikoConfig.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

// A lesson on an in-process signaling service with a test media engine: the
// student's classroom and a teacher client in the same channel.
class ClassRoomFixture : public testing::Test
{
protected:
    static inline const QString kChannel = QStringLiteral("sig-course-1");
    static inline const QString kStudent = QStringLiteral("200001");
    static inline const QString kTeacher = QStringLiteral("100001");
    // The login's retry budget at the real pace: a login on a loaded machine
    // has a whole attempt's share (10 s) to finish.
    static constexpr int kSecondMs = 1000;
    // For tests whose logins must fail while the service is unreachable:
    // there every attempt fails at once, and the budget only spaces the
    // retries (3 s in all instead of 30 s), while a login that follows once
    // it is reachable again still has a second per attempt.
    static constexpr int kUnreachableSecondMs = 100;

    ClassRoomFixture()
    {
        KoUserAgroaInfo::setSharedForTests(&m_room);
        KoPenModel::setSharedForTests(&m_pen);
        // The lesson's requests (recording, end of lesson) go to a local
        // server that accepts them.
        m_api.setReply(R"({"hasError":0,"data":{"courseUuid":"course-1"}})");
        NetworkClient::shareClient().setBaseUrl(m_api.baseUrl());
        AgoraAPI::setSharedInstanceForTesting(
            std::make_unique<AgoraAPI>(appId(), m_server.transportFactory(), kSecondMs));
        m_participants.teaUser.agoraUid = kTeacher.toULongLong();
        m_participants.teaUser.name = QStringLiteral("王老师");
        m_participants.stuUser.agoraUid = kStudent.toULongLong();
        m_participants.stuUser.name = QStringLiteral("小明");
        m_participants.ccUser.agoraUid = 300001;
        m_info.signallingChannelId = kChannel;
        m_info.signalingKey = QStringLiteral("sig-key");
        m_info.commChannelId = QStringLiteral("media-1");
        m_info.channelKey = QStringLiteral("media-key");
        m_course.value.grade = QStringLiteral("三年级");
        m_course.value.subject = QStringLiteral("数学");
    }

    ~ClassRoomFixture() override
    {
        closeDialogs();
        delete m_classRoom;
        m_teacherApi.reset();
        AgoraAPI::setSharedInstanceForTesting(nullptr);
        NetworkClient::resetForTesting();
        KoUserAgroaInfo::setSharedForTests(nullptr);
        KoPenModel::setSharedForTests(nullptr);
    }

    static QString appId() { return QString::fromUtf8(VantikoConfig::kAppId); }

    // The student's client with the short budget, before the classroom is made.
    void useUnreachableLoginBudget()
    {
        AgoraAPI::setSharedInstanceForTesting(
            std::make_unique<AgoraAPI>(appId(), m_server.transportFactory(), kUnreachableSecondMs));
    }

    SignalingHub::Policy policy()
    {
        return {[this](const SignalingHub::LoginRequest &request) {
                    return m_acceptLogins.load() && request.token != m_refusedToken;
                },
                [](const QString &, const QString &) { return true; }};
    }

    // The classroom as the lesson entry makes it; its view loads (and its
    // login starts) when asked for.
    KQLivingClassRoom *makeClassRoom()
    {
        m_classRoom = new KQLivingClassRoom;
        m_classRoom->setCourseModel(m_course);
        m_classRoom->setAgroaUidList(m_participants);
        m_classRoom->setLivingClassInfo(m_info);
        m_classRoom->setChannelProfile(0);
        m_classRoom->setReLoadMainWebviewBlock([this] { ++m_reloads; });
        QObject::connect(m_classRoom, &KQLivingClassRoom::didLeaveClassRoom, [this] { ++m_leaves; });
        return m_classRoom;
    }

    // Opens the classroom and waits until the media channel is joined.
    KQLivingClassRoom *openJoinedClassRoom()
    {
        makeClassRoom()->view()->resize(1440, 900);
        EXPECT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
        return m_classRoom;
    }

    AgoraAPI &teacher()
    {
        if (!m_teacherApi) {
            m_teacherApi = std::make_unique<AgoraAPI>(appId(), m_server.transportFactory(), kSecondMs);
            m_teacherEvents = std::make_unique<SignalingRecorder>(*m_teacherApi);
            m_teacherApi->login2(appId(), kTeacher, QStringLiteral("k"), kTeacher.toUInt(), QString(), 30, 3);
            EXPECT_TRUE(m_teacherEvents->waitFor(QStringLiteral("loginSuccess")));
            m_teacherApi->channelJoin(kChannel);
            EXPECT_TRUE(m_teacherEvents->waitFor(QStringLiteral("joined:") + kChannel));
        }
        return *m_teacherApi;
    }
    SignalingRecorder &teacherEvents() { return *m_teacherEvents; }
    void teacherSends(const QString &command) { teacher().messageChannelSend(kChannel, command, QString()); }

    // The notice dialogs on screen.
    static QList<KoTipsViewController *> openDialogs()
    {
        QList<KoTipsViewController *> dialogs;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<KoModalWindow *>(widget);
            if (window && window->isVisible())
                if (auto *tips = qobject_cast<KoTipsViewController *>(window->contentViewController()))
                    dialogs.append(tips);
        }
        return dialogs;
    }
    static void closeDialogs()
    {
        for (KoTipsViewController *tips : openDialogs())
            KoModalWindow::dismissController(tips);
        QCoreApplication::processEvents();
    }

    int engineCalls(const QString &name) const { return int(m_engine.callNames().count(name)); }

    ApiTestServer m_api;
    FakeRtcEngine m_engine;
    KoUserAgroaInfo m_room;
    KoPenModel m_pen;
    std::atomic_bool m_acceptLogins{true};
    QString m_refusedToken; // logins with it are refused; read on the main thread, where the server works
    InMemorySignalingServer m_server{policy()};
    KoClassAgoraUidList m_participants;
    KQLivingClassInfo m_info;
    CourseModel m_course;
    QPointer<KQLivingClassRoom> m_classRoom;
    std::unique_ptr<AgoraAPI> m_teacherApi;
    std::unique_ptr<SignalingRecorder> m_teacherEvents;
    int m_reloads = 0;
    int m_leaves = 0;
};
