/*
 * Cell texts of a worksheet are read into memory and looked up by zero-based row and column.
 * SheetReader holds the whole sheet: an .xlsx file is parsed here by XlsxSheetCells, an .xls file
 * by a separate program whose answer parseXlsAnswer() checks. SheetRows draws on the same
 * XlsxSheetCells but holds one row at a time, so seekRow() must come before cell(), and
 * finishRows() after the last row finds damage further down. It changes over to a whole
 * SheetReader when the format or the order of rows does not allow streaming.
 */
#include "core/base/SheetReader.h"
#include "core/base/SheetRows.h"

#include <QFile>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "core/base/XlsCellStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The most rows a worksheet holds; a row number beyond it is a damaged file, not a sheet of two
// thousand million rows for the caller to walk.
constexpr int MaxSheetRows = 1048576;

quint64 cellKey(int row, int column)
{
    // The row fills the upper 32 bits and the column the lower, so two different cells cannot
    // share a key: row 11, column 54 gives 11 * 2^32 + 54.
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// "BC12" -> row 11, column 54 (zero-based). False for anything else.
bool parseCellRef(QStringView ref, int *row, int *column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        // isLetter() also accepts letters outside A to Z, such as accented ones, which name no
        // column.
        if (c < u'A' || c > u'Z')
            return false;
        // The letters count from 1 to 26, not from 0: "BC" gives 2 * 26 + 3 = 55, which becomes
        // column 54 below.
        col = col * 26 + (c - u'A' + 1);
        // Tested at each letter, so that a long run of letters cannot overflow col. 16384 is
        // column XFD, the last of a worksheet.
        if (col > 16384)
            return false;
        ++i;
    }
    bool ok = false;
    // A reference without digits fails in toInt(), one without letters leaves col at 0; both are
    // refused.
    const int r = ref.mid(i).toInt(&ok);
    if (col == 0 || !ok || r < 1 || r > MaxSheetRows)
        return false;
    *row = r - 1;
    *column = int(col - 1);
    return true;
}

bool readZipEntry(QuaZip &zip, const QString &name, QByteArray *out)
{
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    f.close();
    // The checksum of the entry is compared when it is closed, so the error has to be asked for
    // after close().
    return f.getZipError() == UNZ_OK;
}

// Text of an <si> or <is> element: every <t> except those of phonetic runs (<rPh>).
QString readStringItem(QXmlStreamReader &xml)
{
    // The reader stands on the opening tag. Taking the end from its name lets one loop serve both
    // <si> and <is>.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Formatted text comes in several runs, each with its own <t>, and these are joined.
            // Phonetic runs repeat the reading of the text and would double it.
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Target of the first sheet of the workbook, e.g. "xl/worksheets/sheet1.xml".
QString firstSheetPath(QuaZip &zip)
{
    QByteArray workbook, rels;
    if (!readZipEntry(zip, QStringLiteral("xl/workbook.xml"), &workbook))
        return QString();
    QString rid;
    QXmlStreamReader wx(workbook);
    while (!wx.atEnd() && rid.isEmpty()) {
        if (wx.readNext() == QXmlStreamReader::StartElement && wx.name() == u"sheet") {
            // name() leaves out the namespace prefix, so "r:id" matches whatever its prefix is,
            // while "sheetId" does not.
            for (const QXmlStreamAttribute &a : wx.attributes())
                if (a.name() == u"id")
                    rid = a.value().toString();
        }
    }
    // Without a usable relationship the customary name of the first sheet is tried; the caller
    // reports an error if the zip has no such entry.
    if (rid.isEmpty() || !readZipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return QStringLiteral("xl/worksheets/sheet1.xml");
    QXmlStreamReader rx(rels);
    while (!rx.atEnd()) {
        if (rx.readNext() == QXmlStreamReader::StartElement && rx.name() == u"Relationship"
            && rx.attributes().value(QLatin1String("Id")) == rid) {
            QString target = rx.attributes().value(QLatin1String("Target")).toString();
            // A leading slash counts from the root of the zip, other targets from the folder xl:
            // "/xl/worksheets/sheet1.xml" loses its slash, "worksheets/sheet1.xml" gets "xl/" in
            // front.
            if (target.startsWith(u'/'))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// Whether a number as a sheet stores it is already the text numberText() makes of it, so that
// the usual cells need no conversion: a whole number of up to 15 digits without leading zeros,
// or a fraction of up to 15 significant digits, at least 0.0001, without a zero at its end
// (any such decimal comes back from a double with 15 significant digits as it was).
bool isOwnNumberText(QStringView raw)
{
    qsizetype i = raw.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < raw.size() && raw[i].unicode() >= u'0' && raw[i].unicode() <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    // Refuses ".5", "007" and whole parts of 16 digits or more; those go through the conversion.
    if (intDigits == 0 || intDigits > 15 || (intDigits > 1 && raw[intStart] == u'0'))
        return false;
    // numberText() writes minus zero as "0", so "-0" is not its own text.
    if (i == raw.size())
        return !(intDigits == 1 && raw[intStart] == u'0' && intStart == 1); // not "-0"
    if (raw[i] != u'.')
        return false;
    const qsizetype fracStart = ++i;
    while (i < raw.size() && raw[i].unicode() >= u'0' && raw[i].unicode() <= u'9')
        ++i;
    const qsizetype fracDigits = i - fracStart;
    // Refuses "1." and "1.50", and also "1.5e3", where the scan stops at the "e" before the end.
    if (i != raw.size() || fracDigits == 0 || raw[i - 1] == u'0')
        return false;
    if (raw[intStart] != u'0')
        return intDigits + fracDigits <= 15;
    // 0.xxx: leading zeros of the fraction are no significant digits; below 0.0001 numberText
    // writes an exponent.
    qsizetype zeros = 0;
    // Needs no bound: the last digit of the fraction is known not to be "0", so the loop stops
    // there at the latest.
    while (raw[fracStart + zeros] == u'0')
        ++zeros;
    // "0.00012" has three zeros and two significant digits and passes. "0.00001" has four zeros
    // and is refused, as numberText() makes "1e-05" of it.
    return zeros <= 3 && fracDigits - zeros <= 15;
}

// Used while the overrides below are zero: 30 seconds for the whole run and 256 MiB for the
// answer.
constexpr int DefaultXlsTimeLimitMs = 30000;
constexpr qint64 DefaultXlsAnswerLimit = qint64(256) << 20;

// Overrides from setXlsReaderForTesting(); empty or zero means the default. They have no lock, so
// they must not change while another thread opens a workbook.
QString g_xlsProgram;
int g_xlsTimeLimitMs = 0;
qint64 g_xlsAnswerLimit = 0;

// kvxlsread beside the running program. A program run from the build tree (tests, benchmarks,
// tools in their own sub-folders of it) takes the one in the build's bin folder.
QString xlsReaderProgram()
{
    if (!g_xlsProgram.isEmpty())
        return g_xlsProgram;
    const QString appDir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    const QString beside = appDir + QStringLiteral("/kvxlsread");
    if (appDir.isEmpty() || QFileInfo(beside).isExecutable())
        return beside;
    // Both paths have their symbolic links resolved before they are compared. The added slash
    // keeps a folder "build2" from counting as inside "build".
    const QString buildDir = QDir(QStringLiteral(SUITE_XLS_BUILD_DIR)).canonicalPath();
    const QString runDir = QDir(appDir).canonicalPath();
    if (!buildDir.isEmpty() && runDir.startsWith(buildDir + u'/'))
        return buildDir + QStringLiteral("/bin/kvxlsread");
    // Returned although nothing executable is there, so that the error message can name the path
    // that was tried.
    return beside;
}

// Reads the fixed-size little-endian fields of a reader answer without ever passing its end.
struct AnswerCursor
{
    // A view only: the bytes of the answer must outlive the cursor and every view that bytes()
    // hands out.
    QByteArrayView data;
    qsizetype pos = 0;

    bool atEnd() const { return pos == data.size(); }
    bool expectMagic()
    {
        QByteArrayView magic;
        return bytes(sizeof xlsstream::Magic, &magic)
                && magic == QByteArrayView(xlsstream::Magic, sizeof xlsstream::Magic);
    }
    bool bytes(qsizetype n, QByteArrayView *out)
    {
        // pos never exceeds the size, so the subtraction cannot go negative, whereas pos + n might
        // overflow. A refused read leaves pos where it was.
        if (n < 0 || data.size() - pos < n)
            return false;
        *out = data.sliced(pos, n);
        pos += n;
        return true;
    }
    bool byte(char *out)
    {
        if (atEnd())
            return false;
        *out = data[pos++];
        return true;
    }
    bool u32(quint32 *out)
    {
        quint64 v = 0;
        if (!little(4, &v))
            return false;
        *out = quint32(v);
        return true;
    }
    bool u64(quint64 *out) { return little(8, out); }

private:
    bool little(int n, quint64 *out)
    {
        QByteArrayView b;
        if (!bytes(n, &b))
            return false;
        // Goes from the last byte to the first, so the first ends up lowest: 01 02 00 00 gives
        // 513. The uchar cast keeps bytes above 127 from being taken as negative.
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | uchar(b[i]);
        *out = v;
        return true;
    }
};

} // namespace

QString SheetReader::numberText(double value)
{
    // Infinity and NaN have no text; the cell then counts as empty.
    if (!std::isfinite(value))
        return QString();
    // Below 1e15 a double holds whole numbers exactly and the cast cannot overflow. Minus zero
    // comes out as "0".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Fifteen digits drop the noise of binary fractions: 0.30000000000000004 becomes "0.3".
    return QString::number(value, 'g', 15);
}

bool SheetReader::open(const QString &path)
{
    close();
    m_error.clear();
    if (!QFile::exists(path)) {
        m_error = QStringLiteral("file not found: %1").arg(path);
        return false;
    }
    QFile probe(path);
    QByteArray magic;
    // A file that exists but cannot be opened leaves magic empty and ends in the last branch
    // below.
    if (probe.open(QIODevice::ReadOnly))
        magic = probe.read(8);
    bool ok = false;
    // The leading bytes decide, not the file name: a zip signature means .xlsx, that of an OLE
    // compound file means .xls.
    if (magic.startsWith("PK\x03\x04"))
        ok = openXlsx(path);
    else if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        ok = openXls(path);
    else
        m_error = QStringLiteral("not a spreadsheet file: %1").arg(path);
    // openXlsx() may have stored cells before it met the damage; a failed open must not leave part
    // of a sheet behind.
    if (!ok) {
        m_cells.clear();
        m_rows = 0;
        return false;
    }
    m_open = true;
    return true;
}

// The cells of the first worksheet of an .xlsx workbook, one by one in the order of the file,
// read from the zip as the XML is parsed: only the shared strings are held whole (cells refer to
// them by number, and they come first).
class XlsxSheetCells
{
public:
    // False with error() when the workbook or its worksheet cannot be opened.
    bool open(const QString &path)
    {
        m_zip.setZipName(path);
        if (!m_zip.open(QuaZip::mdUnzip)) {
            m_error = QStringLiteral("cannot open the workbook: %1").arg(path);
            return false;
        }
        QByteArray sst;
        // A workbook may lack this entry when no cell needs it. A cell that refers to it all the
        // same is refused in readCell().
        if (readZipEntry(m_zip, QStringLiteral("xl/sharedStrings.xml"), &sst)) {
            QXmlStreamReader xml(sst);
            while (!xml.atEnd()) {
                // Each <si> adds one entry, an empty one too, since cells refer to the strings by
                // their position.
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                    m_shared.push_back(readStringItem(xml));
            }
            // atEnd() is also true after a parse error, so the error has to be asked for
            // separately.
            if (xml.hasError()) {
                m_error = QStringLiteral("damaged shared strings: %1").arg(xml.errorString());
                return false;
            }
        }
        const QString sheet = firstSheetPath(m_zip);
        if (!m_zip.setCurrentFile(sheet, QuaZip::csInsensitive)) {
            m_error = QStringLiteral("the workbook has no readable worksheet: %1").arg(path);
            return false;
        }
        // The zip has one current entry at a time. The shared strings and the sheet's path are
        // therefore read before this entry is opened, which then stays open while next() parses
        // it.
        m_file = std::make_unique<QuaZipFile>(&m_zip);
        if (!m_file->open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("the workbook has no readable worksheet: %1").arg(path);
            return false;
        }
        m_path = path;
        m_xml.setDevice(m_file.get());
        return true;
    }

    // The next cell that holds a value; false at the end of the sheet, or with error() when the
    // sheet is damaged.
    bool next(int *row, int *column, QString *value)
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == u"row") {
                bool ok = false;
                const int r = m_xml.attributes().value(QLatin1String("r")).toInt(&ok);
                // r="5" gives row 4. Without a usable number the row follows the one before, the
                // first becoming 0 as m_row starts at -1. 1048577 is turned into MaxSheetRows and
                // refused by the next test.
                m_row = ok && r >= 1 ? (r > MaxSheetRows ? MaxSheetRows : r - 1) : m_row + 1;
                if (m_row >= MaxSheetRows) {
                    m_error = QStringLiteral("row beyond the last row of a worksheet (%1)")
                                      .arg(MaxSheetRows);
                    return false;
                }
                // Cells without a reference count from the left edge again in each row.
                m_nextCol = 0;
                m_rows = std::max(m_rows, m_row + 1);
            } else if (m_xml.name() == u"c") {
                // False means either a cell without a value, which is passed over, or an error;
                // m_error tells which.
                if (readCell(row, column, value))
                    return true;
                if (!m_error.isEmpty())
                    return false;
            }
        }
        if (m_xml.hasError()) {
            m_error = QStringLiteral("damaged worksheet: %1").arg(m_xml.errorString());
            return false;
        }
        // Closing compares the checksum, so a sheet whose XML parsed well can still be refused
        // here.
        m_file->close();
        if (m_file->getZipError() != UNZ_OK) {
            m_error = QStringLiteral("the workbook has no readable worksheet: %1").arg(m_path);
            return false;
        }
        // The regular end: error() stays empty, which is how callers tell it from damage.
        return false;
    }

    const QString &error() const { return m_error; }
    // Rows of the sheet so far: one past the last row named or holding a cell.
    int rows() const { return m_rows; }

private:
    // The <c> element at hand; false for a cell without a value (or with error() set).
    bool readCell(int *row, int *column, QString *value)
    {
        // The place to assume for a cell without a reference; one outside any row counts as row 0.
        // A reference replaces both values.
        int r = m_row < 0 ? 0 : m_row, c = m_nextCol;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringView ref = attributes.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseCellRef(ref, &r, &c)) {
            m_error = QStringLiteral("bad cell reference %1").arg(ref.toString());
            return false;
        }
        // After "C4" a cell without a reference lands in column 3.
        m_nextCol = c + 1;
        const QStringView type = attributes.value(QLatin1String("t"));
        QString raw;
        bool inlineText = false;
        // Runs to the closing </c>, passing over formulas. Broken XML ends the loop too, and
        // next() reports it once parsing cannot go on.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement() && m_xml.name() == u"c")
                break;
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == u"v") {
                raw = m_xml.readElementText();
            } else if (m_xml.name() == u"is") {
                raw = readStringItem(m_xml);
                inlineText = true;
            }
        }
        // Done before the test for an empty text, so a cell that has only a format still counts
        // towards the rows.
        m_rows = std::max(m_rows, r + 1);
        QString text;
        // Results of text formulas and error values such as "#DIV/0!" are taken as they stand.
        if (inlineText || type == u"str" || type == u"inlineStr" || type == u"e") {
            text = raw;
        } else if (type == u"s") {
            bool ok = false;
            // The value is an index from zero into the shared strings. It comes from the file, so
            // it is checked before use.
            const qsizetype idx = raw.toLongLong(&ok);
            if (!ok || idx < 0 || std::size_t(idx) >= m_shared.size()) {
                m_error = QStringLiteral("cell refers to a missing shared string");
                return false;
            }
            text = m_shared[std::size_t(idx)];
        } else if (type == u"b") {
            text = raw.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (!raw.isEmpty()) {
            // The usual number is moved over as it is, without a conversion. "1.50" becomes "1.5"
            // and "1E3" becomes "1000"; what is no number stays as written.
            if (isOwnNumberText(raw)) {
                text = std::move(raw);
            } else {
                bool ok = false;
                const double d = raw.toDouble(&ok);
                text = ok ? SheetReader::numberText(d) : raw;
            }
        }
        if (text.isEmpty())
            return false;
        *row = r;
        *column = c;
        *value = std::move(text);
        return true;
    }

    // Declared first so that it is destroyed last: the XML reader and the open entry both work on
    // this zip.
    QuaZip m_zip;
    std::unique_ptr<QuaZipFile> m_file;
    QXmlStreamReader m_xml;
    std::vector<QString> m_shared;
    QString m_path;
    QString m_error;
    int m_row = -1;
    int m_nextCol = 0;
    int m_rows = 0;
};

SheetReader::~SheetReader() = default;

bool SheetReader::openXlsx(const QString &path)
{
    XlsxSheetCells cells;
    if (!cells.open(path)) {
        m_error = cells.error();
        return false;
    }
    int row = 0, column = 0;
    QString value;
    // When two cells carry the same reference, the later one replaces the earlier.
    while (cells.next(&row, &column, &value))
        m_cells.insert(cellKey(row, column), std::move(value));
    // next() returns false at the end and on damage alike; the error text decides which it was.
    m_error = cells.error();
    m_rows = cells.rows();
    return m_error.isEmpty();
}

SheetRows::SheetRows() = default;
SheetRows::~SheetRows() = default;

bool SheetRows::open(const QString &path)
{
    close();
    m_error.clear();
    m_path = path;
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly) || !probe.read(4).startsWith("PK\x03\x04"))
        return readWholeInstead(); // not an .xlsx workbook, or refused as SheetReader refuses it
    probe.close();
    auto stream = std::make_unique<XlsxSheetCells>();
    if (!stream->open(path)) {
        m_error = stream->error();
        return false;
    }
    m_stream = std::move(stream);
    m_rowAt = -1;
    m_rowCells.clear();
    // One cell is read ahead, because the end of a row shows only when a cell of another row
    // arrives. m_pending tells whether the three values hold such a cell.
    m_pending = m_stream->next(&m_pendingRow, &m_pendingColumn, &m_pendingValue);
    if (!m_pending && !m_stream->error().isEmpty()) {
        // Copied before close() destroys the stream that owns the text.
        m_error = m_stream->error();
        close();
        return false;
    }
    m_open = true;
    return true;
}

bool SheetRows::seekRow(int row)
{
    // Asking for rows in rising order keeps to the stream, and rows may be left out. Once the
    // sheet is held whole, any row is at hand and there is nothing to do.
    if (!m_open)
        return false;
    if (!m_stream)
        return true;
    // The stream cannot go back: after seekRow(7), asking for row 7 or 3 loads the whole sheet.
    if (row <= m_delivered)
        return readWholeInstead(); // asked for again: read whole
    // With cells in rows 2 and 5 only, seekRow(3) passes row 2 and loads row 5. cell() then gives
    // empty texts for row 3, as m_rowAt is 5, and a later seekRow(5) finds its row loaded without
    // reading on.
    while (m_rowAt < row) {
        m_rowCells.clear();
        if (!m_pending) {
            // Greater than the rows a sheet can have, so later calls skip the loop and cell()
            // finds nothing in them.
            m_rowAt = std::numeric_limits<int>::max(); // no rows left
            break;
        }
        // The row of the cell that came last, whole: its cells up to the first of a later row.
        m_rowAt = m_pendingRow;
        do {
            if (m_pendingRow < m_rowAt)
                return outOfOrder(m_pendingRow);
            if (m_pendingRow > m_rowAt)
                break;
            // Columns left out between two cells stay empty texts.
            if (std::size_t(m_pendingColumn) >= m_rowCells.size())
                m_rowCells.resize(std::size_t(m_pendingColumn) + 1);
            m_rowCells[std::size_t(m_pendingColumn)] = std::move(m_pendingValue);
            m_pending = m_stream->next(&m_pendingRow, &m_pendingColumn, &m_pendingValue);
        } while (m_pending);
        // The cells have run out; only the error text tells the end of the sheet from damage.
        if (!m_pending && !m_stream->error().isEmpty())
            return streamFailed();
    }
    // The row asked for, not the one loaded: m_rowAt may be ahead, and rows in between can still
    // be asked for.
    m_delivered = row;
    m_rows = std::max(m_rows, m_stream->rows());
    return true;
}

bool SheetRows::finishRows()
{
    if (!m_open)
        return false;
    if (!m_stream)
        return true;
    // Reading on to the end brings out damage further down and makes the row count complete.
    while (m_pending) {
        // Cells of rows below those asked for are of no use; one of a row already read means
        // that row was read without it.
        if (m_pendingRow <= m_delivered)
            return outOfOrder(m_pendingRow);
        m_pending = m_stream->next(&m_pendingRow, &m_pendingColumn, &m_pendingValue);
    }
    if (!m_stream->error().isEmpty())
        return streamFailed();
    m_rows = std::max(m_rows, m_stream->rows());
    return true;
}

bool SheetRows::streamFailed()
{
    m_error = m_stream->error();
    close();
    return false;
}

// A cell of `row` came after cells of later rows. While no row at or after it has been read, the
// sheet is read whole instead, as open() reads it; else the rows already read lacked that cell.
bool SheetRows::outOfOrder(int row)
{
    // With row 3 the last one asked for, a late cell of row 4 can still be put right by reading
    // the sheet whole. With row 5 already asked for, the caller has seen row 4 or passed it, so
    // this is an error.
    if (row > m_delivered)
        return readWholeInstead();
    m_error = QStringLiteral("worksheet rows out of order (row %1 after later rows)").arg(row + 1);
    close();
    return false;
}

bool SheetRows::readWholeInstead()
{
    // Kept over close(), which resets it. close() leaves m_path as it is, so the same file is
    // opened again.
    const int delivered = m_delivered;
    close();
    if (!m_whole.open(m_path)) {
        m_error = m_whole.errorString();
        return false;
    }
    m_open = true;
    m_delivered = delivered;
    return true;
}

QString SheetRows::cell(int row, int column) const
{
    if (!m_open || row < 0 || column < 0)
        return QString();
    if (!m_stream)
        return m_whole.cell(row, column);
    // Empty for a row other than the loaded one, including rows already passed.
    return row == m_rowAt && std::size_t(column) < m_rowCells.size()
            ? m_rowCells[std::size_t(column)]
            : QString();
}

int SheetRows::rowCount() const
{
    // While streaming, this is the count up to the point read, which may still grow; it is
    // complete after finishRows().
    return m_stream || !m_open ? m_rows : m_whole.rowCount();
}

// m_error is left alone: callers set the message first and then close.
void SheetRows::close()
{
    m_stream.reset();
    m_whole.close();
    m_rowCells.clear();
    m_rowAt = -1;
    m_delivered = -1;
    m_pending = false;
    m_rows = 0;
    m_open = false;
}

bool SheetReader::openXls(const QString &path)
{
    const QString failed = QStringLiteral("cannot read the workbook: %1").arg(path);
    const QString program = xlsReaderProgram();
    if (!QFileInfo(program).isExecutable()) {
        m_error = failed + QStringLiteral(" (the reader program %1 is missing)").arg(program);
        return false;
    }
    const int timeLimit = g_xlsTimeLimitMs > 0 ? g_xlsTimeLimitMs : DefaultXlsTimeLimitMs;
    const qint64 answerLimit = g_xlsAnswerLimit > 0 ? g_xlsAnswerLimit : DefaultXlsAnswerLimit;

    // An argument list, never a shell; an absolute path so that no file name reads as an option.
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({ QFileInfo(path).absoluteFilePath() });
    // The reader gets no input to wait for, and its messages go nowhere, so no unread error pipe
    // can fill up and stall it.
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    // Started before the program, so the time it takes to start counts against the same limit.
    const QDeadlineTimer deadline(timeLimit);
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(timeLimit)) {
        m_error = failed + QStringLiteral(" (the reader program %1 does not start)").arg(program);
        return false;
    }
    QByteArray answer;
    QString fault;
    for (;;) {
        // Waits for a second at most, so that the size, the state and the deadline are looked at
        // again even when no output comes.
        reader.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000)));
        // Taken before the state is tested, so the last bytes of a reader that has ended are not
        // lost.
        answer += reader.readAllStandardOutput();
        if (answer.size() > answerLimit) {
            fault = QStringLiteral("the sheet holds more than %1 MiB").arg(answerLimit >> 20);
            break;
        }
        if (reader.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            fault = QStringLiteral("reading took longer than %1 s").arg(timeLimit / 1000.0);
            break;
        }
    }
    if (!fault.isEmpty()) {
        reader.kill();
        // Waits for the killed process to go, so that the QProcess object is not destroyed while
        // it runs.
        reader.waitForFinished(5000);
        m_error = failed + QStringLiteral(" (%1)").arg(fault);
        return false;
    }
    // Comes before the exit code, which means nothing after a crash.
    if (reader.exitStatus() != QProcess::NormalExit) {
        m_error = failed + QStringLiteral(" (the file made the reader fail)");
        return false;
    }
    switch (reader.exitCode()) {
    case xlsstream::ExitOk:
        break;
    case xlsstream::ExitOpen:
        m_error = failed;
        return false;
    case xlsstream::ExitDamaged:
        m_error = QStringLiteral("damaged workbook: %1").arg(path);
        return false;
    default:
        m_error = failed + QStringLiteral(" (the file made the reader fail)");
        return false;
    }
    QString why;
    // A good exit code alone is not enough; the answer has to pass its own checks too.
    if (!parseXlsAnswer(answer, &why)) {
        m_error = failed + QStringLiteral(" (bad answer from the reader: %1)").arg(why);
        return false;
    }
    return true;
}

// Takes the bytes of an answer directly, without starting the reader program, and puts them
// through the same checks as openXls().
bool SheetReader::openXlsAnswer(QByteArrayView answer)
{
    close();
    m_error.clear();
    QString why;
    if (!parseXlsAnswer(answer, &why)) {
        m_cells.clear();
        m_rows = 0;
        m_error = QStringLiteral("bad answer from the .xls reader: %1").arg(why);
        return false;
    }
    m_open = true;
    return true;
}

// Fills the cells from a whole answer of kvxlsread; nothing is taken on trust: every length,
// position and record is checked, and the answer must end exactly after its end record.
bool SheetReader::parseXlsAnswer(QByteArrayView answer, QString *why)
{
    m_cells.clear();
    m_rows = 0;
    // The order expected: magic, one record of dimensions, the cells in rising position, and an
    // end record with the number of cells.
    AnswerCursor in{ answer };
    if (!in.expectMagic()) {
        *why = QStringLiteral("no reader answer");
        return false;
    }
    char tag = 0;
    quint32 rows = 0, cols = 0;
    if (!in.byte(&tag) || tag != xlsstream::TagDimensions || !in.u32(&rows) || !in.u32(&cols)) {
        *why = QStringLiteral("no sheet dimensions");
        return false;
    }
    if (rows > xlsstream::MaxRows || cols > xlsstream::MaxColumns) {
        *why = QStringLiteral("sheet of %1 rows and %2 columns").arg(rows).arg(cols);
        return false;
    }
    // Filled apart from m_cells, so an answer refused halfway leaves the sheet empty.
    QHash<quint64, QString> cells;
    quint32 count = 0;
    qint64 lastPos = -1;
    for (;;) {
        if (!in.byte(&tag)) {
            *why = QStringLiteral("the answer ends early");
            return false;
        }
        if (tag == xlsstream::TagEnd) {
            quint32 total = 0;
            // The count shows up records that were lost, and atEnd() refuses bytes after the end
            // record.
            if (!in.u32(&total) || total != count || !in.atEnd()) {
                *why = QStringLiteral("bad end of the answer");
                return false;
            }
            break;
        }
        if (tag != xlsstream::TagInteger && tag != xlsstream::TagNumber
            && tag != xlsstream::TagText) {
            *why = QStringLiteral("unknown record %1").arg(int(uchar(tag)));
            return false;
        }
        quint32 row = 0, col = 0;
        if (!in.u32(&row) || !in.u32(&col)) {
            *why = QStringLiteral("the answer ends early");
            return false;
        }
        if (row >= rows || col >= cols) {
            *why = QStringLiteral("cell %1,%2 outside the sheet").arg(row).arg(col);
            return false;
        }
        // Numbers the cells row by row; as col is less than MaxColumns, no two share a number. It
        // has to rise each time, which refuses repeated cells as well as backward steps. Starting
        // from -1 lets cell 0,0 through.
        const qint64 pos = qint64(row) * xlsstream::MaxColumns + col;
        if (pos <= lastPos) {
            *why = QStringLiteral("cell %1,%2 out of order").arg(row).arg(col);
            return false;
        }
        lastPos = pos;
        QString value;
        if (tag == xlsstream::TagText) {
            quint32 len = 0;
            QByteArrayView text;
            // An empty text is refused: a cell without text has no record. The length is held to
            // its limit before bytes() compares it with what is left.
            if (!in.u32(&len) || len == 0 || len > xlsstream::MaxTextBytes
                || !in.bytes(len, &text)) {
                *why = QStringLiteral("bad text of cell %1,%2").arg(row).arg(col);
                return false;
            }
            value = QString::fromUtf8(text);
        } else {
            quint64 bits = 0;
            if (!in.u64(&bits)) {
                *why = QStringLiteral("the answer ends early");
                return false;
            }
            if (tag == xlsstream::TagInteger) {
                // The 64 bits are read as a signed number, so all ones give -1.
                value = QString::number(qint64(bits));
            } else {
                double d = 0;
                // Copies the bit pattern into the double; a cast would convert the integer's value
                // instead.
                std::memcpy(&d, &bits, sizeof d);
                value = numberText(d);
            }
        }
        // Each record counts, even one whose value is NaN and so is not stored; otherwise the
        // total in the end record would not agree.
        ++count;
        if (!value.isEmpty())
            cells.insert(cellKey(int(row), int(col)), value);
    }
    m_cells = std::move(cells);
    m_rows = int(rows);
    return true;
}

bool SheetReader::xlsReaderAvailable()
{
    // isFile() is needed as well, since folders usually carry the executable bit too.
    const QFileInfo program(xlsReaderProgram());
    return program.isFile() && program.isExecutable();
}

void SheetReader::setXlsReaderForTesting(const QString &program, int timeLimitMs,
                                         qint64 answerLimit)
{
    // Stays in force for later opens; an empty name and two zeros bring the defaults back.
    g_xlsProgram = program;
    g_xlsTimeLimitMs = timeLimitMs;
    g_xlsAnswerLimit = answerLimit;
}

QString SheetReader::cell(int row, int column) const
{
    if (!m_open || row < 0 || column < 0)
        return QString();
    // A position without a stored cell gives an empty text, also beyond the last row.
    return m_cells.value(cellKey(row, column));
}

void SheetReader::close()
{
    // The error text is kept, so it can still be read after closing; the open functions clear it.
    m_cells.clear();
    m_rows = 0;
    m_open = false;
}
