#include "transfer/data/DataFileWriters.h"

#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/MonoBitmap.h"
#include "transfer/frame/PictureRaster.h"
#include "transfer/frame/Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace transfer::data {

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

std::string priceText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the same double, without an exponent.
        char buf[400];
        const auto r =
                std::to_chars(buf, buf + sizeof buf, value.toDouble(), std::chars_format::fixed);
        return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
    }
    default:
        return value.toString().trimmed().toStdString();
    }
}

ScaleDateTime toScaleDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return ScaleDateTime::nullDate();
    ScaleDateTime out;
    dt.date().getDate(&out.year, &out.month, &out.day);
    const QTime t = dt.time();
    out.hour = t.hour();
    out.minute = t.minute();
    out.second = t.second();
    return out;
}

ScaleDateTime toScaleDateTime(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return toScaleDateTime(*static_cast<const QDateTime *>(value.constData()));
    return toScaleDateTime(value.toDateTime());
}

} // namespace transfer::data

using namespace transfer::data;

namespace {

// Resolves column names once; the writers read tens of columns of up to 100 000 rows. Values
// are read in place where the row source keeps them, and the common column types (int, text,
// double, date-time) are taken as they are stored; anything else goes through QVariant's own
// conversions, so every type reads as it always did.
class Columns
{
public:
    Columns(const RowSource &rows, std::initializer_list<const char16_t *> names) : m_rows(rows)
    {
        for (const char16_t *n : names)
            m_index.push_back(rows.column(QStringView(n)));
    }
    QVariant operator[](int i) const { return m_rows.value(m_index[std::size_t(i)]); }
    // Takes the current row's values at once where the rows keep them side by side; a writer
    // that reads many columns calls this after each seek. Without it every cell is asked for.
    void startRow() const { m_row = m_rows.rowRef(); }
    int toInt(int i) const
    {
        const QVariant *v = cell(i);
        if (!v)
            return 0;
        // The stored type read without a call into the library: most cells are ints.
        const QVariant::Private &d = v->data_ptr();
        if (d.typeInterface() == QMetaType::fromType<int>().iface())
            return *static_cast<const int *>(d.storage());
        return v->toInt();
    }
    std::u16string text(int i) const
    {
        std::u16string out;
        text(i, out);
        return out;
    }
    // Into a string that keeps its buffer from row to row.
    void text(int i, std::u16string &out) const
    {
        const QVariant *v = cell(i);
        if (!v) {
            out.clear();
        } else if (v->data_ptr().typeInterface() == QMetaType::fromType<QString>().iface()) {
            assignTrimmed(*static_cast<const QString *>(v->data_ptr().storage()), out);
        } else if (v->metaType() == QMetaType::fromType<QString>()) {
            assignTrimmed(*static_cast<const QString *>(v->constData()), out);
        } else {
            assignTrimmed(v->toString(), out);
        }
    }
    std::u16string rawText(int i) const { return (*this)[i].toString().toStdU16String(); }
    ScaleDateTime date(int i) const
    {
        const QVariant *v = cell(i);
        return v ? toScaleDateTime(*v) : ScaleDateTime::nullDate();
    }
    // A price scaled for the records; a price that does not fit their field gives 0 and is
    // kept in refusedPrice() for the writer to refuse the file.
    int32_t price(int i, int decimals) const
    {
        const QVariant *v = cell(i);
        if (!v)
            return 0;
        std::optional<int32_t> scaled;
        const QVariant::Private &d = v->data_ptr();
        if (d.typeInterface() == QMetaType::fromType<double>().iface() && !d.is_null)
            scaled = ScaledPriceIfFits(*static_cast<const double *>(d.storage()), decimals);
        else if (!v->isValid() || v->isNull())
            return 0;
        else if (v->metaType() == QMetaType::fromType<double>())
            scaled = ScaledPriceIfFits(*static_cast<const double *>(v->constData()), decimals);
        else if (v->metaType() == QMetaType::fromType<float>())
            scaled = ScaledPriceIfFits(double(*static_cast<const float *>(v->constData())),
                                       decimals);
        else if (v->metaType() == QMetaType::fromType<QString>())
            scaled = textPrice(*static_cast<const QString *>(v->constData()), decimals);
        else
            scaled = ScaledPriceIfFits(priceText(*v), decimals);
        if (scaled)
            return *scaled;
        if (m_refusedPrice.isEmpty())
            m_refusedPrice = QString::fromStdString(priceText(*v));
        return 0;
    }
    // The first price that did not fit, as text; empty while every price fitted.
    const QString &refusedPrice() const { return m_refusedPrice; }

private:
    // The value of column i in the current row; nullptr for a column the rows do not have.
    const QVariant *cell(int i) const
    {
        const int column = m_index[std::size_t(i)];
        if (column < 0)
            return nullptr;
        if (std::size_t(column) < m_row.size())
            return &m_row[std::size_t(column)];
        return askedCell(column);
    }

    // A cell outside the row taken by startRow(): asked of the rows.
    Q_NEVER_INLINE const QVariant *askedCell(int column) const
    {
        static const QVariant none;
        if (!m_row.empty())
            return &none; // the row is shorter than the columns
        if (const QVariant *v = m_rows.valueRef(column))
            return v;
        m_scratch = m_rows.value(column);
        return &m_scratch;
    }

    static void assignTrimmed(const QString &s, std::u16string &out)
    {
        QStringView v(s);
        while (!v.isEmpty() && v.front().unicode() <= 0x20)
            v = v.sliced(1);
        while (!v.isEmpty() && v.back().unicode() <= 0x20)
            v.chop(1);
        out.assign(reinterpret_cast<const char16_t *>(v.utf16()), std::size_t(v.size()));
    }

    // A price held as text: trimmed as QString::trimmed() does; a short plain-ASCII text is
    // narrowed on the stack, anything else takes the general path.
    static std::optional<int32_t> textPrice(const QString &s, int decimals)
    {
        const QStringView v = QStringView(s).trimmed();
        std::array<char, 64> buf;
        if (std::size_t(v.size()) > buf.size())
            return ScaledPriceIfFits(priceText(s), decimals);
        std::size_t n = 0;
        for (const QChar ch : v) {
            if (ch.unicode() >= 0x80)
                return ScaledPriceIfFits(priceText(s), decimals);
            buf[n++] = static_cast<char>(ch.unicode());
        }
        return ScaledPriceIfFits(std::string_view(buf.data(), n), decimals);
    }

    const RowSource &m_rows;
    std::vector<int> m_index;
    mutable std::span<const QVariant> m_row; // set by startRow(), empty otherwise
    mutable QVariant m_scratch;
    mutable QString m_refusedPrice;
};

// The open target file of one writer call.
class Target
{
public:
    Target(const QString &path, QString *errorText) : m_path(path), m_errorText(errorText) { }
    ~Target()
    {
        if (m_file.isOpen())
            (void)m_file.close(); // finish() was not reached: the file is abandoned
    }

    bool open()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath()); // a failure shows at the open
        if (m_file.open(QFile::encodeName(m_path).toStdString()))
            return true;
        setError(QStringLiteral("cannot create %1: %2")
                         .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }

    DataBlockFile &file() { return m_file; }

    // Closes the file: 0, or -2 (and the partial file removed) when a write or the close failed.
    int finish(int result = 0)
    {
        if (!m_file.close()) {
            setError(QStringLiteral("cannot write %1 completely").arg(m_path));
            QFile::remove(m_path);
            return -2;
        }
        return result;
    }

    // Drops the file, none of which may be sent: a price of PLU pluNr does not fit.
    int refusePrice(int pluNr, const QString &price, int decimals)
    {
        (void)m_file.close(); // the file is dropped below
        QFile::remove(m_path);
        setError(QStringLiteral("商品 %1 的价格 %2 超出秤的价格范围（%3 位小数），未下发！")
                         .arg(pluNr)
                         .arg(price)
                         .arg(decimals));
        return -4;
    }

    void setError(const QString &text)
    {
        if (m_errorText)
            *m_errorText = text;
    }

private:
    QString m_path;
    QString *m_errorText;
    DataBlockFile m_file;
};

int nothingToWrite(QString *errorText, const QString &why = QStringLiteral("no rows to write"))
{
    if (errorText)
        *errorText = why;
    return -1;
}

// Restores the rows' current row when the writer is done.
class KeepRow
{
public:
    explicit KeepRow(RowSource &rows) : m_rows(rows), m_row(rows.at()) { }
    ~KeepRow()
    {
        if (m_row >= 0 && !m_rows.seek(m_row))
            m_rows.seek(m_rows.rowCount() - 1); // the row has gone: stay on the last one
    }

private:
    RowSource &m_rows;
    int m_row;
};

template <class Record>
bool writeClearing(DataBlockFile &f)
{
    return f.writeClearingBlock(tableCodeValue(Record::Code), Record::Size);
}

// Walks every row (modes 1, 2) or the selected rows (modes 3, 4), handing each to fill.
template <class Fill>
void walk(RowSource &rows, bool selected, const QList<int> &selection, const WriterPump &pump,
          Fill fill)
{
    int done = 0;
    const auto one = [&] {
        fill();
        if (++done % 50 == 0 && pump)
            pump();
    };
    if (selected) {
        for (const int row : selection)
            if (rows.seek(row))
                one();
    } else {
        for (int row = 0; rows.seek(row); ++row)
            one();
    }
}

// Fills p from the current row; p is reused from row to row so its texts keep their buffers.
void pluRecord(const Columns &c, int decimals, PluDownloadRecord &p)
{
    c.startRow();
    int i = 0;
    p.pluNr = c.toInt(i++);
    c.text(i++, p.ean);
    p.departmentNr = c.toInt(i++);
    p.groupNr = c.toInt(i++);
    c.text(i++, p.name1);
    c.text(i++, p.name2);
    p.unitPrice1 = c.price(i++, decimals);
    p.unitPrice2 = c.price(i++, decimals);
    for (auto &n : p.labelNr)
        n = c.toInt(i++);
    for (auto &n : p.graphic)
        n = c.toInt(i++);
    p.pluType = c.toInt(i++);
    p.fixWeight = c.toInt(i++);
    p.barcodeNr = c.toInt(i++);
    p.tareNr = c.toInt(i++);
    c.text(i++, p.countUnit);
    for (PluDateField *d : { &p.packetDate, &p.sellByDate, &p.useByDate }) {
        d->flag = c.toInt(i++);
        d->type = c.toInt(i++);
        d->offsetDays = c.toInt(i++);
        d->date = c.date(i++);
    }
    p.extractTextNr = c.toInt(i++);
    p.nfNr = c.toInt(i++);
    p.specialPriceStartDate = c.date(i++);
    p.specialPriceEndDate = c.date(i++);
    p.specialPrice = c.price(i++, decimals);
    p.changePriceFlag = c.toInt(i++);
    p.discountFlag = c.toInt(i++);
    p.specialPriceFlag = c.toInt(i++);
    p.traceabilityPrintFlag = c.toInt(i++);
    p.weightUnitFlag = c.toInt(i++);
}

Columns pluColumns(const RowSource &rows)
{
    return Columns(rows,
                   { u"PluNr",
                     u"EAN",
                     u"DepartmentNr",
                     u"GroupNr",
                     u"Name1",
                     u"Name2",
                     u"UnitPrice1",
                     u"UnitPrice2",
                     u"LabelNr1",
                     u"LabelNr2",
                     u"LabelNr3",
                     u"Graphic1",
                     u"Graphic2",
                     u"Graphic3",
                     u"PluType",
                     u"FixWeight",
                     u"BarcodeNr",
                     u"TareNr",
                     u"CountUnit",
                     u"PrintPacketDateFlag",
                     u"PrintPacketDateType",
                     u"PrintPacketDateOffset",
                     u"PrintPacketDate",
                     u"PrintSellByDateFlag",
                     u"PrintSellByDateType",
                     u"PrintSellByDateOffset",
                     u"PrintSellByDate",
                     u"PrintUseByDateFlag",
                     u"PrintUseByDateType",
                     u"PrintUseByDateOffset",
                     u"PrintUseByDate",
                     u"ExtractTextNr",
                     u"NFNr",
                     u"SpecialPriceStartdate",
                     u"SpecialPriceenddate",
                     u"SpecialPrice",
                     u"ChangePriceFlag",
                     u"DiscountFlag",
                     u"SpecialPriceFlag",
                     u"TraceablityPrintFlag",
                     u"WeightUnitFlag" });
}

bool validMode(int mode, int last)
{
    return mode >= 0 && mode <= last;
}

// The shared shape of the writers that put one record of a row into each block, optionally
// after a clearing block (mode 0 clear only, 1 rows only, 2 both; -1 rows, no mode).
template <class Record, class Make>
int writeRowPerBlock(RowSource &rows, const QString &file, int mode, QString *errorText, Make make)
{
    if (mode > 2 || mode < -1)
        return nothingToWrite(errorText, QStringLiteral("unknown mode %1").arg(mode));
    const bool clear = mode == 0 || mode == 2;
    const bool records = mode != 0;
    if (records && !rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    if (clear)
        (void)writeClearing<Record>(target.file()); // a failure is sticky: finish() reports it
    if (records) {
        BlockPacker packer(target.file(), tableCodeValue(Record::Code), Record::Size, 1);
        for (int row = 0; rows.seek(row); ++row)
            make().encode(packer.nextRecord());
        (void)packer.flush(); // a failed block stays in the file; finish() reports it
    }
    return target.finish();
}

} // namespace

int WritePluFile(RowSource &rows, const QList<int> &selection, const QString &file, int mode,
                 int unitPriceDotNum, QString *errorText, const WriterPump &pump)
{
    if (!validMode(mode, 4))
        return nothingToWrite(errorText, QStringLiteral("unknown mode %1").arg(mode));
    if (mode >= 1 && !rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    if (mode == 0 || mode == 2 || mode == 4)
        writeClearing<PluDownloadRecord>(target.file());
    if (mode >= 1) {
        const Columns c = pluColumns(rows);
        BlockPacker packer(target.file(), tableCodeValue(PluDownloadRecord::Code),
                           PluDownloadRecord::Size, PluDownloadRecord::PerBlock);
        PluDownloadRecord p;
        int refusedPlu = 0;
        walk(rows, mode >= 3, selection, pump, [&] {
            if (!c.refusedPrice().isEmpty())
                return;
            pluRecord(c, unitPriceDotNum, p);
            if (!c.refusedPrice().isEmpty())
                refusedPlu = p.pluNr;
            else
                p.encode(packer.nextRecord());
        });
        if (!c.refusedPrice().isEmpty())
            return target.refusePrice(refusedPlu, c.refusedPrice(), unitPriceDotNum);
        (void)packer.flush(); // a failed block stays in the file; finish() reports it
    }
    return target.finish();
}

int WritePluDeleteFile(RowSource &rows, const QList<int> &selection, const QString &file,
                       QString *errorText, const WriterPump &pump)
{
    if (!rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    const Columns c(rows, { u"PluNr" });
    BlockPacker packer(target.file(), tableCodeValue(PluDeleteRecord::Code), PluDeleteRecord::Size,
                       PluDeleteRecord::PerBlock, FrameOperation::DeleteList);
    walk(rows, true, selection, pump,
         [&] { PluDeleteRecord{ c.toInt(0) }.encode(packer.nextRecord()); });
    (void)packer.flush(); // a failed block stays in the file; finish() reports it
    return target.finish();
}

int WriteAiPluFile(RowSource &rows, const QList<int> &selection, const QString &file, int mode,
                   int unitPriceDotNum, QString *errorText, const WriterPump &pump)
{
    if (!validMode(mode, 4))
        return nothingToWrite(errorText, QStringLiteral("unknown mode %1").arg(mode));
    if (mode >= 1 && !rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    if (mode == 0 || mode == 2 || mode == 4)
        writeClearing<AiPluRecord>(target.file());
    if (mode >= 1) {
        const Columns c(rows,
                        { u"PluNr", u"Name1", u"UnitPrice", u"PluType", u"KVGroup", u"Category" });
        QList<std::array<int, 4>> entryColumns;
        for (int k = 1; k <= AiPluRecord::EntryCount; ++k) {
            const QString n = QString::number(k);
            entryColumns.append({ rows.column(QStringLiteral("AI_key_Prio") + n),
                                  rows.column(QStringLiteral("AI_key_key") + n),
                                  rows.column(QStringLiteral("AI_key_keyname") + n),
                                  rows.column(QStringLiteral("AI_key_keyFrq") + n) });
        }
        BlockPacker packer(target.file(), tableCodeValue(AiPluRecord::Code), AiPluRecord::Size, 1);
        int refusedPlu = 0;
        walk(rows, mode >= 3, selection, pump, [&] {
            if (!c.refusedPrice().isEmpty())
                return;
            AiPluRecord a;
            a.pluNr = c.toInt(0);
            a.name1 = c.text(1);
            a.unitPrice = c.price(2, unitPriceDotNum);
            if (!c.refusedPrice().isEmpty()) {
                refusedPlu = a.pluNr;
                return;
            }
            a.pluType = c.toInt(3);
            a.kvGroup = c.text(4);
            a.category = c.text(5);
            for (int k = 0; k < AiPluRecord::EntryCount; ++k) {
                auto &e = a.entries[std::size_t(k)];
                const auto &col = entryColumns[k];
                e.priority = rows.value(col[0]).toInt();
                e.key = rows.value(col[1]).toInt();
                e.keyName = trimText(rows.value(col[2]).toString()).toStdU16String();
                e.frequency = rows.value(col[3]).toInt();
            }
            a.encode(packer.nextRecord());
        });
        if (!c.refusedPrice().isEmpty())
            return target.refusePrice(refusedPlu, c.refusedPrice(), unitPriceDotNum);
        (void)packer.flush(); // a failed block stays in the file; finish() reports it
    }
    return target.finish();
}

int WriteExtraTextFile(RowSource &rows, const QString &file, int mode, QString *errorText)
{
    const Columns c(rows,
                    { u"ETNr", u"ETText1", u"ETText2", u"ETText3", u"ETText4", u"ETText5",
                      u"ETText6", u"ETText7", u"ETText8" });
    return writeRowPerBlock<ExtraTextRecord>(rows, file, mode, errorText, [&] {
        std::array<std::u16string, 8> segments;
        for (int k = 0; k < 8; ++k)
            segments[std::size_t(k)] = c.text(k + 1);
        return ExtraTextRecord{ c.toInt(0), ExtraTextRecord::joinSegments(segments) };
    });
}

int WriteBarcodeFile(RowSource &rows, const QString &file, QString *errorText)
{
    const Columns c(rows,
                    { u"Nr", u"Type", u"ArticleShift", u"TotalPriceShift", u"QTYShift", u"NetShift",
                      u"PriceShift", u"BarcodeFmt" });
    return writeRowPerBlock<BarcodeFormatRecord>(rows, file, -1, errorText, [&] {
        return BarcodeFormatRecord{ c.toInt(0), c.toInt(1), c.toInt(2), c.toInt(3),
                                    c.toInt(4), c.toInt(5), c.toInt(6), c.text(7) };
    });
}

int WriteTareFile(RowSource &rows, const QString &file, QString *errorText)
{
    if (!rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    const Columns c(rows, { u"TareNr", u"TareValue" });
    // All tares fit one block (160 of them); a larger table goes on in further blocks rather
    // than being cut or overrunning the block.
    BlockPacker packer(target.file(), tableCodeValue(TareRecord::Code), TareRecord::Size,
                       TareRecord::PerBlock);
    for (int row = 0; rows.seek(row); ++row)
        TareRecord{ c.toInt(0), c.toInt(1) * 10 }.encode(packer.nextRecord());
    (void)packer.flush(); // a failed block stays in the file; finish() reports it
    return target.finish();
}

int WriteTraceCodeFile(RowSource &rows, const QString &file, bool isPublic, int mode,
                       QString *errorText)
{
    const Columns c(rows, { u"TraceIndex", u"TraceCode", u"TraceDesc" });
    if (isPublic)
        return writeRowPerBlock<PublicTraceCodeRecord>(rows, file, mode, errorText, [&] {
            PublicTraceCodeRecord r;
            r.traceIndex = c.text(0);
            r.traceCode = c.text(1);
            r.traceDesc = c.text(2);
            return r;
        });
    return writeRowPerBlock<PrivateTraceCodeRecord>(rows, file, mode, errorText, [&] {
        PrivateTraceCodeRecord r;
        r.traceIndex = c.text(0);
        r.traceCode = c.text(1);
        r.traceDesc = c.text(2);
        return r;
    });
}

int WriteVendorFile(RowSource &rows, const QString &file, QString *errorText)
{
    const Columns c(rows, { u"VendorNr", u"VendorPwd", u"VendorName" });
    return writeRowPerBlock<OperatorRecord>(rows, file, -1, errorText, [&] {
        return OperatorRecord{ c.toInt(0), c.text(1), c.text(2) };
    });
}

int WriteShopExtFile(RowSource &rows, const QString &file, QString *errorText)
{
    const Columns c(rows, { u"ShopExtNr", u"ShopExtText" });
    return writeRowPerBlock<ShopExtTextRecord>(rows, file, -1, errorText, [&] {
        return ShopExtTextRecord{ c.toInt(0), c.text(1) };
    });
}

namespace {

template <class Record>
int writeOneRecord(const Record &record, const QString &file, QString *errorText)
{
    Target target(file, errorText);
    if (!target.open())
        return -2;
    std::array<uint8_t, Record::Size> bytes;
    record.encode(bytes);
    // A failed write is sticky in the file: finish() reports it.
    (void)target.file().writeRecords(tableCodeValue(Record::Code), Record::Size, bytes);
    return target.finish();
}

} // namespace

int WriteTextFile1211(const QString &text, int index, const QString &file, QString *errorText)
{
    return writeOneRecord(TicketTextRecord{ index, text.toStdU16String() }, file, errorText);
}

int WriteTextFile1212(int storeNr, int logoNr, const QString &text, const QString &file,
                      QString *errorText)
{
    return writeOneRecord(ShopNameRecord{ storeNr, logoNr, text.toStdU16String() }, file,
                          errorText);
}

int WriteTextFile1213(const QString &text, const QString &file, QString *errorText)
{
    return writeOneRecord(RunningMessageRecord{ text.toStdU16String() }, file, errorText);
}

int WriteClockFile(const QString &file, const QDateTime &now, QString *errorText)
{
    return writeOneRecord(ClockRecord{ toScaleDateTime(now) }, file, errorText);
}

int WritePictureFile(RowSource &rows, const QString &file, int mode, QString *errorText,
                     const WriterPump &pump)
{
    if (!validMode(mode, 2))
        return nothingToWrite(errorText, QStringLiteral("unknown mode %1").arg(mode));
    if (mode >= 1 && !rows.isUsable())
        return nothingToWrite(errorText);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    if (mode != 1)
        writeClearing<PictureChunkRecord>(target.file());
    if (mode >= 1) {
        const Columns c(rows, { u"PicNr", u"Pic" });
        std::vector<uint8_t> raster(MaxRasterBytes);
        BlockPacker packer(target.file(), tableCodeValue(PictureChunkRecord::Code),
                           PictureChunkRecord::Size, 1);
        for (int row = 0; rows.seek(row); ++row) {
            const QByteArray pic = c[1].toByteArray();
            const auto bmp = ParseMonoBmp({ reinterpret_cast<const uint8_t *>(pic.constData()),
                                            std::size_t(pic.size()) });
            if (!bmp) {
                // A picture the scale cannot take: refuse the file rather than send a gap.
                target.finish();
                QFile::remove(file);
                return nothingToWrite(
                        errorText,
                        QStringLiteral("picture %1 is not a monochrome bitmap").arg(c.toInt(0)));
            }
            const std::size_t n = BitmapToRaster(bmp->view(), raster);
            for (const auto &chunk : RasterToChunks(c.toInt(0), std::span(raster).first(n)))
                chunk.encode(packer.nextRecord());
            if (pump)
                pump();
        }
        (void)packer.flush(); // a failed block stays in the file; finish() reports it
    }
    return target.finish();
}

int WritePresetKeyFile(RowSource &rows, int rowCount, int colCount, const QString &file,
                       QString *errorText)
{
    if (!rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    writeClearing<PresetKeyRecord>(target.file());
    const Columns c(rows, { u"Layer", u"Row", u"Col", u"KeyType", u"KeyValue", u"KeyDesc" });
    BlockPacker packer(target.file(), tableCodeValue(PresetKeyRecord::Code), PresetKeyRecord::Size,
                       PresetKeyRecord::PerBlock);
    for (int row = std::max(rows.at(), 0); rows.seek(row); ++row) {
        const int keyRow = c.toInt(1);
        const int keyCol = c.toInt(2);
        if (keyRow > rowCount || keyCol > colCount)
            continue;
        PresetKeyRecord{ c.toInt(0) - 1, keyRow, keyCol, c.toInt(3), c.text(4), c.text(5) }.encode(
                packer.nextRecord());
    }
    (void)packer.flush(); // a failed block stays in the file; finish() reports it
    const int result = target.finish(packer.recordsWritten() > 0 ? 0 : -3);
    if (result == -3 && errorText)
        *errorText = QStringLiteral("no key lies inside the keyboard");
    return result;
}

int WriteLayoutGroupFile(RowSource &rows, const QString &file, QString *errorText)
{
    if (!rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    writeClearing<LayoutGroupRecord>(target.file());
    const Columns c(rows, { u"groupno", u"position", u"groupname" });
    BlockPacker packer(target.file(), tableCodeValue(LayoutGroupRecord::Code),
                       LayoutGroupRecord::Size, LayoutGroupRecord::PerBlock);
    // One block: groups after the 24th do not fit the scale's screen and are not sent.
    int written = 0;
    for (int row = std::max(rows.at(), 0); written < LayoutGroupRecord::PerBlock && rows.seek(row);
         ++row, ++written)
        LayoutGroupRecord{ c.toInt(0), c.toInt(1), c.rawText(2) }.encode(packer.nextRecord());
    (void)packer.flush(); // a failed block stays in the file; finish() reports it
    return target.finish(written > 0 ? 0 : -1);
}

int WriteLayoutSubgroupFile(RowSource &rows, const QString &file, QString *errorText)
{
    if (!rows.isUsable())
        return nothingToWrite(errorText);
    KeepRow keep(rows);
    Target target(file, errorText);
    if (!target.open())
        return -2;
    writeClearing<LayoutKeyRecord>(target.file());
    const Columns c(rows,
                    { u"groupno", u"subgroupno", u"position", u"RecType", u"plunr",
                      u"PluNameOrSubgroupname" });
    BlockPacker packer(target.file(), tableCodeValue(LayoutKeyRecord::Code), LayoutKeyRecord::Size,
                       LayoutKeyRecord::PerBlock);
    for (int row = std::max(rows.at(), 0); rows.seek(row); ++row) {
        LayoutKeyRecord k;
        k.runningNr = row + 1;
        k.groupNo = c.toInt(0);
        k.subgroupNo = c.toInt(1);
        k.position = c.toInt(2);
        k.keyKind = LayoutKeyRecord::kindOfRecType(c.toInt(3));
        k.pluNr = c.toInt(4);
        k.text = c.rawText(5);
        k.encode(packer.nextRecord());
    }
    (void)packer.flush(); // a failed block stays in the file; finish() reports it
    return target.finish(packer.blocksWritten() > 0 ? 0 : -1);
}

int WriteLayoutClearFile(const QString &file, int tableCode, QString *errorText)
{
    Target target(file, errorText);
    if (!target.open())
        return -2;
    if (tableCode == tableCodeValue(ScaleTableCode::LayoutGroup))
        writeClearing<LayoutGroupRecord>(target.file());
    else if (tableCode == tableCodeValue(ScaleTableCode::LayoutKey))
        writeClearing<LayoutKeyRecord>(target.file());
    else {
        target.finish();
        return nothingToWrite(errorText,
                              QStringLiteral("no layout table has the code %1").arg(tableCode));
    }
    return target.finish();
}
