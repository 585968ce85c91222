#include "PrivateSoundServer.h"
#include "SoundAnalysis.h"
#include "SoundServerLink.h"
#include "TestSupport.h"
#include "devicetest/TestSoundPlayer.h"
#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcPlayoutMixer.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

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

// The sound as the microphone hears it: the server's output, through the
// link. Records until the sound's end and a while more.
class Recording
{
public:
    Recording()
        : m_microphone(QMediaDevices::defaultAudioInput(), RtcMicrophone::pcmFormat())
    {
        m_device = m_microphone.start();
        if (m_device)
            QObject::connect(m_device, &QIODevice::readyRead, [this] { m_heard += m_device->readAll(); });
    }
    bool started() const { return m_device != nullptr; }
    bool hasHeard() const { return !m_heard.isEmpty(); }
    QVector<float> stop()
    {
        m_heard += m_device->readAll();
        m_microphone.stop();
        return SoundAnalysis::fromPcm(m_heard);
    }

private:
    QAudioSource m_microphone;
    QIODevice *m_device = nullptr;
    QByteArray m_heard;
};

// The mean power of each 100 ms of the sound.
QVector<double> powerPerTenth(const QVector<float> &samples)
{
    constexpr qsizetype kTenth = SoundAnalysis::kRate / 10;
    QVector<double> powers;
    for (qsizetype from = 0; from + kTenth <= samples.size(); from += kTenth)
        powers.append(SoundAnalysis::power(samples, from, from + kTenth));
    return powers;
}

// From the first to the last tenth louder than the threshold, in tenths.
qsizetype loudSpan(const QVector<double> &powers, double threshold)
{
    const auto loud = [threshold](double power) { return power > threshold; };
    const auto first = std::find_if(powers.begin(), powers.end(), loud);
    if (first == powers.end())
        return 0;
    const auto last = std::find_if(powers.rbegin(), powers.rend(), loud);
    return (powers.rend() - last) - (first - powers.begin());
}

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

// A prompt of the device test plays through the sound server whole: the
// microphone, which hears the server's output, hears it as long as it is and
// with all of its power.
TEST(TestSoundPlayer, APromptPlaysThroughTheSoundServerAndIsHeardWhole)
{
    ASSERT_TRUE(g_setUpError.isEmpty()) << g_setUpError.toStdString();
    const QVector<float> prompt = SoundAnalysis::readWav(QStringLiteral(":/sounds/computer_test.wav"));
    ASSERT_FALSE(prompt.isEmpty());
    std::unique_ptr<TestSoundPlayer> player(TestSoundPlayer::playerForSound("computer_test.wav", nullptr));
    QSignalSpy finished(player.get(), &TestSoundPlayer::didFinishPlaying);
    Recording recording;
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(waitUntil([&] { return recording.hasHeard(); }));
    player->play();
    ASSERT_TRUE(finished.wait(30000));
    // What the output still held when the prompt's time was up.
    QTest::qWait(1000);
    const QVector<float> heard = recording.stop();

    const QVector<double> promptPowers = powerPerTenth(prompt);
    const QVector<double> heardPowers = powerPerTenth(heard);
    const double threshold = SoundAnalysis::power(prompt, 0, prompt.size()) / 100; // 20 dB down
    const qsizetype promptSpan = loudSpan(promptPowers, threshold);
    const qsizetype heardSpan = loudSpan(heardPowers, threshold);
    ASSERT_GT(promptSpan, 40);
    // A gap where the output ran dry on a busy machine may draw it out a little.
    EXPECT_GE(heardSpan, promptSpan - 1);
    EXPECT_LE(heardSpan, promptSpan + 5);
    const double sum = std::accumulate(promptPowers.begin(), promptPowers.end(), 0.0);
    const double heardSum = std::accumulate(heardPowers.begin(), heardPowers.end(), 0.0);
    EXPECT_NEAR(SoundAnalysis::decibels(heardSum / sum), 0.0, 1.0);
}

// The device test's prompt runs out, the sound server's client asks the
// server to drain its output, and the prompt's player goes before the
// server's answer is back: as with the lesson's output, the answer must not
// bring the program down.
TEST(SoundServerAnswers, ADeviceTestPromptStoppedBeforeTheServerAnswersItsDrainLeavesTheProgramRunning)
{
    ASSERT_TRUE(g_setUpError.isEmpty()) << g_setUpError.toStdString();
    std::unique_ptr<TestSoundPlayer> player(TestSoundPlayer::playerForSound("computer_test.wav", nullptr));
    const auto releaseAnswers = qScopeGuard([] { g_link->release(); });
    // The prompt's last 135 ms: more than the output waits for before it
    // plays, and less than it takes at once, so that it has taken them all as
    // soon as it plays. Then the main thread is held, as on a loaded machine,
    // so that the output runs dry and the client asks for the drain before
    // the player's own clock has ended the prompt. A moment missed is tried
    // again.
    for (int attempt = 0; attempt < 10 && !g_link->answersHeld(); ++attempt) {
        player->setCurrentTime(player->duration() - 0.135);
        player->play();
        const auto nearTheEnd = [&] { return player->currentTime() >= player->duration() - 0.075; };
        if (!waitUntil([&] { return !player->isPlaying() || nearTheEnd(); }) || !player->isPlaying())
            continue;
        g_link->holdAnswersAfter(SoundServerLink::kDrainPlaybackStream);
        QDeadlineTimer ranDry(1000);
        while (!g_link->answersHeld() && !ranDry.hasExpired())
            QThread::msleep(1);
        if (!g_link->answersHeld())
            g_link->release();
    }
    ASSERT_TRUE(g_link->answersHeld()) << "the output never ran dry";
    player.reset();
    g_link->release();

    // Opening the microphone waits for the server, whose answers come in
    // order: by then the drain's answer has reached the client.
    Recording recording;
    ASSERT_TRUE(recording.started());
    recording.stop();
}
