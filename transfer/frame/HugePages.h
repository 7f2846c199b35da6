#pragma once
// Memory for large byte buffers (a data file on its way to a scale, a scale's table), asked for
// in 2 MB pages. On a virtual machine that shadows the guest's page tables the first touch of
// every 4 KB page costs several microseconds; a 65 MB data file spans 16 000 such pages but only
// 33 huge ones, so checking or copying it in huge pages takes a fraction of the time. Without
// transparent huge pages the memory works all the same, in small pages.

#include <cstddef>
#include <cstdint>

namespace transfer::frame {

constexpr std::size_t PageBytes = std::size_t(2) << 20;

// `bytes` rounded up to whole huge pages: what allocate() maps and release() unmaps.
constexpr std::size_t rounded(std::size_t bytes)
{
    return (bytes + PageBytes - 1) & ~(PageBytes - 1);
}

// rounded(bytes) of zeroed memory aligned to a huge page, or nullptr.
void *allocate(std::size_t bytes);
// Gives back what allocate(bytes) returned (the same `bytes`).
void release(void *p, std::size_t bytes);

// A growing byte buffer whose storage comes from allocate() once it reaches a huge page (the heap
// below that). clear() keeps the storage, so a buffer refilled to the same size touches no new
// page; appends are one memcpy each.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&o) noexcept { swap(o); }
    ByteBuffer &operator=(ByteBuffer &&o) noexcept
    {
        swap(o);
        return *this;
    }
    ~ByteBuffer();

    uint8_t *data() { return m_data; }
    const uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

    void clear() { m_size = 0; }
    void reserve(std::size_t bytes); // throws std::bad_alloc
    void append(const uint8_t *bytes, std::size_t n);
    void swap(ByteBuffer &o) noexcept;

private:
    uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace transfer::frame
