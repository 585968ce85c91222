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

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

// The student's sound (Opus-sized, 60 bytes every 20 ms, each carrying the
// time it was handed over) and camera pictures (15 a second) through the real
// media channel to the local service's relay, for 20 s. Reports the share of
// the sound the relay got, and how late the newest sound at the relay was
// (sampled once a second from media/sound). Run it in a network namespace
// with the uplink limited: the relay listens on media port 18555, so `tc` can
// limit that port alone (an htb class on lo, and a u32 filter on destination
// port 18555 leading to it).
void BM_StudentUplinkWithCamera(benchmark::State &state)
{
    QProcess service;
    service.start(QStringLiteral(VANTIKO_BINARY_DIR "/service/vantiko-devservice"),
                  {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--push-port"), QStringLiteral("0"),
                   QStringLiteral("--media-port"), QStringLiteral("18555")});
    if (!service.waitForStarted() || !waitFor([&] { return service.canReadLine(); }, 15000)) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const QString ready = QString::fromUtf8(service.readLine());
    const QUrl relay(QRegularExpression(QStringLiteral("media=(\\S+)")).match(ready).captured(1));
    const QUrl http(QStringLiteral("http://") + QRegularExpression(QStringLiteral("http=(\\S+)")).match(ready).captured(1) + u'/');
    QNetworkAccessManager network;
    const QByteArray picture = RtcVideoEncoder::encode(RtcVideoEncoder::toWireFrame(cameraPicture()));

    for (auto _ : state) {
        RtcMediaChannel channel(relay, {QStringLiteral("dev-channel-key-course-1001"), QStringLiteral("rtc-course-1001"), 200001});
        channel.start();
        if (!waitFor([&] { return channel.isJoined(); }, 10000)) {
            state.SkipWithError("could not join the relay");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        int sounds = 0, pictures = 0;
        QList<double> newestLateMs;
        QTimer source;
        source.setTimerType(Qt::PreciseTimer);
        QObject::connect(&source, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            for (; sounds * 20 <= now; ++sounds) {
                QByteArray sound(60, 's');
                qToBigEndian<qint64>(now, sound.data());
                channel.sendAudio(sound, now);
            }
            for (; pictures * 66 <= now; ++pictures)
                channel.sendVideo(picture, now);
        });
        source.start(5);
        for (int second = 1; second <= 20; ++second) {
            waitFor([&] { return clock.elapsed() >= second * 1000; }, 2000);
            const QJsonArray packets = getJson(network, http.resolved(QUrl(QStringLiteral("__control/media/sound?uid=200001"))))
                                           .value(QLatin1String("packets")).toArray();
            if (!packets.isEmpty()) {
                const QByteArray newest = QByteArray::fromBase64(packets.last().toObject().value(QLatin1String("payload")).toString().toLatin1());
                newestLateMs.append(double(clock.elapsed() - qFromBigEndian<qint64>(newest.constData())));
            }
        }
        source.stop();
        const QJsonObject received = getJson(network, http.resolved(QUrl(QStringLiteral("__control/media/received"))))
                                         .value(QLatin1String("received")).toObject().value(QLatin1String("200001")).toObject();
        std::sort(newestLateMs.begin(), newestLateMs.end());
        state.counters["sound_share"] = received.value(QLatin1String("audio")).toDouble() / sounds;
        state.counters["pictures"] = received.value(QLatin1String("video")).toDouble();
        state.counters["newest_late_median_ms"] = newestLateMs.isEmpty() ? -1 : newestLateMs.at(newestLateMs.size() / 2);
        state.counters["newest_late_max_ms"] = newestLateMs.isEmpty() ? -1 : newestLateMs.last();
        channel.leave();
    }
    service.terminate();
    service.waitForFinished();
}
BENCHMARK(BM_StudentUplinkWithCamera)->Unit(benchmark::kSecond)->Iterations(1);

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
