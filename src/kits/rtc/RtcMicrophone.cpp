/*
 * Records the default input in the fixed 16 kHz mono 16-bit format and emits each chunk read from
 * the source's device as samplesReady. start() and stop() can each be called again harmlessly, and
 * the destructor stops, so the source never outlives the object.
 */
#include "kits/rtc/RtcMicrophone.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

RtcMicrophone::RtcMicrophone(QObject *parent)
    : QObject(parent)
{
}

RtcMicrophone::~RtcMicrophone()
{
    stop();
}

QAudioFormat RtcMicrophone::pcmFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool RtcMicrophone::start()
{
    if (m_source)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    m_source = std::make_unique<QAudioSource>(device, pcmFormat());
    // 16000 samples per second × 2 bytes / 10 = 3200 bytes, about 100 ms of sound.
    m_source->setBufferSize(16000 * 2 / 10); // 100 ms
    m_input = m_source->start();
    // A failed start leaves m_source null, so isRunning() stays false and a later start() can try
    // again.
    if (!m_input) {
        m_source.reset();
        return false;
    }
    connect(m_input, &QIODevice::readyRead, this, [this] {
        const QByteArray pcm = m_input->readAll();
        if (!pcm.isEmpty())
            emit samplesReady(pcm);
    });
    return true;
}

void RtcMicrophone::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
    // m_input came from the source just reset, so it is cleared along with it.
    m_input = nullptr;
}
