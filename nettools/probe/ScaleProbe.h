#pragma once
// The scale probe: is there one of our scales at an address, and what is it. A classic scale
// accepts on its service port and answers the information query with a short text; a smart
// scale only accepts on its debug bridge port 5555; anything else is no scale.

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nettools::probe {

// What one probe found. The numbers are the ones the finder has always stored.
enum ProbeState : int {
    ProbeAnswered = 1, // a scale answered the query
    ProbeQuerying = 2, // connected on the service port, query under way (never reported)
    ProbeNothing = 4, // neither port accepted
    ProbeSilent = 5, // the service port accepted but no valid answer came in time
    ProbeSmart = 6, // the service port refused, 5555 accepted: a smart scale
};

// Every fixed wait of a probe and of a scan, in one place so tests can shorten them.
struct ProbeTiming
{
    std::array<int, 3> serviceConnectMs{ 1200, 800, 500 }; // tries on the service port
    std::array<int, 2> smartConnectMs{ 500, 500 }; // tries on the smart scale's port
    int replyMs = 300; // wait for the answer to the query
    int smartPort = 5555;
    // Pause after starting each probe of a scan. None: a 3 ms pause per address alone costs a
    // /24 scan 0.76 s, some fifty times what its connects take on a quiet network.
    int startGapMs = 0;
    int fullWaitMs = 100; // paced scans: pause while the scan has its most probes running
    int stoppedTailMs = 500; // before "人为终止搜索！"
    int doneTailMs = 1000; // before "搜索完成！"
};

constexpr int kScalePort = 3001;
constexpr int kReplyBufferSize = 2400;
constexpr int kMaxRunningProbes = 15;
constexpr std::size_t kScaleInfoQuerySize = 18;

// The information query: a read request of table 1990 with one zero record byte.
std::array<std::uint8_t, kScaleInfoQuerySize> ScaleInfoQuery();

// The information text of an answer, as its raw (GBK) bytes; nullopt when the answer fails the
// checks: at least 15 bytes, 0x66, 0x02, count * size + 8 equal to the length field (computed
// without wrapping round at 16 bits). The text
// is record-size bytes from offset 16, cut at the bytes received.
[[nodiscard]] std::optional<std::string> ScaleInfoReplyText(std::span<const std::uint8_t> received);

// Decodes answer bytes (GBK; bytes that are no GBK become U+FFFD) and trims them.
QString DecodeReplyText(const std::string &bytes);

// The value after the first occurrence of key, up to the next CR LF, trimmed of spaces and
// control characters; empty for an empty key or one that does not occur. Case matters: callers
// upper-case the text first.
QString ReplyValue(const QString &text, const QString &key);

struct [[nodiscard]] ProbeResult
{
    QString address;
    int state = ProbeNothing;
    QString replyText; // the answer's text, trimmed; empty unless state is ProbeAnswered
};

// One probe, blocking. stop (may be null) is looked at before every connect: once it is set the
// probe gives up and reports ProbeNothing.
ProbeResult RunProbe(const QString &address, int port, const ProbeTiming &timing,
                     const std::atomic<bool> *stop = nullptr);

} // namespace nettools::probe
