#include "PrivateSoundServer.h"
#include "SoundAnalysis.h"
#include "SoundServerLink.h"
#include "TestSupport.h"
#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcPlayoutMixer.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// The program talks to its sound server through a link that can hold the
// server's answers back, set up before anything touches Qt Multimedia.
PrivateSoundServer *g_server = nullptr;
SoundServerLink *g_link = nullptr;
QString g_setUpError;

class LinkedSoundServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_server = new PrivateSoundServer;
        g_link = new SoundServerLink;
        if (!g_server->start(&g_setUpError))
            return;
        if (!g_link->start(g_server->socketPath())) {
            g_setUpError = QStringLiteral("the link to the sound server did not listen");
            return;
        }
        qputenv("PULSE_SERVER", g_link->address().toUtf8());
    }
    void TearDown() override
    {
        delete g_link;
        delete g_server;
    }
};

const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new LinkedSoundServerEnvironment);

constexpr quint64 kTeacher = 100001;

} // namespace

// The lesson's output runs dry (its thread held up, as on a loaded machine),
// the sound server's client asks the server to drain it, and the lesson's
// sound stops before the server's answer is back: the answer must not bring
// the program down, and the next lesson's sound plays.
TEST(SoundServerAnswers, AnOutputStoppedBeforeTheServerAnswersItsDrainLeavesTheProgramRunning)
{
    ASSERT_TRUE(g_setUpError.isEmpty()) << g_setUpError.toStdString();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    ASSERT_FALSE(output.isNull());
    std::atomic<bool> hold{false};
    auto lesson = std::make_unique<RtcPlayoutMixer>(output, [&](const QByteArray &) {
        while (hold)
            QThread::msleep(1);
    });
    g_link->holdAnswersAfter(SoundServerLink::kDrainPlaybackStream);
    hold = true;
    ASSERT_TRUE(waitUntil([] { return g_link->answersHeld(); })) << "the output never ran dry";
    hold = false;
    lesson.reset();
    g_link->release();

    // Opening the microphone waits for the server, whose answers come in
    // order: by then the drain's answer has reached the client.
    QAudioSource microphone(QMediaDevices::defaultAudioInput(), RtcMicrophone::pcmFormat());
    microphone.start();
    ASSERT_EQ(microphone.error(), QAudio::NoError);
    microphone.stop();

    QMutex heardMutex;
    QByteArray heard;
    RtcPlayoutMixer next(output, [&](const QByteArray &pcm) {
        QMutexLocker lock(&heardMutex);
        heard += pcm;
    });
    // The teacher speaks: a 440 Hz tone, a packet every 20 ms.
    RtcOpusEncoder encoder;
    quint16 sent = 0;
    QTimer teacher;
    QObject::connect(&teacher, &QTimer::timeout, [&] {
        const QByteArray pcm = SoundAnalysis::toPcm(SoundAnalysis::tone(
            440.0, 9000, RtcOpusEncoder::kFrameSamples, qint64(sent) * RtcOpusEncoder::kFrameSamples));
        next.push(kTeacher, RtcMediaPacket::OpusAudio,
                  RtcOpusFrame{sent, encoder.encode(reinterpret_cast<const qint16 *>(pcm.constData()))}.encode());
        ++sent;
    });
    teacher.start(RtcOpusEncoder::kFrameSamples * 1000 / RtcOpusEncoder::kSampleRate);
    // Half a second of the teacher's tone handed to the output.
    const auto toneHeard = [&] {
        QMutexLocker lock(&heardMutex);
        const QVector<float> samples = SoundAnalysis::fromPcm(heard);
        return std::count_if(samples.begin(), samples.end(), [](float sample) { return std::abs(sample) > 1000; })
               >= 8000;
    };
    ASSERT_TRUE(waitUntil(toneHeard)) << "the next lesson's sound never played";
    QMutexLocker lock(&heardMutex);
    EXPECT_NEAR(SoundAnalysis::peakFrequency(SoundAnalysis::fromPcm(heard), 300, 600), 440.0, 20.0);
}
