// kvxlsread FILE: reads the first worksheet of an .xls workbook through freexl and writes its
// cells to standard output in the form of XlsCellStream.h. The sheet reader runs it as a child
// process, so that a damaged or hostile workbook that trips freexl can only take this small
// program down, never the program that asked for the cells.
#include "core/base/XlsCellStream.h"

#include <freexl.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KV_ADDRESS_SANITIZER 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define KV_ADDRESS_SANITIZER 1
#endif

namespace {

// Bounds for a reader of outside files: memory, processor time, no core dumps.
// The address sanitizer reserves terabytes of address space for its shadow, so an instrumented
// build keeps the address space unbounded.
void limitResources()
{
    auto set = [](int resource, rlim_t value) {
        struct rlimit lim;
        if (getrlimit(resource, &lim) != 0)
            return;
        if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < value)
            value = lim.rlim_max;
        lim.rlim_cur = value;
        lim.rlim_max = value;
        setrlimit(resource, &lim);
    };
#ifndef KV_ADDRESS_SANITIZER
    set(RLIMIT_AS, rlim_t(2048) * 1024 * 1024);
#endif
    set(RLIMIT_CPU, 60);
    set(RLIMIT_CORE, 0);
}

class Writer
{
public:
    void byte(char c) { m_buf.push_back(c); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_buf.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_buf.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
    void bytes(const char *data, std::size_t size) { m_buf.append(data, size); }

    // Writes what is buffered once it is large; false when standard output fails.
    bool flush(bool force = false)
    {
        if (m_buf.empty() || (!force && m_buf.size() < 65536))
            return true;
        const bool ok = std::fwrite(m_buf.data(), 1, m_buf.size(), stdout) == m_buf.size();
        m_buf.clear();
        return ok && (!force || std::fflush(stdout) == 0);
    }

private:
    std::string m_buf;
};

void cellHead(Writer &w, char tag, std::uint32_t row, std::uint32_t col)
{
    w.byte(tag);
    w.u32(row);
    w.u32(col);
}

} // namespace

int main(int argc, char **argv)
{
    limitResources();
    if (argc != 2) {
        std::fputs("usage: kvxlsread FILE\n", stderr);
        return xlsstream::ExitUsage;
    }
    const void *handle = nullptr;
    if (freexl_open(argv[1], &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return xlsstream::ExitOpen;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK
        || rows > xlsstream::MaxRows || cols > xlsstream::MaxColumns) {
        freexl_close(handle);
        return xlsstream::ExitDamaged;
    }

    Writer w;
    w.bytes(xlsstream::Magic, sizeof xlsstream::Magic);
    w.byte(xlsstream::TagDimensions);
    w.u32(rows);
    w.u32(cols);
    std::uint32_t count = 0;
    int result = xlsstream::ExitOk;
    for (unsigned int r = 0; r < rows && result == xlsstream::ExitOk; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                result = xlsstream::ExitDamaged;
                break;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                cellHead(w, xlsstream::TagInteger, r, c);
                w.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(v.value.int_value)));
                ++count;
                break;
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v.value.double_value, sizeof bits);
                cellHead(w, xlsstream::TagNumber, r, c);
                w.u64(bits);
                ++count;
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::size_t len = v.value.text_value ? std::strlen(v.value.text_value) : 0;
                if (len == 0)
                    break;
                if (len > xlsstream::MaxTextBytes) {
                    result = xlsstream::ExitDamaged;
                    break;
                }
                cellHead(w, xlsstream::TagText, r, c);
                w.u32(static_cast<std::uint32_t>(len));
                w.bytes(v.value.text_value, len);
                ++count;
                break;
            }
            default:
                break;
            }
            if (result != xlsstream::ExitOk)
                break;
            if (!w.flush()) {
                result = xlsstream::ExitOutput;
                break;
            }
        }
    }
    freexl_close(handle);
    if (result != xlsstream::ExitOk)
        return result;
    w.byte(xlsstream::TagEnd);
    w.u32(count);
    return w.flush(true) ? xlsstream::ExitOk : xlsstream::ExitOutput;
}
