/*
 * Does the byte work the import converters share: cutting a file into lines, judging a row's
 * number, and buffering output so that a failed write is still known when the pass ends.
 * LineReader::next() searches its buffer and calls fill() only when no LF is left in it. OutFile
 * collects text in m_buf, flush() records a short write in m_failed, and finishPass() turns that
 * into the result of the pass.
 */
#include "imports/solution/ConvertSupport.h"

#include "core/text/Gbk.h"

#include <cstring>

namespace imports::solution {

// Drops the bytes already handed out before it appends up to 64 KB, so buffer positions taken
// before the call no longer hold afterwards. A read error ends the input just as the end of the
// file does.
bool LineReader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    const std::size_t old = m_buf.size();
    constexpr std::size_t Chunk = 1 << 16;
    m_buf.resize(old + Chunk);
    const qint64 got = m_file.read(m_buf.data() + old, Chunk);
    m_buf.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0)
        m_eof = true;
    return got > 0;
}

bool LineReader::next(std::string &line)
{
    std::size_t scanFrom = m_pos;
    while (true) {
        const void *hit = m_buf.size() > scanFrom
                ? std::memchr(m_buf.data() + scanFrom, '\n', m_buf.size() - scanFrom)
                : nullptr;
        if (hit) {
            const auto end =
                    static_cast<std::size_t>(static_cast<const char *>(hit) - m_buf.data()) + 1;
            line.assign(m_buf, m_pos, end - m_pos);
            m_pos = end;
            return true;
        }
        // Kept relative to m_pos because fill() shifts the buffer: with m_pos 100 and 150 bytes
        // held, scanned is 50, and after the shift the search resumes at 50 instead of going over
        // those bytes again.
        const std::size_t scanned = m_buf.size() - m_pos;
        if (!fill()) {
            if (m_pos >= m_buf.size())
                return false;
            line.assign(m_buf, m_pos, std::string::npos);
            m_pos = m_buf.size();
            return true;
        }
        scanFrom = m_pos + scanned;
    }
}

std::string_view stripLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return line;
}

NumberCheck checkNumber(std::string_view n)
{
    if (n.empty() || n == "0")
        return NumberCheck::Empty;
    // Characters, not bytes: a double-byte character counts once.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < n.size(); ++i) {
        const auto c = static_cast<unsigned char>(n[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < n.size())
            ++i;
        ++chars;
    }
    if (chars > 8)
        return NumberCheck::Skip;
    std::size_t p = 0;
    while (p < n.size() && (n[p] == ' ' || n[p] == '\t'))
        ++p;
    bool negative = false;
    if (p < n.size() && (n[p] == '+' || n[p] == '-'))
        negative = n[p++] == '-';
    if (p >= n.size())
        return NumberCheck::Skip;
    // At most 8 characters get this far, so value stays within 99999999 and cannot overflow a
    // long.
    long value = 0;
    for (; p < n.size(); ++p) {
        if (n[p] < '0' || n[p] > '9')
            return NumberCheck::Skip;
        value = value * 10 + (n[p] - '0');
    }
    // A text such as "00" arrives here with value 0 and is skipped; only the exact text "0" counts
    // as Empty.
    return (!negative && value > 0) ? NumberCheck::Accept : NumberCheck::Skip;
}

// The buffer is emptied even after a failed write; m_failed stays set, so a later close() still
// reports the loss.
void OutFile::flush()
{
    if (!m_buf.empty() && m_file.isOpen()
        && m_file.write(m_buf.data(), static_cast<qint64>(m_buf.size()))
                != static_cast<qint64>(m_buf.size()))
        m_failed = true;
    m_buf.clear();
}

bool OutFile::close()
{
    if (m_file.isOpen()) {
        flush();
        if (!m_file.flush())
            m_failed = true;
        m_file.close();
    }
    return !m_failed;
}

void finishPass(ConvertResult &result, OutFile *plu, OutFile *et, const LogSink &log)
{
    bool written = plu ? plu->close() : true;
    if (et) {
        // close() stands first in the && so that the extra-text file is flushed and closed even
        // when the PLU file has already failed.
        if (result.etLines == 0)
            (void)et->remove(); // an empty work file left behind is only clutter
        else
            written = et->close() && written;
    }
    result.ran = written;
    result.etWritten = written && result.etLines > 0;
    if (!written) {
        result.error = msgs::workFileFailed();
        if (log)
            log(result.error);
    }
}

ConvertResult failPass(const LogSink &log, const QString &text)
{
    if (log)
        log(text);
    ConvertResult r;
    r.error = text;
    return r;
}

bool OutFile::remove()
{
    (void)close(); // the file goes anyway
    return m_file.remove();
}

std::string toGbk(const QString &s)
{
    return text::utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()),
                                                static_cast<std::size_t>(s.size())));
}

QString fromGbk(std::string_view gbk)
{
    const std::u16string u = text::gbkToUtf16(gbk);
    return QString(reinterpret_cast<const QChar *>(u.data()), static_cast<qsizetype>(u.size()));
}

} // namespace imports::solution
