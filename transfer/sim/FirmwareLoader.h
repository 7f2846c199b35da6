#pragma once
// The simulated firmware loader of a classic scale: takes numbered blocks of up to 1024 bytes
// on UDP (port 5001 on a scale) and acknowledges each one, keeping what it got. Faults make it
// refuse, move the sender back or stay silent, so that senders can be tried against a loader
// that misbehaves the way worn scales do.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace transfer::sim {

enum class LoaderFault {
    None, // acknowledges every block with 06 and its number
    Nak, // answers the first arrival of every block with 15, takes the block when sent again
    Backward, // once per 16 blocks acknowledges with a number three below, so the sender resends
    Silent, // takes nothing, answers nothing
};

const char *loaderFaultName(LoaderFault fault);
std::optional<LoaderFault> loaderFaultFromName(std::string_view name);

class FirmwareLoader
{
public:
    FirmwareLoader() = default;
    ~FirmwareLoader();
    FirmwareLoader(const FirmwareLoader &) = delete;
    FirmwareLoader &operator=(const FirmwareLoader &) = delete;

    void setFault(LoaderFault fault) { m_fault = fault; }

    // Listens on address:port (port 0 picks a free one).
    bool start(const std::string &address, int port = 0);
    void stop();
    int port() const { return m_port; }
    const std::string &address() const { return m_address; }

    // The reply to one datagram, empty for none; also keeps the block. Usable without a socket.
    std::vector<std::uint8_t> handle(const std::uint8_t *data, std::size_t size);

    // The blocks from 0 on, joined up to the first one missing.
    std::vector<std::uint8_t> received() const;
    int datagrams() const { return m_datagrams; }

private:
    void loop();

    std::atomic<LoaderFault> m_fault{ LoaderFault::None };
    std::atomic<int> m_datagrams{ 0 };
    mutable std::mutex m_mutex;
    std::map<std::uint16_t, std::vector<std::uint8_t>> m_blocks;
    std::map<std::uint16_t, int> m_arrivals;

    std::string m_address;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

} // namespace transfer::sim
