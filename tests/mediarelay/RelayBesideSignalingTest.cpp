#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QJsonDocument>
#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The student's place in the lesson's media channel, on a thread of its own
// so that nothing the test does delays what it hears: notes when each of the
// teacher's sound packets arrives.
class TeacherSoundListener
{
public:
    explicit TeacherSoundListener(const QUrl &url)
    {
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_context, [this, url] {
            auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_context);
            QObject::connect(socket, &QWebSocket::connected, m_context, [socket] {
                const QJsonObject join{{"type", "join"},
                                       {"token", DevServiceProcess::kMediaKey},
                                       {"channel", DevServiceProcess::kMediaChannel},
                                       {"uid", double(DevServiceProcess::kStudentUid)}};
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact)));
            });
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, m_context, [this](const QByteArray &message) {
                const auto packet = RtcMediaPacket::decode(message);
                if (packet && packet->isAudio() && packet->uid == DevServiceProcess::kTeacherUid) {
                    QMutexLocker lock(&m_mutex);
                    m_arrivals.push_back(Clock::now());
                }
            });
            socket->open(url);
        }, Qt::BlockingQueuedConnection);
    }
    ~TeacherSoundListener()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    std::vector<Clock::time_point> arrivals() const
    {
        QMutexLocker lock(&m_mutex);
        return m_arrivals;
    }
    bool heardAfter(Clock::time_point moment, int count = 1) const
    {
        return waitUntil([&] {
            const auto all = arrivals();
            return std::count_if(all.begin(), all.end(), [&](auto at) { return at > moment; }) >= count;
        });
    }

private:
    QThread m_thread;
    QObject *m_context = new QObject;
    mutable QMutex m_mutex;
    std::vector<Clock::time_point> m_arrivals;
};

// The scripted teacher sends a long command in many small pieces: the service
// handles the whole burst in one go. Its tone goes on reaching the student
// meanwhile, without the silence of a relay that waits for the burst.
TEST(RelayBesideSignaling, TheTeachersSoundKeepsFlowingWhileABurstOfSignalingIsHandled)
{
    DevServiceProcess service;
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    ASSERT_TRUE(service.get(QStringLiteral("__control/teacher/join?course=course-1001")).json().value("joined").toBool());
    TeacherSoundListener listener(service.mediaUrl());
    ASSERT_TRUE(listener.heardAfter(Clock::now(), 10));

    constexpr int kPieces = 12000;
    const QByteArray command(2 * kPieces, 'x');
    const auto burstStart = Clock::now();
    QNetworkReply *reply = service.network().post(
        QNetworkRequest(service.url(QStringLiteral("__control/teacher/channel?chunk=2"))), command);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 120000));
    const auto burstEnd = Clock::now();
    reply->deleteLater();
    ASSERT_TRUE(QJsonDocument::fromJson(reply->readAll()).object().value("sent").toBool());
    ASSERT_TRUE(listener.heardAfter(burstEnd));

    // The longest silence that overlaps the burst, against the burst's length.
    const auto burst = burstEnd - burstStart;
    ASSERT_GE(burst, milliseconds(200)) << "the burst was handled too fast to show anything";
    const std::vector<Clock::time_point> arrivals = listener.arrivals();
    Clock::duration longestSilence{};
    for (size_t i = 1; i < arrivals.size(); ++i) {
        if (arrivals[i] > burstStart && arrivals[i - 1] < burstEnd)
            longestSilence = std::max(longestSilence, arrivals[i] - arrivals[i - 1]);
    }
    EXPECT_LT(longestSilence, burst / 2)
        << "silent for " << std::chrono::duration_cast<milliseconds>(longestSilence).count() << " ms of a "
        << std::chrono::duration_cast<milliseconds>(burst).count() << " ms burst";
}

} // namespace
