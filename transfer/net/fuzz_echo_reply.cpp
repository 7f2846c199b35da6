// libFuzzer: datagrams handed to the echo client as replies (raw-socket form, IP header first).
#include "transfer/net/MyPing.h"

#include <cstring>
#include <vector>

namespace {

class OneDatagram : public transfer::net::IcmpTransport
{
public:
    OneDatagram(const uint8_t *data, size_t size) : m_bytes(data, data + size) { }
    std::uint16_t bindIdentifier(std::uint16_t wanted) override { return m_id = wanted; }
    bool send(in_addr, const std::uint8_t *packet, std::size_t length) override
    {
        // Make the identifier and sequence match where the datagram has room, so the fuzzer
        // reaches the length checks behind them.
        const std::size_t ihl = m_bytes.empty() ? 0 : (m_bytes[0] & 0x0Fu) * 4u;
        if (length >= 8 && m_bytes.size() >= ihl + 8)
            std::memcpy(m_bytes.data() + ihl + 4, packet + 4, 4);
        return true;
    }
    int receive(std::uint8_t *buffer, std::size_t capacity, int, in_addr &from) override
    {
        if (m_done)
            return 0;
        m_done = true;
        if (m_bytes.size() > capacity)
            return -2;
        if (!m_bytes.empty())
            std::memcpy(buffer, m_bytes.data(), m_bytes.size());
        from.s_addr = htonl(INADDR_LOOPBACK);
        return static_cast<int>(m_bytes.size());
    }
    bool setTimeToLive(int) override { return true; }
    const char *kind() const override { return "fuzz"; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint16_t m_id = 0;
    bool m_done = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMyPing ping(std::make_unique<OneDatagram>(data, size));
    ping.SetPayload(data, size > 512 ? 512 : static_cast<int>(size));
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    EchoReply reply;
    if (ping.EchoAddress(loopback, &reply, 1) == 1) {
        std::uint8_t out[512];
        ping.GetReplyPayload(out, sizeof out);
    }
    return 0;
}
