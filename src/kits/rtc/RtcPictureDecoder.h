#pragma once

#include "foundation/Threads.h"

#include <QImage>
#include <QMutex>
#include <QObject>

#include <deque>

// Decodes the remote pictures off the main thread. A peer may send faster
// than pictures decode or than the main thread shows them, so at most a few
// wait at each step and the oldest give way: a late picture is worth nothing.
// Pictures larger than kMaxPixels, or unreadable, are skipped.
class RtcPictureDecoder : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxWaiting = 3;
    static constexpr qint64 kMaxPixels = 1920 * 1080;

    explicit RtcPictureDecoder(QObject *parent = nullptr);
    ~RtcPictureDecoder() override;

    void submit(quint64 uid, const QByteArray &jpeg);

signals:
    void decoded(quint64 uid, const QImage &frame);

private:
    struct Picture
    {
        quint64 uid;
        QByteArray jpeg;
    };
    struct Frame
    {
        quint64 uid;
        QImage image;
    };

    // On the worker: decodes until nothing waits.
    void decodeWaiting();
    // On the main thread: shows what is decoded.
    void deliverDecoded();
    static QImage decode(const QByteArray &jpeg);

    QMutex m_mutex;
    std::deque<Picture> m_waiting;
    std::deque<Frame> m_decoded;
    bool m_decoding = false;
    bool m_deliveryQueued = false;
    SerialQueue m_worker;
};
