#include "transfer/sim/FrameCrc.h"

#include "transfer/frame/ScaleFrame.h"

#include <cstring>

#if defined(__x86_64__)
#  include <immintrin.h>
#endif

namespace simscale {
namespace {

#if defined(__x86_64__)
// x^k mod P for the CRC's polynomial P = x^16 + x^12 + x^5 + 1.
constexpr uint64_t xPowMod(unsigned k)
{
    uint32_t r = 1;
    for (unsigned i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x11021;
    }
    return r;
}

// The message's first byte is the highest power of x: 16 bytes are loaded with their order
// reversed, so that the register holds them as one 128-bit polynomial.
#  define SIMSCALE_CLMUL __attribute__((target("pclmul,ssse3")))

SIMSCALE_CLMUL inline __m128i reversed(__m128i v)
{
    return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

SIMSCALE_CLMUL inline __m128i load(const uint8_t *p)
{
    return reversed(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// a * x^d mod P, reduced only as far as 128 bits: with a = h * x^64 + l and k holding
// x^(d+64) mod P (high half) and x^d mod P (low half), h * k.high + l * k.low.
SIMSCALE_CLMUL inline __m128i fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

template <unsigned D>
SIMSCALE_CLMUL inline __m128i constants()
{
    constexpr uint64_t high = xPowMod(D + 64), low = xPowMod(D);
    return _mm_set_epi64x(int64_t(high), int64_t(low));
}

// At least 32 bytes. The bytes are folded into one 128-bit remainder that is congruent to them
// modulo P (four of them side by side over long runs); the remainder's bytes and the last bytes
// that fill no 16 then go through the table CRC, which gives the same result as the whole input.
SIMSCALE_CLMUL uint16_t clmulCrc(const uint8_t *p, std::size_t n)
{
    const __m128i k128 = constants<128>(), k256 = constants<256>(), k384 = constants<384>(),
                  k512 = constants<512>();
    __m128i a;
    if (n >= 128) {
        __m128i a0 = load(p), a1 = load(p + 16), a2 = load(p + 32), a3 = load(p + 48);
        for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
            a0 = _mm_xor_si128(fold(a0, k512), load(p));
            a1 = _mm_xor_si128(fold(a1, k512), load(p + 16));
            a2 = _mm_xor_si128(fold(a2, k512), load(p + 32));
            a3 = _mm_xor_si128(fold(a3, k512), load(p + 48));
        }
        a = _mm_xor_si128(_mm_xor_si128(fold(a0, k384), fold(a1, k256)),
                          _mm_xor_si128(fold(a2, k128), a3));
    } else {
        a = load(p);
        p += 16;
        n -= 16;
    }
    for (; n >= 16; p += 16, n -= 16)
        a = _mm_xor_si128(fold(a, k128), load(p));
    alignas(16) uint8_t rest[32];
    _mm_store_si128(reinterpret_cast<__m128i *>(rest), reversed(a));
    std::memcpy(rest + 16, p, n);
    return Crc16Xmodem(std::span<const uint8_t>(rest, 16 + n));
}

bool haveClmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}
#endif

} // namespace

uint16_t frameCrc(std::span<const uint8_t> bytes)
{
#if defined(__x86_64__)
    static const bool clmul = haveClmul();
    if (clmul && bytes.size() >= 32)
        return clmulCrc(bytes.data(), bytes.size());
#endif
    return Crc16Xmodem(bytes);
}

} // namespace simscale
