// Any datagram through the look-up request handler, with a look-up that finds a product with
// long texts for even numbers and nothing for odd ones.
#include "servers/lookup/PluProtocol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transfer/frame/ScaleFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace servers::lookup;
    if (size > PluDatagramSize)
        return 0;
    static PluAnswer answer;
    PluRequestHooks hooks;
    hooks.log = [](const std::string &) {};
    hooks.lookup = [](uint32_t nr, uint8_t mode, PluItem &item) {
        if (mode == 9)
            return int(LookupFailed);
        if (nr % 2)
            return int(LookupNotFound);
        item.PluNr = static_cast<int32_t>(nr);
        item.EAN = u"12345678901234567890";
        item.Name1 = std::u16string(40, u'\u4E2D');
        item.UnitPrice1 = nr % 4 ? u"1e308" : u"12.344";
        item.PrintPacketDateFlag = static_cast<uint8_t>(nr);
        return int(LookupFound);
    };
    hooks.send = [](std::span<const uint8_t> a) {
        return a.size() == OnlinePluReplySize || a.size() == OnlinePluReplyWideSize ? 0 : 1;
    };
    // An odd first byte: the rest gets a valid CRC, so the handler gets past its check.
    std::vector<uint8_t> d(data, data + size);
    if (size > 3 && (data[0] & 1)) {
        d.erase(d.begin());
        d[0] = 0x02;
        const uint16_t crc = Crc16Xmodem(std::span<const uint8_t>(d).subspan(1, d.size() - 3));
        d[d.size() - 2] = static_cast<uint8_t>(crc >> 8);
        d[d.size() - 1] = static_cast<uint8_t>(crc);
    }
    HandlePluRequest(d, "127.0.0.1", 5001, answer, hooks);
    return 0;
}
