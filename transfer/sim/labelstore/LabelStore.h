#pragma once
// The label store of the simulated scale: it takes label packets (frames of table 1262, control
// word 0x0DE0), checks them, keeps them by key and answers read requests (0x0DE3) packet by
// packet, ending with status 4. A small TCP server lets tests run many stores at once on
// 127.0.0.x addresses, each with its own fault.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfer::sim {

// What the store does wrong on purpose, for tests of the label editor's error paths.
enum class LabelFault {
    None,
    Silent, // never answers
    Status1, // answers every label packet with status 1
    BadCrc, // spoils the checksum of every answer
    WrongPrefix, // answers with 0x06 instead of 0x66
};

class LabelStore
{
public:
    // One frame in, the answer out (empty: no answer). Checks start byte, lengths, CRC, table
    // code and the packet inside; a frame that fails a check is answered with status 1.
    std::vector<std::uint8_t> handle(const std::uint8_t *frame, std::size_t size);

    void setFault(LabelFault f) { m_fault = f; }
    // Stored packets (header + data), by key.
    std::map<std::uint32_t, std::vector<std::uint8_t>> packets() const;
    void clear();
    int framesRejected() const { return m_rejected; }

private:
    std::vector<std::uint8_t> answer(std::uint16_t control, const std::vector<std::uint8_t> &record,
                                     std::uint16_t recordSize);

    mutable std::mutex m_mutex;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_packets;
    std::atomic<LabelFault> m_fault{ LabelFault::None };
    std::atomic<int> m_rejected{ 0 };
};

// A TCP server around one store: listens on address:port (port 0 picks a free one), serves each
// connection in its own thread, one frame at a time.
class LabelStoreServer
{
public:
    explicit LabelStoreServer(LabelStore &store) : m_store(store) { }
    ~LabelStoreServer() { stop(); }
    LabelStoreServer(const LabelStoreServer &) = delete;
    LabelStoreServer &operator=(const LabelStoreServer &) = delete;

    bool start(const std::string &address, int port = 0);
    void stop();
    int port() const { return m_port; }

private:
    void acceptLoop();
    void serve(int fd);

    LabelStore &m_store;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<int> m_clients;
};

} // namespace transfer::sim
