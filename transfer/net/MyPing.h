#pragma once
// ICMP echo with an application payload. The remote control of a barcode scale carries its whole
// exchange inside echo payloads; the data module's host ping sends one plain echo.
//
// Echo request on the wire (machine byte order, little-endian, as the scales expect):
//   0 type 8 | 1 code 0 | 2 checksum (RFC 1071) | 4 identifier | 6 sequence | 8 timestamp (u32 ms)
//   12.. payload (0..512 bytes, sent with one echo only)
//
// Sockets: an ICMP datagram socket (SOCK_DGRAM, IPPROTO_ICMP) where net.ipv4.ping_group_range
// lets this process use one, else a raw socket (root or CAP_NET_RAW). Either way the client
// sees each reply as a raw socket delivers it, IPv4 header first; the transport is a seam, so
// tests can hand in replies of their own.
//
// Use: one object per thread. The sequence counter is shared by all objects (atomic).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <netinet/in.h>

struct EchoReply
{
    std::uint16_t sequence = 0; // the sequence number of the request just sent
    std::uint32_t elapsed = 0; // ms from the timestamp carried back to the receipt
    std::int32_t payloadLength = 0; // reply bytes after the IP header and the 12-byte echo header
    std::int32_t timeToLive = 0; // TTL of the reply's IP header
};

namespace transfer::net {

constexpr int kEchoHeaderSize = 12;
constexpr int kMaxEchoPayload = 512;
constexpr int kMaxEchoDatagram = 512; // one received datagram, IP header included

// Where echo requests go and replies come from.
class IcmpTransport
{
public:
    virtual ~IcmpTransport() = default;
    // The identifier that replies to this transport carry. Raw sockets take the wanted one;
    // datagram sockets get theirs from the kernel, which rewrites it in every request.
    virtual std::uint16_t bindIdentifier(std::uint16_t wanted) = 0;
    virtual bool send(in_addr address, const std::uint8_t *packet, std::size_t length) = 0;
    // Waits at most waitMs for one datagram and copies it, IPv4 header first, into buffer.
    // Returns its length; 0 when nothing came; -1 on an error; -2 when the datagram did not fit
    // (it is dropped). from receives the sender's address.
    virtual int receive(std::uint8_t *buffer, std::size_t capacity, int waitMs, in_addr &from) = 0;
    [[nodiscard]] virtual bool setTimeToLive(int ttl) = 0;
    virtual const char *kind() const = 0;

    // The two socket kinds; nullptr (with the reason in error) when the system refuses one.
    static std::unique_ptr<IcmpTransport> openDatagram(std::string *error = nullptr);
    static std::unique_ptr<IcmpTransport> openRaw(std::string *error = nullptr);
    // Datagram socket if allowed, else raw; nullptr when neither.
    static std::unique_ptr<IcmpTransport> openDefault(std::string *error = nullptr);
};

// RFC 1071 over data, summing 16-bit words in machine byte order; store the result in the same
// order and the bytes on the wire are the standard checksum.
std::uint16_t internetChecksum(const std::uint8_t *data, std::size_t length);

// The shared sequence counter: the next request carries value + 1 (wrapping).
void setEchoSequence(std::uint16_t value);

} // namespace transfer::net

class TMyPing
{
public:
    TMyPing(); // opens the default transport; not ready when the system refuses ICMP sockets
    explicit TMyPing(std::unique_ptr<transfer::net::IcmpTransport> transport);
    ~TMyPing();
    TMyPing(const TMyPing &) = delete;
    TMyPing &operator=(const TMyPing &) = delete;

    // Copies the payload for the next echo only. False (and no payload) for a length outside
    // 0..512 or missing bytes.
    [[nodiscard]] bool SetPayload(const void *bytes, int length);
    // 0 when address is null or not a dotted IPv4 address; else EchoAddress.
    [[nodiscard]] int Echo(const char *address, EchoReply *reply, std::uint32_t timeLimitMs);
    // 1 when the request went out and, if reply is given, a matching reply came within the
    // limit; 0 otherwise. Only an echo reply from address with our identifier and a sequence
    // number not after the current one is taken; everything else is skipped while waiting.
    [[nodiscard]] int EchoAddress(in_addr address, EchoReply *reply, std::uint32_t timeLimitMs);
    // Clears dest over size bytes, copies the waiting reply payload and marks it taken; returns
    // dest. nullptr when none is waiting or it does not fit into size (it then stays waiting).
    std::uint8_t *GetReplyPayload(void *dest, int size);

    [[nodiscard]] bool SetTimeToLive(int ttl);
    bool IsReady() const { return m_ready; }
    std::uint16_t Identifier() const { return m_identifier; }
    const char *TransportKind() const;

    // The request EchoAddress sends: header, then the payload set (which this call consumes).
    int BuildRequest(std::uint8_t *packet, std::uint16_t sequence, std::uint32_t timestamp);

private:
    std::unique_ptr<transfer::net::IcmpTransport> m_transport;
    bool m_ready = false;
    std::uint16_t m_identifier = 0;
    int m_replyPayloadLength = 0;
    int m_requestPayloadLength = 0;
    std::uint8_t m_replyPayload[transfer::net::kMaxEchoPayload]{};
    std::uint8_t m_receive[transfer::net::kMaxEchoDatagram]{};
    std::uint8_t m_requestPayload[transfer::net::kMaxEchoPayload]{};
};
