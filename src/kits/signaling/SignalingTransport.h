#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

// One connection to the signaling service, carrying text frames. Made, used
// and destroyed on the signaling client's thread; one per connection attempt.
class SignalingTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Connects; answered by opened() or closed().
    virtual void open() = 0;
    virtual void sendText(const QByteArray &frame) = 0;
    // Ends the connection after the frames already sent; no closed() follows.
    // The transport then deletes itself once done: the caller gives it up.
    virtual void close() = 0;

signals:
    void opened();
    void textReceived(const QByteArray &frame);
    void binaryReceived();
    // The peer sent a frame above the size bound; closed() follows.
    void frameTooLarge();
    // The connection could not be made, or it ended (by the peer, a dead peer
    // or a frame above the size limit).
    void closed();
};

using SignalingTransportFactory = std::function<std::unique_ptr<SignalingTransport>()>;
