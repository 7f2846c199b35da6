#include "layouts/data/PresetKeyText.h"

#include "core/tests/DmTestSupport.h"
#include "core/text/Gbk.h"
#include "layouts/tests/LayoutTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 FileNr = 20260101000001LL;

// The keys of the file, as presetKeys() reads them.
QStringList keys(QSqlDatabase db)
{
    return presetKeys(db, FileNr);
}

QByteArray gbk(const QString &text)
{
    const std::string b = text::utf16ToGbk(text.toStdU16String());
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

} // namespace

class tst_PresetKeyText : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    QTemporaryDir m_dir;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath("keys.pky");
        writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_presetkeytext");
        QVERIFY(m_db.isOpen());
        testdb::exec(m_db, "insert into pluinfo (filenr, plunr, name1) values (1, 123, 'Apple')");
    }

    void init() { testdb::exec(m_db, "delete from presetkeyinfo"); }

    // One line in one- and two-layer files: what is stored, skipped or refused.
    void parseLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("layers");
        QTest::addColumn<QString>("outcome"); // "skip", "refused: ..." or the key
        QTest::newRow("layer 2, one layer") << QByteArray("1,3,2,0,123,") << 1 << "skip";
        QTest::newRow("layer 2, two layers") << QByteArray("1,3,2,0,123,") << 2 << "2/3/2 0 123|";
        QTest::newRow("row 8") << QByteArray("0,8,1,0,5,x") << 2 << "skip";
        QTest::newRow("column 12") << QByteArray("0,1,12,0,5,x") << 2 << "skip";
        QTest::newRow("column 11") << QByteArray("0,1,11,0,5,x") << 2 << "1/1/11 0 5|x";
        QTest::newRow("layer 3") << QByteArray("2,1,1,0,5,x") << 2 << "skip";
        QTest::newRow("PLU 0") << QByteArray("0,1,1,0,0,x") << 2 << "skip";
        QTest::newRow("PLU empty") << QByteArray("0,1,1,0,,x") << 2 << "skip";
        QTest::newRow("tare") << gbk("0,1,1,3,500,皮重") << 1 << "1/1/1 3 500|皮重";
        QTest::newRow("escapes, any case") << QByteArray("0,1,1,1,LSKey(0),a[<2c>]b[<BR>]c'd,extra")
                                           << 1 << "1/1/1 1 LSKey(0)|a,b\r\nc\u2019d";
        QTest::newRow("empty numbers") << QByteArray(",1,1,,7,") << 1 << "1/1/1 0 7|";
        // Numbers are read with blanks around them and a sign; what is left must be digits.
        QTest::newRow("blank before") << QByteArray("0, 1,1,0,5") << 2 << "1/1/1 0 5|";
        QTest::newRow("blanks around, plus signs")
                << QByteArray(" +1 ,\t2 ,+3, 0 ,7,x") << 2 << "2/2/3 0 7|x";
        QTest::newRow("only blanks") << QByteArray("0,1,1,  ,7,x") << 2 << "1/1/1 0 7|x";
        QTest::newRow("minus layer") << QByteArray("-1,1,1,0,7,x") << 2 << "skip";
        QTest::newRow("letter after")
                << QByteArray("0,3x,1,0,5,x") << 2 << "refused: field 2 is not a whole number";
        QTest::newRow("blank inside")
                << QByteArray("0,1 2,1,0,5,x") << 2 << "refused: field 2 is not a whole number";
        QTest::newRow("sign alone")
                << QByteArray("0,1,1,+,5,x") << 2 << "refused: field 4 is not a whole number";
        QTest::newRow("two signs")
                << QByteArray("0,1,--1,0,5,x") << 2 << "refused: field 3 is not a whole number";
        QTest::newRow("fraction") << QByteArray("0,1.0,1,0,5,x") << 2
                                  << "refused: field 2 is not a whole number";
        QTest::newRow("beyond int") << QByteArray("0,1,1,2147483648,5,x") << 2
                                    << "refused: field 4 is not a whole number";
        QTest::newRow("lowest int")
                << QByteArray("0,1,1,-2147483648,5,x") << 2 << "1/1/1 -2147483648 5|x";
        QTest::newRow("not GBK") << QByteArray("0,1,1,0,5,\xff\xff") << 2
                                 << "refused: not GBK text";
    }
    void parseLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, layers);
        QFETCH(QString, outcome);
        bool skip = false;
        QString reason;
        const auto key = layouts::data::ParseKeyLine(line, layers, &skip, &reason);
        QString got;
        if (!key)
            got = "refused: " + reason;
        else if (skip)
            got = "skip";
        else
            got = QStringLiteral("%1/%2/%3 %4 %5|%6")
                          .arg(key->layer)
                          .arg(key->row)
                          .arg(key->col)
                          .arg(key->keyType)
                          .arg(key->value, key->desc);
        QCOMPARE(got, outcome);
    }

    // A whole file: defaults by key type, the PLU name for a PLU key without text, short lines
    // and LF-only line ends; bad lines are refused alone and the good ones stay.
    void decodeFile()
    {
        QByteArray bytes = gbk("0,1,1,0,123,\r\n"
                               "0,1,2,2,VKey(2),V2\n"
                               "0,1,3,3,500,皮重\r\n"
                               "0,1,4,4,99,折扣\r\n"
                               "0,1\r\n"
                               "0,2,1,1,LSKey(0),大货物\r\n");
        bytes += "0,2,2,0,9," + QByteArray(600, 'x') + "\r\n";
        bytes += "0,2,3,0,9,\xff\xfe\r\n";
        bytes += "0,2,4,0,9,ok";
        const layouts::data::DecodeResult r = layouts::data::DecodePresetKeyFile(
                m_db, write(bytes), layouts::data::DecodeMode::InsertOnly, FileNr, 1, false);
        QVERIFY(r.opened);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 6);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.errors,
                 QStringList({ "line 7: longer than 511 bytes", "line 8: not GBK text" }));
        QCOMPARE(keys(m_db),
                 QStringList({ "1/1/1 0 123|Apple 2 | 9", "1/1/2 2 VKey(2)|V2 0 操作员| 9",
                               "1/1/3 3 500|皮重 0 皮重|g 9", "1/1/4 4 99|折扣 1 折扣|% 9",
                               "1/2/1 1 LSKey(0)|大货物 2 | 9", "1/2/4 0 9|ok 2 | 9" }));
    }

    // Merge replaces the keys at the positions the text names (with its type's defaults) and
    // keeps the others; clearing first replaces all, inside the decode.
    void mergeAndClear()
    {
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype, prefixdesc) values"
                     " (20260101000001, 1, 1, 1, 0, '5', 'old', 3, 'p'),"
                     " (20260101000001, 1, 1, 2, 0, '6', 'kept', 0, '')");
        const QString path = write(gbk("0,1,1,3,200,t\r\n"));
        auto r = layouts::data::DecodePresetKeyFile(m_db, path, layouts::data::DecodeMode::Merge,
                                                    FileNr, 2, false);
        QVERIFY(r.ok);
        QCOMPARE(keys(m_db), QStringList({ "1/1/1 3 200|t 0 皮重|g 9", "1/1/2 0 6|kept 0 | 9" }));
        r = layouts::data::DecodePresetKeyFile(m_db, path, layouts::data::DecodeMode::InsertOnly,
                                               FileNr, 2, true);
        QVERIFY(r.ok);
        QCOMPARE(keys(m_db), QStringList({ "1/1/1 3 200|t 0 皮重|g 9" }));
    }

    // The keys a text ends with are those that storing its lines one after another leaves: a
    // later line at the same place wins; a line the database refuses (a value longer than the
    // column takes) is named and its place keeps the key it had before that line, in both modes.
    void lastLineOfAPlaceWins_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("refused");
        const QByteArray tooLong = QByteArray(41, '9');
        const QByteArray lines =
                "0,1,1,0,5,a\r\n0,1,2,0,6,b\r\n0,1,1,0,7,c\r\n0,1,1,1,LSKey(3),d\r\n";
        for (const bool merge : { false, true }) {
            const QString old = merge ? QStringLiteral("1/2/1 0 8|old 3 p| 9") : QString();
            const auto with = [&](QStringList keys) {
                if (merge)
                    keys << old;
                return keys;
            };
            const char *m = merge ? "merge: " : "insert: ";
            QTest::newRow(QByteArray(m).append("repeated places").constData())
                    << merge << lines << with({ "1/1/1 1 LSKey(3)|d 2 | 9", "1/1/2 0 6|b 2 | 9" })
                    << QList<int>();
            QTest::newRow(QByteArray(m).append("last line of a place refused").constData())
                    << merge << QByteArray(lines + "0,1,1,0," + tooLong + ",e\r\n")
                    << with({ "1/1/1 1 LSKey(3)|d 2 | 9", "1/1/2 0 6|b 2 | 9" }) << QList<int>{ 5 };
            QTest::newRow(QByteArray(m).append("a place refused throughout").constData())
                    << merge
                    << QByteArray("0,1,1,0," + tooLong + ",a\r\n0,2,1,0,9,b\r\n0,1,1,0," + tooLong
                                  + "8,c\r\n")
                    << (merge ? QStringList{ "1/1/1 0 1|gone 3 p| 9", "1/2/1 0 9|b 2 | 9" }
                              : QStringList{ "1/2/1 0 9|b 2 | 9" })
                    << QList<int>{ 1, 3 };
        }
    }
    void lastLineOfAPlaceWins()
    {
        QFETCH(bool, merge);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, refused);
        if (merge)
            testdb::exec(m_db,
                         "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                         " keyvalue, keydesc, showtype, prefixdesc) values"
                         " (20260101000001, 1, 2, 1, 0, '8', 'old', 3, 'p'),"
                         " (20260101000001, 1, 1, 1, 0, '1', 'gone', 3, 'p')");
        const auto r = layouts::data::DecodePresetKeyFile(
                m_db, write(bytes),
                merge ? layouts::data::DecodeMode::Merge : layouts::data::DecodeMode::InsertOnly,
                FileNr, 2, false);
        QStringList expectedKeys = expected;
        expectedKeys.sort();
        QStringList got = keys(m_db);
        got.sort();
        QCOMPARE(got, expectedKeys);
        QCOMPARE(r.ok, refused.isEmpty());
        QCOMPARE(r.failed, int(refused.size()));
        QCOMPARE(r.stored, int(bytes.count('\n') - refused.size()));
        QCOMPARE(r.errors.size(), refused.size());
        for (qsizetype i = 0; i < refused.size(); ++i) {
            QVERIFY2(r.errors[i].startsWith(QStringLiteral("line %1: ").arg(refused[i])),
                     qPrintable(r.errors[i]));
            QVERIFY2(r.errors[i].contains("too long"), qPrintable(r.errors[i]));
        }
    }

    // A rule of the database that refuses changing a key but not adding one: the refused line
    // is named, its place keeps its key, and the other lines are stored.
    void refusedChangeOfAKey()
    {
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype, prefixdesc) values"
                     " (20260101000001, 1, 1, 1, 0, '1', 'kept', 3, 'p')");
        testdb::exec(m_db,
                     "create or replace function refuse_key() returns trigger language plpgsql"
                     " as $$ begin raise exception 'key locked'; end $$");
        testdb::exec(m_db,
                     "create trigger refuse_key before update on presetkeyinfo for each row"
                     " when (new.keyvalue = '7') execute function refuse_key()");
        const auto r = layouts::data::DecodePresetKeyFile(
                m_db, write("0,1,1,0,5,a\r\n0,1,2,0,6,b\r\n0,1,1,0,7,c\r\n"),
                layouts::data::DecodeMode::Merge, FileNr, 2, false);
        testdb::exec(m_db, "drop trigger refuse_key on presetkeyinfo");
        QCOMPARE(keys(m_db), QStringList({ "1/1/1 0 5|a 2 | 9", "1/1/2 0 6|b 2 | 9" }));
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 2);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].startsWith("line 3: ") && r.errors[0].contains("key locked"),
                 qPrintable(r.errors[0]));
    }

    // A stop while the text is read, or while a refused line makes it try the keys, changes
    // nothing: the old keys stay, with clearing asked for or not.
    void stopKeepsKeys_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("refusedLine");
        QTest::addColumn<int>("stopAt"); // the question answered with yes
        QTest::newRow("reading, clear") << true << false << 2;
        QTest::newRow("reading, merge") << false << false << 3;
        // With a line the database refuses the text is read again (questions 5 to 8) and its
        // keys tried in runs (a question before each run).
        QTest::newRow("reading again, clear") << true << true << 6;
        QTest::newRow("trying the keys, merge") << false << true << 10;
    }
    void stopKeepsKeys()
    {
        QFETCH(bool, clear);
        QFETCH(bool, refusedLine);
        QFETCH(int, stopAt);
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc) values (20260101000001, 1, 1, 1, 0, '5', 'old'),"
                     " (20260101000001, 1, 3, 3, 0, '6', 'old')");
        const QStringList before = keys(m_db);
        QByteArray bytes;
        for (int i = 0; i < 3 * layouts::data::StopCheckLines; ++i)
            bytes += QByteArray::number(i % 2) + ',' + QByteArray::number(1 + i % 7) + ','
                    + QByteArray::number(1 + i % 11) + ",0," + QByteArray::number(100 + i)
                    + ",k\r\n";
        if (refusedLine)
            bytes += "0,1,1,0," + QByteArray(41, '9') + ",x\r\n";
        int asked = 0;
        const auto r = layouts::data::DecodePresetKeyFile(
                m_db, write(bytes),
                clear ? layouts::data::DecodeMode::InsertOnly : layouts::data::DecodeMode::Merge,
                FileNr, 2, clear, layouts::data::TextOrigin::Imported,
                [&] { return ++asked == stopAt; });
        QCOMPARE(asked, stopAt);
        QVERIFY(r.opened);
        QVERIFY(r.stopped);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 0);
        QCOMPARE(keys(m_db), before);
        // Not stopped, the same text is stored.
        const auto whole = layouts::data::DecodePresetKeyFile(
                m_db, write(bytes),
                clear ? layouts::data::DecodeMode::InsertOnly : layouts::data::DecodeMode::Merge,
                FileNr, 2, clear, layouts::data::TextOrigin::Imported, [] { return false; });
        QVERIFY(!whole.stopped);
        QCOMPARE(whole.stored, 3 * layouts::data::StopCheckLines);
        QCOMPARE(keys(m_db).size(), 154);
    }

    // A .pky file a person brings in is read as UTF-8 when it is UTF-8 (with or without a
    // byte-order mark) and as GBK otherwise: the same keys either way. A received text stays
    // GBK. A line is measured in the GBK bytes it stands for: 242 Chinese characters are 484
    // bytes of GBK and 726 of UTF-8, and the line is read in both codings.
    void importCodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("0,1,1,1,LSKey(0),大货物\r\n0,1,2,0,9,苹果,红\r\n"
                                            "0,1,3,3,500,皮重\r\n0,1,4,1,LSKey(1),")
                + QString(242, QChar(0x4E2D)) + QStringLiteral("\r\n");
        QTest::newRow("GBK") << gbk(text);
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    void importCodings()
    {
        QFETCH(QByteArray, bytes);
        const layouts::data::DecodeResult r = layouts::data::DecodePresetKeyFile(
                m_db, write(bytes), layouts::data::DecodeMode::InsertOnly, FileNr, 1, false,
                layouts::data::TextOrigin::Imported);
        QVERIFY2(r.ok, qPrintable(r.errors.join('\n')));
        QCOMPARE(r.stored, 4);
        QCOMPARE(keys(m_db),
                 QStringList({ "1/1/1 1 LSKey(0)|大货物 2 | 9", "1/1/2 0 9|苹果 2 | 9",
                               "1/1/3 3 500|皮重 0 皮重|g 9",
                               "1/1/4 1 LSKey(1)|" + QString(242, QChar(0x4E2D)) + " 2 | 9" }));
    }

    // The transfer layer's received text is GBK whatever its bytes look like: a byte-order mark
    // is no part of it, so that line is refused.
    void receivedTextIsGbk()
    {
        const QString path = write(QByteArray("\xEF\xBB\xBF") + gbk("0,1,1,0,9,苹果\r\n"));
        const layouts::data::DecodeResult r = layouts::data::DecodePresetKeyFile(
                m_db, path, layouts::data::DecodeMode::InsertOnly, FileNr, 1, false);
        QCOMPARE(r.stored, 0);
        QCOMPARE(r.errors, QStringList{ "line 1: not GBK text" });
    }

    // A text of which no line is stored changes nothing, with clearing asked for or not: the
    // old keys stay. Lines that are merely skipped are no failure.
    void nothingStoredKeepsKeys_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("failed");
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("only skipped lines")
                << QByteArray("0,9,1,0,5,x\r\n\r\n0,1\r\n") << true << 0;
        QTest::newRow("only refused lines")
                << QByteArray("0,1,x,0,5,a\r\n0,1,1,0,5,\xff\r\n") << false << 2;
    }
    void nothingStoredKeepsKeys()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(int, failed);
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc) values (20260101000001, 1, 1, 1, 0, '5', 'old')");
        const QStringList before = keys(m_db);
        for (auto origin :
             { layouts::data::TextOrigin::Received, layouts::data::TextOrigin::Imported }) {
            const auto r = layouts::data::DecodePresetKeyFile(m_db, write(bytes),
                                                              layouts::data::DecodeMode::InsertOnly,
                                                              FileNr, 2, true, origin);
            QVERIFY(r.opened);
            QCOMPARE(r.ok, ok);
            QCOMPARE(r.stored, 0);
            QCOMPARE(r.failed, failed);
            QCOMPARE(keys(m_db), before);
        }
    }

    // A file that cannot be read changes nothing, not even with clearing asked for.
    void missingFileKeepsKeys()
    {
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keyvalue)"
                     " values (20260101000001, 1, 1, 1, '5')");
        const auto r = layouts::data::DecodePresetKeyFile(m_db, m_dir.filePath("none.pky"),
                                                          layouts::data::DecodeMode::InsertOnly,
                                                          FileNr, 2, true);
        QVERIFY(!r.opened);
        QVERIFY(!r.ok);
        QCOMPARE(keys(m_db).size(), 1);
    }

    // Export: keys with a value, in key order, escaped, GBK, CR LF; reading it back gives the
    // same keys with the defaults of their types.
    void exportRoundTrip()
    {
        testdb::exec(m_db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype) values"
                     " (20260101000001, 2, 1, 1, 0, '7', E'苹果,红\\r\\n大', 3),"
                     " (20260101000001, 1, 2, 1, 3, '100', '皮重', 0),"
                     " (20260101000001, 1, 1, 3, 0, '', 'empty', 0)");
        const QString path = m_dir.filePath("out.pky");
        QString error;
        QVERIFY(layouts::data::ExportPresetKeyText(m_db, path, FileNr, &error));
        // The golden file holds the bytes a scale-side reader expects, GBK and CR LF.
        QCOMPARE(readFile(path), readFile(SUITE_SOURCE_DIR "/layouts/tests/data/keys-export.pky"));
        QVERIFY(!readFile(path).isEmpty());
        testdb::exec(m_db, "delete from presetkeyinfo");
        const auto r = layouts::data::DecodePresetKeyFile(
                m_db, path, layouts::data::DecodeMode::InsertOnly, FileNr, 2, false);
        QVERIFY(r.ok);
        QCOMPARE(keys(m_db),
                 QStringList({ "1/2/1 3 100|皮重 0 皮重|g 9", "2/1/1 0 7|苹果,红\r\n大 2 | 9" }));
        QVERIFY(!layouts::data::ExportPresetKeyText(m_db, m_dir.filePath("no/such/dir/x.pky"),
                                                    FileNr, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(tst_PresetKeyText)
#include "tst_presetkeytext.moc"
