#pragma once

#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>

// The scripted teacher's camera and microphone: a moving test picture with the
// teacher's name, 320 x 240 JPEG at 15 pictures a second, and a 440 Hz tone in
// numbered 20 ms Opus frames, as a client sends its microphone. Packets leave
// with uid 0.
class MediaTeacher : public QObject
{
    Q_OBJECT

public:
    using Sink = std::function<void(const RtcMediaPacket &packet)>;

    MediaTeacher(const QString &name, Sink sink, QObject *parent = nullptr);

    // The picture at a moment (ms since the start): colour and the ball's
    // place move with time.
    static QImage picture(const QString &name, qint64 atMs);
    // 20 ms of the tone, starting at a sample index.
    static QByteArray tone(qint64 firstSample);

private:
    void sendPicture();
    void sendTone();

    QString m_name;
    Sink m_sink;
    QElapsedTimer m_clock;
    QTimer m_pictures;
    QTimer m_sound;
    qint64 m_samplesSent = 0;
    RtcOpusEncoder m_encoder;
    quint16 m_sequence = 0;
};
