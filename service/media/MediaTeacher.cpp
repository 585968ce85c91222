/*
 * Generates the scripted teacher's media on precise timers. About every 66 ms it sends a drawn
 * JPEG picture, and every 20 ms it sends Opus packets of a 440 Hz tone. Each goes to the sink as
 * an RtcMediaPacket with uid 0 and a microsecond timestamp taken from one shared clock.
 */
#include "media/MediaTeacher.h"

#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kPictureMs = 66;
constexpr int kSampleRate = RtcOpusEncoder::kSampleRate;
constexpr int kPacketSamples = RtcOpusEncoder::kFrameSamples; // 20 ms
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 0.3 * 32767;

} // namespace

MediaTeacher::MediaTeacher(const QString &name, Sink sink, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_sink(std::move(sink))
{
    m_clock.start();
    m_pictures.setTimerType(Qt::PreciseTimer);
    m_pictures.setInterval(kPictureMs);
    connect(&m_pictures, &QTimer::timeout, this, &MediaTeacher::sendPicture);
    m_pictures.start();
    m_sound.setTimerType(Qt::PreciseTimer);
    m_sound.setInterval(20);
    connect(&m_sound, &QTimer::timeout, this, &MediaTeacher::sendTone);
    m_sound.start();
}

QImage MediaTeacher::picture(const QString &name, qint64 atMs)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The hue steps one degree every 40 ms, so the background goes round the colour wheel every
    // 14.4 s.
    const int hue = int(atMs / 40 % 360);
    image.fill(QColor::fromHsv(hue, 120, 200));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ball that crosses the picture every 4 seconds.
    const double phase = double(atMs % 4000) / 4000.0;
    // x eases from 30 to 290 at phase 0.5 and back again. With a radius of 26 the ball stays
    // between 4 and 316, inside the 320-pixel width.
    const double x = 30 + (kWidth - 60) * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 220, 240));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(x, 150), 26, 26);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, kWidth, 60), Qt::AlignCenter, name);
    font.setPixelSize(14);
    painter.setFont(font);
    // This shows elapsed time to a tenth of a second: 12345 ms reads "12.3 s".
    painter.drawText(QRect(0, 200, kWidth, 30), Qt::AlignCenter,
                     QStringLiteral("%1.%2 s").arg(atMs / 1000).arg(atMs / 100 % 10));
    return image;
}

QByteArray MediaTeacher::tone(qint64 firstSample)
{
    QByteArray pcm(kPacketSamples * 2, Qt::Uninitialized);
    for (int i = 0; i < kPacketSamples; ++i) {
        // t comes from the absolute sample index, so the sine continues across packets without a
        // jump. Samples are 16-bit little-endian at 30% of full scale.
        const double t = double(firstSample + i) / kSampleRate;
        const auto sample = qint16(std::lround(kToneAmplitude * std::sin(2 * M_PI * kToneHz * t)));
        qToLittleEndian<qint16>(sample, pcm.data() + 2 * i);
    }
    return pcm;
}

void MediaTeacher::sendPicture()
{
    const qint64 now = m_clock.elapsed();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture(m_name, now).save(&buffer, "JPG", 75);
    m_sink({RtcMediaPacket::Video, 0, now * 1000, jpeg});
}

void MediaTeacher::sendTone()
{
    // Catch up with the clock so the tone keeps its pace when a timer is late.
    const qint64 due = m_clock.elapsed() * kSampleRate / 1000;
    // Packets are sent while m_samplesSent is at or before due, so audio runs up to one packet
    // ahead. At 45 ms elapsed from a start at 0, packets starting at 0, 20 and 40 ms go out; then
    // 60 ms passes due and the loop stops.
    while (m_samplesSent + kPacketSamples <= due + kPacketSamples) {
        const QByteArray pcm = tone(m_samplesSent);
        const QByteArray opus = m_encoder.encode(reinterpret_cast<const qint16 *>(pcm.constData()));
        m_sink({RtcMediaPacket::OpusAudio, 0, m_samplesSent * 1000000 / kSampleRate,
                RtcOpusFrame{m_sequence++, opus}.encode()});
        m_samplesSent += kPacketSamples;
        if (m_samplesSent > due)
            break;
    }
}
