/*
 * Maps large memory aligned to huge pages and builds a growing byte buffer on it. The buffer takes
 * small storage from the heap and large storage from the mapping, and its capacity alone tells
 * which of the two must free it.
 */
#include "transfer/frame/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace transfer::frame {

void *allocate(std::size_t bytes)
{
    const std::size_t size = rounded(bytes);
    if (size == 0)
        return nullptr;
    // One page more than needed, then the unaligned ends given back.
    void *m = ::mmap(nullptr, size + PageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    // With base 0x301000 the next 2 MB boundary is 0x400000: 0xFF000 bytes are unmapped in front
    // and 0x101000 behind, together the extra page.
    const std::uintptr_t at = (base + PageBytes - 1) & ~std::uintptr_t(PageBytes - 1);
    if (at > base)
        ::munmap(m, at - base);
    if (const std::size_t tail = base + size + PageBytes - (at + size); tail > 0)
        ::munmap(reinterpret_cast<void *>(at + size), tail);
    auto *p = reinterpret_cast<void *>(at);
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE); // a hint only
#endif
    return p;
}

void release(void *p, std::size_t bytes)
{
    if (p)
        ::munmap(p, rounded(bytes));
}

namespace {

uint8_t *take(std::size_t bytes)
{
    if (bytes >= PageBytes)
        return static_cast<uint8_t *>(allocate(bytes));
    return static_cast<uint8_t *>(::operator new(bytes, std::nothrow));
}

void giveBack(uint8_t *p, std::size_t capacity)
{
    // This threshold must match the one in take(), or storage would go back to the wrong
    // allocator.
    if (capacity >= PageBytes)
        release(p, capacity);
    else
        ::operator delete(p);
}

} // namespace

ByteBuffer::~ByteBuffer()
{
    giveBack(m_data, m_capacity);
}

void ByteBuffer::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity)
        return;
    const std::size_t capacity = bytes >= PageBytes ? rounded(bytes) : bytes;
    // The new storage is obtained before the old is touched, so the contents survive a bad_alloc.
    uint8_t *p = take(capacity);
    if (!p)
        throw std::bad_alloc();
    if (m_size)
        std::memcpy(p, m_data, m_size);
    giveBack(m_data, m_capacity);
    m_data = p;
    m_capacity = capacity;
}

void ByteBuffer::append(const uint8_t *bytes, std::size_t n)
{
    if (n == 0)
        return;
    // Doubling keeps repeated small appends from copying the contents each time. The source must
    // not lie in this buffer, since reserve() frees the old storage before the memcpy.
    if (m_size + n > m_capacity)
        reserve(std::max(m_size + n, m_capacity * 2));
    std::memcpy(m_data + m_size, bytes, n);
    m_size += n;
}

void ByteBuffer::swap(ByteBuffer &o) noexcept
{
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    std::swap(m_capacity, o.m_capacity);
}

} // namespace transfer::frame
