#include "core/base/SheetReader.h"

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

constexpr int DefaultXlsTimeLimitMs = 30000;
constexpr qint64 DefaultXlsAnswerLimit = qint64(256) << 20;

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
    const QString buildDir = QDir(QStringLiteral(SUITE_XLS_BUILD_DIR)).canonicalPath();
    const QString runDir = QDir(appDir).canonicalPath();
    if (!buildDir.isEmpty() && runDir.startsWith(buildDir + u'/'))
        return buildDir + QStringLiteral("/bin/kvxlsread");
    return beside;
}

// Reads the fixed-size little-endian fields of a reader answer without ever passing its end.
struct AnswerCursor
{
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
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | uchar(b[i]);
        *out = v;
        return true;
    }
};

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
                m_error = QStringLiteral("row beyond the last row of a worksheet (%1)")
                                  .arg(MaxSheetRows);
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
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeLimit);
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(timeLimit)) {
        m_error = failed + QStringLiteral(" (the reader program %1 does not start)").arg(program);
        return false;
    }
    QByteArray answer;
    QString fault;
    for (;;) {
        reader.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000)));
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
        reader.waitForFinished(5000);
        m_error = failed + QStringLiteral(" (%1)").arg(fault);
        return false;
    }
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
    if (!parseXlsAnswer(answer, &why)) {
        m_error = failed + QStringLiteral(" (bad answer from the reader: %1)").arg(why);
        return false;
    }
    return true;
}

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
                value = QString::number(qint64(bits));
            } else {
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                value = numberText(d);
            }
        }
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
    const QFileInfo program(xlsReaderProgram());
    return program.isFile() && program.isExecutable();
}

void SheetReader::setXlsReaderForTesting(const QString &program, int timeLimitMs,
                                         qint64 answerLimit)
{
    g_xlsProgram = program;
    g_xlsTimeLimitMs = timeLimitMs;
    g_xlsAnswerLimit = answerLimit;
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
