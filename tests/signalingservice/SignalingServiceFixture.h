#pragma once

#include "DevServiceProcess.h"
#include "SignalingRecorder.h"
#include "TestSupport.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"

#include <QJsonArray>
#include <QNetworkRequest>
#include <gtest/gtest.h>

namespace {

const QString kAppId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kStudent = QStringLiteral("200001");
const QString kTeacher = QStringLiteral("100001");
const QString kCourse = QStringLiteral("course-1001");

// The local service, a student signed in through the HTTP API with the room
// of the lesson of now, and the student's signaling client.
class SignalingServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_service = std::make_unique<DevServiceProcess>();
        QString errorText;
        ASSERT_TRUE(m_service->start(&errorText)) << errorText.toStdString();
        const QString token = m_service->login();
        m_room = m_service->postJson(QStringLiteral("client/course/iosGetCourseRoom"), {{"courseUuid", kCourse}}, token)
                     .json()
                     .value("data")
                     .toObject();
        ASSERT_FALSE(key().isEmpty());
        m_signalingUrl = m_service->signalingUrl();
    }

    QString key() const { return m_room.value("signalingKey").toString(); }
    QString channel() const { return m_room.value("signallingChannelId").toString(); }

    // secondMs shortens the retry budget. Clients connect to m_signalingUrl
    // with m_timings.
    std::unique_ptr<AgoraAPI> makeClient(int secondMs = 1000)
    {
        return std::make_unique<AgoraAPI>(kAppId, WebSocketSignalingTransport::factory(m_signalingUrl, m_timings),
                                          secondMs);
    }
    // Logs the student in with the room's key and joins the lesson's channel.
    std::unique_ptr<AgoraAPI> joinedStudent(std::unique_ptr<SignalingRecorder> *recorder, int secondMs = 1000,
                                            int retryTimeInS = 30)
    {
        auto api = makeClient(secondMs);
        api->login2(kAppId, kStudent, key(), kStudent.toUInt(), QString(), retryTimeInS, 3);
        *recorder = std::make_unique<SignalingRecorder>(*api);
        // A loaded machine may need a second attempt: it comes after one attempt's share.
        const int budgetMs = retryTimeInS * secondMs;
        EXPECT_TRUE((*recorder)->waitFor(QStringLiteral("loginSuccess"), budgetMs));
        api->channelJoin(channel());
        EXPECT_TRUE((*recorder)->waitFor(QStringLiteral("joined:") + channel(), 30000));
        EXPECT_TRUE(waitUntil([&] { return !(*recorder)->events().filter(QStringLiteral("userList:")).isEmpty(); }, 30000));
        return api;
    }

    QJsonObject control(const QString &command, const QByteArray &body = {})
    {
        QNetworkRequest request(m_service->url(QStringLiteral("__control/") + command));
        return m_service->send(request, body.isNull() ? "GET" : "POST", body).json();
    }
    // What the scripted accounts received of the given kind.
    QList<QJsonObject> received(const QString &op)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &frame : control(QStringLiteral("teacher/received")).value("received").toArray())
            if (frame.toObject().value("op") == op)
                found.append(frame.toObject());
        return found;
    }
    bool teacherGot(const QString &op, const QString &msg, int count = 1)
    {
        return waitUntil([&] {
            int seen = 0;
            for (const QJsonObject &frame : received(op))
                seen += frame.value("from") == kStudent && frame.value("msg") == msg;
            return seen >= count;
        });
    }

    std::unique_ptr<DevServiceProcess> m_service;
    QJsonObject m_room;
    QUrl m_signalingUrl;
    WebSocketSignalingTransport::Timings m_timings{100, 1000}; // pings every 100 ms, dead after 1 s
};

} // namespace
