#pragma once
// What every converter of import files shares: the log sink and the result, the line reader,
// the number check of the stop rule, the split of a delimited line and the buffered output file.
// The converters touch no database and show no message: each failure becomes one log line.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace imports::solution {

using LogSink = std::function<void(const QString &text)>;

struct [[nodiscard]] ConvertResult
{
    bool ran = false; // the pass took place and ended normally
    int pluLines = 0; // standard PLU text lines written
    int etLines = 0; // extra-text lines written
    bool etWritten = false; // the extra-text file was left on disk (it holds etLines lines)
    QString error; // the failure logged when the pass did not take place
    int badLines = 0; // source lines left out because their text did not decode (each logged)
};

struct ConvertOptions
{
    // Whether spreadsheets can be read at all (the data module's SheetLibReady).
    bool sheetReady = true;
    // The time written for "now" in the converted lines; invalid = the current local time.
    QDateTime now;
    // Column texts kept per delimited line or spreadsheet row (MaxImportColumns).
    int maxColumns = 64;
};

// The texts of the failures, shared by all converters.
namespace msgs {
inline QString badStartRow()
{
    return QStringLiteral("导入方案异常（起始行号不正确）！");
}
inline QString emptySeparator()
{
    return QStringLiteral("导入方案异常（分隔符不能为空）！");
}
inline QString sheetNotReady()
{
    return QStringLiteral("Excel组件初始化失败！");
}
inline QString sheetOpenFailed()
{
    return QStringLiteral("读取Excel文件失败！");
}
inline QString sourceFailed()
{
    return QStringLiteral("数据文件无法访问，请在检查后重试！");
}
inline QString workFileFailed()
{
    return QStringLiteral("临时数据文件访问失败，请在检查后重试！");
}
} // namespace msgs

// Reads a file line by line, each line up to and including its LF (the last one may have none),
// whatever its length: a long line is one line, never pieces that would cut a character or
// pass its rest off as a record of its own.
class LineReader
{
public:
    explicit LineReader(QFile &file) : m_file(file) { }
    // False at the end of the file (or on a read error); the line keeps its line end.
    bool next(std::string &line);

private:
    bool fill();
    QFile &m_file;
    std::string m_buf;
    std::size_t m_pos = 0;
    bool m_eof = false;
};

// Removes the line end (CR LF, or LF alone) at the end of a read.
std::string_view stripLineEnd(std::string_view line);

// The number check of the stop rule: Empty for an empty text or exactly "0" (counts toward the
// stop), Skip for a text longer than 8 characters or not a whole number above 0 (optional blanks,
// optional sign, digits, nothing after), Accept otherwise.
enum class NumberCheck { Empty, Skip, Accept };
NumberCheck checkNumber(std::string_view gbk);

// The stop rule of a pass over the PLU numbers of its rows: a row with an Accept number is taken,
// one with a Skip number passed over; the sixth Empty number with no Accept since ends the pass.
class StopRule
{
public:
    enum Verdict { Take, PassOver, Stop };
    Verdict check(std::string_view number)
    {
        switch (checkNumber(number)) {
        case NumberCheck::Empty:
            return ++m_empty <= 5 ? PassOver : Stop;
        case NumberCheck::Skip:
            return PassOver;
        case NumberCheck::Accept:
            break;
        }
        m_empty = 0;
        return Take;
    }

private:
    int m_empty = 0;
};

// Splits a GBK line at the separator (also GBK), comparing only at character boundaries, into
// at most columns.size() pieces; pieces past the last are emptied. Two separators in a row give
// an empty piece; quotation marks are not special.
template <std::size_t N>
void splitColumns(std::string_view line, std::string_view separator,
                  std::array<std::string_view, N> &columns, std::size_t count = N)
{
    columns.fill({});
    if (line.empty() || separator.empty())
        return;
    std::size_t n = 0, begin = 0, p = 0;
    while (p < line.size() && n < count) {
        if (line.compare(p, separator.size(), separator) == 0) {
            columns[n++] = line.substr(begin, p - begin);
            p += separator.size();
            begin = p;
            continue;
        }
        const auto c = static_cast<unsigned char>(line[p]);
        p += (c >= 0x81 && c <= 0xFE && p + 1 < line.size()) ? 2u : 1u;
    }
    if (n < count && begin < line.size())
        columns[n] = line.substr(begin);
}

// A work file written in large pieces.
class OutFile
{
public:
    explicit OutFile(const QString &path) : m_file(path) { }
    ~OutFile() { (void)close(); } // the pass reports its own close()
    [[nodiscard]] bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    std::string &buffer() { return m_buf; }
    void flushIfFull()
    {
        if (m_buf.size() >= 1 << 16)
            flush();
    }
    void flush();
    // False when any write failed (a full disk, say): the file on disk is then incomplete.
    [[nodiscard]] bool close();
    [[nodiscard]] bool remove();
    bool isOpen() const { return m_file.isOpen(); }

private:
    QFile m_file;
    std::string m_buf;
    bool m_failed = false;
};

// Ends a pass that wrote plu (and et when given): closes the work files, removes an extra-text
// file that got no line, and marks the pass as run only when every byte reached the file; a
// failed write is logged and reported like a work file that could not be opened, so nothing
// imports a cut-short file.
void finishPass(ConvertResult &result, OutFile *plu, OutFile *et, const LogSink &log);

// A pass that did not take place: the failure logged and set as the result's error.
ConvertResult failPass(const LogSink &log, const QString &text);

// GBK conversions of Qt texts.
std::string toGbk(const QString &s);
QString fromGbk(std::string_view gbk);

} // namespace imports::solution
