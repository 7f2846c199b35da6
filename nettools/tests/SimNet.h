#pragma once
// Simulated scales for the finder's tests on a /24 of the loopback network of its own.
// Every 127.x.y.z reaches the loopback device, so scales listen on their real ports (3001, and
// 5555 for smart ones) on addresses of a prefix that other test programs running at the same
// time do not use; every other address of the prefix refuses at once.

#include "transfer/sim/SimScale.h"

#include <QString>

#include <memory>
#include <vector>

#include <unistd.h>

namespace simnet {

// 127.27.N with N from the process id, so parallel runs stay apart.
inline QString testPrefix()
{
    return QStringLiteral("127.27.%1").arg(20 + ::getpid() % 200);
}

struct Scales
{
    std::vector<std::unique_ptr<simscale::SimScale>> all;

    simscale::SimScale *add(const QString &address, int port, simscale::ScaleIdentity identity = {})
    {
        auto s = std::make_unique<simscale::SimScale>();
        s->setIdentity(std::move(identity));
        if (!s->start(address.toStdString(), port))
            return nullptr;
        all.push_back(std::move(s));
        return all.back().get();
    }
};

} // namespace simnet
