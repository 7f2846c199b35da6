// Any bytes as a received table text: every line is split off with its length, and a line the
// decoder accepts is within the line limit and valid GBK.
#include "recorddata/data/ReceivedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::size_t total = 0;
    std::u16string text;
    for (const recorddata::data::ReceivedLine &line : recorddata::data::splitReceivedLines(bytes)) {
        if (line.length < line.bytes.size() || line.length > line.bytes.size() + 2)
            std::abort();
        total += line.length;
        const auto state = recorddata::data::decodeReceivedLine(line, 2, text);
        if (state == recorddata::data::LineState::Text
            && line.length > recorddata::data::MaxReceivedLineBytes)
            std::abort();
        if (text.find(u'\r') != std::u16string::npos || text.find(u'\n') != std::u16string::npos)
            std::abort();
    }
    if (total != size)
        std::abort();
    return 0;
}
