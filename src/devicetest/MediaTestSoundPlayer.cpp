/*
 * Plays a WAV resource, decoded into memory, through a QAudioSink on the default output. The
 * position comes from an elapsed timer plus m_startedAt, not from the sink, and a single-shot
 * timer set to the remaining time emits didFinishPlaying. stop records the position, so the next
 * play resumes there. startOutput and stopOutput create and drop the buffer and sink, and each
 * dropped sink is handed to RtcRetiredSinks. The shared speaker volume factor is applied when
 * output starts and again on each change.
 */
#include "devicetest/MediaTestSoundPlayer.h"

#include "kits/rtc/RtcRetiredSinks.h"
#include "kits/rtc/RtcSpeakerVolume.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

quint32 readLittleEndian32(const QByteArray &data, qsizetype at)
{
    // There is no bounds check here; callers must make sure the four bytes at `at` lie inside
    // data.
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 readLittleEndian16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// The format and samples of a RIFF WAVE file of 8-, 16- or 32-bit integer
// PCM; an invalid format when the file is anything else.
QAudioFormat decodeWav(const QByteArray &file, QByteArray *samples)
{
    QAudioFormat format;
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return QAudioFormat();
    qsizetype at = 12;
    bool haveFormat = false;
    // Walks the chunks after the 12-byte RIFF header. Each chunk is a 4-byte id, a 4-byte
    // little-endian size and its body.
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = readLittleEndian32(file, at + 4);
        const qsizetype body = at + 8;
        // A size larger than what remains is clipped, so a truncated data chunk still yields the
        // frames present.
        const qsizetype available = std::min(size, file.size() - body);
        if (id == "fmt " && available >= 16) {
            const quint16 encoding = readLittleEndian16(file, body);
            const int channels = readLittleEndian16(file, body + 2);
            const int rate = int(readLittleEndian32(file, body + 4));
            const int bits = readLittleEndian16(file, body + 14);
            constexpr quint16 kPcm = 1;
            if (encoding != kPcm || channels < 1 || rate < 1)
                return QAudioFormat();
            format.setSampleRate(rate);
            format.setChannelCount(channels);
            format.setSampleFormat(bits == 8    ? QAudioFormat::UInt8
                                   : bits == 16 ? QAudioFormat::Int16
                                   : bits == 32 ? QAudioFormat::Int32
                                                : QAudioFormat::Unknown);
            // An unsupported bit depth gives Unknown, which makes the format invalid, so a later
            // data chunk is skipped and decoding fails.
            haveFormat = format.isValid();
        } else if (id == "data" && haveFormat) {
            // Trailing bytes of a partial frame are dropped: 1003 bytes of 16-bit stereo (4 bytes
            // per frame) give 250 frames, or 1000 bytes.
            const qsizetype frames = available / format.bytesPerFrame();
            *samples = file.mid(body, frames * format.bytesPerFrame());
            return format;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
    }
    return QAudioFormat();
}

} // namespace

MediaTestSoundPlayer::MediaTestSoundPlayer(const QString &resourcePath, QObject *parent)
    : TestSoundPlayer(parent)
{
    QFile file(resourcePath);
    // A file that cannot be opened leaves m_format invalid, and the check below reports it.
    if (file.open(QIODevice::ReadOnly))
        m_format = decodeWav(file.readAll(), &m_samples);
    if (!m_format.isValid()) {
        qWarning("test sound %s is no PCM WAV file", qPrintable(resourcePath));
        // With no valid format, duration() is 0, so play() does nothing.
        m_samples.clear();
    }
    m_endTimer.setSingleShot(true);
    // A precise timer keeps the end signal close to the sound's computed length.
    m_endTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_endTimer, &QTimer::timeout, this, &MediaTestSoundPlayer::playedToEnd);
    // A volume change reaches a sink that is already playing; a sink made later takes the factor
    // in startOutput.
    connect(&RtcSpeakerVolume::instance(), &RtcSpeakerVolume::outputFactorChanged, this, [this](float factor) {
        if (m_sink)
            m_sink->setVolume(factor);
    });
}

MediaTestSoundPlayer::~MediaTestSoundPlayer()
{
    stopOutput();
}

void MediaTestSoundPlayer::play()
{
    if (isPlaying() || duration() <= 0)
        return;
    // A sound stopped at its very end starts again from the beginning.
    if (m_startedAt >= duration())
        m_startedAt = 0;
    m_playing.start();
    // The remaining time is rounded up to whole milliseconds (2.5004 s gives 2501 ms), so the end
    // never fires before the computed time.
    m_endTimer.start(int(std::ceil((duration() - m_startedAt) * 1000)));
    // The clock and the end timer are already running, so the sound keeps time and ends even if no
    // output can be opened.
    startOutput();
}

void MediaTestSoundPlayer::stop()
{
    if (!isPlaying())
        return;
    // The next play goes on from here.
    m_startedAt = currentTime();
    m_playing.invalidate();
    m_endTimer.stop();
    stopOutput();
}

bool MediaTestSoundPlayer::isPlaying() const
{
    return m_playing.isValid();
}

double MediaTestSoundPlayer::currentTime() const
{
    if (!isPlaying())
        return m_startedAt;
    // Capped at duration, because the end timer may fire slightly after the elapsed time has
    // passed it.
    return std::min(duration(), m_startedAt + double(m_playing.elapsed()) / 1000.0);
}

void MediaTestSoundPlayer::setCurrentTime(double seconds)
{
    const bool playing = isPlaying();
    // stop also stores the current position, which the clamp below then overwrites.
    stop();
    m_startedAt = std::clamp(seconds, 0.0, duration());
    if (playing)
        play();
}

double MediaTestSoundPlayer::duration() const
{
    // durationForBytes answers in microseconds: 88200 bytes of 44.1 kHz 16-bit mono give 1 000 000
    // µs, which is 1 s.
    return m_format.isValid() ? double(m_format.durationForBytes(qint32(m_samples.size()))) / 1e6 : 0;
}

void MediaTestSoundPlayer::startOutput()
{
    // Drops any previous sink first, so at most one sink reads the samples.
    stopOutput();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    // With no usable output nothing is heard, but the clock and end timer that play started keep
    // running.
    if (output.isNull() || !output.isFormatSupported(m_format))
        return;
    m_source = std::make_unique<QBuffer>(&m_samples);
    m_source->open(QIODevice::ReadOnly);
    const qint64 offset = m_format.bytesForDuration(qint64(m_startedAt * 1e6));
    // The offset is rounded down to a frame boundary, so the sink starts on the first sample of a
    // frame and on the first channel.
    m_source->seek(offset - offset % m_format.bytesPerFrame());
    m_sink = std::make_unique<QAudioSink>(output, m_format);
    m_sink->setVolume(RtcSpeakerVolume::instance().outputFactor());
    // Once a sound that has ended has played out, its output is let go.
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // An idle sink is released only once the clock has stopped. The release is deferred to a
        // later event-loop turn rather than made inside the sink's own signal.
        if (state == QAudio::IdleState && !isPlaying())
            QTimer::singleShot(0, this, [this] {
                // Checked again because play may have started once more before the deferred call
                // runs.
                if (!isPlaying())
                    stopOutput();
            });
    });
    m_sink->start(m_source.get());
}

void MediaTestSoundPlayer::stopOutput()
{
    // m_sink is moved out and is null afterwards, so the volume handler and playedToEnd no longer
    // see a sink.
    RtcRetiredSinks::retire(std::move(m_sink));
    m_source.reset();
}

void MediaTestSoundPlayer::playedToEnd()
{
    // What the sink still holds plays out; the next play starts afresh.
    m_playing.invalidate();
    m_startedAt = 0;
    // A sink still draining keeps playing; when it turns idle, the handler set in startOutput
    // releases it.
    if (m_sink && m_sink->state() == QAudio::IdleState)
        stopOutput();
    emit didFinishPlaying(true);
}
