#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>

// Turns local frames into the relay's 320 x 240 JPEG pictures on a worker
// thread. Frames come from any thread into a one-slot mailbox: a frame that
// arrives while the worker is busy replaces the one waiting, so a slow encoder
// drops late frames instead of falling behind. Pictures come out on the main
// thread, at most about 15 a second.
class RtcVideoEncoder : public QObject
{
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    explicit RtcVideoEncoder(QObject *parent = nullptr);
    ~RtcVideoEncoder() override;

    // Only an enabled encoder takes frames.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void submit(const QImage &frame, qint64 timestamp);

    // The frame cropped to cover 320 x 240 (centred) and scaled to it.
    static QImage toWireFrame(const QImage &frame);
    static QByteArray encode(const QImage &frame);

signals:
    void encoded(const QByteArray &jpeg, qint64 timestamp);

private:
    struct Mailbox;

    std::shared_ptr<Mailbox> m_mailbox;
    std::atomic_bool m_enabled = false;
};
