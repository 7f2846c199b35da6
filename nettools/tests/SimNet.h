#pragma once
// Simulated scales for the finder's tests on a /24 of the loopback network of its own.
// Every 127.x.y.z reaches the loopback device, so scales listen on their real ports (3001, and
// 5555 for smart ones) on addresses of a prefix that other test programs running at the same
// time do not use; every other address of the prefix refuses at once.

#include "transfer/sim/SimScale.h"

#include <QString>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettools::tests {

// 127.27.N with N from the process id, so parallel runs stay apart.
inline QString testPrefix()
{
    return QStringLiteral("127.27.%1").arg(20 + ::getpid() % 200);
}

struct Scales
{
    std::vector<std::unique_ptr<transfer::sim::SimScale>> all;

    transfer::sim::SimScale *add(const QString &address, int port,
                                 transfer::sim::ScaleIdentity identity = {})
    {
        auto s = std::make_unique<transfer::sim::SimScale>();
        s->setIdentity(std::move(identity));
        if (!s->start(address.toStdString(), port))
            return nullptr;
        all.push_back(std::move(s));
        return all.back().get();
    }
};

// A port at an address where a connect neither succeeds nor is refused, as at a host that
// drops it: something listens there with a queue of one connection, which one filler holds, and
// never accepts. Every further connect waits out its limit.
class Stalled
{
public:
    Stalled() = default;
    Stalled(const Stalled &) = delete;
    Stalled &operator=(const Stalled &) = delete;
    ~Stalled()
    {
        for (int fd : { m_filler, m_listener })
            if (fd >= 0)
                ::close(fd);
    }

    bool start(const QString &address, int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) != 1)
            return false;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 0) != 0)
            return false;
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        return m_filler >= 0
                && ::connect(m_filler, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }

private:
    int m_listener = -1;
    int m_filler = -1;
};

struct StalledPorts
{
    std::vector<std::unique_ptr<Stalled>> all;
    bool add(const QString &address, int port)
    {
        auto s = std::make_unique<Stalled>();
        if (!s->start(address, port))
            return false;
        all.push_back(std::move(s));
        return true;
    }
};

} // namespace nettools::tests
