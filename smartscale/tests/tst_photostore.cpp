// The PLUs of a photo folder on the test database: the import from a PLU data file (a failed or
// empty import keeps the old rows) and the auto-match from the picture library with the marks,
// classes, photo names and photo files it leaves.
#include "core/tests/DmTestSupport.h"
#include "smartscale/data/PhotoStore.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// These file numbers do not fit in 32 bits, so they are qint64 wherever they are bound, fetched or
// passed on.
constexpr qint64 Folder = 20240301100000;
constexpr qint64 PluFile = 20240301090000;
// No test adds rows under this number, so to the import it is a data file without PLUs.
constexpr qint64 EmptyPluFile = 20240301080000;

} // namespace

// All tests share one database connection and work on the same folder number, so init() clears
// both tables before each data row. The usual path is addPlus() to fill the data file,
// ImportFolderPlus() to copy it into the folder, then AutoMatch() with a MatchRun, and last a look
// at the rows through folderRows() and at the files on disk. Expected rows are written as short
// strings, which keeps the tables readable. Refusals by the database are staged with a trigger
// named refuse_plu, and a full disk with a small mounted one.
class tst_PhotoStore : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

    // Numbers the PLUs from 1 in the order of names, so { "a", "b", "c" } gives PLUs 1, 2 and 3.
    // The expected rows of the tests count on this numbering.
    void addPlus(qint64 file, const QStringList &names)
    {
        QSqlQuery q(m_db);
        q.prepare("insert into pluinfo (filenr, plunr, name1, unitprice1) values (?, ?, ?, ?)");
        for (qsizetype i = 0; i < names.size(); ++i) {
            // exec() starts the positional binding over, so each round fills the same four
            // placeholders again.
            q.addBindValue(file);
            q.addBindValue(int(i + 1));
            q.addBindValue(names[i]);
            q.addBindValue(1.5 * double(i + 1));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // The PLU numbers whose SkipFlag is 1, in order.
    QStringList skippedPlus()
    {
        QSqlQuery q(m_db);
        q.prepare("select plunr from plupicinfo where filenr = ? and skipflag = 1 order by plunr");
        q.addBindValue(Folder);
        QStringList out;
        // A failed query returns the database's message as the only entry; the comparison in the
        // test then fails and shows the reason.
        if (!q.exec())
            return { q.lastError().text() };
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // One string per PLU of the folder, as plunr|picflag|filename|class1 in PLU order. A null
    // column reads as empty text, so "1|0||" stands for a PLU without photo name and class,
    // whether they are null or empty.
    QStringList folderRows()
    {
        QSqlQuery q(m_db);
        q.prepare("select plunr, name1, picflag, filename, class1 from plupicinfo"
                  " where filenr = ? order by plunr");
        q.addBindValue(Folder);
        QStringList out;
        if (!q.exec())
            return { q.lastError().text() };
        // name1 sits at index 1 of the query and is left out. The arg() call with four strings
        // replaces all markers in one pass, so a "%1" inside a value would not be replaced again.
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                            .arg(q.value(0).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString());
        return out;
    }

private slots:
    void initTestCase() { m_db = testdb::createDatabase("tst_photostore"); }

    // Runs before each data row, not just once per test function. Cleaning at the start also
    // covers a test that broke off early.
    void init()
    {
        // Two tests create a trigger of this name, one on insert and one on update. Left in place,
        // it would refuse rows of the next case, and creating it a second time would fail.
        testdb::exec(m_db, "drop trigger if exists refuse_plu on plupicinfo");
        testdb::exec(m_db, "delete from plupicinfo");
        testdb::exec(m_db, "delete from pluinfo");
    }

    // The old rows of the folder before each import: PLU 9 with a mark from an earlier match.
    void import_data()
    {
        QTest::addColumn<qint64>("source");
        QTest::addColumn<bool>("failing");
        // The number of PLUs imported, 0 for a data file without PLUs, or -1 for a failure.
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("replaced") << PluFile << false << 3
                                  << QStringList{ "1|0||", "2|0||", "3|0||" };
        // The trigger lets PLUs 1 and 2 pass and refuses 3. Neither of the two may remain, and the
        // deleted PLU 9 must be back with its marks.
        QTest::newRow("failure halfway keeps the old rows")
                << PluFile << true << -1 << QStringList{ "9|1|9.jpg|old" };
        QTest::newRow("empty data file keeps the old rows")
                << EmptyPluFile << false << 0 << QStringList{ "9|1|9.jpg|old" };
    }
    void import()
    {
        QFETCH(qint64, source);
        QFETCH(bool, failing);
        // Filled in every case, also when the source is EmptyPluFile: an import that ignored the
        // file number would return 3 instead of 0.
        addPlus(PluFile, { "a", "b", "c" });
        // PLU 9 is not in the data file, so its presence afterwards tells that the old rows were
        // kept and its absence that they were replaced.
        testdb::exec(m_db,
                     QString("insert into plupicinfo (filenr, plunr, name1, picflag, "
                             "filename, class1) values (%1, 9, 'z', 1, '9.jpg', 'old')")
                             .arg(Folder));
        if (failing) {
            // The third row refused by the database, as a full disk or a lost server would.
            testdb::exec(m_db,
                         "create or replace function refuse_plu() returns trigger as $$"
                         " begin if new.plunr = 3 then raise exception 'refused'; end if;"
                         " return new; end $$ language plpgsql");
            testdb::exec(m_db,
                         "create trigger refuse_plu before insert on plupicinfo"
                         " for each row execute function refuse_plu()");
        }
        QString error;
        QTEST(smartscale::data::ImportFolderPlus(m_db, Folder, source, &error), "result");
        QTEST(folderRows(), "rows");
        // PluFile holds three rows at this moment, so the answer has to depend on the file number
        // and not on the table being empty.
        QCOMPARE(smartscale::data::DataFileHasPlus(m_db, EmptyPluFile), false);
    }

    // The library holds a.jpg, b.png, P.PNG (and the index's other paths do not exist or leave
    // it). names are PLUs 1, 2, ... of the folder; rows give plunr|picflag|filename|class1.
    void autoMatch_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("stopAfter"); // entries done before the stop; -1 none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("skipped"); // PLUs left with SkipFlag 1
        // The first line of an index is its header and never an entry. Here its fourth field is a
        // plain "x", which marks nothing.
        const QString head = "no,header,here,x\n";
        // A plain exclusion is joined to the keyword: "apple" and "juice" give "applejuice", which
        // is in PLU 1. One in parentheses is looked for by itself, so "dried" before the keyword
        // shuts out PLU 2. Both get the skip mark.
        QTest::newRow("exclusions")
                << QStringList{ "applejuice drink", "dried apple rings", "red apple" }
                << head + "1,fruit,apple,apple/juice|(dried),,a.jpg" << -1
                << QStringList{ "1|0||", "2|0||", "3|1|3.jpg|fruit" } << QStringList{ "3.jpg" }
                << QStringList{ "1", "2" };
        // A parenthesised word in the header's fourth field sets PicFlag without a photo, hence
        // "1|1||", and the entry for "apple" then passes PLU 1 by. It leaves no SkipFlag.
        QTest::newRow("header marks bag, film has no effect")
                << QStringList{ "apple bag", "film apple" }
                << ",,,/(bag)|film\n1,fruit,,apple,,a.jpg" << -1
                << QStringList{ "1|1||", "2|1|2.jpg|fruit" } << QStringList{ "2.jpg" }
                << QStringList{};
        QTest::newRow("the earlier line wins")
                << QStringList{ "red apple" } << head + "1,A,,apple,,a.jpg\n2,B,,red,,b.png" << -1
                << QStringList{ "1|1|1.jpg|A" } << QStringList{ "1.jpg" } << QStringList{};
        // The photo is named by the PLU number plus the extension of the library picture with its
        // letter case, so P.PNG becomes 1.PNG.
        QTest::newRow("extension as written")
                << QStringList{ "pear" } << head + "1,P,,pear,,P.PNG" << -1
                << QStringList{ "1|1|1.PNG|P" } << QStringList{ "1.PNG" } << QStringList{};
        // The field "/" is an empty keyword with an empty exclusion. It takes both PLUs and shuts
        // out neither, and one picture is copied once for each.
        QTest::newRow("empty keyword fits every open PLU")
                << QStringList{ "x", "y" } << head + "1,K,,/,,b.png" << -1
                << QStringList{ "1|1|1.png|K", "2|1|2.png|K" } << QStringList{ "1.png", "2.png" }
                << QStringList{};
        // Both keywords must be in the name: "red apple" has the first but not "green", and stays
        // open.
        QTest::newRow("second keyword")
                << QStringList{ "green apple", "red apple" } << head + "1,G,,apple,green,a.jpg"
                << -1 << QStringList{ "1|1|1.jpg|G", "2|0||" } << QStringList{ "1.jpg" }
                << QStringList{};
        // The entry finished before the stop keeps its photo and its marks, and a stopped run
        // still counts as a success.
        QTest::newRow("stop after the first entry")
                << QStringList{ "apple", "pear" } << head + "1,A,,apple,,a.jpg\n2,P,,pear,,b.png"
                << 1 << QStringList{ "1|1|1.jpg|A", "2|0||" } << QStringList{ "1.jpg" }
                << QStringList{};
        QTest::newRow("only a header line")
                << QStringList{ "apple" } << "1,A,,apple,,a.jpg" << -1 << QStringList{ "1|0||" }
                << QStringList{} << QStringList{};
        // secret.jpg does exist one level above the library, so the third entry would find a file
        // if its backslash were read as a separator. An entry with such a path leaves the PLU
        // open.
        QTest::newRow("paths leaving the library") << QStringList{ "apple" }
                                                   << head
                        + "1,A,,apple,,../../etc/passwd\n2,B,,apple,,/etc/passwd\n3,C,,apple,,"
                          "..\\secret.jpg" << -1 << QStringList{ "1|0||" }
                                                   << QStringList{} << QStringList{};
        // Entries A and B lead to secret.jpg through a linked file and a linked folder. The class
        // C in the result shows that both were passed over and that a link whose target lies
        // inside the library is still used.
        QTest::newRow("symbolic links out of the library are not followed")
                << QStringList{ "apple" }
                << head
                        + "1,A,,apple,,out.jpg\n2,B,,apple,,outside/secret.jpg\n"
                          "3,C,,apple,,inside.jpg"
                << -1 << QStringList{ "1|1|1.jpg|C" } << QStringList{ "1.jpg" } << QStringList{};
        QTest::newRow("LIKE is case-sensitive")
                << QStringList{ "Apple" } << head + "1,A,,apple,,a.jpg" << -1
                << QStringList{ "1|0||" } << QStringList{} << QStringList{};
        // Line E has an escaped underscore and fits only PLU 2. Line W then takes "abc", its
        // underscore standing for the b. "ac" has nothing between its letters, so it is left for
        // the percent sign of line P.
        QTest::newRow("wildcards and an escaped wildcard in keywords")
                << QStringList{ "abc", "a_c", "ac" }
                << head + "1,E,,a\\_c,,a.jpg\n2,W,,a_c,,b.png\n3,P,,a%c,,P.PNG" << -1
                << QStringList{ "1|1|1.png|W", "2|1|2.jpg|E", "3|1|3.PNG|P" }
                << QStringList{ "1.png", "2.jpg", "3.PNG" } << QStringList{};
        // Keyword and exclusion together read "apple%juice", which spans the " and " in PLU 1.
        QTest::newRow("a plain exclusion is part of the pattern")
                << QStringList{ "apple and juice", "apple pie" }
                << head + "1,F,,apple/%juice,,a.jpg" << -1 << QStringList{ "1|0||", "2|1|2.jpg|F" }
                << QStringList{ "2.jpg" } << QStringList{ "1" };
        // Line A skips PLU 1 and takes PLU 2. Line B has no exclusions and takes PLU 1 in spite of
        // its skip mark. Line C has exclusions, but by then PLU 1 is no longer open, so its mark
        // is not cleared.
        QTest::newRow("an excluded PLU taken by a later line keeps its skip mark")
                << QStringList{ "apple pie", "apple tart", "pear" }
                << head + "1,A,,apple/ pie,,a.jpg\n2,B,,pie,,b.png\n3,C,,pear/x,,a.jpg" << -1
                << QStringList{ "1|1|1.png|B", "2|1|2.jpg|A", "3|1|3.jpg|C" }
                << QStringList{ "1.png", "2.jpg", "3.jpg" } << QStringList{ "1" };
        // Line A skips PLU 1. Line P has an exclusion of its own and clears that mark first, so
        // PLU 1 ends open and unmarked although "pear" does not fit it.
        QTest::newRow("the next line with exclusions frees the open skipped PLUs")
                << QStringList{ "apple pie", "pear" }
                << head + "1,A,,apple/ pie,,a.jpg\n2,P,,pear/x,,b.png" << -1
                << QStringList{ "1|0||", "2|1|2.png|P" } << QStringList{ "2.png" } << QStringList{};
    }

    void autoMatch()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, index);
        QFETCH(int, stopAfter);
        // A new folder tree for each data row, deleted when the row ends. secret.jpg lies beside
        // PicLib, where the library's paths must not reach.
        QTemporaryDir root;
        QDir(root.path()).mkpath("PicLib");
        QDir(root.path()).mkpath("photos");
        writeFile(root.filePath("PicLib/a.jpg"), "A");
        writeFile(root.filePath("PicLib/b.png"), "B");
        writeFile(root.filePath("PicLib/P.PNG"), "P");
        writeFile(root.filePath("secret.jpg"), "S");
        // Links: to a file outside, to the folder above, and to a picture of the library.
        QVERIFY(QFile::link(root.filePath("secret.jpg"), root.filePath("PicLib/out.jpg")));
        QVERIFY(QFile::link(root.path(), root.filePath("PicLib/outside")));
        QVERIFY(QFile::link(root.filePath("PicLib/a.jpg"), root.filePath("PicLib/inside.jpg")));
        addPlus(PluFile, names);
        // AutoMatch() works on the folder's rows, so they have to be imported before the marks are
        // set and the match runs.
        QCOMPARE(smartscale::data::ImportFolderPlus(m_db, Folder, PluFile, nullptr),
                 int(names.size()));
        // Marks of an earlier run are reset first.
        testdb::exec(m_db, "update plupicinfo set picflag = 1, filename = 'old.jpg'");

        smartscale::data::MatchRun run;
        run.db = m_db;
        run.folderNr = Folder;
        // The photo folder ends in a slash because file names are appended to it directly, as in
        // the check below; the library folder goes without one.
        run.photoDir = root.filePath("photos") + '/';
        run.picLib = root.filePath("PicLib");
        int done = 0;
        // With stopAfter 1 the first question finds done at 0 and goes on; lineDone then makes it
        // 1 and the next question stops the run. With -1 it never stops.
        run.stop = [&] { return stopAfter >= 0 && done >= stopAfter; };
        run.lineDone = [&] { ++done; };
        QString error;
        QVERIFY(smartscale::data::ResetMatches(m_db, Folder, &error));
        QVERIFY2(smartscale::data::AutoMatch(run, smartscale::data::IndexPieces(index.toUtf8()),
                                             &error),
                 qPrintable(error));
        QTEST(folderRows(), "rows");
        QStringList photos = QDir(run.photoDir).entryList(QDir::Files);
        photos.sort();
        QTEST(photos, "photos");
        // The library files hold one byte each, so an empty photo means that a name was created
        // without its content being copied.
        for (const QString &p : photos)
            QVERIFY(!readFile(run.photoDir + p).isEmpty());
        QTEST(skippedPlus(), "skipped");
    }

    // The match in memory reads a word as the database's LIKE does; each case is asked of both.
    void nameWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("fits");
        QTest::newRow("inside") << "red apple pie"
                                << "apple" << true;
        // The comparison is case-sensitive, as LIKE is in PostgreSQL.
        QTest::newRow("letter case") << "Apple"
                                     << "apple" << false;
        QTest::newRow("longer than the name") << "ab"
                                              << "abc" << false;
        QTest::newRow("empty word, empty name") << ""
                                                << "" << true;
        QTest::newRow("percent spans a run") << "apple juice"
                                             << "ap%ju" << true;
        QTest::newRow("percent keeps the order") << "juice apple"
                                                 << "ap%ju" << false;
        // "ab" uses up the first two letters of "aba", and the b cannot serve again as the start
        // of "ba".
        QTest::newRow("pieces do not overlap") << "aba"
                                               << "ab%ba" << false;
        QTest::newRow("pieces one after the other") << "abba"
                                                    << "ab%ba" << true;
        QTest::newRow("underscore is one character") << "ac"
                                                     << "a_c" << false;
        QTest::newRow("underscore takes a Chinese character") << "苹果汁"
                                                              << "苹_汁" << true;
        // This character takes two 16-bit units in a QString, but the underscore must count it as
        // one, as the database does.
        QTest::newRow("underscore takes a character beyond 16 bits") << "a😀c"
                                                                     << "a_c" << true;
        QTest::newRow("escaped underscore is itself") << "abc"
                                                      << "a\\_c" << false;
        QTest::newRow("escaped underscore found") << "x a_c"
                                                  << "a\\_c" << true;
        QTest::newRow("escaped percent") << "50 off"
                                         << "50\\%" << false;
        QTest::newRow("escaped percent found") << "save 50% now"
                                               << "50\\%" << true;
        // The word is :\\d once C++ has read the literal; the doubled backslash stands for one, so
        // it finds ":\d" in the name.
        QTest::newRow("escaped backslash") << "C:\\dir"
                                           << ":\\\\d" << true;
        // The pattern is built as '%' + word + '%'. A backslash at the end of the word escapes
        // that last percent sign, so the name must end in "apple%". Here " pie" follows.
        QTest::newRow("trailing backslash asks for the end") << "apple% pie"
                                                             << "apple\\" << false;
        QTest::newRow("trailing backslash at the end") << "an apple%"
                                                       << "apple\\" << true;
        // The try at the first letter fails on the third one. The search must go on from the
        // second letter, not from behind the part already read.
        QTest::newRow("repeated start") << "aaab"
                                        << "aab" << true;
    }
    void nameWord()
    {
        QFETCH(QString, name);
        QFETCH(QString, word);
        QSqlQuery q(m_db);
        // The word goes into the pattern as it is, so its wildcards and backslashes keep their
        // meaning for LIKE.
        q.prepare("select cast(? as text) like '%' || cast(? as text) || '%'");
        q.addBindValue(name);
        q.addBindValue(word);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        // The database is asked first, so a wrong expectation in the table shows up here before
        // NameWord is blamed for it.
        QTEST(q.value(0).toBool(), "fits");
        QTEST(smartscale::data::NameWord(word).foundIn(name), "fits");
    }

    // A full disk: the first copy fails, the run ends and says why, and the old photo and the
    // old marks stay as they were. With room again, the old marks stand while the run goes on
    // and are replaced together at its end.
    void autoMatchOnAFullDisk()
    {
        testdisk::SmallDisk disk(64);
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const QString photos = disk.filePath("photos") + '/';
        QVERIFY(QDir().mkpath(photos));
        writeFile(photos + "3.jpg", "OLD");
        QTemporaryDir lib;
        // The library lies outside the small disk, so reading the picture still works when that
        // disk is full; only writing the copy can fail.
        writeFile(lib.filePath("a.jpg"), QByteArray(16 * 1024, 'a'));
        addPlus(PluFile, { "apple one", "apple two", "pear" });
        QCOMPARE(smartscale::data::ImportFolderPlus(m_db, Folder, PluFile, nullptr), 3);
        testdb::exec(m_db,
                     "update plupicinfo set picflag = 1, filename = '3.jpg', class1 = 'old'"
                     " where plunr = 3");
        const QStringList old{ "1|0||", "2|0||", "3|1|3.jpg|old" };
        // Filled only after the old photo is written, which needs room itself.
        QVERIFY(disk.fill());

        smartscale::data::MatchRun run;
        run.db = m_db;
        run.folderNr = Folder;
        run.photoDir = photos;
        run.picLib = lib.path();
        // Entry A fits PLUs 1 and 2, entry P fits PLU 3, whose photo 3.jpg already exists and is
        // to be replaced.
        const QByteArray index = "h\n1,A,,apple,,a.jpg\n2,P,,pear,,a.jpg\n";
        QString error;
        // ResetMatches() is not called before this run: the old marks have to outlast a failure,
        // so clearing them is left to AutoMatch().
        QVERIFY(!smartscale::data::AutoMatch(run, smartscale::data::IndexPieces(index), &error));
        // Said in the user's words: which photo, and why, without the system's English.
        QVERIFY2(error.contains(QStringLiteral("未能写入")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
        QVERIFY2(!error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
        QCOMPARE(folderRows(), old);
        // Hidden files are listed too, so a work file left by the failed copy would show up here.
        QCOMPARE(QDir(photos).entryList(QDir::Files | QDir::Hidden), QStringList{ "3.jpg" });
        QCOMPARE(readFile(photos + "3.jpg"), QByteArray("OLD"));

        QVERIFY(QFile::remove(disk.filePath("filler")));
        QStringList during;
        // Reads through the same connection as the run, which would see even its uncommitted
        // changes. Finding the old rows therefore means that no mark has been written yet.
        run.lineDone = [&] { during << folderRows().join(';'); };
        QVERIFY2(smartscale::data::AutoMatch(run, smartscale::data::IndexPieces(index), &error),
                 qPrintable(error));
        // One look per entry, and the index has two. PLU 3 still shows its old mark here but ends
        // with class P, so a mark from before the run does not keep a PLU from being matched.
        QCOMPARE(during, QStringList(2, old.join(';')));
        QCOMPARE(folderRows(), (QStringList{ "1|1|1.jpg|A", "2|1|2.jpg|A", "3|1|3.jpg|P" }));
        QCOMPARE(QDir(photos).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{ "1.jpg", "2.jpg", "3.jpg" }));
        // The old photo had three bytes, so the size shows that it was replaced under the same
        // name.
        QCOMPARE(readFile(photos + "3.jpg").size(), 16 * 1024);
    }

    // The marks are written back at the end, after the reset and in one transaction with it: a
    // refusal of the new marks reaches the caller, and the old marks and photo names stand.
    void autoMatchRefused()
    {
        addPlus(PluFile, { "apple", "pear" });
        QCOMPARE(smartscale::data::ImportFolderPlus(m_db, Folder, PluFile, nullptr), 2);
        testdb::exec(m_db,
                     "update plupicinfo set picflag = 1, filename = '2.png', class1 = 'old'"
                     " where plunr = 2");
        const QStringList old{ "1|0||", "2|1|2.png|old" };
        // The reset goes through; only rows that get a photo are refused.
        testdb::exec(m_db,
                     "create or replace function refuse_plu() returns trigger as $$"
                     " begin if new.filename <> '' and new.filename <> old.filename then"
                     " raise exception 'refused'; end if; return new; end $$ language plpgsql");
        // Created after the update above, which writes the name '2.png' and would be refused
        // itself.
        testdb::exec(m_db,
                     "create trigger refuse_plu before update on plupicinfo"
                     " for each row execute function refuse_plu()");
        QTemporaryDir root;
        QDir(root.path()).mkpath("PicLib");
        writeFile(root.filePath("PicLib/a.jpg"), "A");
        smartscale::data::MatchRun run;
        run.db = m_db;
        run.folderNr = Folder;
        run.photoDir = root.path() + '/';
        run.picLib = root.filePath("PicLib");
        QString error;
        QVERIFY(!smartscale::data::AutoMatch(
                run, smartscale::data::IndexPieces("h\n1,A,,apple,,a.jpg"), &error));
        // The text raised in the trigger must come through in the caller's error message.
        QVERIFY2(error.contains("refused"), qPrintable(error));
        // "pear" fits no entry, so PLU 2 would read "2|0||" if the reset had been kept when the
        // new marks were refused.
        QCOMPARE(folderRows(), old);
    }

    // Work files of a run that a kill ended (".<PLU>[.ext].part") go when the next run starts,
    // also a run that stops at once; the user's own files stay, hidden ones and ".part" ones too.
    void leftWorkFilesGo()
    {
        addPlus(PluFile, { "apple" });
        QCOMPARE(smartscale::data::ImportFolderPlus(m_db, Folder, PluFile, nullptr), 1);
        QTemporaryDir root;
        const QString photos = root.filePath("photos") + '/';
        QVERIFY(QDir().mkpath(photos));
        QVERIFY(QDir().mkpath(root.filePath("PicLib")));
        const QStringList work{ ".1.jpg.part", ".12.PNG.part", ".7.part", ".-3.jpeg.part" };
        // Each name misses one part of the work file pattern: ".notes.part" and ".x1.jpg.part"
        // have no number right after the dot, "5.jpg.part" lacks the leading dot, and the other
        // two do not end in ".part".
        const QStringList kept{ ".hidden", ".notes.part", "1.jpg", "5.jpg.part", ".x1.jpg.part" };
        for (const QString &name : work + kept)
            writeFile(photos + name, "x");
        // Numbers 100 to 2099 do not clash with the work files above. None of them is in the
        // expected list, so all 2000 must go as well.
        for (int i = 0; i < 2000; ++i)
            writeFile(photos + QStringLiteral(".%1.jpg.part").arg(100 + i), "x");
        smartscale::data::MatchRun run;
        run.db = m_db;
        run.folderNr = Folder;
        run.photoDir = photos;
        run.picLib = root.filePath("PicLib");
        // Asks for the stop from the start, so the removal may not depend on an entry being worked
        // on.
        run.stop = [] { return true; };
        QString error;
        QVERIFY2(smartscale::data::AutoMatch(run, smartscale::data::IndexPieces("h\n"), &error),
                 qPrintable(error));
        // Work files begin with a dot and are hidden; without the Hidden flag those left behind
        // would go unnoticed.
        QStringList left = QDir(photos).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(left, expected);
    }
};

// No test needs a window, so the program runs without a GUI application. The moc file must be
// included after the class, because Q_OBJECT is used in this .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_PhotoStore)
#include "tst_photostore.moc"
