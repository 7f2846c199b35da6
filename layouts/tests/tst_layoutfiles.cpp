/*
 * Checks how received layout texts become database rows, and how a folder's pictures are listed
 * for a scale. The first tests give single lines to the group and key readers and compare a
 * slash-joined summary. Later ones write text files into a temporary folder, run
 * ParseReceivedLayout on a test database and compare the stored rows as text. The round trip
 * starts one step earlier, with scale records that the transfer layer turns into those same texts.
 * The database and folder are shared by the tests, so each database test either empties the two
 * tables first or relies on the import replacing the rows of its file number.
 */
#include "layouts/data/LayoutFiles.h"

#include "core/text/Gbk.h"
#include "tests/support/TestDb.h"
#include "transfer/frame/Records.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/link/ExchangeText.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>

namespace {

// The imports here run under this file number. Rows stored under filenr 1 stand for another file,
// which an import must leave alone.
constexpr qint64 FileNr = 20260102030405LL;

// Literals in this source are Unicode while the received files hold GBK bytes, so a line with
// Chinese text has to pass through here before a reader gets it.
QByteArray gbk(const QString &text)
{
    const std::string b = text::utf16ToGbk(text.toStdU16String());
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

// Replaces existing contents, since WriteOnly truncates. A failed QVERIFY leaves only this helper:
// the failure is recorded, but the calling test carries on with its next statement.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Makes line ends visible in a failure message. CRLF has to be replaced before LF; in the other
// order "\r\n" would turn into a bare carriage return followed by <LF>.
QString dump(const QString &name)
{
    QString out = name;
    out.replace("\r\n", "<CRLF>").replace("\n", "<LF>");
    return out;
}

// Gives one string per result row, cells joined by '|', so a whole table compares in one step.
// NULL and the empty string both come out as an empty cell, as in "2|2||1". A query that fails
// gives an empty list.
QStringList rows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.exec(sql);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// its matching _data slot. The object lives through the whole run, so the database and folder keep
// what earlier tests left.
class tst_LayoutFiles : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_layoutfiles");
        // When a check fails in initTestCase, Qt Test runs none of the test functions, so the
        // tests below can count on an open database.
        QVERIFY(m_db.isOpen());
    }

    // One group line: skipped ("skip") or "groupno/position/caption".
    void groupLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("plain") << QByteArray("7,3,Fruit\r\n") << "7/3/Fruit";
        // A place below 1 drops the whole group line. Text without a leading number, such as abc,
        // reads as 0 and is dropped by the same rule.
        QTest::newRow("place 0") << QByteArray("7,0,Fruit\r\n") << "skip";
        QTest::newRow("place -1") << QByteArray("7,-1,Fruit\r\n") << "skip";
        QTest::newRow("place abc") << QByteArray("7,abc,Fruit\r\n") << "skip";
        // The line reader sets no upper limit on the place. The limit of 18 shows only in the
        // import, where parseReceived sends a group at place 25 and finds no row for it.
        QTest::newRow("place 25 is read") << QByteArray("7,25,Fruit\r\n") << "7/25/Fruit";
        // Numbers are read as far as their digits go: " 7x" gives 7 and " +4" gives 4.
        QTest::newRow("leading digits and spaces") << QByteArray(" 7x, +4,A\r\n") << "7/4/A";
        // The shortest accepted group line has 5 bytes, line end included. Here "1,1\r\n" is cut
        // to "1,1\r", 4 bytes, and is skipped, while the next row has exactly 5 and is read.
        QTest::newRow("4 bytes") << QByteArray("1,1\r\n").left(4) << "skip";
        QTest::newRow("5 bytes") << QByteArray("1,2,\n") << "1/2/<LF>";
        // A comma separates fields, so one inside a caption travels as an escape whose hex digits
        // may be in either case.
        QTest::newRow("comma escape, both cases")
                << QByteArray("1,1,a[<2C>]b[<2c>]c\r\n") << "1/1/a,b,c";
        QTest::newRow("line-break escape") << QByteArray("1,1,a[<BR>]b\r\n") << "1/1/a<CRLF>b";
        QTest::newRow("apostrophe") << QByteArray("1,1,Joe's\r\n") << "1/1/Joe’s";
        // Only the CRLF pair is taken off as a line end. A lone LF counts as text and ends up in
        // the caption.
        QTest::newRow("LF only stays in the caption") << QByteArray("1,2,Fish\n") << "1/2/Fish<LF>";
        QTest::newRow("GBK caption") << gbk("2,2,水果\r\n") << "2/2/水果";
        QTest::newRow("missing caption") << QByteArray("12,2\r\n") << "12/2/";
        // The limit counts characters, not bytes: these 17 characters take 34 bytes in GBK and are
        // cut to 16 characters, which still take 32.
        QTest::newRow("caption over its column of 16")
                << gbk("1,1,一二三四五六七八九十甲乙丙丁戊己庚\r\n")
                << "1/1/一二三四五六七八九十甲乙丙丁戊己";
        QTest::newRow("caption of 16") << gbk("1,1,一二三四五六七八九十甲乙丙丁戊己\r\n")
                                       << "1/1/一二三四五六七八九十甲乙丙丁戊己";
    }
    void groupLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, outcome);
        const auto g = layouts::data::LayoutGroupText(line);
        const QString got = g
                ? QStringLiteral("%1/%2/%3").arg(g->groupNo).arg(g->position).arg(dump(g->name))
                : QStringLiteral("skip");
        QCOMPARE(got, outcome);
    }

    // One key line: skipped or "group/subgroup/position/kind/plu/caption".
    void keyLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("outcome");
        // The first field of a key line does not appear in the outcome. The second to seventh
        // follow in order: group 2, subgroup 0, position 5, kind 1, plu 123 and the caption.
        QTest::newRow("product") << QByteArray("1,2,0,5,1,123,Apple\r\n") << "2/0/5/1/123/Apple";
        QTest::newRow("subgroup") << QByteArray("1,2,4,6,2,0,Drinks\r\n") << "2/4/6/2/0/Drinks";
        // Kind 2 stays 2; an unknown, empty or missing kind becomes 1.
        QTest::newRow("kind 3") << QByteArray("1,2,0,5,3,123,Apple\r\n") << "2/0/5/1/123/Apple";
        QTest::newRow("kind empty") << QByteArray("1,2,0,5,,123,Apple\r\n") << "2/0/5/1/123/Apple";
        // The long position brings this line to 15 bytes, enough to be read although it stops
        // after the fourth field. The absent fields get kind 1, plu 0 and an empty caption.
        QTest::newRow("kind missing") << QByteArray("1,2,0,5555555\r\n") << "2/0/5555555/1/0/";
        // The shortest accepted key line has 13 bytes, line end included. This text has 11 and is
        // padded with one space to 12, just under the limit; the next row has exactly 13.
        QTest::newRow("12 bytes") << QByteArray("1,2,0,5,1\r\n").leftJustified(12, ' ', true)
                                  << "skip";
        QTest::newRow("13 bytes") << QByteArray("1,2,0,5,1,7\r\n") << "2/0/5/1/7/";
        // Unlike a group, a key is not dropped for its position: abc is kept as 0, and the rows
        // below keep -1 and 145 as they are.
        QTest::newRow("place abc") << QByteArray("1,2,0,abc,1,7,x\r\n") << "2/0/0/1/7/x";
        QTest::newRow("place -1 is kept") << QByteArray("1,2,0,-1,1,7,x\r\n") << "2/0/-1/1/7/x";
        QTest::newRow("place 145 is kept") << QByteArray("1,2,0,145,1,7,x\r\n") << "2/0/145/1/7/x";
        QTest::newRow("escapes and apostrophe")
                << QByteArray("1,2,0,5,1,7,a[<2c>]b[<br>]c's\r\n") << "2/0/5/1/7/a,b<CRLF>c’s";
        // The caption ends at the next comma and the rest of the line is ignored, so an unescaped
        // comma would lose text.
        QTest::newRow("fields after the caption")
                << QByteArray("1,2,0,5,1,7,x,y\r\n") << "2/0/5/1/7/x";
        QTest::newRow("LF only") << QByteArray("1,2,0,5,1,7,Pear\n") << "2/0/5/1/7/Pear<LF>";
        // 29 characters against a limit of 28: the different last two show that the cut falls
        // right after the 28th.
        QTest::newRow("caption over its column of 28")
                << gbk("1,2,0,5,1,7," + QString(27, QChar(0x4e00)) + "乙丙\r\n")
                << "2/0/5/1/7/" + QString(27, QChar(0x4e00)) + "乙";
        QTest::newRow("empty caption at the end")
                << QByteArray("12,2,0,5,1,123456,\r\n") << "2/0/5/1/123456/";
    }
    void keyLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, outcome);
        const auto k = layouts::data::LayoutKeyText(line);
        const QString got = k ? QStringLiteral("%1/%2/%3/%4/%5/%6")
                                        .arg(k->groupNo)
                                        .arg(k->subgroupNo)
                                        .arg(k->position)
                                        .arg(k->recType)
                                        .arg(k->pluNr)
                                        .arg(dump(k->name))
                              : QStringLiteral("skip");
        QCOMPARE(got, outcome);
    }

    void lines()
    {
        // Lines keep their line ends, and a piece holds at most 511 bytes. The last line is "c"
        // plus 600 x, 601 bytes without a line end, so it comes back as pieces of 511 and 90.
        const QByteArray text = "a\r\nb\nc" + QByteArray(600, 'x');
        const QList<QByteArray> got = layouts::data::ReceivedLines(text);
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0], QByteArray("a\r\n"));
        QCOMPARE(got[1], QByteArray("b\n"));
        QCOMPARE(got[2].size(), 511);
        QCOMPARE(got[3].size(), 601 - 511);
    }

    // The received texts replace the file's layout; a missing file keeps it.
    void parseReceived()
    {
        // Both tables start empty, then get one row for this file and one for file 1, which makes
        // replaced and untouched rows easy to tell apart.
        testdb::exec(m_db, "delete from layout_group");
        testdb::exec(m_db, "delete from layout_subgroup_plu");
        testdb::exec(m_db,
                     QStringLiteral("insert into layout_group (filenr, position, groupno,"
                                    " groupname, useflag) values (%1, 1, 9, 'old', 1),"
                                    " (1, 1, 1, 'other', 1)")
                             .arg(FileNr));
        testdb::exec(m_db,
                     QStringLiteral("insert into layout_subgroup_plu (filenr, position,"
                                    " groupno, plunr) values (%1, 1, 9, 99), (1, 1, 1, 1)")
                             .arg(FileNr));
        const QString groups = m_dir.filePath("RecvGroup.layout");
        const QString keys = m_dir.filePath("RecvSubGroupPlu.layout");
        // Only places 2 and 3 should end up in use: 25 lies beyond the 18 places, 0 is skipped by
        // the line reader, and of the two lines for place 3 the later one wins.
        writeFile(groups, "5,2,Fruit\r\n7,25,Far\r\n8,0,Zero\r\n6,3,Meat\r\n6,3,Meat's\r\n");
        QFile::remove(keys);

        QSqlError error;
        // The group file exists here and only the key file is missing. The import must still
        // refuse as a whole and leave the old group row, not store half a layout.
        QVERIFY(!layouts::data::ParseReceivedLayout(m_db, groups, keys, FileNr, &error));
        const QString groupSql = QStringLiteral("select position, groupno, groupname, useflag"
                                                " from layout_group where filenr = %1"
                                                " order by position")
                                         .arg(FileNr);
        QCOMPARE(rows(m_db, groupSql), QStringList{ "1|9|old|1" });

        // The last line has 7 bytes with its line end, below the 13 a key line needs, so it adds
        // no row and does not make the import fail.
        writeFile(keys, "1,5,0,1,1,123,Apple\r\n2,5,4,2,2,0,Sub\r\nshort\r\n");
        QVERIFY2(layouts::data::ParseReceivedLayout(m_db, groups, keys, FileNr, &error),
                 qPrintable(error.text()));
        // After an import the file has a row for each of the places 1 to 18. A place without a
        // received group gets its own number as group number, the name 未命名 and useflag 0, which
        // also overwrites the old group 9 at place 1.
        QStringList expected;
        for (int i = 1; i <= 18; ++i)
            expected << (i == 2           ? QStringLiteral("2|5|Fruit|1")
                                 : i == 3 ? QStringLiteral("3|6|Meat’s|1")
                                          : QStringLiteral("%1|%1|未命名|0").arg(i));
        QCOMPARE(rows(m_db, groupSql), expected);
        // Sorting by id gives the order of insertion, so this also checks that keys are stored in
        // the order of their lines.
        QCOMPARE(rows(m_db,
                      QStringLiteral("select position, groupno, subgroupno, rectype, plunr,"
                                     " plunameorsubgroupname from layout_subgroup_plu where"
                                     " filenr = %1 order by id")
                              .arg(FileNr)),
                 (QStringList{ "1|5|0|1|123|Apple", "2|5|4|2|0|Sub" }));
        // Other files are untouched.
        QCOMPARE(rows(m_db, "select count(*) from layout_group where filenr = 1"),
                 QStringList{ "1" });
        QCOMPARE(rows(m_db, "select count(*) from layout_subgroup_plu where filenr = 1"),
                 QStringList{ "1" });
    }

    // Lines with missing fields (a key line without its fifth field, a group or key without its
    // caption), over-long captions and a line the database refuses: the layout is stored with
    // every other line; the refused one is counted.
    void parseReceivedWhole()
    {
        testdb::exec(m_db, "delete from layout_group");
        testdb::exec(m_db, "delete from layout_subgroup_plu");
        const QString groups = m_dir.filePath("RecvGroup2.layout");
        const QString keys = m_dir.filePath("RecvSubGroupPlu2.layout");
        // The length 9 is needed because a QByteArray made from a plain literal would end at the
        // NUL. The third caption has 18 characters and should be stored with 16.
        writeFile(groups,
                  "1,1,\r\n2,2\r\n" + gbk("3,3,一二三四五六七八九十甲乙丙丁戊己庚辛\r\n")
                          + QByteArray("4,4,a\0b\r\n", 9) + "5,5,Fish\r\n");
        // The second line has its position widened to 2222222 to reach the minimum length without
        // a fifth field. The fifth line again needs an explicit length, 17, to carry its NUL.
        writeFile(keys,
                  "1,1,0,1,1,123456,\r\n2,1,0,2222222\r\n3,1,0,3,2,0\r\n"
                          + gbk("4,1,0,4,1,7," + QString(30, QChar(0x4e00)) + "\r\n")
                          + QByteArray("5,1,0,5,1,8,x\0y\r\n", 17) + "6,1,0,6,1,9,Pear\r\n");
        QSqlError error;
        // Starts at a value no count can have, so the checks on it prove that the import wrote it.
        int failed = -1;
        QVERIFY2(layouts::data::ParseReceivedLayout(m_db, groups, keys, FileNr, &error, &failed),
                 qPrintable(error.text()));
        QCOMPARE(failed, 2); // the two lines holding a NUL
        // The refused group leaves place 4 with the row of an unused place, whereas the refused
        // key below simply has no row.
        QCOMPARE(rows(m_db,
                      QStringLiteral("select position, groupno, groupname, useflag from"
                                     " layout_group where filenr = %1 and position <= 5"
                                     " order by position")
                              .arg(FileNr)),
                 (QStringList{ "1|1||1", "2|2||1", "3|3|一二三四五六七八九十甲乙丙丁戊己|1",
                               "4|4|未命名|0", "5|5|Fish|1" }));
        QCOMPARE(rows(m_db,
                      QStringLiteral("select position, groupno, subgroupno, rectype, plunr,"
                                     " plunameorsubgroupname from layout_subgroup_plu where"
                                     " filenr = %1 order by id")
                              .arg(FileNr)),
                 (QStringList{ "1|1|0|1|123456|", "2222222|1|0|1|0|", "3|1|0|2|0|",
                               "4|1|0|1|7|" + QString(28, QChar(0x4e00)), "6|1|0|1|9|Pear" }));
    }

    // A scale's layout comes back whole: its group and key records, turned into the received
    // texts by the transfer layer, become equal rows (empty captions, captions at their field's
    // length and the extremes of every number included).
    void receivedRoundTrip_data()
    {
        QTest::addColumn<int>("seed"); // 0: the edge records only
        QTest::newRow("edges") << 0;
        for (int seed = 1; seed <= 4; ++seed)
            QTest::newRow(qPrintable(QString("generated %1").arg(seed))) << seed;
    }
    void receivedRoundTrip()
    {
        using namespace transfer::link;
        QFETCH(int, seed);
        std::vector<LayoutGroupRecord> groups;
        std::vector<LayoutKeyRecord> keys;
        // The pieces hold what the text format treats specially, commas and line breaks, plus an
        // apostrophe and a lone "[" that must not be taken for the start of an escape.
        const QStringList pieces{ "a", "苹果", ",", "'", "[", "x y", "\r\n", "中,文", "9" };
        // A fixed seed gives the same records on every run, so a failing row can be repeated.
        QRandomGenerator random{ quint32(seed) };
        // Joins up to five pieces without passing maxUnits UTF-16 units. A piece that does not fit
        // is left out whole, so a CRLF is never split, and a shorter one after it may still fit.
        const auto text = [&](int maxUnits) {
            QString out;
            for (int i = int(random.bounded(0, 6)); i > 0; --i) {
                const QString &p = pieces[qsizetype(random.bounded(qsizetype(pieces.size())))];
                if (out.size() + p.size() <= maxUnits)
                    out += p;
            }
            return out.toStdU16String();
        };
        if (seed == 0) {
            // Group numbers may take any int, but the places stay within 1 to 18 and differ from
            // each other; otherwise a record would have no row of its own to compare with.
            groups = { { 1, 1, u"" },
                       { INT_MAX, 2, std::u16string(12, u'组') },
                       { INT_MIN, 18, u"a,b'c" },
                       { 0, 3, u"\r\n" } };
            keys = { { 1, 1, 0, 1, 1, 123456, u"" },
                     { 2, 1, 4, 2, 2, 0, u"" },
                     { 3, INT_MAX, INT_MIN, INT_MAX, 1, INT_MIN, std::u16string(24, u'键') },
                     { 4, -1, -1, -1, 2, -1, u"x,'y'" } };
        } else {
            // Roughly a third of the places are left out, so the rows for unused places are
            // checked together with the received ones.
            for (int place = 1; place <= 18; ++place)
                if (random.bounded(3) != 0)
                    groups.push_back({ int(random.bounded(0, 100)), place, text(12) });
            for (int i = 1; i <= 80; ++i)
                keys.push_back({ i, int(random.bounded(1, 19)), int(random.bounded(0, 5)),
                                 int(random.bounded(1, 40)), int(random.bounded(1, 3)),
                                 int(random.bounded(0, 1000000)), text(24) });
        }
        // Packs the records into data frames as a scale would send them, lets the transfer layer
        // turn these into text, and returns the path of the file written. A conversion error is
        // only warned about, because the bare return inside QVERIFY does not compile in a lambda
        // that returns a QString.
        const auto write = [this](uint16_t code, const auto &records, const QString &name) {
            using Record = typename std::decay_t<decltype(records)>::value_type;
            std::vector<ScaleFrame> frames;
            for (std::size_t at = 0; at < records.size(); at += Record::PerBlock) {
                // The last block takes what is left: with a PerBlock of 30, for example, 80
                // records would go out as 30, 30 and 20.
                const std::size_t n = std::min<std::size_t>(Record::PerBlock, records.size() - at);
                std::vector<uint8_t> bytes(n * Record::Size);
                for (std::size_t i = 0; i < n; ++i)
                    records[at + i].encode(
                            std::span<uint8_t>(bytes).subspan(i * Record::Size, Record::Size));
                frames.push_back(ScaleFrame::make(Record::Code, FrameControlWord::Data,
                                                  Record::Size, bytes));
            }
            QByteArray bytes;
            QString error;
            if (!FramesToText(code, frames, 2, bytes, &error))
                qWarning() << error;
            writeFile(m_dir.filePath(name), bytes);
            return m_dir.filePath(name);
        };
        const QString groupFile = write(1217, groups, "RoundGroup.layout");
        const QString keyFile = write(1218, keys, "RoundKey.layout");
        QSqlError error;
        int failed = -1;
        QVERIFY2(layouts::data::ParseReceivedLayout(m_db, groupFile, keyFile, FileNr, &error,
                                                    &failed),
                 qPrintable(error.text()));
        QCOMPARE(failed, 0);

        // The import stores an apostrophe as the typographic ’, so the expected texts need the
        // same change. It is the one difference allowed between the sent and the stored caption.
        const auto stored = [](const std::u16string &s) {
            return QString::fromStdU16String(s).replace(u'\'', QChar(0x2019));
        };
        QStringList expectedGroups;
        for (int place = 1; place <= 18; ++place) {
            const auto g = std::find_if(groups.begin(), groups.end(),
                                        [place](const auto &r) { return r.position == place; });
            expectedGroups << (g == groups.end() ? QStringLiteral("%1|%1|未命名|0").arg(place)
                                                 : QStringLiteral("%1|%2|%3|1")
                                                           .arg(place)
                                                           .arg(g->groupNo)
                                                           .arg(stored(g->name)));
        }
        QCOMPARE(rows(m_db,
                      QStringLiteral("select position, groupno, groupname, useflag from"
                                     " layout_group where filenr = %1 order by position")
                              .arg(FileNr)),
                 expectedGroups);
        QStringList expectedKeys;
        // Keys are expected one row per record in sending order, with no filtering by place: even
        // the edge positions INT_MAX and -1 must come back.
        for (const LayoutKeyRecord &k : keys)
            expectedKeys << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                    .arg(k.position)
                                    .arg(k.groupNo)
                                    .arg(k.subgroupNo)
                                    .arg(k.keyKind == 2 ? 2 : 1)
                                    .arg(k.pluNr)
                                    .arg(stored(k.text));
        QCOMPARE(rows(m_db,
                      QStringLiteral("select position, groupno, subgroupno, rectype, plunr,"
                                     " plunameorsubgroupname from layout_subgroup_plu where"
                                     " filenr = %1 order by id")
                              .arg(FileNr)),
                 expectedKeys);
    }

    // Plain files matching a mask in any letter case, ordered ignoring case.
    void listPictures()
    {
        QTemporaryDir dir;
        // note.txt matches no mask, and neither does x.jpeg, because *.jpg needs exactly that
        // ending.
        for (const char *name : { "b.png", "A.JPG", "c.bmp", "10.jpg", "note.txt", "x.jpeg" })
            writeFile(dir.filePath(name), "p");
        // The name fits the *.jpg mask, but a folder must not be listed as a picture.
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
        QCOMPARE(layouts::data::ListPictures(dir.path(), { "*.jpg", "*.png", "*.bmp" }),
                 (QStringList{ "10.jpg", "A.JPG", "b.png", "c.bmp" }));
        // A folder that does not exist gives an empty list, the same as one without pictures.
        QVERIFY(layouts::data::ListPictures(dir.filePath("missing"), { "*.jpg" }).isEmpty());
    }

    void picList()
    {
        // Each name ends with CRLF, the last one too, and names are written in GBK.
        QCOMPARE(layouts::data::PicListBytes({ "1.jpg", "g_1.png", "苹果.bmp" }),
                 QByteArray("1.jpg\r\ng_1.png\r\n") + gbk("苹果.bmp") + "\r\n");
        QTemporaryDir dir;
        // The old text is longer than the new list, so any of it left behind would show when the
        // file is read back.
        writeFile(dir.filePath("pic.lst"), "old contents that are longer");
        QVERIFY(layouts::data::WritePicList(dir.path(), { "a.jpg" }));
        QFile f(dir.filePath("pic.lst"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a.jpg\r\n"));
        // WritePicList does not create missing folders; it reports false.
        QVERIFY(!layouts::data::WritePicList(dir.filePath("missing/deeper"), { "a.jpg" }));
    }
};

// This main creates no GUI application, so the tests run without a display. The include after it
// is needed because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_LayoutFiles)
#include "tst_layoutfiles.moc"
