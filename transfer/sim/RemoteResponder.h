#pragma once
// The simulated remote-control side of a classic scale: answers echo requests that carry the
// PC's poll (marker 0x55AA, a key code, the print-image port) with an echo reply holding the
// display, and keeps the keys it was sent. On a real socket it needs a raw ICMP socket in a
// network namespace whose kernel does not answer echoes itself
// (net.ipv4.icmp_echo_ignore_all = 1), or the PC would see the kernel's plain reply first.
// It can also send a print image, the way a scale does while it prints, to the port the last
// poll announced.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfer::sim {

// What the display shows, in the scale's own values (colour 1, or 255 on line 4, is red;
// alignment 1 left, 2 centre, other right).
struct RemoteDisplay
{
    struct Line
    {
        std::u16string text;
        std::uint32_t colour = 0;
        std::uint32_t align = 0;
    };
    std::uint16_t previewFlag = 0; // 1: the scale can send print images
    std::uint16_t keyboardKind = 0; // 0: 154 keys, other: 56 keys
    std::string version; // at most 14 bytes are sent
    std::array<Line, 4> lines;
    Line text; // 50 UTF-16 units at most
    std::uint32_t cursor = 0;
    std::uint32_t struckOut = 0;
    std::uint64_t indicators = 0;
};

struct ReceivedKey
{
    std::uint16_t code = 0;
    int poll = 0; // the number of the poll that carried it (1 = the first poll)
    std::chrono::steady_clock::time_point at;
};

class RemoteResponder
{
public:
    static constexpr std::size_t kReplySize = 288;

    RemoteResponder() = default;
    ~RemoteResponder();
    RemoteResponder(const RemoteResponder &) = delete;
    RemoteResponder &operator=(const RemoteResponder &) = delete;

    void setDisplay(const RemoteDisplay &display);
    // Stops answering (the scale is off or unplugged) without closing the socket.
    void setSilent(bool silent) { m_silent = silent; }

    // The display as reply data (after the echoed timestamp).
    std::vector<std::uint8_t> displayBytes() const;
    // The echo reply (ICMP header first) to one ICMP message, empty when it is no echo request.
    // A request with the poll marker is counted and its key kept; others get a plain echo.
    std::vector<std::uint8_t> handle(const std::uint8_t *icmp, std::size_t size);

    // A raw ICMP socket bound to address, answering requests sent to it. False with the reason
    // in error() when the system refuses the socket.
    bool start(const std::string &address);
    void stop();
    const std::string &error() const { return m_error; }

    int polls() const { return m_polls; }
    std::vector<ReceivedKey> keys() const;
    // The print-image port of the last poll (0: the PC's receiver does not run) and the address
    // the poll came from.
    std::uint16_t previewPort() const { return m_previewPort; }
    std::string pollSource() const;

    // True when the kernel of this network namespace leaves echo requests to us.
    static bool kernelEchoOff();

private:
    void loop();

    mutable std::mutex m_mutex;
    RemoteDisplay m_display;
    std::vector<ReceivedKey> m_keys;
    std::string m_pollSource;
    std::atomic<int> m_polls{ 0 };
    std::atomic<std::uint16_t> m_previewPort{ 0 };
    std::atomic<bool> m_silent{ false };

    std::uint32_t m_address = 0; // network order
    int m_fd = -1;
    std::string m_error;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

// The scale's print-image stream: a start frame (102), the raster in data frames (101) of at
// most frameBytes bytes, an end frame (104) with direction, paper kind and row bytes, sent from
// the scale's address to the PC's; each frame but the start waits for its reply (up to waitMs).
// Returns the replies, in order; a frame without a reply ends the send early.
std::vector<std::vector<std::uint8_t>>
SendPrintImage(const std::string &scale, const std::string &address, std::uint16_t port,
               const std::vector<std::uint8_t> &raster, std::uint8_t direction,
               std::uint8_t paperKind, std::uint8_t rowBytes, std::size_t frameBytes = 1400,
               int waitMs = 2000);

} // namespace transfer::sim
