/*
 * Runs the dev service twice with the same arguments and checks whether the signaling key handed
 * out by the first run still logs in on the second. With a secret file, the room's key is the same
 * after the restart, and the student logs in and joins the channel. Without one, the key differs
 * and the old key's login fails with code 202. The second test checks that a secret file that is
 * too short or missing makes the start fail.
 */
#include "DevServiceProcess.h"
#include "SignalingRecorder.h"
#include "TestSupport.h"

#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kAppId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kStudent = QStringLiteral("200001");

QJsonObject roomOf(DevServiceProcess &service)
{
    return service
        .postJson(QStringLiteral("client/course/iosGetCourseRoom"), {{"courseUuid", DevServiceProcess::kLessonNow}},
                  service.login())
        .json()
        .value("data")
        .toObject();
}

QString writeSecretFile(const QTemporaryDir &dir, const QByteArray &secret)
{
    const QString path = dir.filePath(QStringLiteral("signaling-secret"));
    QFile file(path);
    // An empty path is returned when the file cannot be opened or fewer than all the bytes plus
    // the newline were written, which the tests assert against.
    if (!file.open(QIODevice::WriteOnly) || file.write(secret + '\n') != secret.size() + 1)
        return {};
    return path;
}

} // namespace

// A restarted service takes the signaling keys it handed out before when its
// secret is configured, so its students carry on; by default (a secret drawn
// at each start) it refuses them, and the student needs the room's new key.
TEST(SignalingRestart, TheLastRunsKeyLogsInWithTheSecretFileAndIsRefusedWithout)
{
    QTemporaryDir dir;
    const QString secretFile = writeSecretFile(dir, "0febcd7a01c741c85f1cfd8e0abce721");
    ASSERT_FALSE(secretFile.isEmpty());

    for (const bool withSecret : {true, false}) {
        SCOPED_TRACE(withSecret ? "with the secret file" : "without");
        const QStringList arguments = withSecret ? QStringList{"--signaling-secret-file", secretFile} : QStringList{};
        QString errorText;
        auto before = std::make_unique<DevServiceProcess>(arguments);
        ASSERT_TRUE(before->start(&errorText)) << errorText.toStdString();
        const QString oldKey = roomOf(*before).value("signalingKey").toString();
        ASSERT_FALSE(oldKey.isEmpty());
        // The first run must end with exit code 0 before the second starts.
        ASSERT_EQ(before->stop(), 0);

        DevServiceProcess after(arguments);
        ASSERT_TRUE(after.start(&errorText)) << errorText.toStdString();
        const QJsonObject room = roomOf(after);
        // The keys must match exactly when the secret file is given and differ otherwise.
        EXPECT_EQ(room.value("signalingKey").toString() == oldKey, withSecret);

        AgoraAPI student(kAppId, WebSocketSignalingTransport::factory(after.signalingUrl(), {100, 1000}));
        SignalingRecorder events(student);
        student.login2(kAppId, kStudent, oldKey, kStudent.toUInt(), QString(), 30, 3);
        if (!withSecret) {
            EXPECT_TRUE(events.waitFor(QStringLiteral("loginFailed:202"), 30000));
            // A refused login leaves nothing to join, so the rest of this iteration is skipped.
            continue;
        }
        ASSERT_TRUE(events.waitFor(QStringLiteral("loginSuccess"), 30000));
        const QString channel = room.value("signallingChannelId").toString();
        student.channelJoin(channel);
        EXPECT_TRUE(events.waitFor(QStringLiteral("joined:") + channel, 30000));
    }
}

TEST(SignalingRestart, AMissingOrShortSecretFileStopsTheStart)
{
    QTemporaryDir dir;
    const QString shortFile = writeSecretFile(dir, "short");
    ASSERT_FALSE(shortFile.isEmpty());
    // One path holds a five-byte secret, the other was never created; each must make start return
    // false.
    for (const QString &path : {shortFile, dir.filePath(QStringLiteral("missing"))}) {
        DevServiceProcess service({"--signaling-secret-file", path});
        QString errorText;
        EXPECT_FALSE(service.start(&errorText)) << path.toStdString();
    }
}
