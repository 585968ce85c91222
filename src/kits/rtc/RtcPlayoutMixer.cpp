#include "kits/rtc/RtcPlayoutMixer.h"

#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcPcmQueue.h"

#include <QAudioDevice>
#include <QAudioSink>

#include <algorithm>

namespace {

constexpr int kFeedIntervalMs = 10;

} // namespace

RtcPlayoutMixer::RtcPlayoutMixer(const QAudioDevice &output, qsizetype startBytes, qsizetype maxBytes, Tap tap,
                                 QObject *parent)
    : QObject(parent)
    , m_startBytes(startBytes)
    , m_maxBytes(maxBytes)
    , m_tap(std::move(tap))
    , m_sink(std::make_unique<QAudioSink>(output, RtcMicrophone::pcmFormat()))
{
    m_sink->setBufferSize(kOutputBufferBytes);
    m_output = m_sink->start();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RtcPlayoutMixer::feed);
    m_timer.start(kFeedIntervalMs);
}

RtcPlayoutMixer::~RtcPlayoutMixer()
{
    m_sink->stop();
}

void RtcPlayoutMixer::push(quint64 uid, const QByteArray &pcm)
{
    std::shared_ptr<RtcPcmQueue> &queue = m_queues[uid];
    if (!queue)
        queue = std::make_shared<RtcPcmQueue>(m_startBytes, m_maxBytes);
    queue->push(pcm);
}

void RtcPlayoutMixer::remove(quint64 uid)
{
    m_queues.remove(uid);
}

void RtcPlayoutMixer::setVolume(float factor)
{
    m_sink->setVolume(factor);
}

qsizetype RtcPlayoutMixer::outputBufferedBytes() const
{
    return m_output ? std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree()) : 0;
}

void RtcPlayoutMixer::feed()
{
    if (!m_output)
        return;
    const qsizetype bytes = std::min<qsizetype>(m_sink->bytesFree(), kOutputBufferBytes) & ~qsizetype(1);
    if (bytes <= 0)
        return;
    QByteArray mix(bytes, '\0');
    QByteArray part(bytes, Qt::Uninitialized);
    auto *mixed = reinterpret_cast<qint16 *>(mix.data());
    const auto *partSamples = reinterpret_cast<const qint16 *>(part.constData());
    for (const std::shared_ptr<RtcPcmQueue> &queue : std::as_const(m_queues)) {
        queue->read(part.data(), bytes);
        for (qsizetype i = 0; i < bytes / 2; ++i)
            mixed[i] = qint16(std::clamp(int(mixed[i]) + int(partSamples[i]), -32768, 32767));
    }
    m_output->write(mix);
    if (m_tap)
        m_tap(mix);
}
