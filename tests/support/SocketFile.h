#pragma once

#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A Unix socket bound at a path: it exists and is no folder, yet opening it for reading fails
// for every user, root included, unlike a file of mode 000.
class SocketFile
{
public:
    explicit SocketFile(const QString &path)
        : m_socket(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        const QByteArray name = path.toLocal8Bit();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_socket < 0 || size_t(name.size()) >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_bound
            = ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    }
    ~SocketFile()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SocketFile(const SocketFile &) = delete;
    SocketFile &operator=(const SocketFile &) = delete;

    bool isBound() const { return m_bound; }

private:
    int m_socket;
    bool m_bound = false;
};
