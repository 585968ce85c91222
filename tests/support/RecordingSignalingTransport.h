#pragma once

#include "kits/signaling/SignalingTransport.h"
#include "kits/signaling/rules/SignalingProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>

// The frames one signaling client sent (or received), as parsed objects,
// oldest first.
class SentFrames
{
public:
    void add(const QByteArray &frame)
    {
        QMutexLocker lock(&m_mutex);
        m_frames.append(QJsonDocument::fromJson(frame).object());
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_frames.clear();
    }
    // The frames of one operation ("inst", "chan").
    QList<QJsonObject> withOp(QLatin1StringView op) const
    {
        QMutexLocker lock(&m_mutex);
        QList<QJsonObject> found;
        for (const QJsonObject &frame : m_frames)
            if (frame.value(SignalingProtocol::Key::op).toString() == op)
                found.append(frame);
        return found;
    }

private:
    mutable QMutex m_mutex;
    QList<QJsonObject> m_frames;
};

// A transport that hands every frame it sends to a record, then to the real
// transport it wraps; and, when given a record of received frames, every
// frame it received once its client has handled it (so a test that sees a
// frame there knows that what the client made of it is on its way).
class RecordingSignalingTransport : public SignalingTransport
{
public:
    RecordingSignalingTransport(std::unique_ptr<SignalingTransport> inner, SentFrames &sent,
                                SentFrames *received = nullptr)
        : m_inner(std::move(inner))
        , m_sent(sent)
    {
        connect(m_inner.get(), &SignalingTransport::opened, this, &SignalingTransport::opened);
        connect(m_inner.get(), &SignalingTransport::textReceived, this, &SignalingTransport::textReceived);
        // Connected after the line above, so it runs after the client's handling.
        if (received)
            connect(m_inner.get(), &SignalingTransport::textReceived, this,
                    [received](const QByteArray &frame) { received->add(frame); });
        connect(m_inner.get(), &SignalingTransport::binaryReceived, this, &SignalingTransport::binaryReceived);
        connect(m_inner.get(), &SignalingTransport::closed, this, &SignalingTransport::closed);
    }

    static SignalingTransportFactory wrap(SignalingTransportFactory factory, SentFrames &sent,
                                          SentFrames *received = nullptr)
    {
        return [factory = std::move(factory), &sent, received] {
            return std::make_unique<RecordingSignalingTransport>(factory(), sent, received);
        };
    }

    void open() override { m_inner->open(); }
    void sendText(const QByteArray &frame) override
    {
        m_sent.add(frame);
        m_inner->sendText(frame);
    }
    void close() override
    {
        // Both ends delete themselves once closed.
        m_inner.release()->close();
        deleteLater();
    }

private:
    std::unique_ptr<SignalingTransport> m_inner;
    SentFrames &m_sent;
};
