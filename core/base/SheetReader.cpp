#include "core/base/SheetReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <freexl.h>

#include <cmath>
#include <vector>

namespace {

// The most rows a worksheet holds; a row number beyond it is a damaged file, not a sheet of two
// thousand million rows for the caller to walk.
constexpr int MaxSheetRows = 1048576;

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// "BC12" -> row 11, column 54 (zero-based). False for anything else.
bool parseCellRef(QStringView ref, int *row, int *column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false;
        col = col * 26 + (c - u'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    bool ok = false;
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
    return f.getZipError() == UNZ_OK;
}

// Text of an <si> or <is> element: every <t> except those of phonetic runs (<rPh>).
QString readStringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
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
            for (const QXmlStreamAttribute &a : wx.attributes())
                if (a.name() == u"id")
                    rid = a.value().toString();
        }
    }
    if (rid.isEmpty() || !readZipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return QStringLiteral("xl/worksheets/sheet1.xml");
    QXmlStreamReader rx(rels);
    while (!rx.atEnd()) {
        if (rx.readNext() == QXmlStreamReader::StartElement && rx.name() == u"Relationship"
            && rx.attributes().value(QLatin1String("Id")) == rid) {
            QString target = rx.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(u'/'))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

SheetReader::~SheetReader() = default;

QString SheetReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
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
    if (probe.open(QIODevice::ReadOnly))
        magic = probe.read(8);
    bool ok = false;
    if (magic.startsWith("PK\x03\x04"))
        ok = openXlsx(path);
    else if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        ok = openXls(path);
    else
        m_error = QStringLiteral("not a spreadsheet file: %1").arg(path);
    if (!ok) {
        m_cells.clear();
        m_rows = 0;
        return false;
    }
    m_open = true;
    return true;
}

bool SheetReader::openXlsx(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        m_error = QStringLiteral("cannot open the workbook: %1").arg(path);
        return false;
    }
    std::vector<QString> shared;
    QByteArray sst;
    if (readZipEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &sst)) {
        QXmlStreamReader xml(sst);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                shared.push_back(readStringItem(xml));
        }
        if (xml.hasError()) {
            m_error = QStringLiteral("damaged shared strings: %1").arg(xml.errorString());
            return false;
        }
    }
    QByteArray sheet;
    if (!readZipEntry(zip, firstSheetPath(zip), &sheet)) {
        m_error = QStringLiteral("the workbook has no readable worksheet: %1").arg(path);
        return false;
    }
    QXmlStreamReader xml(sheet);
    int row = -1;
    int nextCol = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r >= 1 ? (r > MaxSheetRows ? MaxSheetRows : r - 1) : row + 1;
            if (row >= MaxSheetRows) {
                m_error = QStringLiteral("row beyond the last row of a worksheet (%1)").arg(MaxSheetRows);
                return false;
            }
            nextCol = 0;
            m_rows = std::max(m_rows, row + 1);
        } else if (xml.name() == u"c") {
            int r = row < 0 ? 0 : row, c = nextCol;
            const QStringView ref = xml.attributes().value(QLatin1String("r"));
            if (!ref.isEmpty() && !parseCellRef(ref, &r, &c)) {
                m_error = QStringLiteral("bad cell reference %1").arg(ref.toString());
                return false;
            }
            nextCol = c + 1;
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            QString raw;
            bool inlineText = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    raw = xml.readElementText();
                } else if (xml.name() == u"is") {
                    raw = readStringItem(xml);
                    inlineText = true;
                }
            }
            QString value;
            if (inlineText || type == u"str" || type == u"inlineStr" || type == u"e") {
                value = raw;
            } else if (type == u"s") {
                bool ok = false;
                const qsizetype idx = raw.toLongLong(&ok);
                if (!ok || idx < 0 || std::size_t(idx) >= shared.size()) {
                    m_error = QStringLiteral("cell refers to a missing shared string");
                    return false;
                }
                value = shared[std::size_t(idx)];
            } else if (type == u"b") {
                value = raw.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (!raw.isEmpty()) {
                bool ok = false;
                const double d = raw.toDouble(&ok);
                value = ok ? numberText(d) : raw;
            }
            if (!value.isEmpty())
                m_cells.insert(cellKey(r, c), value);
            m_rows = std::max(m_rows, r + 1);
        }
    }
    if (xml.hasError()) {
        m_error = QStringLiteral("damaged worksheet: %1").arg(xml.errorString());
        return false;
    }
    return true;
}

bool SheetReader::openXls(const QString &path)
{
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        m_error = QStringLiteral("cannot read the workbook: %1").arg(path);
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK
            && freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK;
    for (unsigned int r = 0; ok && r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                ok = false;
                break;
            }
            QString value;
            switch (v.type) {
            case FREEXL_CELL_INT:
                value = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                value = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                value = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            if (!value.isEmpty())
                m_cells.insert(cellKey(int(r), c), value);
        }
    }
    freexl_close(handle);
    if (!ok) {
        m_error = QStringLiteral("damaged workbook: %1").arg(path);
        return false;
    }
    m_rows = int(rows);
    return true;
}

QString SheetReader::cell(int row, int column) const
{
    if (!m_open || row < 0 || column < 0)
        return QString();
    return m_cells.value(cellKey(row, column));
}

void SheetReader::close()
{
    m_cells.clear();
    m_rows = 0;
    m_open = false;
}
