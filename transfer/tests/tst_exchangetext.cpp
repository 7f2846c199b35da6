// Flag-0 texts turned into data blocks: the blocks equal those the PLU and extra-text writers
// make from the same lines read by the line codecs, and every refusal names its line.

#include "core/exchange/PluRecord.h"
#include "core/exchange/PluText.h"
#include "core/tests/GbkTestSupport.h"
#include "core/text/Gbk.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/link/ExchangeText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace transfer::link;
using namespace testbytes;

namespace {

// The file's bytes, empty when it cannot be read.
QByteArray readAll(const QString &path)
{
    return readFile(path, {});
}

// The lines of a text file as the PLU data files screen splits them (CR LF or LF; blank lines
// dropped), decoded.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList out;
    // QByteArray::split leaves the CR of a CR LF line at the end of each piece, so it is cut off
    // below before decoding; a line ended by LF alone passes unchanged.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line of blanks and tabs counts as blank too, so the " \t" line of the data rows gives
        // no record here.
        if (line.trimmed().isEmpty())
            continue;
        out << QString::fromStdU16String(text::gbkToUtf16(line.toStdString()));
    }
    return out;
}

// The data file the PLU writer makes from the records the line codec reads, every row, no
// clearing block: what a flag-0 PLU text has to become.
QByteArray writtenPluFile(const QStringList &lines, const QString &file)
{
    // The column list and each row appended below run over the same column indexes, so value c of
    // a row belongs to column name c. Changing the order of one without the other would put values
    // under wrong names.
    QStringList columns;
    for (const char *name : exchange::ColumnNames)
        columns << QString::fromLatin1(name);
    RecordRowSource rows(columns, {});
    for (const QString &line : lines) {
        PluRecord r;
        // A line the codec refuses makes the whole result empty. The caller checks for non-empty
        // bytes, so a data row with an unreadable line fails the test instead of comparing two
        // half-built files.
        if (exchange::parseStandardLine(line, r))
            return {};
        QVariantList row;
        for (int c = 0; c < exchange::ColumnCount; ++c) {
            // The five date columns are passed as the QDateTime members of the record; the other
            // columns go through columnValue.
            const bool date = c == exchange::ColPrintPacketDate || c == exchange::ColPrintSellByDate
                    || c == exchange::ColPrintUseByDate || c == exchange::ColSpecialPriceStartdate
                    || c == exchange::ColSpecialPriceenddate;
            if (!date) {
                row << r.columnValue(c);
                continue;
            }
            // Only the five date columns get this far, so the last branch can take
            // SpecialPriceenddate without testing for it.
            const QDateTime d = c == exchange::ColPrintPacketDate ? r.PrintPacketDate
                    : c == exchange::ColPrintSellByDate           ? r.PrintSellByDate
                    : c == exchange::ColPrintUseByDate            ? r.PrintUseByDate
                    : c == exchange::ColSpecialPriceStartdate     ? r.SpecialPriceStartdate
                                                                  : r.SpecialPriceenddate;
            row << d;
        }
        rows.append(row);
    }
    // The closing 2 has to stay equal to the 2 that the test passes to TextFileToBlocks, otherwise
    // the two outputs are not comparable.
    if (WritePluFile(rows, {}, file, 1, 2) != 0)
        return {};
    return readAll(file);
}

QByteArray blocksOf(const std::vector<uint8_t> &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

} // namespace

// Each test writes a text into m_dir, runs TextFileToBlocks on it and checks the result code, 0
// for success and 3 for a refusal, together with the error text or the blocks. For accepted texts
// the expected bytes come from the line codec and the data file writers, so a change to either
// path that the other does not follow shows up here.
class tst_ExchangeText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // A row has to be a text that the line codec accepts, since the expected file is built from
    // it. The texts are kept as QString and turned into GBK in the test.
    void pluTextAsTheWriterWritesIt_data()
    {
        QTest::addColumn<QString>("text");
        // This line fills all 42 fields: the name is field 5, the first date field 22 and the
        // second name field 42. A bare comma would start another field and a bare line end another
        // record, so the texts hold [<2c>] and [<BR>] instead.
        const QString full = "5,2001,1,2,鸡蛋[<2c>]散装,8.8,0,1,0,0,0,0,0,1,0,0,0,斤,1,1,2,"
                             "2024-03-05 08:09:10,0,0,0,,0,0,0,,3,0,,,,1,0,0,0,2,0,说明'一[<BR>]二";
        QTest::newRow("one full line") << full + "\r\n";
        // The five records are 5, 6, 7, 8 and 9. A 1300-byte block has room for at most two PLU
        // records of 480 bytes, so an odd count leaves a block part filled.
        QTest::newRow("odd count over several blocks, LF and CR LF, no final line end")
                << full + "\r\n6,,,,甲\n7,,,,乙\r\n\r\n8,,,,丙\r\n \t\r\n9";
        QTest::newRow("texts escaped in any case, blanks and controls around them")
                << "10, 69 01 ,1,2,\t名[<BR>]称[<2C>]甲 ,1,2,,,,,,,,,,,  "
                   "个\x01,,,,,,,,,,,,,,,,,,,,,,,"
                   " 第二[<br>]名'称 \r\n";
        QTest::newRow("a lone number and 41 fields")
                << "7\r\n8,,,,Pushrun,1.5,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";
        QTest::newRow("fields past the 42nd ignored") << "11,,,,a,1,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
                                                         ",,,,,,名二,x,y,z\r\n";
        // The dates are fields 22, 26, 30, 33 and 34. This row fills the first four, each in
        // another form, and leaves field 34 empty.
        QTest::newRow("date forms and empty dates")
                << "12,,,,a,1,2,,,,,,,,,,,,1,1,3,20240229,1,0,-2,2024/12/31 23:59,1,1,0,"
                   "2024.01.02T07:08:09.123,,,2024-05-06,,1.25,1,1,1,1,3,2,b\r\n";
        // Prices are fields 6, 7 and 35. The test only asks that both paths agree on them and
        // states no scaled value.
        QTest::newRow("prices: rounding, sign, exponent, not a number")
                << "13,,,,a,12.345,-3.5,,,,,,,,,,,,,,,,,,,,,,,,,,,,1e2\r\n"
                   "14,,,,b,abc, 7 ,,,,,,,,,,,,,,,,,,,,,,,,,,,,.5\r\n";
        QTest::newRow("numbers with signs, blanks and trailing text, flags only when 1")
                << "15,,+3, -4,a,1,,7x,,,,,,2,100,9,8,,2,1,-7,,,,,,,,,,99,1,,,,1,2,1,0,17\r\n";
        // U+3000 is the ideographic space and ３ a full-width digit. Both take two bytes in GBK, so
        // reading the raw bytes and reading the decoded text could easily give different results
        // here.
        QTest::newRow("characters other than ASCII around numbers, prices and dates")
                << "16号,,３,2甲,a,\u300012.5\u3000,1号,,,,,,,1,,,,,,,,"
                   "\u30002024-03-05 08:09:10\u3000,,,,\u30002024-03-05\r\n"
                   "17,,,,b,１２,,,,,,,,,,,,,,,,,,,,,,,,,,,,,5\u3000\r\n";
        // 99999999 is the highest PLU number accepted, and the next two numbers are the ends of a
        // 32-bit integer. At 2 decimals 12345678.123456789 comes to about 1234567812, still below
        // 2147483647.
        QTest::newRow("limits of numbers, long and unusual prices, dates by other forms")
                << "99999999,,-2147483648,2147483647,a,+3,5.,,,,,,,,,,,,,,,2024-3-5,,,,"
                   "2024-03-05T08:09:10,,,,2024-03-05  08:09,,,2000-02-29,2000-02-29 23:59:59,"
                   "12345678.123456789\r\n"
                   "18,,,,b,0.000000000000000001,00012.50,,,,,,,,,,,,,,,,,,,,,,,,,,,,-0\r\n"
                   "19,,,,c,\t7\t,\t00012.50\v,,,,,,,,,,,,,,,,,,,,,,,,,,,,\t-0.5\r\n"
                   "20,,,,d,,,,,,,,,,,,,,,,,\t2024-03-05 08:09:10\f,,,,\t2024-03-06\r\n";
        // Every double-byte character of GBK once, in the second name, in runs of 100.
        QString all;
        // The ranges also take in pairs that are no character, such as those with trail 0x7F. The
        // converter's valid flag drops them, so the text holds only what can be encoded again.
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = { char(lead), char(trail) };
                bool valid = false;
                const std::u16string c = text::gbkToUtf16(std::string_view(pair, 2), &valid);
                if (valid)
                    all += QString::fromStdU16String(c);
            }
        QString lines;
        // A GBK pair decodes to one UTF-16 unit, so a cut every 100 units splits no character. n
        // counts from 1 because 0 is no PLU number. The whole run goes into field 42, and its
        // first 8, 28 and 2 characters also fill fields 2, 5 and 18.
        for (qsizetype at = 0, n = 1; at < all.size(); at += 100, ++n)
            lines +=
                    QString("%1,%2,,,%3,1,,,,,,,,,,,,%4,,,,,,,,,,,,,,,,,,,,,,,,%5\r\n")
                            .arg(n)
                            .arg(all.mid(at, 8), all.mid(at, 28), all.mid(at, 2), all.mid(at, 100));
        QTest::newRow("every GBK character") << lines;
    }

    // The blocks of a flag-0 PLU text are byte for byte the data file the send command writes
    // from the same records.
    void pluTextAsTheWriterWritesIt()
    {
        QFETCH(QString, text);
        const QByteArray bytes = gbk(text);
        QVERIFY(putBytes(path("plu.txt"), bytes));
        const QByteArray expected = writtenPluFile(linesOf(bytes), path("plu.bin"));
        // Both writtenPluFile and readAll report failure as an empty array, so this check has to
        // come before the comparison.
        QVERIFY(!expected.isEmpty());
        std::vector<uint8_t> blocks;
        QString error;
        QCOMPARE(TextFileToBlocks(1207, path("plu.txt"), 2, blocks, &error), 0);
        QVERIFY(error.isEmpty());
        QCOMPARE(blocksOf(blocks), expected);
    }

    void extraTextAsTheWriterWritesIt()
    {
        // The marks appear in upper and lower case, one blank line lies between records, and the
        // last record has no line end.
        const QByteArray bytes =
                gbk("12,abc[<pr>]d[<2C>]e[<br>]f[<pr>][<pr>] x \r\n7,a[<2C>]b\r\n8,p,q\n\r\n9,"
                    "配料[<PR>]糖'");
        QVERIFY(putBytes(path("kv.Et"), bytes));
        QStringList columns{ "ETNr" };
        for (int k = 1; k <= 8; ++k)
            columns << QString("ETText%1").arg(k);
        RecordRowSource rows(columns, {});
        for (const QString &line : linesOf(bytes)) {
            // The codec's result is false when the line was read, hence the negation.
            exchange::EtTextRecord et;
            QVERIFY(!exchange::parseEtLine(line, et));
            QVariantList row{ et.Number };
            for (const QString &t : et.Texts)
                row << t;
            rows.append(row);
        }
        QCOMPARE(WriteExtraTextFile(rows, path("et.bin"), 1), 0);
        std::vector<uint8_t> blocks;
        // The error pointer is null here, so a successful call must also work for a caller that
        // wants no message.
        QCOMPARE(TextFileToBlocks(1209, path("kv.Et"), 2, blocks, nullptr), 0);
        QCOMPARE(blocksOf(blocks), readAll(path("et.bin")));
    }

    // Code 1207 selects the PLU text and 1209 the extra text. The input is raw bytes, since
    // several rows hold bytes that no QString could be encoded to.
    void refused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = "1,,,,a,1\r\n";
        // A line holding only the byte 0x1A is neither a record nor a bad line: the text is
        // refused for being empty, not for its third line.
        QTest::newRow("no record")
                << 1207 << QByteArray("\r\n \t\r\n\x1A\r\n") << "the PLU text holds no record";
        QTest::newRow("no extra text")
                << 1209 << QByteArray("\r\n") << "the extra-text text holds no record";
        QTest::newRow("bad date on the second line")
                << 1207 << good + "2,,,,b,1,,,,,,,,,,,,,,,,yesterday\r\n"
                << "line 2: field 22 (PrintPacketDate): \"yesterday\" is not a date-time "
                   "(yyyy-MM-dd hh:mm:ss)";
        QTest::newRow("PLU number out of range")
                << 1207 << QByteArray("0,,,,a\r\n")
                << "line 1: field 1 (PluNr): \"0\" is not a PLU number (1 to 99999999)";
        QTest::newRow("bytes that are not GBK") << 1207 << good + good + QByteArray("3,,,,\x81\r\n")
                                                << "line 3: bytes that are not GBK text";
        QTest::newRow("a lead byte at the line end") << 1207 << QByteArray("1,,,,a\x81\n") + good
                                                     << "line 1: bytes that are not GBK text";
        // Both lines are bad in different ways; the earlier line decides the message, whatever the
        // kind of error.
        QTest::newRow("a bad line before bytes that are not GBK")
                << 1207 << QByteArray("1,,,,a,1,,,,,,,,,,,,,,,,x\r\n4,,,,\xFF\r\n")
                << "line 1: field 22 (PrintPacketDate): \"x\" is not a date-time "
                   "(yyyy-MM-dd hh:mm:ss)";
        // The length counts the line end: 5 bytes of "2,,,,", 4100 letters and CR LF make 4107.
        QTest::newRow("line too long") << 1207 << good + "2,,,," + QByteArray(4100, 'a') + "\r\n"
                                       << "line 2: 4107 bytes, at most 4096";
        // At 2 decimals 99999999 becomes 9999999900, beyond the 2147483647 a 32-bit price can
        // hold. This message names the PLU number, not the line.
        QTest::newRow("price too large for the record")
                << 1207 << good + "77,,,,b,1,99999999\r\n" + good
                << "writer result -4 商品 77 的价格 99999999 超出秤的价格范围（2 "
                   "位小数），未下发！";
        QTest::newRow("a bad line after a price too large comes first")
                << 1207 << QByteArray("77,,,,b,99999999\r\n2,,,,b,1,,,,,,,,,,,,,,,,z\r\n")
                << "line 2: field 22 (PrintPacketDate): \"z\" is not a date-time "
                   "(yyyy-MM-dd hh:mm:ss)";
        QTest::newRow("extra text without a comma")
                << 1209 << QByteArray("5,a\r\nnocomma\r\n")
                << "line 2: no comma after the extra-text number";
    }

    // A byte pair is taken where the code-page converter takes it and refused where it refuses
    // it, in a text field and in a number field alike: the trail-byte limits of leads from
    // across the range.
    void gbkAsTheConverterReadsIt()
    {
        const auto valid = [](const QByteArray &bytes) {
            bool ok = false;
            text::gbkToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())), &ok);
            return ok;
        };
        // Two single bytes and 9 leads with 10 trails each make 92 cases. GBK trails run from 0x40
        // to 0x7E and from 0x80 to 0xFE, so the list holds the values on both sides of each limit,
        // and 0x2C, which is also the field separator.
        QList<QByteArray> pairs{ "\x80", "\xFF" };
        for (char lead : QByteArray("\x81\xA1\xA2\xA6\xA8\xAA\xD7\xF8\xFE"))
            for (char trail : QByteArray("\x2C\x3F\x40\x7E\x7F\x80\xA0\xA1\xFE\xFF"))
                pairs << QByteArray(1, lead) + trail;
        int refused = 0;
        for (const QByteArray &pair : pairs) {
            const bool ok = valid(pair);
            refused += ok ? 0 : 1;
            // The pair is placed once in the name, field 5, and once in the price, field 6.
            for (const QByteArray &line :
                 { "1,,,,a" + pair + "b\r\n", "1,,,,a," + pair + "\r\n" }) {
                QVERIFY(putBytes(path("pair.txt"), line));
                std::vector<uint8_t> blocks;
                QString error;
                const int r = TextFileToBlocks(1207, path("pair.txt"), 2, blocks, &error);
                QVERIFY2(r == (ok ? 0 : 3), line.toHex().constData());
                QCOMPARE(error, ok ? QString() : QString("line 1: bytes that are not GBK text"));
            }
        }
        // Both outcomes have to occur; with a converter that accepted or refused everything, the
        // loop would prove nothing about the limits.
        QVERIFY(refused > 0 && refused < pairs.size());
    }

    // Nothing is sent from a text with a line that cannot be used; the error names the first.
    void refused()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QVERIFY(putBytes(path("bad.txt"), bytes));
        std::vector<uint8_t> blocks;
        QString got;
        // Code 3 is expected for every row, also where the message comes from the writer and
        // quotes its own result -4.
        QCOMPARE(TextFileToBlocks(uint16_t(code), path("bad.txt"), 2, blocks, &got), 3);
        QCOMPARE(got, error);
    }
};

QTEST_GUILESS_MAIN(tst_ExchangeText)
#include "tst_exchangetext.moc"
