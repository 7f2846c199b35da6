// The recognition records in the database: the text import (update or insert, the cleared
// flag, a failing line undone alone, files that cannot be read), the look-alike binding and its
// clearing, the shelf levels and the record dialog's update.
#include "core/dm/Unit_dm.h"
#include "core/tests/DmTestSupport.h"
#include "smartscale/data/RecognitionStore.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace smartscale::data;

namespace {

// The values of filenr that keep the records of two files apart in one table. They are far beyond
// 32 bits, so they have to stay qint64 all the way to the bound query value.
constexpr qint64 File = 20240101120000;
constexpr qint64 OtherFile = 20240101130000;

QByteArray gbk(const QString &text)
{
    return TDM::WideToCodePage(text, 936);
}

// A line of the text with the PLU number, name and the names and frequencies of slots 1..n.
QString line(int pluNr, const QString &name, const QList<QPair<QString, int>> &entries = {})
{
    RecognitionRecord r;
    r.pluNr = pluNr;
    r.name1 = name;
    r.unitPrice = 1.25;
    // Slot k + 1 gets priority 0 and its own index k as key, so two entries fill slots 1 and 2
    // with keys 0 and 1. The list must not be longer than the record has slots.
    for (qsizetype k = 0; k < entries.size(); ++k)
        r.entries[size_t(k)] = { 0, int(k), entries[k].first, entries[k].second };
    return formatLine(r) + QStringLiteral("\r\n");
}

} // namespace

class tst_RecognitionStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One connection serves all tests. It is opened once in initTestCase, and init empties the
    // table, so no test may count on rows of an earlier one.
    QSqlDatabase m_db;

    // Every call writes the same file, so a returned path stands for the given bytes only until
    // the next call. Imports have to run one after the other, as they do here.
    QString path(const QByteArray &bytes)
    {
        const QString p = m_dir.filePath("text.ai");
        writeFile(p, bytes);
        return p;
    }

    // The text always goes out as GBK and detectUtf8 keeps its default. Tests that need a stop, a
    // progress callback or another code build their own options instead.
    ImportResult import(const QString &text, bool clearFirst = false, qint64 file = File)
    {
        ImportOptions o;
        o.clearFirst = clearFirst;
        return ImportRecognitionText(m_db, path(gbk(text)), file, o);
    }

    // "plunr:name1" of the file's rows in id order.
    QStringList rows(qint64 file = File)
    {
        QSqlQuery q(m_db);
        q.prepare("select plunr, name1 from aipluinfo where filenr = ? order by id");
        q.addBindValue(file);
        // A failed query returns the database's message as the only row, so the comparison fails
        // with the reason in its output instead of with an empty list.
        if (!q.exec())
            return { q.lastError().text() };
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString();
        return out;
    }

    // The names and frequencies of slots 1..10 of a record: "name/frq" each.
    QStringList slotsOf(int pluNr, qint64 file = File)
    {
        QSqlQuery q(m_db);
        q.prepare("select * from aipluinfo where filenr = ? and plunr = ?");
        q.addBindValue(file);
        q.addBindValue(pluNr);
        if (!q.exec() || !q.next())
            return { "no row" };
        QStringList out;
        // The column names count from 1, while the returned list counts from 0: value(1) of the
        // result is slot 2.
        for (int k = 1; k <= 10; ++k)
            out << q.value(QString("ai_key_keyname%1").arg(k)).toString() + '/'
                            + q.value(QString("ai_key_keyfrq%1").arg(k)).toString();
        return out;
    }

    // Looks only among the records of File. A number without a record gives id 0, because the text
    // that scalar returns in that case does not convert to a number.
    QList<int> idsOf(const QList<int> &pluNrs)
    {
        QList<int> ids;
        for (int p : pluNrs)
            ids << scalar(QString("select id from aipluinfo where filenr = %1 and plunr = %2")
                                  .arg(File)
                                  .arg(p))
                            .toInt();
        return ids;
    }

    // Gives the first column of the first row. On an error it returns the message, and for a query
    // without rows an empty text, so a caller that converts to a number gets 0 in both cases.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return q.lastError().text();
        return q.value(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testdb::createDatabase("tst_recognitionstore");
        QVERIFY(m_db.isOpen());
    }

    // Runs before every test function and every data row. The trigger has to go, or it would
    // refuse the next test's imports, and creating it again under the same name would fail. The
    // function may stay, since each test that needs it replaces it.
    void init()
    {
        testdb::exec(m_db, "drop trigger if exists refuse_plu on aipluinfo");
        testdb::exec(m_db, "delete from aipluinfo");
    }

    void importInsertsAndUpdates()
    {
        const ImportResult first = import(line(1, "Apple") + line(2, "Pear"));
        QVERIFY(first.ok);
        QCOMPARE(first.stored, 2);
        // The status of the whole import is that of its last line, with the number of lines stored
        // so far.
        QCOMPARE(first.status, importedLine(2, "Pear", 2));
        // A known PLU number updates its row, a new one is inserted; the other file is untouched.
        QVERIFY(import(line(9, "Other"), false, OtherFile).ok);
        // The straight apostrophe is stored as the typographic one, while the backslash comes
        // through unchanged. Neither may break the statement that writes the row.
        QVERIFY(import(line(2, "Pear's") + line(3, "Plum\\1")).ok);
        QCOMPARE(rows(), QStringList({ "1:Apple", QString("2:Pear\u2019s"), "3:Plum\\1" }));
        QCOMPARE(rows(OtherFile), QStringList{ "9:Other" });
    }

    void samePluTwice_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("the later line updates the first") << false << QStringList{ "5:B" };
        QTest::newRow("cleared: both are inserted") << true << QStringList{ "5:A", "5:B" };
    }
    void samePluTwice()
    {
        QFETCH(bool, cleared);
        QFETCH(QStringList, result);
        QVERIFY(import(line(7, "old")).ok);
        QVERIFY(import(line(5, "A") + line(5, "B"), cleared).ok);
        // Without clearing, the record of PLU 7 stays and comes first, having the lower id. With
        // clearing it is gone.
        if (!cleared)
            result.prepend("7:old");
        QCOMPARE(rows(), result);
    }

    // A text whose lines all carry one PLU number (as a garbled text does) comes down to one
    // write of the row per run of lines: every line counts as stored and the last one's values
    // stand. Lines the database refuses among them are left out alone, so the last line it
    // took wins. (The time against distinct numbers is measured in bench/recognition_import.)
    void onePluOnEveryLine_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("refusing");
        QTest::newRow("updates") << false << false;
        QTest::newRow("cleared: every line inserted") << true << false;
        QTest::newRow("refused lines among them") << false << true;
    }
    void onePluOnEveryLine()
    {
        QFETCH(bool, cleared);
        QFETCH(bool, refusing);
        QVERIFY(import(line(5, "old") + line(6, "other")).ok);
        if (refusing) {
            // The trigger raises an error for names starting with "bad", which makes the database
            // refuse that row's statement. Good and bad lines share one PLU number, so the name is
            // the only thing that can tell them apart.
            testdb::exec(m_db,
                         "create or replace function refuse_plu() returns trigger language "
                         "plpgsql as $$ begin if new.name1 like 'bad%' then raise exception "
                         "'refused'; end if; return new; end $$");
            testdb::exec(m_db,
                         "create trigger refuse_plu before insert or update on aipluinfo "
                         "for each row execute function refuse_plu()");
        }
        constexpr int Lines = 8000;
        QString text;
        for (int i = 0; i < Lines; ++i) {
            // With refusals: the last line and every 1000th are refused.
            const bool bad = refusing && (i == Lines - 1 || i % 1000 == 999);
            text += line(5, QString(bad ? "bad%1" : "N%1").arg(i));
        }
        int reported = 0;
        ImportOptions o;
        o.clearFirst = cleared;
        // Called once for each line, also for refused ones and for those whose values a later line
        // replaces. That is why the count is compared with all 8000 lines and not with the number
        // stored.
        o.progress = [&](const QString &, bool) { ++reported; };
        const ImportResult r = ImportRecognitionText(m_db, path(gbk(text)), File, o);
        const int refused = refusing ? 8 : 0;
        QCOMPARE(r.ok, !refusing);
        QCOMPARE(r.stored, Lines - refused);
        QCOMPARE(r.failed, refused);
        QCOMPARE(reported, Lines);
        const QStringList all = rows();
        if (cleared) {
            // After clearing, lines do not look for an existing row, so one PLU number fills 8000
            // rows in the order of the text, and "6:other" is gone.
            QCOMPARE(all.size(), Lines);
            QCOMPARE(all.first(), QStringLiteral("5:N0"));
            QCOMPARE(all.last(), QStringLiteral("5:N7999"));
        } else {
            // The row of PLU 5 still comes before that of PLU 6, so it was updated in place and
            // kept its older id.
            QCOMPARE(all, (QStringList{ refusing ? "5:N7998" : "5:N7999", "6:other" }));
        }
    }

    // A stop undoes the whole import, also the clearing asked for: the old records stay.
    void stopUndoesTheImport()
    {
        QVERIFY(import(line(1, "kept")).ok);
        int asked = 0;
        ImportOptions o;
        o.clearFirst = true;
        // The first ask gets "no" and lets the two lines be written; the second gets "yes" with
        // the work done but not yet final. This is the latest point at which a stop must still
        // undo everything.
        o.stop = [&] { return ++asked == 2; }; // after the only run of lines
        const ImportResult r =
                ImportRecognitionText(m_db, path(gbk(line(2, "x") + line(3, "y"))), File, o);
        QVERIFY(r.stopped);
        QVERIFY(!r.ok);
        // Nothing counts as stored after a stop, although both lines had been handled.
        QCOMPARE(r.stored, 0);
        QCOMPARE(asked, 2);
        QCOMPARE(rows(), QStringList{ "1:kept" });
    }

    // A stop in the middle of a text of many runs, or while a person's file is probed for its
    // code, undoes the whole import: the old records stay, also when clearing was asked for. No
    // line is handled once the stop was answered, and the stop is asked at least once a run.
    void stopMidImportKeepsTheOldRecords_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<int>("stopAfter"); // lines handled before the stop; 0: at the first ask
        QTest::newRow("mid-way, updating") << false << false << 5000;
        QTest::newRow("mid-way, cleared") << true << false << 5000;
        QTest::newRow("mid-way, a person's file") << true << true << 3000;
        QTest::newRow("while the code is probed") << true << true << 0;
    }
    void stopMidImportKeepsTheOldRecords()
    {
        QFETCH(bool, cleared);
        QFETCH(bool, probed);
        QFETCH(int, stopAfter);
        QVERIFY(import(line(1, "kept") + line(2, "also kept")).ok);
        constexpr int Lines = 12000;
        QString text;
        // Every third line has PLU 1, which is already in the table, and the others have new
        // numbers from 11 up. So the runs mix rows to update with rows to insert, and undoing has
        // to bring back the old name of PLU 1.
        for (int i = 0; i < Lines; ++i)
            text += line(i % 3 == 0 ? 1 : 10 + i, QStringLiteral("新%1").arg(i));
        int handled = 0, handledAfterStop = 0, asked = 0;
        bool stopSaid = false;
        ImportOptions o;
        o.clearFirst = cleared;
        o.detectUtf8 = probed;
        o.progress = [&](const QString &, bool) {
            ++handled;
            if (stopSaid)
                ++handledAfterStop;
        };
        // Once given, the answer stays "yes", and progress uses the same flag to count lines
        // handled too late. With stopAfter 0 the very first ask is answered with a stop, before
        // any line is handled.
        o.stop = [&] {
            ++asked;
            stopSaid = stopSaid || handled >= stopAfter;
            return stopSaid;
        };
        const ImportResult r = ImportRecognitionText(m_db, path(gbk(text)), File, o);
        QVERIFY(r.stopped);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 0);
        QCOMPARE(handledAfterStop, 0);
        // The stop comes at the next ask after the limit, so the number handled may exceed
        // stopAfter, but it has to stay below the 12000 lines of the text.
        QVERIFY2(handled >= stopAfter && handled < Lines, qPrintable(QString::number(handled)));
        // Bounds the length of a run: at least one ask for every full 2000 lines handled, so 5000
        // lines need two or more.
        QVERIFY(asked >= handled / 2000);
        QCOMPARE(rows(), (QStringList{ "1:kept", "2:also kept" }));
    }

    // The text is read as a stream, a run of lines at a time: a text of many reads, with lines
    // longer than a piece (cut, also inside a character), NUL bytes, short pieces and bare line
    // feeds, stores exactly what the pieces of the whole text give, in order, and fails the
    // pieces whose bytes are not valid in the text's code.
    void streamedTextStoresWhatItsPiecesGive_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("GBK") << false;
        QTest::newRow("UTF-8 with a byte-order mark") << true;
    }
    void streamedTextStoresWhatItsPiecesGive()
    {
        QFETCH(bool, utf8);
        QByteArray data = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (int i = 0; i < 3000; ++i) {
            RecognitionRecord r;
            r.pluNr = i + 1;
            // The name grows from 0 to 700 characters and starts over, so line lengths shift
            // against any fixed read size. At about 350 characters on average and two bytes each
            // in GBK, 3000 lines come to some 2 MB, well above the 1 MB checked below.
            r.name1 = QString(i % 701, QChar(0x679C)) + QString::number(i); // 果
            r.unitPrice = 1.25;
            r.kvGroup = QStringLiteral("组[%1]").arg(i);
            r.entries[0] = { 1, i, QStringLiteral("名,%1_AI").arg(i), 10 };
            QString l =
                    formatLine(r) + (i % 17 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
            QByteArray bytes = utf8 ? l.toUtf8() : gbk(l);
            if (i % 97 == 0)
                bytes.insert(bytes.size() / 2, '\0');
            if (i % 101 == 0)
                bytes += "x\n\n";
            data += bytes;
        }
        QVERIFY(data.size() > 1024 * 1024);
        QList<RecognitionRecord> expected;
        int invalid = 0;
        // The expectation comes from cutting the whole text at once, without its three-byte mark.
        // The import has to drop the mark as well, or its first record would differ.
        for (const QByteArray &piece : splitPieces(utf8 ? data.mid(3) : data)) {
            QString text;
            if (pieceText(piece, utf8, text))
                expected << parseLine(text);
            else
                ++invalid;
        }
        // Makes sure that the text really contains invalid pieces; otherwise the comparison of
        // failed lines could pass with 0 on both sides.
        QVERIFY(invalid > 0);
        QVERIFY(import(line(1, "old")).ok);
        ImportOptions o;
        // Clearing makes each piece a row of its own. A cut line can leave pieces with equal PLU
        // numbers, and updating would merge their rows, so the stored list would no longer match
        // piece by piece.
        o.clearFirst = true;
        // Set in both data rows, so the import itself has to find out that the GBK text is not
        // UTF-8.
        o.detectUtf8 = true;
        const ImportResult r = ImportRecognitionText(m_db, path(data), File, o);
        QCOMPARE(r.failed, invalid);
        QCOMPARE(r.stored, int(expected.size()));
        QSqlQuery q(m_db);
        q.prepare("select * from aipluinfo where filenr = ? order by id");
        q.addBindValue(File);
        QVERIFY(q.exec());
        QList<RecognitionRecord> stored;
        while (q.next()) {
            const QSqlRecord rec = q.record();
            stored << recordFromValues([&rec](const QString &c) { return rec.value(c); });
        }
        // Comes before the loop because the loop uses one index for both lists.
        QCOMPARE(stored.size(), expected.size());
        for (qsizetype i = 0; i < stored.size(); ++i)
            QVERIFY2(stored[i] == expected[i], qPrintable(QString::number(i)));
    }

    void failingLineIsUndoneAlone_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("refused as a new record") << false;
        QTest::newRow("refused as an update") << true;
    }
    void failingLineIsUndoneAlone()
    {
        QFETCH(bool, known);
        // With known set, PLUs 12 and 13 exist, so the refused line is an update and its old row
        // must stay. Otherwise it is an insert and must leave no row.
        QVERIFY(import(line(1, "kept") + (known ? line(12, "old") + line(13, "old") : QString()))
                        .ok);
        testdb::exec(m_db,
                     "create or replace function refuse_plu() returns trigger language plpgsql as "
                     "$$ begin if new.plunr = 13 then raise exception 'PLU 13 refused'; end if; "
                     "return new; end $$");
        testdb::exec(m_db,
                     "create trigger refuse_plu before insert or update on aipluinfo "
                     "for each row execute function refuse_plu()");
        QStringList progress;
        ImportOptions o;
        o.progress = [&](const QString &status, bool) { progress << status; };
        // The refused line stands between two good ones: 12 checks that work done before the error
        // survives, 14 that the import goes on after it.
        const ImportResult r = ImportRecognitionText(
                m_db, path(gbk(line(12, "a") + line(13, "bad") + line(14, "c"))), File, o);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 2);
        QCOMPARE(r.failed, 1);
        // The failure line has the number, the name padded with blanks and the error text, parted
        // by tabs. value(1) is the second line's status and gives an empty text, not a crash, if
        // too few lines were reported.
        QVERIFY2(progress.value(1).startsWith("13\tbad    \tAI数据导入失败！Err:"),
                 qPrintable(progress.value(1)));
        QVERIFY(progress.value(1).contains("PLU 13 refused"));
        QCOMPARE(rows(),
                 known ? QStringList({ "1:kept", "12:a", "13:old", "14:c" })
                       : QStringList({ "1:kept", "12:a", "14:c" }));
    }

    void failureInALaterRunOfLines()
    {
        // PLU 313 lies deep in a text of 450 lines, so lines stored long before it and lines after
        // it both have to survive the one refusal.
        testdb::exec(m_db,
                     "create or replace function refuse_plu() returns trigger language plpgsql as "
                     "$$ begin if new.plunr = 313 then raise exception 'no'; end if; "
                     "return new; end $$");
        testdb::exec(m_db,
                     "create trigger refuse_plu before insert or update on aipluinfo "
                     "for each row execute function refuse_plu()");
        QString text;
        for (int plu = 1; plu <= 450; ++plu)
            text += line(plu, QString("P%1").arg(plu));
        int reported = 0;
        QString lastStored;
        ImportOptions o;
        o.progress = [&](const QString &status, bool ok) {
            ++reported;
            if (ok)
                lastStored = status;
        };
        const ImportResult r = ImportRecognitionText(m_db, path(gbk(text)), File, o);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 449);
        QCOMPARE(reported, 450);
        QCOMPARE(lastStored, importedLine(450, "P450", 449));
        QCOMPARE(rows().size(), 449);
        QVERIFY(!rows().contains("313:P313"));
    }

    void everyLineFailingChangesNothing()
    {
        QVERIFY(import(line(1, "kept")).ok);
        testdb::exec(m_db,
                     "create or replace function refuse_plu() returns trigger language plpgsql as "
                     "$$ begin raise exception 'refused'; end $$");
        // The trigger covers inserts and updates but not deletes. The clearing itself would
        // therefore succeed, and the old record survives only if the import does not let it stand.
        testdb::exec(m_db,
                     "create trigger refuse_plu before insert or update on aipluinfo "
                     "for each row execute function refuse_plu()");
        // Asked to clear first: nothing stored, so the old records stay.
        const ImportResult r = import(line(2, "x") + line(3, "y"), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 0);
        QCOMPARE(rows(), QStringList{ "1:kept" });
    }

    void nothingToStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        // A text without any record is no failure: ok stays true, yet the old records are kept
        // although clearing was asked for. Clearing takes effect only together with something
        // stored.
        QTest::newRow("only empty lines") << QByteArray("\r\n\r\n\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
        // 0x81 opens a two-byte character in GBK and 0x20 cannot be its second byte, so the line
        // cannot be read as text and counts as a failure.
        QTest::newRow("invalid GBK") << QByteArray("4,\x81\x20,\r\n") << false;
    }
    void nothingToStore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QVERIFY(import(line(1, "kept")).ok);
        ImportOptions o;
        o.clearFirst = true;
        const ImportResult r = ImportRecognitionText(m_db, path(bytes), File, o);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.stored, 0);
        QCOMPARE(rows(), QStringList{ "1:kept" });
    }

    void unreadableFileKeepsTheRecords()
    {
        QVERIFY(import(line(1, "kept")).ok);
        ImportOptions o;
        o.clearFirst = true;
        const ImportResult r = ImportRecognitionText(m_db, m_dir.filePath("missing.ai"), File, o);
        QVERIFY(!r.ok);
        // Tells a file that could not be opened from one that was read but had failing lines; ok
        // is false in both cases.
        QVERIFY(!r.opened);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(rows(), QStringList{ "1:kept" });
    }

    void clearFirstReplacesTheFile()
    {
        QVERIFY(import(line(1, "old") + line(2, "old")).ok);
        QVERIFY(import(line(3, "new"), true).ok);
        QCOMPARE(rows(), QStringList{ "3:new" });
    }

    void utf8FileOfAPerson()
    {
        ImportOptions o;
        o.detectUtf8 = true;
        // The bytes are UTF-8 with a byte-order mark, unlike what import() writes, so the options
        // must ask for detection. A mark left in place would sit in front of the PLU number.
        const QByteArray bytes = "\xEF\xBB\xBF" + line(8, "苹果").toUtf8();
        QVERIFY(ImportRecognitionText(m_db, path(bytes), File, o).ok);
        QCOMPARE(rows(), QStringList{ "8:苹果" });
    }

    void priceAndNumbersStored()
    {
        // "[<2c>]" stands for a comma inside a field, so the name becomes "Nut,s". The price
        // "3.5x" is not a number and gives 0 instead of 3.5, while the key 0x10 is read as 16 and
        // the frequency $0A as 10.
        const ImportResult r = import("21,Nut[<2c>]s,3.5x,2,g,c,1,0x10,k,$0A,\r\n22,x,7.25,\r\n");
        QVERIFY2(r.ok, qPrintable(r.status + r.error));
        QCOMPARE(scalar("select unitprice from aipluinfo where plunr = 21").toDouble(), 0.0);
        QCOMPARE(scalar("select unitprice from aipluinfo where plunr = 22").toDouble(), 7.25);
        // Joining with || gives null as soon as one part is null, so the comparison also shows
        // that none of these columns was left unset.
        QCOMPARE(scalar("select name1 || '|' || plutype || '|' || ai_key_prio1 || '|' || "
                        "ai_key_key1 || '|' || ai_key_keyfrq1 from aipluinfo where plunr = 21")
                         .toString(),
                 QString("Nut,s|2|1|16|10"));
    }

    void bindTwoThenRebind()
    {
        QVERIFY(import(line(1, " A ") + line(2, "B") + line(3, "C")).ok);
        QSqlError error;
        QVERIFY2(BindLookAlikes(m_db, File, { { 1, " A " }, { 2, "B" } }, &error),
                 qPrintable(error.text()));
        const QStringList empty8(8, "/0");
        // Slot 1 holds the record's own name with its frequency left at 0, and slot 2 the other
        // member with 10. The blanks around " A " are gone from the stored name, although the
        // member is passed with them.
        QCOMPARE(slotsOf(1), QStringList({ "A_AI/0", "B_AI/10" }) + empty8);
        QCOMPARE(slotsOf(2), QStringList({ "B_AI/0", "A_AI/10" }) + empty8);
        // A with C: A forgets B, B still lists A.
        QVERIFY(BindLookAlikes(m_db, File, { { 1, " A " }, { 3, "C" } }));
        QCOMPARE(slotsOf(1), QStringList({ "A_AI/0", "C_AI/10" }) + empty8);
        QCOMPARE(slotsOf(2).value(1), QString("A_AI/10"));
        QCOMPARE(slotsOf(3), QStringList({ "C_AI/0", "A_AI/10" }) + empty8);
    }

    void bindKeepsFrequency1PrioritiesAndIndexes()
    {
        // Slot 1 starts with priority 1, key 77 and frequency 25. Binding gives other members a
        // frequency of 10, but must not put that value or a new key into the record's own slot.
        QVERIFY(import("1,A,0,0,,,1,77,own,25,\r\n2,B,\r\n").ok);
        QVERIFY(BindLookAlikes(m_db, File, { { 1, "A" }, { 2, "B" } }));
        QCOMPARE(scalar("select ai_key_prio1 || '|' || ai_key_key1 || '|' || ai_key_keyfrq1 "
                        "from aipluinfo where plunr = 1")
                         .toString(),
                 QString("1|77|25"));
    }

    void bindWithBlankMemberAndTen()
    {
        QString text;
        QList<BindMember> members;
        for (int i = 0; i < 10; ++i) {
            // The third member has a name of blanks only. It gets no "_AI" name and frequency 0,
            // but keeps its place: the members after it do not move up a slot.
            const QString name = i == 2 ? QString("  ") : QString("P%1").arg(i);
            text += line(100 + i, name);
            members.append({ 100 + i, name });
        }
        QVERIFY(import(text).ok);
        QVERIFY(BindLookAlikes(m_db, File, members));
        // Member 0 lists 1..9 with the blank member's slot empty.
        QCOMPARE(slotsOf(100),
                 QStringList({ "P0_AI/0", "P1_AI/10", "/0", "P3_AI/10", "P4_AI/10", "P5_AI/10",
                               "P6_AI/10", "P7_AI/10", "P8_AI/10", "P9_AI/10" }));
        QCOMPARE(slotsOf(102).value(0), QString("/0"));
        // Nobody lists itself.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(slotsOf(100 + i).mid(1).count(QString("P%1_AI/10").arg(i)), 0);
    }

    void bindRefusesElevenWithoutChanges()
    {
        QString text;
        QList<BindMember> members;
        // A record has ten slots and its own name takes the first, so ten members are the most
        // that fit. The eleventh has to be refused before any row is written.
        for (int i = 0; i < 11; ++i) {
            text += line(i + 1, QString("N%1").arg(i));
            members.append({ i + 1, QString("N%1").arg(i) });
        }
        QVERIFY(import(text).ok);
        QSqlError error;
        QVERIFY(!BindLookAlikes(m_db, File, members, &error));
        QVERIFY(error.isValid());
        // The imported lines have no slot entries, so any name in slot 1 could come only from the
        // binding.
        QCOMPARE(scalar("select count(*) from aipluinfo where ai_key_keyname1 <> ''").toInt(), 0);
    }

    void clearBindings()
    {
        QVERIFY(import(line(1, "A") + line(2, "B") + line(3, "C")).ok);
        QVERIFY(BindLookAlikes(m_db, File, { { 1, "A" }, { 2, "B" }, { 3, "C" } }));
        QVERIFY(ClearBindings(m_db, File, { 2 }));
        QCOMPARE(slotsOf(2), QStringList{ "B_AI/0" } + QStringList(9, "/0"));
        // Clearing works on the selected record alone: 2 forgets its partners, but 1 goes on
        // listing B until all bindings of the file are cleared.
        QCOMPARE(slotsOf(1).value(1), QString("B_AI/10"));
        QVERIFY(ClearAllBindings(m_db, File));
        for (int p : { 1, 2, 3 })
            QCOMPARE(slotsOf(p).mid(1), QStringList(9, "/0"));
    }

    void shelfRoundTrip()
    {
        QVERIFY(import(line(1, "A", { { "A_AI", 25 }, { "B_AI", 25 }, { " ", 5 } }) + line(2, "B"))
                        .ok);
        const QList<int> one = idsOf({ 1 });
        QStringList progress;
        QVERIFY(SetShelf(m_db, one, false, [&](int pluNr, int done, int total) {
            progress << shelfLine(pluNr, done, total);
        }));
        QCOMPARE(progress, QStringList{ "正在处理:1\t(1/1)" });
        // Taking a record off the shelf sets the frequency of each named slot to 9, whatever it
        // was before. The slot whose name is a blank reads as empty with 0.
        QCOMPARE(slotsOf(1).mid(0, 4), QStringList({ "A_AI/9", "B_AI/9", "/0", "/0" }));
        QVERIFY(SetShelf(m_db, one, true));
        // Putting it back gives 10 and not the earlier 25, which was lost on the way: 25, then 9,
        // then 10.
        QCOMPARE(slotsOf(1).mid(0, 4), QStringList({ "A_AI/10", "B_AI/10", "/0", "/0" }));
        // Record 2 was not selected; slot 1 of an empty record would have become 10.
        QCOMPARE(slotsOf(2).value(0), QString("/0"));
        // A frequency of 25 is already above the shelf level, so switching on leaves it alone
        // instead of lowering it to 10.
        testdb::exec(m_db, "update aipluinfo set ai_key_keyfrq2 = 25 where plunr = 1");
        QVERIFY(SetShelf(m_db, one, true));
        QCOMPARE(slotsOf(1).value(1), QString("B_AI/25"));
    }

    void shelfErrorRollsBack()
    {
        QVERIFY(import(line(1, "A", { { "A_AI", 25 } }) + line(2, "B", { { "B_AI", 25 } })).ok);
        testdb::exec(m_db,
                     "create or replace function refuse_plu() returns trigger language plpgsql as "
                     "$$ begin if new.plunr = 2 then raise exception 'no'; end if; return new; "
                     "end $$");
        // Only updates are refused, and only for PLU 2, so the change to PLU 1 can go through
        // before the error.
        testdb::exec(m_db,
                     "create trigger refuse_plu before update on aipluinfo "
                     "for each row execute function refuse_plu()");
        QSqlError error;
        QVERIFY(!SetShelf(m_db, idsOf({ 1, 2 }), false, {}, &error));
        QVERIFY(error.isValid());
        // Unlike the import, which undoes a failing line alone, the shelf change is all or
        // nothing: PLU 1 keeps 25 instead of 9.
        QCOMPARE(slotsOf(1).value(0), QString("A_AI/25"));
    }

    void dialogUpdateWritesOnlyItsColumns()
    {
        QVERIFY(import("4,Nut,2.50,1,grp,cat,1,11,n1,3,1,12,n2,4,\r\n").ok);
        std::array<QString, 10> names;
        std::array<int, 10> frequencies{};
        for (int k = 0; k < 10; ++k) {
            // Slot k + 1 gets the name "x" with k and frequency k, so slot 10 is expected as
            // "x9/9". Different values in each slot would reveal a shifted column.
            names[size_t(k)] = QString("x%1").arg(k);
            frequencies[size_t(k)] = k;
        }
        QVERIFY(UpdateSlotNames(m_db, File, 4, names, frequencies));
        QCOMPARE(slotsOf(4).value(9), QString("x9/9"));
        // These columns came from the imported line and are not part of the call. Priority 1 and
        // key 12 belong to slots whose name and frequency were just overwritten.
        QCOMPARE(scalar("select name1 || '|' || unitprice || '|' || plutype || '|' || kvgroup || "
                        "'|' || category || '|' || ai_key_prio1 || '|' || ai_key_key2 "
                        "from aipluinfo where plunr = 4")
                         .toString(),
                 QString("Nut|2.5|1|grp|cat|1|12"));
    }

    void exportThenImportGivesEqualRows()
    {
        RecognitionRecord r;
        r.pluNr = 31;
        // The comma here and the line break in the category are the characters that also part
        // fields and lines in the text. They have to be written in another form and turned back on
        // import, or this one record would fall into several pieces.
        r.name1 = QString("Figs, dried");
        r.unitPrice = 3.5;
        r.category = QString("line\r\nbreak");
        r.entries[0] = { 1, 2, QString("Figs_AI"), 10 };
        writeFile(m_dir.filePath("out.ai"), exportText({ r }));
        QVERIFY(ImportRecognitionText(m_db, m_dir.filePath("out.ai"), File).ok);
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select * from aipluinfo where plunr = 31") && q.next());
        const QSqlRecord rec = q.record();
        const RecognitionRecord back =
                recordFromValues([&rec](const QString &c) { return rec.value(c); });
        // Compares whole records, so a field lost or changed on the way through text and database
        // fails the test even if no other test names it.
        QCOMPARE(back, r);
    }
};

QTEST_GUILESS_MAIN(tst_RecognitionStore)
#include "tst_recognitionstore.moc"
