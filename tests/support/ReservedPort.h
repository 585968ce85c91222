#pragma once

#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A free port on 127.0.0.1 that the system picked, held by a bound socket that
// does not listen: connections to it are refused, and no other program can
// take it meanwhile. listen() brings a server up on it later, so a test of a
// service that is down and then comes up never re-listens on a port it freed.
class ReservedPort
{
public:
    ReservedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~ReservedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    // 0 when no port could be had.
    quint16 port() const { return m_port; }

    // The server takes the socket over and accepts on the port.
    bool listen(QTcpServer &server)
    {
        if (m_fd < 0 || ::listen(m_fd, SOMAXCONN) != 0 || !server.setSocketDescriptor(m_fd))
            return false;
        m_fd = -1;
        return true;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
