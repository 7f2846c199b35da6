/*
 * Builds and checks frames around one CRC. Outgoing data takes one of two paths: a caller fills a
 * block with FillBlockHeader, writes the records and calls SealFrame, or a ScaleFrame is encoded,
 * which ends in SealFrame too. Incoming bytes go through checkScaleFrame, which tests them in
 * place; parseScaleFrame copies its result into an owning ScaleFrame, and parseScaleReply first
 * takes off the reply prefix. Sealing comes last in both outgoing paths, because the CRC covers
 * header and records.
 */
#include "transfer/frame/ScaleFrame.h"

#include "transfer/frame/ByteOrder.h"

#include <cassert>

#if defined(__x86_64__)
#  include <immintrin.h>
#endif

using namespace transfer::frame;

namespace {

// Slicing by 16: table k gives the CRC of a byte followed by k zero bytes, so sixteen input
// bytes take sixteen independent look-ups instead of sixteen dependent steps. Short runs, and
// the bytes left after folding (below), go this way.
using CrcTables = std::array<std::array<uint16_t, 256>, 16>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte enters at the top of the 16-bit register. For i = 1, seven shifts give 0x8000
        // and the eighth brings in the polynomial, so t[0][1] is 0x1021. Bits shifted past bit 15
        // stay in crc until the mask below.
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        t[0][i] = static_cast<uint16_t>(crc & 0xFFFF);
    }
    for (std::size_t k = 1; k < 16; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned prev = t[k - 1][i];
            // Appends one zero byte to the previous table's entry: t[1][1] = 0x2100 ^ t[0][0x10] =
            // 0x2100 ^ 0x1231 = 0x3331. Table k - 1 must therefore be complete first.
            t[k][i] = static_cast<uint16_t>(((prev << 8) ^ t[0][prev >> 8]) & 0xFFFF);
        }
    return t;
}

constexpr CrcTables crcTables = makeCrcTables();

unsigned tableCrc(unsigned crc, const uint8_t *p, std::size_t n)
{
    const auto &t = crcTables;
    for (; n >= 16; n -= 16, p += 16) {
        // The running CRC is 16 bits wide, so it overlaps just the first two bytes of the block.
        // p[0] has fifteen bytes after it and takes table 15; p[15] has none and takes table 0.
        const unsigned hi = ((crc >> 8) ^ p[0]) & 0xFF;
        const unsigned lo = (crc ^ p[1]) & 0xFF;
        crc = t[15][hi] ^ t[14][lo] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]]
                ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]]
                ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    }
    for (; n > 0; --n, ++p)
        crc = t[0][((crc >> 8) ^ *p) & 0xFF] ^ ((crc << 8) & 0xFFFF);
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#  define SUITE_CRC_FOLDING 1

// x^d modulo the CRC polynomial x^16 + x^12 + x^5 + 1.
constexpr uint64_t xPowMod(unsigned d)
{
    uint32_t r = 1;
    // Each round multiplies by x and reduces at once, so r stays below 0x10000. For d = 16 the
    // last round turns 0x8000 into 0x1021.
    for (unsigned i = 0; i < d; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x11021;
    }
    return r;
}

// Carry-less multiplication folds sixteen bytes at a time: with bit i of a 128-bit lane the
// coefficient of x^i, a lane X followed by d more bits is congruent to
// X.high * (x^(d+64) mod P) + X.low * (x^d mod P), which fits a lane again. Four lanes run side by
// side so that the multiplier's latency overlaps; a sealed block of a PLU file is some 975 bytes.
#  define SUITE_CRC_TARGET __attribute__((target("pclmul,ssse3")))

// Sixteen bytes as a lane: the first byte's top bit is the highest coefficient.
SUITE_CRC_TARGET inline __m128i loadLane(const uint8_t *at)
{
    // The arguments run from the highest result byte down, so source byte 0 lands in byte 15 of
    // the lane.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), reverse);
}

SUITE_CRC_TARGET inline __m128i foldLane(__m128i x, __m128i k, __m128i next)
{
    // Selector 0x00 multiplies the two low halves and 0x11 the two high halves, so k must hold x^d
    // in its low half and x^(d+64) in its high half.
    return _mm_xor_si128(
            _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
            next);
}

// Needs n >= 64, since the first four lanes are loaded without a test. Consumes whole lanes and
// reports them in *used: of 1000 bytes it takes 992 and leaves 8 for tableCrc. The first lane is
// loaded unchanged, which is right only for an initial CRC of 0.
SUITE_CRC_TARGET unsigned foldedCrc(const uint8_t *p, std::size_t n, std::size_t *used)
{
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(xPowMod(512 + 64)),
                                        static_cast<long long>(xPowMod(512)));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(xPowMod(128 + 64)),
                                        static_cast<long long>(xPowMod(128)));
    const uint8_t *const start = p;
    __m128i x0 = loadLane(p), x1 = loadLane(p + 16), x2 = loadLane(p + 32), x3 = loadLane(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; n -= 64, p += 64) {
        x0 = foldLane(x0, k512, loadLane(p));
        x1 = foldLane(x1, k512, loadLane(p + 16));
        x2 = foldLane(x2, k512, loadLane(p + 32));
        x3 = foldLane(x3, k512, loadLane(p + 48));
    }
    // In the loop each lane jumps over 64 bytes, hence k512. The four lanes left are neighbours,
    // 16 bytes apart, so they are joined with k128, in stream order.
    __m128i x = foldLane(x0, k128, x1);
    x = foldLane(x, k128, x2);
    x = foldLane(x, k128, x3);
    for (; n >= 16; n -= 16, p += 16)
        x = foldLane(x, k128, loadLane(p));
    // The lane is congruent to the bytes so far, so its own CRC is theirs. Stored as a
    // 128-bit number it is the bytes of the lane in reverse.
    alignas(16) uint8_t stored[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(stored), x);
    uint8_t lane[16];
    for (std::size_t i = 0; i < 16; ++i)
        lane[i] = stored[15 - i];
    *used = static_cast<std::size_t>(p - start);
    return tableCrc(0, lane, sizeof lane);
}

bool canFold()
{
    // Asked once and kept. The folding functions are compiled for these instructions whatever the
    // build's baseline, so they may run only after this test.
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return can;
}
#endif

} // namespace

uint16_t Crc16Xmodem(std::span<const uint8_t> bytes)
{
    unsigned crc = 0;
    const uint8_t *p = bytes.data();
    std::size_t n = bytes.size();
#ifdef SUITE_CRC_FOLDING
    if (n >= 128 && canFold()) {
        std::size_t used = 0;
        crc = foldedCrc(p, n, &used);
        p += used;
        n -= used;
    }
#endif
    return static_cast<uint16_t>(tableCrc(crc, p, n));
}

uint16_t BlockCrc16(std::span<const uint8_t> bytes)
{
    // For "123456789" 0x31C3 becomes 0xC331, which putLe16 stores as 31 C3.
    const uint16_t crc = Crc16Xmodem(bytes);
    return static_cast<uint16_t>((crc >> 8) | (crc << 8));
}

void FillBlockHeader(std::span<uint8_t> block, uint16_t tableCode, uint16_t recordSize,
                     uint16_t recordCount, uint8_t operation)
{
    assert(block.size() >= FrameHeaderSize);
    // Widened before multiplying, as two 16-bit factors would otherwise multiply as int and could
    // overflow. The field then keeps the low 16 bits: 66 records of 1008 bytes give 66536, stored
    // as 1000.
    const uint32_t length = uint32_t(recordSize) * recordCount + 8;
    block[0] = FrameStartByte;
    putLe16(block, 1, static_cast<uint16_t>(length));
    putLe16(block, 3, recordCount);
    putLe16(block, 5, recordSize);
    block[7] = 0;
    putLe16(block, 8, tableCode);
    // An addition, so operation must stay within 0..15; a larger value would carry into the type
    // byte.
    putLe16(block, 10, static_cast<uint16_t>(FrameControlWord::Data + operation));
    block[12] = block[13] = block[14] = 0;
}

void SealFrame(std::span<uint8_t> block)
{
    // The position of the CRC comes from the header in the block, so count and size must be
    // written before this call. With 2 records of 10 bytes, n is 20: the CRC covers bytes 1 to 34
    // and goes to 35 and 36.
    const std::size_t n = std::size_t(getLe16(block, 3)) * getLe16(block, 5);
    assert(block.size() >= n + FrameOverhead);
    putLe16(block, FrameHeaderSize + n, BlockCrc16(block.subspan(1, n + 14)));
}

ScaleFrame ScaleFrame::make(uint16_t tableCode, uint16_t controlWord, uint16_t recordSize,
                            std::span<const uint8_t> records)
{
    assert(recordSize ? records.size() % recordSize == 0 : records.empty());
    ScaleFrame f;
    f.tableCode = tableCode;
    f.controlWord = controlWord;
    f.recordSize = recordSize;
    // A record size of 0 would divide by zero, so it gives a count of 0. The count has 16 bits;
    // callers must stay within 65535 records.
    f.recordCount = recordSize ? static_cast<uint16_t>(records.size() / recordSize) : uint16_t(0);
    f.records.assign(records.begin(), records.end());
    return f;
}

// Writes the stored control word and tail unchanged, unlike FillBlockHeader, so a parsed reply
// keeps its status and echoed bytes when encoded again. Bytes of out beyond encodedSize() are left
// alone.
void ScaleFrame::encodeInto(std::span<uint8_t> out) const
{
    assert(records.size() == std::size_t(recordCount) * recordSize);
    assert(out.size() >= encodedSize());
    const uint32_t length = uint32_t(recordSize) * recordCount + 8;
    out[0] = FrameStartByte;
    putLe16(out, 1, static_cast<uint16_t>(length));
    putLe16(out, 3, recordCount);
    putLe16(out, 5, recordSize);
    out[7] = 0;
    putLe16(out, 8, tableCode);
    putLe16(out, 10, controlWord);
    out[12] = tail[0];
    out[13] = tail[1];
    out[14] = tail[2];
    std::copy(records.begin(), records.end(), out.begin() + FrameHeaderSize);
    SealFrame(out);
}

std::vector<uint8_t> ScaleFrame::encode() const
{
    std::vector<uint8_t> out(encodedSize());
    encodeInto(out);
    return out;
}

const char *frameErrorText(FrameError error)
{
    switch (error) {
    case FrameError::None:
        return "no error";
    case FrameError::Truncated:
        return "frame truncated";
    case FrameError::BadStartByte:
        return "bad start byte";
    case FrameError::BadLength:
        return "length field does not match count and size";
    case FrameError::BadCrc:
        return "CRC mismatch";
    case FrameError::BadTableCode:
        return "unexpected table code";
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new enumerator lacks a text.
    return "unknown frame error";
}

std::optional<std::size_t> frameSizeFromHeader(std::span<const uint8_t> header)
{
    if (header.size() < 7)
        return std::nullopt;
    // Uses count and size rather than the length field, which is cut to 16 bits. Count 3 and size
    // 100 give 317.
    return std::size_t(getLe16(header, 3)) * getLe16(header, 5) + FrameOverhead;
}

FrameError checkScaleFrame(std::span<const uint8_t> bytes, FrameView &out,
                           std::optional<uint16_t> expectedCode)
{
    if (bytes.empty())
        return FrameError::Truncated;
    if (bytes[0] != FrameStartByte)
        return FrameError::BadStartByte;
    if (bytes.size() < FrameHeaderSize)
        return FrameError::Truncated;
    const uint16_t count = getLe16(bytes, 3);
    const uint16_t size = getLe16(bytes, 5);
    const std::size_t n = std::size_t(count) * size;
    // Compared after the same cut to 16 bits as in the writers, so frames over 64 KB pass. Tested
    // before the byte count, so a contradictory header is BadLength even when bytes are still to
    // come.
    if (getLe16(bytes, 1) != static_cast<uint16_t>(n + 8))
        return FrameError::BadLength;
    if (bytes.size() < n + FrameOverhead)
        return FrameError::Truncated;
    const uint16_t stored = getBe16(bytes, FrameHeaderSize + n);
    if (Crc16Xmodem(bytes.subspan(1, n + 14)) != stored)
        return FrameError::BadCrc;
    const uint16_t code = getLe16(bytes, 8);
    if (expectedCode && *expectedCode != code)
        return FrameError::BadTableCode;
    // Written after the last check, so a failed call leaves out as it was. out.bytes points into
    // the caller's buffer, which must outlive the view.
    out.tableCode = code;
    out.controlWord = getLe16(bytes, 10);
    out.recordCount = count;
    out.recordSize = size;
    out.bytes = bytes.first(n + FrameOverhead);
    return FrameError::None;
}

FrameError parseScaleFrame(std::span<const uint8_t> bytes, ScaleFrame &out, std::size_t *used,
                           std::optional<uint16_t> expectedCode)
{
    FrameView v;
    const FrameError e = checkScaleFrame(bytes, v, expectedCode);
    if (e != FrameError::None)
        return e;
    out.tableCode = v.tableCode;
    out.controlWord = v.controlWord;
    out.recordCount = v.recordCount;
    out.recordSize = v.recordSize;
    // FrameView has no tail field, so these come from the input; the check has already proved that
    // the header is there.
    out.tail = { bytes[12], bytes[13], bytes[14] };
    const auto body = v.bytes.subspan(FrameHeaderSize, v.bytes.size() - FrameOverhead);
    out.records.assign(body.begin(), body.end());
    if (used)
        *used = v.bytes.size();
    return FrameError::None;
}

FrameError parseScaleReply(std::span<const uint8_t> bytes, ScaleFrame &out, std::size_t *used,
                           std::optional<uint16_t> expectedCode)
{
    if (bytes.empty())
        return FrameError::Truncated;
    if (bytes[0] != ScaleReplyPrefix)
        return FrameError::BadStartByte;
    std::size_t n = 0;
    // A lone prefix byte leaves an empty span here and yields Truncated. n stays local so that
    // *used changes only on success.
    const FrameError e = parseScaleFrame(bytes.subspan(1), out, &n, expectedCode);
    if (e == FrameError::None && used)
        *used = n + 1;
    return e;
}
