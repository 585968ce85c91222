// The media path's costs: a local picture encoded for the relay, a remote one
// decoded, a microphone frame cleaned, 20 ms of sound encoded and decoded, the
// playout of 10 ms at two members, the playout thread's CPU, and the time a
// packet takes through the local service's relay.
#include "kits/rtc/RtcAudioProcessor.h"
#include "kits/rtc/RtcJitterBuffer.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/RtcPlayoutMixer.h"
#include "kits/rtc/RtcRemoteVoice.h"
#include "kits/rtc/RtcVideoEncoder.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusDecoder.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QDir>
#include <QMediaDevices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QWebSocket>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

QImage cameraPicture()
{
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 180, 120));
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(320, 200), 120, 150);
    painter.drawText(QRect(0, 400, 640, 60), Qt::AlignCenter, QStringLiteral("camera"));
    return picture;
}

void BM_EncodeLocalPicture(benchmark::State &state)
{
    const QImage picture = cameraPicture();
    for (auto _ : state) {
        const QByteArray jpeg = RtcVideoEncoder::encode(RtcVideoEncoder::toWireFrame(picture));
        benchmark::DoNotOptimize(jpeg.size());
    }
}
BENCHMARK(BM_EncodeLocalPicture)->Unit(benchmark::kMicrosecond);

void BM_DecodeRemotePicture(benchmark::State &state)
{
    const QByteArray jpeg = RtcVideoEncoder::encode(RtcVideoEncoder::toWireFrame(cameraPicture()));
    for (auto _ : state) {
        QImage picture;
        picture.loadFromData(jpeg, "JPG");
        benchmark::DoNotOptimize(picture.width());
    }
    state.counters["jpegBytes"] = double(jpeg.size());
}
BENCHMARK(BM_DecodeRemotePicture)->Unit(benchmark::kMicrosecond);

// The project's spoken prompt, 16 kHz mono 16-bit samples.
QByteArray speech()
{
    QFile file(QStringLiteral(VANTIKO_SOURCE_DIR "/resources/sounds/micphone_test.wav"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = file.readAll();
    const qsizetype data = wav.indexOf("data");
    return data < 0 ? QByteArray() : wav.mid(data + 8);
}

// One 10 ms microphone frame with its far-end frame, both speech, the
// microphone hearing the far end 60 ms late and quieter: echo cancellation,
// noise suppression and gain control at work.
void BM_ProcessMicrophoneFrame(benchmark::State &state)
{
    const QByteArray far = speech();
    constexpr int kFrameBytes = RtcAudioProcessor::kFrameBytes;
    const qsizetype frames = far.size() / kFrameBytes - 6;
    if (frames < 100) {
        state.SkipWithError("no speech to process");
        return;
    }
    QByteArray near(far.size(), Qt::Uninitialized);
    const auto *farSamples = reinterpret_cast<const qint16 *>(far.constData());
    auto *nearSamples = reinterpret_cast<qint16 *>(near.data());
    for (qsizetype i = 0; i < far.size() / 2; ++i)
        nearSamples[i] = i >= 960 ? qint16(farSamples[i - 960] / 3) : 0;
    RtcAudioProcessor processor;
    QByteArray frame(kFrameBytes, Qt::Uninitialized);
    qsizetype at = 0;
    for (auto _ : state) {
        std::memcpy(frame.data(), near.constData() + at * kFrameBytes, kFrameBytes);
        const qint16 *played = farSamples + at * RtcAudioProcessor::kFrameSamples;
        processor.processCapture(reinterpret_cast<qint16 *>(frame.data()), played, 60);
        benchmark::DoNotOptimize(frame.data());
        at = (at + 1) % frames;
    }
}
BENCHMARK(BM_ProcessMicrophoneFrame)->Unit(benchmark::kMicrosecond);

void BM_OpusEncode20ms(benchmark::State &state)
{
    const QByteArray sound = speech();
    const qsizetype frames = sound.size() / RtcOpusEncoder::kFrameBytes;
    RtcOpusEncoder encoder;
    qsizetype at = 0, bytes = 0, packets = 0;
    for (auto _ : state) {
        const QByteArray packet =
            encoder.encode(reinterpret_cast<const qint16 *>(sound.constData() + at * RtcOpusEncoder::kFrameBytes));
        bytes += packet.size();
        ++packets;
        at = (at + 1) % frames;
    }
    state.counters["kbps"] = packets ? double(bytes) * 8 / (double(packets) * 20) : 0.0;
}
BENCHMARK(BM_OpusEncode20ms)->Unit(benchmark::kMicrosecond);

void BM_OpusDecode20ms(benchmark::State &state)
{
    const QByteArray sound = speech();
    RtcOpusEncoder encoder;
    QList<QByteArray> packets;
    for (qsizetype at = 0; at + RtcOpusEncoder::kFrameBytes <= sound.size(); at += RtcOpusEncoder::kFrameBytes)
        packets.append(encoder.encode(reinterpret_cast<const qint16 *>(sound.constData() + at)));
    RtcOpusDecoder decoder;
    qsizetype at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode(packets.at(at)).size());
        at = (at + 1) % packets.size();
    }
}
BENCHMARK(BM_OpusDecode20ms)->Unit(benchmark::kMicrosecond);

// Numbered Opus frames of the spoken prompt, as a member sends them.
QList<QByteArray> speechFrames()
{
    const QByteArray sound = speech();
    RtcOpusEncoder encoder;
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + RtcOpusEncoder::kFrameBytes <= sound.size(); at += RtcOpusEncoder::kFrameBytes)
        frames.append(RtcOpusFrame{quint16(frames.size()), encoder.encode(reinterpret_cast<const qint16 *>(sound.constData() + at))}
                          .encode());
    return frames;
}

// One 10 ms step of the playout thread at two members, as it runs in a
// lesson: every other step a 20 ms packet of each is decoded into its jitter
// buffer; then 10 ms of each is read and mixed.
void BM_PlayoutStep10msTwoMembers(benchmark::State &state)
{
    const QList<QByteArray> frames = speechFrames();
    if (frames.size() < 50) {
        state.SkipWithError("no speech to play");
        return;
    }
    RtcRemoteVoice voices[2];
    qint16 mix[RtcJitterBuffer::kFrameSamples];
    qint16 part[RtcJitterBuffer::kFrameSamples];
    qint64 step = 0;
    for (auto _ : state) {
        if (step % 2 == 0) {
            for (RtcRemoteVoice &voice : voices)
                voice.receive(RtcMediaPacket::OpusAudio, frames.at((step / 2) % frames.size()), step * 10);
        }
        std::fill(std::begin(mix), std::end(mix), 0);
        for (RtcRemoteVoice &voice : voices) {
            voice.read(part);
            for (int i = 0; i < RtcJitterBuffer::kFrameSamples; ++i)
                mix[i] = qint16(std::clamp(int(mix[i]) + int(part[i]), -32768, 32767));
        }
        benchmark::DoNotOptimize(mix);
        ++step;
    }
}
BENCHMARK(BM_PlayoutStep10msTwoMembers)->Unit(benchmark::kMicrosecond);

// CPU time of a thread of this process by name (user and system), in ms.
double threadCpuMs(const QString &name)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || QString::fromUtf8(comm.readAll()).trimmed() != name)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / double(ticks)
                                  : -1;
    }
    return -1;
}

// Runs the event loop until the condition holds. A timer wakes the wait every
// 5 ms, so the condition is checked that often without keeping a core busy.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QTimer wake;
    wake.start(5);
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The playout thread of a lesson with two members speaking, on the default
// output, over 10 s: its share of one core.
void BM_PlayoutThreadCpuTwoMembers(benchmark::State &state)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    const QList<QByteArray> frames = speechFrames();
    if (output.isNull() || frames.isEmpty()) {
        state.SkipWithError("no sound output");
        return;
    }
    for (auto _ : state) {
        RtcPlayoutMixer mixer(output, nullptr);
        const double before = threadCpuMs(QStringLiteral("rtc-playout"));
        QElapsedTimer clock;
        clock.start();
        for (int packet = 0; packet < 500; ++packet) {
            for (quint64 uid : {100001, 100002})
                mixer.push(uid, RtcMediaPacket::OpusAudio, frames.at(packet % frames.size()));
            waitFor([&] { return clock.elapsed() >= (packet + 1) * 20; }, 1000);
        }
        state.counters["cpu_percent"] = (threadCpuMs(QStringLiteral("rtc-playout")) - before) * 100.0 / double(clock.elapsed());
    }
}
BENCHMARK(BM_PlayoutThreadCpuTwoMembers)->Unit(benchmark::kMillisecond)->Iterations(1);


// One picture from one member of the lesson to another through the relay of a
// local service on free ports; reports the median and 95th percentile.
void BM_RelayLatency(benchmark::State &state)
{
    QProcess service;
    service.start(QStringLiteral(VANTIKO_BINARY_DIR "/service/vantiko-devservice"),
                  {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--push-port"), QStringLiteral("0")});
    if (!service.waitForStarted() || !waitFor([&] { return service.canReadLine(); }, 15000)) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const auto match = QRegularExpression(QStringLiteral("media=(\\S+)")).match(QString::fromUtf8(service.readLine()));
    const QUrl relay(match.captured(1));

    QWebSocket sender, receiver;
    int joined = 0;
    qint64 arrivals = 0;
    for (auto [socket, uid] : {std::pair{&sender, 200001.0}, std::pair{&receiver, 300001.0}}) {
        QObject::connect(socket, &QWebSocket::connected, [socket, uid] {
            socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                {"type", "join"}, {"token", "dev-channel-key-course-1001"}, {"channel", "rtc-course-1001"}, {"uid", uid}})
                .toJson(QJsonDocument::Compact)));
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, [&joined](const QString &text) {
            joined += text.contains(QLatin1String("\"joined\"")) ? 1 : 0;
        });
        socket->open(relay);
    }
    QObject::connect(&receiver, &QWebSocket::binaryMessageReceived, [&arrivals](const QByteArray &) { ++arrivals; });
    if (!waitFor([&] { return joined == 2; })) {
        state.SkipWithError("could not join the relay");
        return;
    }

    const QByteArray packet =
        RtcMediaPacket{RtcMediaPacket::Video, 0, 0, RtcVideoEncoder::encode(RtcVideoEncoder::toWireFrame(cameraPicture()))}
            .encode();
    QList<double> latencies;
    QElapsedTimer clock;
    for (auto _ : state) {
        const qint64 expected = arrivals + 1;
        clock.start();
        sender.sendBinaryMessage(packet);
        waitFor([&] { return arrivals >= expected; });
        latencies.append(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies.at(latencies.size() / 2);
    state.counters["p95_us"] = latencies.at(std::min<qsizetype>(latencies.size() - 1, latencies.size() * 95 / 100));
    service.terminate();
    service.waitForFinished();
}
BENCHMARK(BM_RelayLatency)->Unit(benchmark::kMicrosecond)->Iterations(300);

QJsonObject getJson(QNetworkAccessManager &network, const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    waitFor([&] { return reply->isFinished(); }, 10000);
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// A lesson seen from the student's side, through the local service's relay on
// media port 18555: the real media channel sends the student's sound
// (`soundBytes` every 20 ms, each starting with its number) and camera
// pictures (30 a second), while the scripted teacher may send its own. The
// relay is asked every 50 ms what it got, so each sound's arrival there, and
// the pictures it had, are known to within that. Run it in a network
// namespace where `tc` limits the student's uplink: an htb class 1:20 on lo,
// and a u32 filter on destination port 18555 leading to it, e.g.
//   unshare -n sh -c 'ip link set lo up; tc qdisc add dev lo root handle 1: htb default 10
//     tc class add dev lo parent 1: classid 1:10 htb rate 10gbit
//     tc class add dev lo parent 1: classid 1:20 htb rate 48kbit
//     tc filter add dev lo parent 1: protocol ip u32 match ip dport 18555 0xffff flowid 1:20
//     build/bench/bench_media_bench --benchmark_filter=StudentUplink'
class StudentLesson
{
public:
    struct Sound
    {
        qint64 handedOverMs = 0;
        qint64 arrivedMs = -1; // -1 until the relay has it
    };
    struct SoundFigures
    {
        double share = 0, medianMs = -1, p90Ms = -1, worstMs = -1;
    };

    StudentLesson(benchmark::State &state, int soundBytes, bool withTeacher) : m_soundBytes(soundBytes)
    {
        m_service.start(QStringLiteral(VANTIKO_BINARY_DIR "/service/vantiko-devservice"),
                        {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--push-port"), QStringLiteral("0"),
                         QStringLiteral("--media-port"), QStringLiteral("18555")});
        if (!m_service.waitForStarted() || !waitFor([&] { return m_service.canReadLine(); }, 15000)) {
            state.SkipWithError("the local service did not start");
            return;
        }
        const QString ready = QString::fromUtf8(m_service.readLine());
        const QUrl relay(QRegularExpression(QStringLiteral("media=(\\S+)")).match(ready).captured(1));
        m_http = QUrl(QStringLiteral("http://") + QRegularExpression(QStringLiteral("http=(\\S+)")).match(ready).captured(1) + u'/');
        if (withTeacher && !control(QStringLiteral("teacher/join?course=course-1001")).value(QLatin1String("joined")).toBool()) {
            state.SkipWithError("the scripted teacher did not join");
            return;
        }
        m_channel = std::make_unique<RtcMediaChannel>(
            relay, RtcMediaChannel::Join{QStringLiteral("dev-channel-key-course-1001"), QStringLiteral("rtc-course-1001"), kStudent});
        QObject::connect(m_channel.get(), &RtcMediaChannel::remoteVideoFrame, [this](quint64 uid) {
            m_picturesFromOthers += uid != kStudent ? 1 : 0;
        });
        m_channel->start();
        if (!waitFor([&] { return m_channel->isJoined(); }, 10000)) {
            state.SkipWithError("could not join the relay");
            m_channel.reset();
        }
        m_picture = RtcVideoEncoder::encode(RtcVideoEncoder::toWireFrame(cameraPicture()));
    }

    ~StudentLesson()
    {
        if (m_channel)
            m_channel->leave();
        m_service.terminate();
        m_service.waitForFinished();
    }

    bool isJoined() const { return m_channel != nullptr; }

    // Sends and watches the relay until `done` holds (checked every 50 ms)
    // or `atMostMs` have passed.
    void sendWhile(qint64 atMostMs, const std::function<bool()> &done = [] { return false; })
    {
        if (!m_clock.isValid())
            m_clock.start();
        QTimer source;
        source.setTimerType(Qt::PreciseTimer);
        QObject::connect(&source, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            while (qint64(m_sounds.size()) * 20 <= now) {
                QByteArray sound(m_soundBytes, 's');
                qToBigEndian<qint64>(m_sounds.size(), sound.data());
                m_sounds.append(Sound{now});
                m_channel->sendAudio(sound, now);
            }
            for (; m_picturesSent * 100 <= now * 3; ++m_picturesSent)
                m_channel->sendVideo(m_picture, now);
        });
        source.start(5);
        const qint64 until = m_clock.elapsed() + atMostMs;
        while (m_clock.elapsed() < until && !done()) {
            const qint64 askedAt = m_clock.elapsed();
            noteSoundAtRelay(askedAt);
            m_pictureCounts.append({askedAt, received().value(QLatin1String("video")).toInt()});
            waitFor([&] { return m_clock.elapsed() >= askedAt + 50; }, 1000);
        }
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }
    int picturesFromOthers() const { return m_picturesFromOthers; }
    // The student's pictures the relay had got by a time.
    int picturesAtRelay(qint64 byMs) const
    {
        int pictures = 0;
        for (const auto &[at, count] : m_pictureCounts)
            pictures = at <= byMs ? count : pictures;
        return pictures;
    }

    // The share of the sound handed over in [fromMs, toMs) that reached the
    // relay, and how late it got there.
    SoundFigures sound(qint64 fromMs, qint64 toMs) const
    {
        QList<double> lateMs;
        int sent = 0;
        for (const Sound &sound : m_sounds) {
            if (sound.handedOverMs < fromMs || sound.handedOverMs >= toMs)
                continue;
            ++sent;
            if (sound.arrivedMs >= 0)
                lateMs.append(double(sound.arrivedMs - sound.handedOverMs));
        }
        std::sort(lateMs.begin(), lateMs.end());
        if (lateMs.isEmpty())
            return {};
        return {double(lateMs.size()) / sent, lateMs.at(lateMs.size() / 2), lateMs.at(lateMs.size() * 9 / 10), lateMs.last()};
    }

    // Sounds the relay counted but the watch did not see among its recent
    // ones (their arrival is unknown, so they count as lost).
    qsizetype soundsNotSeen()
    {
        const int atRelay = received().value(QLatin1String("audio")).toInt();
        return atRelay - std::count_if(m_sounds.cbegin(), m_sounds.cend(), [](const Sound &sound) { return sound.arrivedMs >= 0; });
    }

    // Whether the relay got at least `count` pictures in the last second.
    bool picturesInLastSecond(int count) const
    {
        if (m_pictureCounts.isEmpty())
            return false;
        const auto &[newestAt, newest] = m_pictureCounts.last();
        for (auto it = m_pictureCounts.crbegin(); it != m_pictureCounts.crend(); ++it)
            if (it->first <= newestAt - 1000)
                return newest - it->second >= count;
        return false;
    }

private:
    static constexpr quint64 kStudent = 200001;

    QJsonObject control(const QString &path) { return getJson(m_network, m_http.resolved(QStringLiteral("__control/") + path)); }

    // What the relay counted of the student's media.
    QJsonObject received()
    {
        return control(QStringLiteral("media/received")).value(QLatin1String("received")).toObject()
            .value(QString::number(kStudent)).toObject();
    }

    void noteSoundAtRelay(qint64 askedAt)
    {
        const QJsonArray packets = control(QStringLiteral("media/sound?uid=%1").arg(kStudent)).value(QLatin1String("packets")).toArray();
        for (const QJsonValue &packet : packets) {
            const QByteArray payload = QByteArray::fromBase64(packet.toObject().value(QLatin1String("payload")).toString().toLatin1());
            const qint64 number = payload.size() >= 8 ? qFromBigEndian<qint64>(payload.constData()) : -1;
            if (number >= 0 && number < m_sounds.size() && m_sounds[number].arrivedMs < 0)
                m_sounds[number].arrivedMs = askedAt;
        }
    }

    const int m_soundBytes;
    QProcess m_service;
    QUrl m_http;
    QNetworkAccessManager m_network;
    std::unique_ptr<RtcMediaChannel> m_channel;
    QByteArray m_picture;
    QElapsedTimer m_clock;
    QList<Sound> m_sounds;
    qint64 m_picturesSent = 0;
    QList<std::pair<qint64, int>> m_pictureCounts; // (asked at, pictures the relay had)
    int m_picturesFromOthers = 0;
};

// The machine's load over the last minute, beside the figures of a run.
void reportLoad(benchmark::State &state)
{
    double load = -1;
    getloadavg(&load, 1);
    state.counters["load1"] = load;
}

void reportSound(benchmark::State &state, const StudentLesson::SoundFigures &sound)
{
    state.counters["sound_share"] = sound.share;
    state.counters["sound_late_median_ms"] = sound.medianMs;
    state.counters["sound_late_p90_ms"] = sound.p90Ms;
    state.counters["sound_late_worst_ms"] = sound.worstMs;
}

// 20 s of the student's sound (args[0] bytes every 20 ms: Opus-sized, or
// what a 24 kbit/s link carries) and camera, with the scripted teacher's
// sound and pictures coming down: the share and lateness of the student's
// sound at the relay, the student's pictures a second the relay got, and the
// teacher's pictures a second the student got.
void BM_StudentUplinkWithCamera(benchmark::State &state)
{
    for (auto _ : state) {
        StudentLesson lesson(state, int(state.range(0)), true);
        if (!lesson.isJoined())
            break;
        lesson.sendWhile(20000);
        reportSound(state, lesson.sound(0, lesson.elapsedMs() - 1000));
        state.counters["pictures_per_s"] = lesson.picturesAtRelay(lesson.elapsedMs()) / 20.0;
        state.counters["teacher_pictures_per_s"] = lesson.picturesFromOthers() / 20.0;
        reportLoad(state);
    }
}
BENCHMARK(BM_StudentUplinkWithCamera)->Unit(benchmark::kSecond)->Iterations(1)->ArgName("sound_bytes")->Arg(60)->Arg(8);

bool setUplinkRate(const QString &rate)
{
    return QProcess::execute(QStringLiteral("tc"), {QStringLiteral("class"), QStringLiteral("change"), QStringLiteral("dev"),
                                                    QStringLiteral("lo"), QStringLiteral("parent"), QStringLiteral("1:"),
                                                    QStringLiteral("classid"), QStringLiteral("1:20"), QStringLiteral("htb"),
                                                    QStringLiteral("rate"), rate}) == 0;
}

// The student's uplink is free for 6 s, drops to args[0] kbit/s for args[1]
// s (`tc class change` on the class above), then is free again, with sound of
// args[2] bytes (at 24 kbit/s, 8 bytes: with each message's framing and
// TCP/IP headers, 20 bytes every 20 ms alone fill that link). Counted from 2 s after the drop until the link is free: the
// share and lateness of the sound at the relay; then the seconds until the
// relay gets pictures at 90 % of the camera's rate again (-1: not within
// 60 s). The sound per 10 s goes to the log.
void BM_StudentUplinkDropsAndRecovers(benchmark::State &state)
{
    constexpr qint64 kDropAtMs = 6000;
    const qint64 dropMs = state.range(1) * 1000;
    for (auto _ : state) {
        StudentLesson lesson(state, int(state.range(2)), false);
        if (!lesson.isJoined())
            break;
        lesson.sendWhile(kDropAtMs);
        if (!setUplinkRate(QStringLiteral("%1kbit").arg(state.range(0)))) {
            state.SkipWithError("no tc class 1:20 on lo to change");
            break;
        }
        lesson.sendWhile(dropMs);
        setUplinkRate(QStringLiteral("10gbit"));
        const qint64 freeAt = lesson.elapsedMs();
        lesson.sendWhile(60000, [&] { return lesson.picturesInLastSecond(27); });
        state.counters["pictures_back_s"] =
            lesson.picturesInLastSecond(27) ? double(lesson.elapsedMs() - freeAt) / 1000 : -1;
        reportSound(state, lesson.sound(kDropAtMs + 2000, freeAt));
        for (qint64 from = kDropAtMs; from < lesson.elapsedMs() - 1000; from += 10000) {
            const qint64 to = std::min(from + 10000, lesson.elapsedMs() - 1000);
            const StudentLesson::SoundFigures sound = lesson.sound(from, to);
            qInfo("%lld-%lld s after the drop: sound %.1f %%, late median %.0f / p90 %.0f / worst %.0f ms; %d pictures",
                  (from - kDropAtMs) / 1000, (to - kDropAtMs) / 1000, sound.share * 100, sound.medianMs, sound.p90Ms,
                  sound.worstMs, lesson.picturesAtRelay(to) - lesson.picturesAtRelay(from));
        }
        qInfo("sounds the relay got that the watch did not see: %lld", qint64(lesson.soundsNotSeen()));
        reportLoad(state);
    }
}
BENCHMARK(BM_StudentUplinkDropsAndRecovers)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->ArgNames({"kbits", "seconds", "sound_bytes"})
    ->Args({48, 60, 60})
    ->Args({24, 60, 8});

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
