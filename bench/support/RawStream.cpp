/*
 * Times a plain TCP transfer between two threads of this process, and finds ports by letting the
 * kernel choose. The calling thread sends while a second one receives; closing the sending socket
 * ends the receiver's loop, so it must come before the join.
 */
#include "bench/support/RawStream.h"

#include <QElapsedTimer>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace benchnet {

double rawStream(const std::vector<uint8_t> &bytes)
{
    const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(ls, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::listen(ls, 1);
    // The bind asked for port 0, so the real port has to be read back before connecting.
    socklen_t len = sizeof sa;
    ::getsockname(ls, reinterpret_cast<sockaddr *>(&sa), &len);
    QElapsedTimer t;
    t.start();
    std::thread reader([&] {
        const int fd = ::accept(ls, nullptr, nullptr);
        std::vector<char> buf(1 << 16);
        while (::recv(fd, buf.data(), buf.size(), 0) > 0) { }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may accept only part of the remainder, hence the loop. MSG_NOSIGNAL makes a broken
        // connection an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    reader.join();
    ::close(ls);
    return double(t.nsecsElapsed()) / 1e6;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    // The port is in network byte order: 8080 would read as 36895 on a little-endian machine
    // without ntohs.
    return ntohs(sa.sin_port);
}

} // namespace benchnet
