// What a scale holds comes back whole: the records of each table that a screen receives
// (operators, barcode formats, tares, extra texts) are turned into their received text by the
// transfer layer and stored by that screen's own parser; the rows equal the records. Generated
// records (the same every run) and edge records: empty texts, a last field left empty, the
// extremes of every number, texts at their field's length.
#include "core/base/SecretStore.h"
#include "core/dm/Unit_dm.h"
#include "core/tests/DmTestSupport.h"
#include "recorddata/data/EtTextImport.h"
#include "recorddata/data/ReceivedText.h"
#include "transfer/frame/Records.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/link/ExchangeText.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>

using namespace recorddata::data;
using namespace transfer::link;

namespace {

// The pieces generated texts are made of: separators of the text format, the start of an escape,
// an apostrophe, Chinese, spaces inside. (A text holding an escape itself, "[<br>]", comes back
// as what it stands for: the format has no escape for its escapes.)
const QStringList Pieces{ "a",   "Z9",   "苹果",  ",", "'", "[<", "[",
                          "x y", "\r\n", "中,文", "0", "-", "Ω" };

// Joins up to seven random pieces and stops at the first that would pass maxUnits, counted in
// UTF-16 units. A piece is added whole or not at all, so "\r\n" and "[<" are never cut in half.
// The longest pieces have 3 units, so a text has at most 21: a limit of 20 can take effect, limits
// of 60 or 500 cannot.
QString randomText(QRandomGenerator &random, int maxUnits)
{
    QString out;
    // The upper bound is exclusive: 0 to 7 pieces, and with 0 the text is empty.
    const int pieces = int(random.bounded(0, 8));
    for (int i = 0; i < pieces; ++i) {
        const QString &p = Pieces[qsizetype(random.bounded(qsizetype(Pieces.size())))];
        if (out.size() + p.size() > maxUnits)
            break;
        out += p;
    }
    return out;
}

// A stored text as the parser leaves it: apostrophes as U+2019.
QString asStored(QString text)
{
    // One unit replaces one unit, so the length stays the same. The parameter is a copy, so the
    // caller's text keeps its apostrophes.
    return text.replace(u'\'', QChar(0x2019));
}

// Packs records into data frames of up to PerBlock records each, in their given order. The last
// frame carries just the rest: if PerBlock were 25, 60 records would give frames of 25, 25 and 10.
// No records give no frames.
template <class Record>
std::vector<ScaleFrame> framesOf(const std::vector<Record> &records)
{
    std::vector<ScaleFrame> frames;
    for (std::size_t at = 0; at < records.size(); at += Record::PerBlock) {
        const std::size_t n = std::min<std::size_t>(Record::PerBlock, records.size() - at);
        std::vector<uint8_t> bytes(n * Record::Size);
        // Record i is encoded into its own slice starting at i * Size, so the block has no gaps
        // between records.
        for (std::size_t i = 0; i < n; ++i)
            records[at + i].encode(
                    std::span<uint8_t>(bytes).subspan(i * Record::Size, Record::Size));
        frames.push_back(
                ScaleFrame::make(Record::Code, FrameControlWord::Data, Record::Size, bytes));
    }
    return frames;
}

// The record as the scale gives it back (texts cut to their fields as a send cuts them).
template <class Record>
Record held(const Record &r)
{
    // Encoding and decoding one record applies the same field limits as the frames do. The
    // expected rows are built from this result, so a text that is cut on the way is compared in
    // its cut form.
    std::vector<uint8_t> bytes(Record::Size);
    r.encode(bytes);
    return *Record::decode(bytes);
}

} // namespace

// Each test builds records, has receivedText turn them into a file, lets the screen's parser store
// that file, and compares the table with rows computed from the same records. The tests share one
// database and one temporary directory, so each clears its own table before storing.
class tst_ReceivedRoundTrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // The transfer layer's text of the records, written where the screen receives it.
    template <class Record>
    QString receivedText(uint16_t code, const std::vector<Record> &records)
    {
        // A conversion error is just printed, because QVERIFY returns without a value and cannot
        // stand in a function returning QString. The caller's checks on the stored rows then have
        // to show the loss.
        QByteArray text;
        QString error;
        const std::vector<ScaleFrame> frames = framesOf(records);
        if (!FramesToText(code, frames, 2, text, &error))
            qWarning() << "FramesToText:" << error;
        // The code in the name gives each table its own file; the next data row of the same test
        // overwrites it.
        const QString path = m_dir.filePath(QStringLiteral("Recv.%1").arg(code));
        writeFile(path, text);
        return path;
    }

    // Returns one string per row with the fields joined by "|". That character is not escaped, so
    // test texts must not contain it. A NULL reads as an empty text, and a failed query returns
    // its error message as the single row, which makes the comparison show the reason.
    QStringList rows(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return { q.lastError().text() };
        QStringList out;
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i).toString();
            out << f.join(u'|');
        }
        return out;
    }

private slots:
    // The key file is set before a PIN is stored, and lies in the temporary directory so that the
    // run leaves no key behind.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_receivedroundtrip");
        QVERIFY(m_db.isOpen());
    }

    // Each set: edge records and generated ones.
    void operators_data()
    {
        // The other three tests use these rows too. Seed 0 selects the edge records; seeds 1 to 4
        // start the generator, so a failing row can be repeated by its seed.
        QTest::addColumn<int>("seed"); // 0: the edge records only
        QTest::newRow("edges") << 0;
        for (int seed = 1; seed <= 4; ++seed)
            QTest::newRow(qPrintable(QString("generated %1").arg(seed))) << seed;
    }
    void operators()
    {
        QFETCH(int, seed);
        std::vector<OperatorRecord> records;
        if (seed == 0) {
            records = { { 1, u"", u"" }, // no PIN, no name: "1,,"
                        { 12, u"123456", u"" }, // "12,123456,"
                        { 0, u"0", u"x" },
                        { INT_MAX, u"999999", std::u16string(20, u'名') },
                        { INT_MIN, u"1,2", u"a,b'c[<\r\nd" },
                        { -1, u"", u"  " } };
        } else {
            QRandomGenerator random{ quint32(seed) };
            for (int i = 0; i < 60; ++i) {
                // At most six digits, without leading zeros: 0 to 999999.
                const QString pin = QString::number(random.bounded(0, 1000000));
                // The numbers step by 7 from the seed and so never repeat: seed 1 gives 1, 8, 15
                // up to 414. About one PIN in seven is empty. Inside braces the arguments are
                // evaluated left to right, which keeps the order of the random draws fixed.
                records.push_back({ i * 7 + seed,
                                    random.bounded(7) == 0 ? u"" : pin.toStdU16String(),
                                    randomText(random, 20).toStdU16String() });
            }
        }
        const QString path = receivedText(1204, records);
        // The last argument empties the table first, so rows of an earlier seed cannot mix with
        // these.
        const DecodeResult r = DecodeReceivedFile(m_db, path, VendorTable(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QStringList expected;
        // The apostrophe change is expected in the name but not in the PIN, which has to come back
        // exactly as sent.
        for (const OperatorRecord &rec : records) {
            const OperatorRecord h = held(rec);
            expected << QString::number(h.vendorNr) + '|' + QString::fromStdU16String(h.password)
                            + '|' + asStored(QString::fromStdU16String(h.name));
        }
        QStringList got;
        // Ordering by id gives the order of insertion, which has to match the order of the
        // records.
        for (const QString &row : rows("select vendornr, vendorpwd, vendorname from vendorinfo "
                                       "order by id")) {
            QStringList f = row.split(u'|');
            // The stored form cannot be compared directly, so the PIN is revealed first. An empty
            // PIN has to come out empty here as well.
            f[1] = SecretStore::reveal(f[1]); // stored protected
            got << f.join(u'|');
        }
        QCOMPARE(got, expected);
    }

    void barcodes_data() { operators_data(); }
    void barcodes()
    {
        QFETCH(int, seed);
        std::vector<BarcodeFormatRecord> records;
        if (seed == 0) {
            // The 255s are the top of the range that the generated records draw from. The 300
            // Chinese characters of the last record take two bytes each in GBK, so its text is 600
            // bytes long.
            records = { { 1, 0, 0, 0, 0, 0, 0, u"" }, // "1,0,0,0,0,0,0,"
                        { 2, 1, 0, 0, 0, 0, 0, u"" },
                        { INT_MAX, 255, 255, 255, 255, 255, 255, std::u16string(500, u'9') },
                        { INT_MIN, 7, 1, 2, 3, 4, 5, u"$D(1),'x'\r\n[<2" },
                        { 0, 0, 0, 0, 0, 0, 0, std::u16string(300, u'条') } };
        } else {
            QRandomGenerator random{ quint32(seed) };
            for (int i = 0; i < 60; ++i) {
                // Gives 0 to 255. The six calls below run left to right, so each field gets the
                // same draw in every run.
                const auto b = [&random] { return int(random.bounded(0, 256)); };
                records.push_back({ i * 3 + seed, b(), b(), b(), b(), b(), b(),
                                    randomText(random, 500).toStdU16String() });
            }
        }
        const QString path = receivedText(1214, records);
        const DecodeResult r = DecodeReceivedFile(m_db, path, BarcodeTable(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QStringList expected;
        for (const BarcodeFormatRecord &rec : records) {
            // The text is compared as the record's field holds it, not as it was generated.
            const BarcodeFormatRecord h = held(rec);
            expected << QStringList{ QString::number(h.nr),
                                     QString::number(h.type),
                                     QString::number(h.articleShift),
                                     QString::number(h.totalPriceShift),
                                     QString::number(h.qtyShift),
                                     QString::number(h.netShift),
                                     QString::number(h.priceShift),
                                     asStored(QString::fromStdU16String(h.format)) }
                                .join(u'|');
        }
        QCOMPARE(rows("select nr, type, articleshift, totalpriceshift, qtyshift, netshift, "
                      "priceshift, barcodefmt from barcodeinfo order by id"),
                 expected);
    }

    // Tares travel in tenths of a gram and are stored in whole grams, rounded up.
    void tares_data() { operators_data(); }
    void tares()
    {
        QFETCH(int, seed);
        std::vector<TareRecord> records;
        if (seed == 0) {
            // The values lie around the rounding: 1 becomes 1, -1 becomes 0, 123 becomes 13 and
            // 99999 becomes 10000. At the extremes, INT_MAX becomes 214748365 and INT_MIN becomes
            // -214748364, since rounding up moves a negative value towards zero.
            records = { { 1, 0 },
                        { 2, 1 },
                        { 3, -1 },
                        { 4, 123 },
                        { 99, 99999 },
                        { 0, INT_MAX },
                        { INT_MAX, INT_MIN },
                        { INT_MIN, 10 } };
        } else {
            QRandomGenerator random{ quint32(seed) };
            for (int i = 0; i < 99; ++i)
                records.push_back({ i + 1, int(random.bounded(0, 1000000)) });
        }
        const QString path = receivedText(1215, records);
        const DecodeResult r = DecodeReceivedFile(m_db, path, TareTable(), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QStringList expected;
        // Dividing by 10.0 keeps the fraction for ceil; with an integer 10, 123 would already be
        // 12 before the rounding. The record is used as it is, since it has no text that could be
        // cut.
        for (const TareRecord &rec : records)
            expected << QString::number(rec.tareNr) + '|'
                            + QString::number(qint64(std::ceil(rec.tareValue / 10.0)));
        QCOMPARE(rows("select tarenr, tarevalue from tareinfo order by id"), expected);
    }

    // Extra texts: eight segments, trailing empty ones left out by the scale.
    void extraTexts_data() { operators_data(); }
    void extraTexts()
    {
        QFETCH(int, seed);
        std::vector<ExtraTextRecord> records;
        // Joins eight segments into the single text of a record. A braced list with fewer entries
        // leaves the rest empty, as with the four segments in the edge records below.
        const auto joined = [](const std::array<QString, 8> &seg) {
            std::array<std::u16string, 8> s;
            for (std::size_t k = 0; k < 8; ++k)
                s[k] = seg[k].toStdU16String();
            return ExtraTextRecord::joinSegments(s);
        };
        if (seed == 0) {
            // The second record has seven empty segments before "last": these are not trailing, so
            // they must keep their places and "last" must end up in ettext8.
            records = { { 1, u"" },
                        { 2, joined({ "", "", "", "", "", "", "", "last" }) },
                        { INT_MAX, joined({ "a,b", "'", "", "中文" }) },
                        { INT_MIN, std::u16string(500, u'x') },
                        { 0, joined({ "1", "2", "3", "4", "5", "6", "7", "8" }) } };
        } else {
            QRandomGenerator random{ quint32(seed) };
            for (int i = 0; i < 40; ++i) {
                // A generated segment has at most 21 units, so eight of them have at most 168.
                // Line breaks are removed here, unlike in the operator and barcode tests.
                std::array<QString, 8> seg;
                for (QString &s : seg)
                    s = randomText(random, 60).remove("\r\n").trimmed();
                records.push_back({ i * 5 + seed, joined(seg) });
            }
        }
        const QString path = receivedText(1209, records);
        // The rows live under file number 7, which the import and the final query both use.
        testdb::exec(m_db, "delete from extracttext where filenr = 7");
        EtImportOptions options;
        options.clearFirst = true;
        const EtImportResult r = ImportEtText(m_db, path, 7, options);
        // On failure the message shows the rejected lines as well as the general error.
        QVERIFY2(r.ok && r.error.isEmpty(), qPrintable(r.errLines.join('\n') + r.error));
        QStringList expected;
        for (const ExtraTextRecord &rec : records) {
            const ExtraTextRecord h = held(rec);
            QStringList f{ QString::number(h.etNr) };
            // The query returns nine columns, so the comparison holds only if splitSegments gives
            // eight entries, the empty trailing ones included.
            for (const std::u16string &s : ExtraTextRecord::splitSegments(h.text))
                f << asStored(QString::fromStdU16String(s));
            expected << f.join(u'|');
        }
        QCOMPARE(rows("select etnr, ettext1, ettext2, ettext3, ettext4, ettext5, ettext6, "
                      "ettext7, ettext8 from extracttext where filenr = 7 order by id"),
                 expected);
    }
};

// Qt SQL needs an application object before a database is opened; a core application without a GUI
// is enough here.
QTEST_GUILESS_MAIN(tst_ReceivedRoundTrip)
#include "tst_receivedroundtrip.moc"
