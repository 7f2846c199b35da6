// simscale: simulated classic scales for tests and benchmarks, one per address.
//
//   simscale [--port P] [--fault NAME] [--fault-after N] [--fault-times N] [--slow-ms MS]
//            [--number N] [--type T] [--firmware V] [--mask M] [--mac A] [--smart]
//            [--loader] [--loader-port P] [--loader-fault NAME] [--remote] ADDRESS...
//
// Each ADDRESS (for example 127.0.0.2) gets its own scale listening on the port (default 3001).
// Faults: none, silent, status1, badcrc, slow, drop, garbage; after N good frames, for N frames
// (0: for good). --number .. --mac set what the information query answers (by default the
// number and MAC follow the address). --smart stands in for a smart scale: it accepts on TCP
// 5555 only, as the debug bridge port of one does. --loader adds the firmware loader on UDP
// (port 5001 unless --loader-port) to every address; its faults: none, nak, backward, silent.
// --remote answers the remote control's echo polls on every address with a display naming the
// address and prints each key it gets; it needs a raw ICMP socket and a network namespace whose
// kernel answers no echoes itself (net.ipv4.icmp_echo_ignore_all = 1).
// Runs until SIGINT or SIGTERM.

#include "transfer/sim/FirmwareLoader.h"
#include "transfer/sim/RemoteResponder.h"
#include "transfer/sim/SimScale.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: simscale [--port P] [--fault NAME] [--fault-after N] "
                 "[--fault-times N] [--slow-ms MS] [--number N] [--type T] [--firmware V] "
                 "[--mask M] [--mac A] [--smart] [--loader] [--loader-port P] "
                 "[--loader-fault NAME] [--remote] ADDRESS...\n");
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    int port = 3001;
    transfer::sim::Fault fault = transfer::sim::Fault::None;
    int faultAfter = 0;
    int faultTimes = 0;
    int slowMs = 300;
    bool smart = false;
    bool loader = false;
    bool remote = false;
    int loaderPort = 5001;
    transfer::sim::LoaderFault loaderFault = transfer::sim::LoaderFault::None;
    transfer::sim::ScaleIdentity identity;
    std::vector<std::string> addresses;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
            if (port < 0 || port > 65535)
                return usage();
        } else if (a == "--fault" && hasValue) {
            const auto f = transfer::sim::faultFromName(argv[++i]);
            if (!f)
                return usage();
            fault = *f;
        } else if (a == "--fault-after" && hasValue) {
            faultAfter = std::atoi(argv[++i]);
        } else if (a == "--fault-times" && hasValue) {
            faultTimes = std::atoi(argv[++i]);
        } else if (a == "--slow-ms" && hasValue) {
            slowMs = std::atoi(argv[++i]);
        } else if (a == "--number" && hasValue) {
            identity.scaleNumber = std::atoi(argv[++i]);
        } else if (a == "--type" && hasValue) {
            identity.type = argv[++i];
        } else if (a == "--firmware" && hasValue) {
            identity.firmware = argv[++i];
        } else if (a == "--mask" && hasValue) {
            identity.mask = argv[++i];
        } else if (a == "--mac" && hasValue) {
            identity.mac = argv[++i];
        } else if (a == "--smart") {
            smart = true;
            port = 5555;
        } else if (a == "--remote") {
            remote = true;
        } else if (a == "--loader") {
            loader = true;
        } else if (a == "--loader-port" && hasValue) {
            loader = true;
            loaderPort = std::atoi(argv[++i]);
            if (loaderPort < 0 || loaderPort > 65535)
                return usage();
        } else if (a == "--loader-fault" && hasValue) {
            loader = true;
            const auto f = transfer::sim::loaderFaultFromName(argv[++i]);
            if (!f)
                return usage();
            loaderFault = *f;
        } else if (!a.empty() && a[0] != '-') {
            addresses.push_back(a);
        } else {
            return usage();
        }
    }
    if (addresses.empty())
        return usage();

    std::vector<std::unique_ptr<transfer::sim::SimScale>> scales;
    std::vector<std::unique_ptr<transfer::sim::FirmwareLoader>> loaders;
    std::vector<std::unique_ptr<transfer::sim::RemoteResponder>> responders;
    if (remote && !transfer::sim::RemoteResponder::kernelEchoOff())
        std::fprintf(stderr,
                     "simscale: the kernel answers echoes itself here; remote control "
                     "sees its replies first\n");
    for (const std::string &address : addresses) {
        auto s = std::make_unique<transfer::sim::SimScale>();
        s->setFault(fault, faultAfter, faultTimes);
        s->setSlowMs(slowMs);
        s->setIdentity(identity);
        if (!s->start(address, port)) {
            std::fprintf(stderr, "simscale: cannot listen on %s:%d\n", address.c_str(), port);
            return 1;
        }
        std::printf("simscale: %s:%d (%s%s)\n", address.c_str(), s->port(),
                    transfer::sim::faultName(fault), smart ? ", smart scale" : "");
        scales.push_back(std::move(s));
        if (remote) {
            auto r = std::make_unique<transfer::sim::RemoteResponder>();
            transfer::sim::RemoteDisplay d;
            d.version = "simscale";
            d.lines[0].text = u"0.000";
            d.text.text = std::u16string(address.begin(), address.end());
            r->setDisplay(d);
            if (!r->start(address)) {
                std::fprintf(stderr, "simscale: no remote control on %s: %s\n", address.c_str(),
                             r->error().c_str());
                return 1;
            }
            std::printf("simscale: remote control %s icmp\n", address.c_str());
            responders.push_back(std::move(r));
        }
        if (!loader)
            continue;
        auto l = std::make_unique<transfer::sim::FirmwareLoader>();
        l->setFault(loaderFault);
        if (!l->start(address, loaderPort)) {
            std::fprintf(stderr, "simscale: no firmware loader on %s:%d\n", address.c_str(),
                         loaderPort);
            return 1;
        }
        std::printf("simscale: firmware loader %s:%d udp (%s)\n", address.c_str(), l->port(),
                    transfer::sim::loaderFaultName(loaderFault));
        loaders.push_back(std::move(l));
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::vector<std::size_t> keysShown(responders.size(), 0);
    while (!g_stop) {
        ::usleep(100000);
        for (std::size_t i = 0; i < responders.size(); ++i) {
            const auto keys = responders[i]->keys();
            for (; keysShown[i] < keys.size(); ++keysShown[i])
                std::printf("simscale: key 0x%04X\n", keys[keysShown[i]].code);
            std::fflush(stdout);
        }
    }
    for (auto &r : responders)
        r->stop();
    for (auto &l : loaders)
        l->stop();
    for (auto &s : scales)
        s->stop();
    return 0;
}
