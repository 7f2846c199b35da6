#include "imports/solution/CutFixedField.h"

#include "imports/solution/ImportSolutionFile.h"

#include <algorithm>

namespace imports::solution {

namespace {

// Whether byte index i of the line is the second byte of a double-byte character: walks the
// characters from the start, as only a walk from a known boundary can tell.
bool isTrailByte(std::string_view line, std::size_t i)
{
    std::size_t p = 0;
    while (p < i) {
        const auto c = static_cast<unsigned char>(line[p]);
        p += (c >= 0x81 && c <= 0xFE && p + 1 < line.size()) ? 2u : 1u;
    }
    return p != i;
}

} // namespace

std::string_view CutFixedField(std::string_view line, int start, int end)
{
    if (line.empty() || start >= end)
        return {};
    if (start == 0 && end > 1)
        start = 1;
    if (start < 1 || static_cast<std::size_t>(start) >= line.size())
        return {};
    std::size_t from = static_cast<std::size_t>(start) - 1;
    std::size_t to = std::min(line.size(), static_cast<std::size_t>(end) - 1);
    if (from > 0 && isTrailByte(line, from))
        ++from;
    if (to < line.size() && to > from && isTrailByte(line, to))
        --to;
    if (from >= to)
        return {};
    return trimBlanks(line.substr(from, to - from));
}

} // namespace imports::solution
