// Any datagram through the look-up request handler, with a look-up that finds a product with
// long texts for even numbers and nothing for odd ones.
#include "servers/lookup/PluProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace servers;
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
    HandlePluRequest(std::span<const uint8_t>(data, size), "127.0.0.1", 5001, answer, hooks);
    return 0;
}
