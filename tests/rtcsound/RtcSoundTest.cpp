#include "DevServiceProcess.h"
#include "PrivateSoundServer.h"
#include "SoundAnalysis.h"
#include "TestSupport.h"
#include "kits/rtc/QtRtcEngine.h"
#include "kits/rtc/RtcAudioReceiver.h"
#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcRemoteVoice.h"
#include "kits/rtc/RtcSpeakerVolume.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QSet>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QWebSocket>

#include <atomic>
#include <iostream>

#include <gtest/gtest.h>

namespace {

// The whole program talks to a sound server of its own, started before any
// test touches Qt Multimedia. A server that did not start fails every test
// (a failure in the environment itself would only skip them).
PrivateSoundServer *g_server = nullptr;
QString g_serverError;

class SoundServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_server = new PrivateSoundServer;
        if (!g_server->start(&g_serverError) && g_serverError.isEmpty())
            g_serverError = QStringLiteral("the sound server did not start");
    }
    void TearDown() override
    {
        delete g_server;
        g_server = nullptr;
    }
};

const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

class RtcSound : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(g_serverError.isEmpty()) << g_serverError.toStdString(); }
};

struct Levels : AgoraRtcEngineDelegate
{
    QElapsedTimer clock;
    QList<QPair<qint64, int>> reports; // ms since start, total volume
    void reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit *, const QList<AgoraRtcAudioVolumeInfo> &,
                                               int totalVolume) override
    {
        reports.append({clock.elapsed(), totalVolume});
    }
};

// The raw volume of the default output's first channel, as pactl prints it.
int serverRawVolume()
{
    const QString text = g_server->pactl({QStringLiteral("get-sink-volume"), QStringLiteral("rtc_speaker")});
    const auto match = QRegularExpression(QStringLiteral(":\\s*(\\d+)\\s*/")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Recording or playing streams that a client (not a module of the server) holds open.
int clientStreams(const QString &kind)
{
    int count = 0;
    const QStringList lines = g_server->pactl({QStringLiteral("list"), QStringLiteral("short"), kind}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList columns = line.split(u'\t');
        if (columns.size() > 2 && columns[2] != u"-")
            ++count;
    }
    return count;
}

// Joins the lesson's media channel as its student.
int joinAsStudent(QtRtcEngine &engine)
{
    return engine.joinChannelByToken(DevServiceProcess::kMediaKey, DevServiceProcess::kMediaChannel, {},
                                      DevServiceProcess::kStudentUid, nullptr);
}

} // namespace

TEST_F(RtcSound, DevicesOfThePrivateServer)
{
    QtRtcEngine engine(QStringLiteral("id"), QtRtcEngineSettings{});
    const auto microphones = engine.enumerateDevices(AgoraMediaDeviceTypeAudioRecording);
    const auto speakers = engine.enumerateDevices(AgoraMediaDeviceTypeAudioPlayout);
    ASSERT_TRUE(microphones && speakers);
    EXPECT_FALSE(microphones->isEmpty());
    EXPECT_EQ(speakers->size(), 1);
}

TEST_F(RtcSound, SpeakerVolumeIsTheServersAndReadsBackExactly)
{
    QtRtcEngine engine(QStringLiteral("id"), QtRtcEngineSettings{});
    for (int volume : {0, 1, 16, 128, 254, 255}) {
        ASSERT_EQ(engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, volume), 0) << volume;
        EXPECT_EQ(engine.getDeviceVolume(AgoraMediaDeviceTypeAudioPlayout), volume);
        EXPECT_EQ(serverRawVolume(), (volume * 65536 + 127) / 255) << volume;
    }
    EXPECT_TRUE(RtcSpeakerVolume::instance().usesSoundServer());
    EXPECT_FLOAT_EQ(RtcSpeakerVolume::instance().outputFactor(), 1.0f);
}

TEST_F(RtcSound, EchoTestPlaysTheMicrophoneBackAboutTwoSecondsLater)
{
    QtRtcEngine engine(QStringLiteral("id"), QtRtcEngineSettings{});
    engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 255);
    Levels levels;
    engine.setDelegate(&levels);
    engine.enableAudioVolumeIndication(50, 1);
    bool started = false;
    ASSERT_EQ(engine.startEchoTest([&](const QString &, quint64, int) { started = true; }), 0);
    EXPECT_EQ(engine.startEchoTest(nullptr), -AgoraErrorCodeRefused);
    ASSERT_TRUE(engine.isMicrophoneOpen());
    QTest::qWait(500); // let the streams settle

    // A short tone into the output: the microphone hears it at once, and the
    // echo plays it into the output again about 2 seconds later.
    QBuffer burst;
    burst.setData(SoundAnalysis::toPcm(SoundAnalysis::tone(440.0, 12000, SoundAnalysis::kRate * 300 / 1000)));
    burst.open(QIODevice::ReadOnly);
    QAudioSink player(QMediaDevices::defaultAudioOutput(), RtcMicrophone::pcmFormat());
    levels.reports.clear();
    levels.clock.start();
    player.start(&burst);

    // Loud rounds, grouped into bursts separated by quiet.
    const auto burstStarts = [&] {
        QList<qint64> starts;
        qint64 lastLoud = -1000;
        for (const auto &[at, volume] : levels.reports) {
            if (volume < 40)
                continue;
            if (at - lastLoud > 600)
                starts << at;
            lastLoud = at;
        }
        return starts;
    };
    waitUntil([&] { return burstStarts().size() >= 2; });
    player.stop();
    EXPECT_TRUE(started);
    QStringList heard;
    for (const auto &[at, volume] : levels.reports)
        heard << QStringLiteral("%1:%2").arg(at).arg(volume);
    const QList<qint64> starts = burstStarts();
    ASSERT_GE(starts.size(), 2) << heard.join(u' ').toStdString();
    // The reports reach this thread late on a busy machine: a generous
    // margin, which still tells an echo 2 s later from one at once.
    EXPECT_NEAR(double(starts[1] - starts[0]), 2000.0, 900.0) << heard.join(u' ').toStdString();

    // An interval of 0 stops the reports.
    engine.enableAudioVolumeIndication(0, 3);
    levels.reports.clear();
    QTest::qWait(300);
    EXPECT_TRUE(levels.reports.isEmpty());

    engine.stopEchoTest();
    EXPECT_FALSE(engine.isEchoTesting());
    EXPECT_FALSE(engine.isMicrophoneOpen());
    EXPECT_TRUE(waitUntil([] {
        return clientStreams(QStringLiteral("source-outputs")) == 0 && clientStreams(QStringLiteral("sink-inputs")) == 0;
    }));
}

TEST_F(RtcSound, TheTeachersTonePlaysInTheLesson)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    QtRtcEngine engine(QStringLiteral("id"), settings);
    engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 255);
    Levels levels;
    levels.clock.start();
    engine.setDelegate(&levels);
    engine.enableAudioVolumeIndication(100, 1);
    ASSERT_EQ(joinAsStudent(engine), 0);
    ASSERT_TRUE(waitUntil([&] { return engine.isJoined(); }));
    ASSERT_EQ(service.get(QStringLiteral("__control/teacher/join?course=") + DevServiceProcess::kLessonNow).status, 200);

    // The microphone hears the output: the tone arrives there steadily.
    EXPECT_TRUE(waitUntil([&] {
        int loud = 0;
        for (const auto &[at, volume] : levels.reports)
            loud += volume > 40 ? 1 : 0;
        return loud >= 5;
    }));
    EXPECT_GE(clientStreams(QStringLiteral("sink-inputs")), 1);

    // Muted, the tone stops.
    engine.muteRemoteAudioStream(DevServiceProcess::kTeacherUid, true);
    QTest::qWait(500);
    levels.reports.clear();
    QTest::qWait(700);
    for (const auto &[at, volume] : levels.reports)
        EXPECT_LT(volume, 40) << at;
    engine.leaveChannel(nullptr);
}

namespace {

struct LessonSound
{
    QVector<float> fromStudent; // the newest sound the relay has from the student, decoded
    double studentKbps = 0;
    double teacherKbps = 0;
};

int soundPacketsFrom(DevServiceProcess &service, quint64 uid)
{
    const QJsonObject received = service.get("__control/media/received").json().value("received").toObject();
    return received.value(QString::number(uid)).toObject().value("audio").toInt();
}

// The newest 3 s of the student's sound as the relay got it, decoded.
QVector<float> studentSoundAtRelay(DevServiceProcess &service)
{
    RtcAudioReceiver receiver;
    QByteArray pcm;
    const QJsonObject sound = service.get(QStringLiteral("__control/media/sound?uid=%1").arg(DevServiceProcess::kStudentUid)).json();
    for (const QJsonValue &packet : sound.value("packets").toArray()) {
        const QJsonObject p = packet.toObject();
        pcm += receiver.receive(quint8(p.value("kind").toInt()), QByteArray::fromBase64(p.value("payload").toString().toLatin1()));
    }
    return SoundAnalysis::fromPcm(pcm);
}

// A lesson in the private sound server's room, where the microphone hears
// whatever the engine plays: the scripted teacher's tone plays, goes back
// into the microphone, and the student's sound is taken from the relay once
// it has sent 5 s of it.
LessonSound soundOfALesson(DevServiceProcess &service, bool processing)
{
    LessonSound result;
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    settings.audioProcessing = processing;
    QtRtcEngine engine(QStringLiteral("id"), settings);
    engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 255);
    const auto received = [&] { return service.get("__control/media/received").json().value("received").toObject(); };
    const auto sent = [&] { return soundPacketsFrom(service, DevServiceProcess::kStudentUid); };
    const int before = sent();
    if (joinAsStudent(engine) != 0)
        return result;
    if (!waitUntil([&] { return sent() >= before + 250; }, 60000))
        return result;
    const QJsonObject now = received();
    result.studentKbps = now.value(QString::number(DevServiceProcess::kStudentUid)).toObject().value("audioKbps").toDouble();
    result.teacherKbps = now.value(QString::number(DevServiceProcess::kTeacherUid)).toObject().value("audioKbps").toDouble();
    engine.leaveChannel(nullptr);
    result.fromStudent = studentSoundAtRelay(service);
    return result;
}

} // namespace

TEST_F(RtcSound, TheRoomSendsTheTeachersToneBackOnlyWithoutProcessing)
{
    using namespace SoundAnalysis;
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    ASSERT_EQ(service.get(QStringLiteral("__control/teacher/join?course=") + DevServiceProcess::kLessonNow).status, 200);

    // Unprocessed, the tone comes back as it was sent: level and pitch kept
    // through two Opus legs and the room.
    const LessonSound raw = soundOfALesson(service, false);
    ASSERT_GE(raw.fromStudent.size(), 2 * kRate);
    const QVector<float> rawTail = raw.fromStudent.mid(raw.fromStudent.size() - 2 * kRate);
    const double toneAmplitude = 0.3 * 32767;
    EXPECT_NEAR(decibels(medianPowerAt(rawTail, 440.0) / (toneAmplitude * toneAmplitude / 2)), 0.0, 3.0);
    EXPECT_NEAR(peakFrequency(rawTail, 400, 480), 440.0, 5.0);
    for (double kbps : {raw.studentKbps, raw.teacherKbps}) {
        EXPECT_GT(kbps, 8.0);
        EXPECT_LE(kbps, 32.0);
    }

    // Processed, the echo canceller takes it out.
    const LessonSound processed = soundOfALesson(service, true);
    ASSERT_GE(processed.fromStudent.size(), 2 * kRate);
    const QVector<float> processedTail = processed.fromStudent.mid(processed.fromStudent.size() - 2 * kRate);
    const double attenuation = decibels(medianPowerAt(rawTail, 440.0) / medianPowerAt(processedTail, 440.0));
    EXPECT_GE(attenuation, 20.0);
    EXPECT_LE(processed.studentKbps, 32.0);
}

TEST_F(RtcSound, AStalledMainThreadNeitherStarvesTheOutputNorLetsTheEchoThrough)
{
    using namespace SoundAnalysis;
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    ASSERT_EQ(service.get(QStringLiteral("__control/teacher/join?course=") + DevServiceProcess::kLessonNow).status, 200);
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    QtRtcEngine engine(QStringLiteral("id"), settings);
    engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 255);
    const auto sent = [&] { return soundPacketsFrom(service, DevServiceProcess::kStudentUid); };
    const int before = sent();
    ASSERT_EQ(joinAsStudent(engine), 0);
    // 6 s of sound: the echo canceller has settled.
    ASSERT_TRUE(waitUntil([&] { return sent() >= before + 300; }, 60000));

    const double toneAmplitude = 0.3 * 32767;
    for (int stallMs : {300, 1000}) {
        SCOPED_TRACE(stallMs);
        const int beforeStall = sent();
        const qint64 dryBefore = engine.playoutDryMs();
        QThread::msleep(stallMs);
        // The newest 3 s at the relay then hold the stall and what followed.
        ASSERT_TRUE(waitUntil([&] { return sent() >= beforeStall + 150; }, 30000));
        const QVector<float> sound = studentSoundAtRelay(service);
        ASSERT_GE(sound.size(), 2 * kRate);
        // An echo that passes because the main thread stalls lasts as long
        // as the stall. Once the stall ends, the canceller takes the burst
        // of microphone sound and realigns within a fifth of a second, which
        // a busy machine can draw out to a few hundred ms: a leak shorter
        // than half the stall, and no more than one 100 ms window after the
        // short stall, is that.
        const int halfTheStallWindows = std::max(2, stallMs / 200);
        QStringList echo;
        int leakyRun = 0;
        int longestLeak = 0;
        for (qsizetype at = 0; at + kRate / 10 <= sound.size(); at += kRate / 10) {
            const double down = decibels(toneAmplitude * toneAmplitude / 2 / powerAt(sound.mid(at, kRate / 10), 440.0));
            echo << QString::number(down, 'f', 0);
            leakyRun = down < 25.0 ? leakyRun + 1 : 0;
            longestLeak = std::max(longestLeak, leakyRun);
        }
        EXPECT_LT(longestLeak, halfTheStallWindows) << "dB down per 100 ms: " << echo.join(u' ').toStdString();
        // The output never waited for the main thread, which would leave it
        // dry for the whole stall (a busy machine may keep the playout thread
        // or the sound server waiting a little, and a sanitizer's build more).
#ifdef VANTIKO_SANITIZED
        EXPECT_LT(engine.playoutDryMs() - dryBefore, stallMs * 3 / 4);
#else
        EXPECT_LT(engine.playoutDryMs() - dryBefore, stallMs / 2);
#endif
    }
    engine.leaveChannel(nullptr);
}

namespace {

// A member of the channel sending sound: its packet n, a 20 ms Opus frame of
// sound(n), leaves at sendAtMs(n) after every member has joined.
struct Voice
{
    quint64 uid;
    std::function<qint64(int)> sendAtMs;
    std::function<QVector<float>(int)> sound;
};

// The members, from one thread of their own, so the same hold-ups of a busy
// machine reach them all. The monotonic reference time at which all had
// joined goes to `joinedAt`; `sent` counts the packets sent by all.
std::unique_ptr<QThread> soundSender(const QUrl &relay, int count, const QList<Voice> &voices, std::atomic<int> &sent,
                                     std::atomic<qint64> &joinedAt)
{
    return std::unique_ptr<QThread>(QThread::create([=, &sent, &joinedAt] {
        struct Member
        {
            RtcOpusEncoder encoder;
            QWebSocket socket;
            bool joined = false;
            int next = 0;
        };
        std::vector<std::unique_ptr<Member>> members;
        QEventLoop loop;
        QTimer timer;
        QElapsedTimer clock;
        qint64 lastSendMs = 0;
        for (const Voice &voice : voices) {
            Member &member = *members.emplace_back(std::make_unique<Member>());
            lastSendMs = std::max(lastSendMs, voice.sendAtMs(count - 1));
            QObject::connect(&member.socket, &QWebSocket::connected, [socket = &member.socket, uid = voice.uid] {
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                    {"type", "join"}, {"token", DevServiceProcess::kMediaKey}, {"channel", DevServiceProcess::kMediaChannel},
                    {"uid", double(uid)}}).toJson(QJsonDocument::Compact)));
            });
            QObject::connect(&member.socket, &QWebSocket::textMessageReceived, [&, joined = &member.joined](const QString &text) {
                *joined = *joined || text.contains(QLatin1String("\"joined\""));
                const bool allJoined = std::all_of(members.begin(), members.end(), [](const auto &m) { return m->joined; });
                if (allJoined && !timer.isActive()) {
                    clock.start();
                    joinedAt = clock.msecsSinceReference();
                    timer.start(2);
                }
            });
            QObject::connect(&member.socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        }
        QObject::connect(&timer, &QTimer::timeout, [&] {
            bool done = true;
            for (qsizetype i = 0; i < voices.size(); ++i) {
                Member &member = *members[i];
                for (; member.next < count && clock.elapsed() >= voices[i].sendAtMs(member.next); ++member.next) {
                    const QByteArray pcm = SoundAnalysis::toPcm(voices[i].sound(member.next));
                    const QByteArray opus = member.encoder.encode(reinterpret_cast<const qint16 *>(pcm.constData()));
                    member.socket.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, 0,
                                                                   RtcOpusFrame{quint16(member.next), opus}.encode()}
                                                        .encode());
                    ++sent;
                }
                done = done && member.next == count;
            }
            if (done)
                loop.quit();
        });
        // A relay that never lets them join, or a connection that hangs, ends
        // the sender too: the test then reports what was sent.
        QTimer::singleShot(60000 + lastSendMs, &loop, &QEventLoop::quit);
        for (const auto &member : members)
            member->socket.open(relay);
        loop.exec();
    }));
}

QVector<float> toneFrame(int n)
{
    return SoundAnalysis::tone(440.0, 9000, RtcOpusEncoder::kFrameSamples, qint64(n) * RtcOpusEncoder::kFrameSamples);
}

} // namespace

TEST_F(RtcSound, AFloodOfSoundFromOneMemberIsDecodedWithinItsBoundAndTheMicrophoneGoesOn)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    QtRtcEngine engine(QStringLiteral("id"), settings);
    const auto sent = [&] { return soundPacketsFrom(service, DevServiceProcess::kStudentUid); };
    const int before = sent();
    ASSERT_EQ(joinAsStudent(engine), 0);
    ASSERT_TRUE(waitUntil([&] { return sent() >= before + 50; }, 30000));

    // Ten times faster than real time, for 5 s.
    std::atomic<int> flooded{0};
    std::atomic<qint64> joinedAt{0};
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QThread> flood = soundSender(
        service.mediaUrl(), 2500, {{DevServiceProcess::kTeacherUid, [](int n) { return qint64(n) * 2; }, toneFrame}}, flooded,
        joinedAt);
    flood->start();
    ASSERT_TRUE(waitUntil([&] { return engine.decodedSoundMs(DevServiceProcess::kTeacherUid) > 0; }, 10000));
    const int studentBefore = sent();
    QTest::qWait(3000);
    const int studentDuring = sent() - studentBefore;
    const qint64 decodedMs = engine.decodedSoundMs(DevServiceProcess::kTeacherUid);
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_GE(qint64(flooded.load()) * 20, 5 * elapsedMs / 2) << "the flood ran at least 5 times real time";
    EXPECT_LE(decodedMs, qint64(RtcRemoteVoice::kDecodeSpeed * double(elapsedMs)) + RtcRemoteVoice::kDecodeBurstMs
                             + (RtcAudioReceiver::kMaxConcealedFrames + 1) * 20);
    // The student's own 20 ms frames kept leaving: 150 in 3 s.
    EXPECT_GE(studentDuring, 120);
    flood->wait();
    engine.leaveChannel(nullptr);
}

namespace {

// What the speaker played, recorded from outside the program, while the
// voices sent their packets, and 1.5 s more. The times are monotonic
// reference times: that of the first sample recorded (of the first data less
// its length) and that at which the voices had all joined.
struct MembersHeard
{
    QString error;
    QByteArray pcm;
    qint64 recordingStartMs = 0;
    qint64 joinedAtMs = 0;
};

MembersHeard hearMembers(int count, const QList<Voice> &voices)
{
    MembersHeard heard;
    DevServiceProcess service;
    if (!service.start(&heard.error))
        return heard;
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    QtRtcEngine engine(QStringLiteral("id"), settings);
    engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 255);
    if (joinAsStudent(engine) != 0 || !waitUntil([&] { return engine.isJoined(); })) {
        heard.error = QStringLiteral("the student did not join");
        return heard;
    }
    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), g_server->address());
    recorder.setProcessEnvironment(environment);
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray data = recorder.readAllStandardOutput();
        if (heard.pcm.isEmpty()) {
            QElapsedTimer now;
            now.start();
            heard.recordingStartMs = now.msecsSinceReference() - data.size() / 32;
        }
        heard.pcm += data;
    });
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=rtc_speaker.monitor"), QStringLiteral("--rate=16000"),
                                             QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
                                             QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    if (!recorder.waitForStarted() || !waitUntil([&] { return !heard.pcm.isEmpty(); })) {
        heard.error = QStringLiteral("the speaker could not be recorded");
        return heard;
    }
    std::atomic<int> sent{0};
    std::atomic<qint64> joinedAt{0};
    const std::unique_ptr<QThread> members = soundSender(service.mediaUrl(), count, voices, sent, joinedAt);
    members->start();
    const int packets = count * int(voices.size());
    if (!waitUntil([&] { return sent.load() == packets; }, 60000))
        heard.error = QStringLiteral("the members sent %1 of %2 packets").arg(sent.load()).arg(packets);
    QTest::qWait(1500);
    recorder.terminate();
    recorder.waitForFinished();
    engine.leaveChannel(nullptr);
    members->wait();
    heard.joinedAtMs = joinedAt;
    return heard;
}

} // namespace

TEST_F(RtcSound, TheTeachersBeepKeepsItsDelayAfterAStallOfItsPackets)
{
    using namespace SoundAnalysis;
    // 60 ms beeps every 500 ms for 20 s from the teacher (1000 Hz) and, at
    // the same moments, from the consultant (2500 Hz). The teacher's packets
    // due from 6 s to 7 s are held back and sent in two pieces, those due
    // before 6.8 s at 7 s and the rest at 7.1 s. The consultant's beeps come
    // the same way through the same busy machine, so their delay is what the
    // teacher's would have been without the stall.
    constexpr int kPackets = 1000;
    constexpr int kBeepEvery = 25;
    constexpr double kTeacherHz = 1000.0;
    constexpr double kConsultantHz = 2500.0;
    const auto beepsAt = [](double hz) {
        return [hz](int n) {
            return n % kBeepEvery < 3 ? tone(hz, 9000, RtcOpusEncoder::kFrameSamples, qint64(n) * RtcOpusEncoder::kFrameSamples)
                                      : QVector<float>(RtcOpusEncoder::kFrameSamples, 0.0f);
        };
    };
    const auto stalled = [](int n) {
        const qint64 dueMs = qint64(n) * 20;
        return dueMs >= 6000 && dueMs < 7000 ? (dueMs < 6800 ? 7000 : 7100) : dueMs;
    };
    const auto steady = [](int n) { return qint64(n) * 20; };
    const MembersHeard heard = hearMembers(kPackets, {{DevServiceProcess::kTeacherUid, stalled, beepsAt(kTeacherHz)},
                                                      {DevServiceProcess::kConsultantUid, steady, beepsAt(kConsultantHz)}});
    ASSERT_TRUE(heard.error.isEmpty()) << heard.error.toStdString();

    // Each beep's delay: from when its first packet was due to when the
    // speaker began to play its frequency (a 10 ms window of it loud after
    // one without it; both voices are measured alike).
    const QVector<float> played = fromPcm(heard.pcm);
    const auto delaysAt = [&](double hz) {
        constexpr qsizetype kWindow = kRate / 100;
        constexpr qsizetype kHop = kWindow / 4;
        constexpr double kFullPower = 9000.0 * 9000.0 / 2;
        QList<qint64> onsetsMs;
        bool sounding = true;
        for (qsizetype at = 0; at + kWindow <= played.size(); at += kHop) {
            const double tonePower = powerAt(played.mid(at, kWindow), hz);
            if (!sounding && tonePower > kFullPower / 4) {
                onsetsMs.append(heard.recordingStartMs + at * 1000 / kRate);
                sounding = true;
            } else if (tonePower < kFullPower / 100) {
                sounding = false;
            }
        }
        QList<qint64> delays;
        for (int beep = 0; beep * kBeepEvery < kPackets; ++beep) {
            const qint64 dueMs = heard.joinedAtMs + qint64(beep) * kBeepEvery * 20;
            const auto onset = std::find_if(onsetsMs.begin(), onsetsMs.end(), [&](qint64 at) { return at >= dueMs; });
            delays.append(onset != onsetsMs.end() && *onset - dueMs < 1500 ? *onset - dueMs : -1);
        }
        return delays;
    };
    const QList<qint64> teacher = delaysAt(kTeacherHz);
    const QList<qint64> consultant = delaysAt(kConsultantHz);
    // How much later the teacher's beep was heard than the consultant's, from
    // 1 s to 6 s and from 1 s after the stall on (the stall's sound has been
    // played or dropped by then).
    QStringList shown;
    QList<qint64> before;
    QList<qint64> after;
    for (qsizetype beep = 0; beep < teacher.size(); ++beep) {
        shown << QStringLiteral("%1/%2").arg(teacher[beep]).arg(consultant[beep]);
        const qint64 dueMs = beep * kBeepEvery * 20;
        if (teacher[beep] >= 0 && consultant[beep] >= 0 && dueMs >= 1000 && (dueMs < 6000 || dueMs >= 8000))
            (dueMs < 6000 ? before : after).append(teacher[beep] - consultant[beep]);
    }
    const std::string all = "teacher/consultant delays (ms): " + shown.join(u' ').toStdString();
    ASSERT_GE(before.size(), 8) << all;
    ASSERT_GE(after.size(), 20) << all;
    const auto median = [](QList<qint64> values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    // The two buffers steer their levels apart by a few frames at most.
    EXPECT_LE(median(after), median(before) + 35) << all;
}

TEST_F(RtcSound, TheTeachersToneRidesOutDelayThatBuildsUpOverSeveralPackets)
{
    using namespace SoundAnalysis;
    // A steady tone for 25 s; once a second the delay builds up by 10 ms a
    // packet over 5 packets to 50 ms, those behind them waiting their turn.
    constexpr int kPackets = 1250;
    const auto sendAtMs = [](int n) { return qint64(n) * 20 + (n % 50 < 5 ? 10 * (n % 50 + 1) : 0); };
    const MembersHeard heard = hearMembers(kPackets, {{DevServiceProcess::kTeacherUid, sendAtMs, toneFrame}});
    ASSERT_TRUE(heard.error.isEmpty()) << heard.error.toStdString();

    // Gaps of 10 ms or more in the tone, from 5 s after it began to its end.
    const QVector<float> played = fromPcm(heard.pcm);
    const auto loud = [&](qsizetype i) { return std::abs(played[i]) > 1000; };
    qsizetype first = 0;
    while (first < played.size() && !loud(first))
        ++first;
    qsizetype last = played.size() - 1;
    while (last > first && !loud(last))
        --last;
    ASSERT_GT(last - first, 20 * kRate) << "the tone was not heard for 20 s";
    QStringList gaps;
    QSet<qsizetype> secondsWithGaps;
    qsizetype quietSince = -1;
    for (qsizetype i = first + 5 * kRate; i <= last; ++i) {
        // A run of quiet samples: the tone's own zero crossings are far shorter.
        const bool quiet = !loud(i);
        if (quiet && quietSince < 0)
            quietSince = i;
        if (!quiet && quietSince >= 0) {
            if (i - quietSince >= kRate / 100) {
                gaps << QStringLiteral("%1 ms at %2 s").arg((i - quietSince) * 1000 / kRate).arg(double(quietSince - first) / kRate, 0, 'f', 2);
                secondsWithGaps.insert((quietSince - first) / kRate);
            }
            quietSince = -1;
        }
    }
    // Not once a second, as when the build-up went unseen (a gap in nearly
    // every second); a busy machine may still keep the relay, the main or the
    // playout thread waiting now and then, which leaves a gap here and there.
    EXPECT_LE(secondsWithGaps.size(), (last - first) / kRate / 3) << gaps.join(u'\n').toStdString();
    std::cout << "gaps of 10 ms or more from 5 s on: " << gaps.size() << std::endl;
}
