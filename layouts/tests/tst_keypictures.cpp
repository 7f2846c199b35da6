/*
 * Exercises finding and copying key pictures, and the clean-up that follows an edited key, with
 * real files in temporary folders and a test database. The find and copy tests need only the file
 * system. The edit test loads a small keyboard into layout_subgroup_plu, saves one changed key,
 * then compares both the table rows and the folder's file names with the expected ones. Folder
 * arguments end in a slash.
 */
#include "layouts/data/KeyPictures.h"

#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The insert in saveEditedKey spells this number out in its SQL, so the two must change together;
// otherwise the edit would address a file number that has no rows.
constexpr qint64 FileNr = 20260501000001LL;

// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the calling
// test runs on. The file closes when f leaves scope, so the bytes are written before the next step
// reads the folder.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker text keeps a file that cannot be opened distinct from an empty one in a comparison.
QByteArray content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sorted by name, so the result can be compared directly with a literal list.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. The connection
// opened in initTestCase is shared by the rows of saveEditedKey, which therefore refill the table
// themselves.
class tst_KeyPictures : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_keypictures");
        QVERIFY(m_db.isOpen());
    }

    // The key's picture whatever the letter case of its name; ".png" before ".jpg".
    void find_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        QTest::newRow("copied in upper case") << QStringList{ "123.JPG" } << "123.JPG";
        QTest::newRow("png before jpg") << QStringList{ "123.jpg", "123.png" } << "123.png";
        QTest::newRow("png in upper case") << QStringList{ "123.jpg", "123.PNG" } << "123.PNG";
        // 123 is the tail of 1123 and starts with 12, so a match on part of the name would wrongly
        // succeed.
        QTest::newRow("another number") << QStringList{ "1123.png", "12.png" } << QString();
    }
    void find()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        QTemporaryDir dir;
        for (const QString &name : present)
            put(dir.filePath(name), "x");
        const QString path = layouts::data::FindKeyPicture(dir.path() + '/', "123");
        // The name is compared in the letter case it has on disk. An empty path gives an empty
        // file name, which equals the null string expected when nothing is found.
        QCOMPARE(QFileInfo(path).fileName(), found);
    }

    // A copy replaces the picture of that name in any letter case and keeps the other
    // extension; a copy of the picture onto itself leaves it intact.
    void copy()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        put(folder + "7.PNG", "old");
        put(folder + "7.jpg", "jpeg");
        QTemporaryDir source;
        put(source.filePath("new.png"), "new");
        // The old 7.PNG differs from the new name only in case, so on a case-sensitive file system
        // replacing just the exact name would leave both files.
        QVERIFY(layouts::data::CopyKeyPicture(source.filePath("new.png"), folder, "7"));
        QCOMPARE(files(folder), QStringList({ "7.jpg", "7.png" }));
        QCOMPARE(content(folder + "7.png"), QByteArray("new"));
        // Source and target are the same file here; deleting the target before reading the source
        // would lose the picture.
        QVERIFY(layouts::data::CopyKeyPicture(folder + "7.png", folder, "7"));
        QCOMPARE(content(folder + "7.png"), QByteArray("new"));
        QVERIFY(!layouts::data::CopyKeyPicture(source.filePath("missing.png"), folder, "8"));
        QCOMPARE(files(folder), QStringList({ "7.jpg", "7.png" }));
    }

    // A key edited in the dialog: what happens to the keys inside a subgroup and to pictures.
    // Group 1 holds subgroup 4 at place 3 (inside: PLU 8 at 1, PLU 9 at 2) and PLU 7 at 10,
    // PLU 9 at 11; every key has its picture.
    void saveEditedKey_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("beforeType");
        QTest::addColumn<int>("beforeNumber");
        QTest::addColumn<int>("afterType");
        QTest::addColumn<int>("afterValue");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("pictures");
        // Rows read subgroup/position type number name, ordered by subgroup then position. The
        // subgroup's own row is thus 4/3, after the keys inside it, and its number column is 0.
        const QString inner = " 4/1 1 8 4/2 1 9";
        const QString subgroup = inner + " 4/3 2 0 Sub";
        QTest::newRow("subgroup renamed, same number")
                << 3 << 2 << 4 << 2 << 4 << "0/10 1 7 0/11 1 9" + inner + " 4/3 2 0 new"
                << QStringList({ "7.png", "8.png", "9.png", "g_1-c_4.png", "src.png" });
        // Moving from 4 to 6 drops the keys inside 4. 8.png goes with PLU 8, while 9.png stays
        // because PLU 9 is still at place 11.
        QTest::newRow("subgroup renumbered")
                << 3 << 2 << 4 << 2 << 6 << "0/10 1 7 0/11 1 9 6/3 2 0 new"
                << QStringList({ "7.png", "9.png", "g_1-c_6.png", "src.png" });
        QTest::newRow("subgroup becomes PLU 5")
                << 3 << 2 << 4 << 1 << 5 << "0/3 1 5 new 0/10 1 7 0/11 1 9"
                << QStringList({ "5.png", "7.png", "9.png", "src.png" });
        QTest::newRow("PLU 7 becomes PLU 5")
                << 10 << 1 << 7 << 1 << 5 << "0/10 1 5 new 0/11 1 9" + subgroup
                << QStringList({ "5.png", "8.png", "9.png", "g_1-c_4.png", "src.png" });
        // The key inside subgroup 4 still shows PLU 9, so 9.png must outlive the edit of place 11.
        QTest::newRow("PLU 9 shared with a key inside")
                << 11 << 1 << 9 << 1 << 5 << "0/10 1 7 0/11 1 5 new" + subgroup
                << QStringList({ "5.png", "7.png", "8.png", "9.png", "g_1-c_4.png", "src.png" });
    }
    void saveEditedKey()
    {
        QFETCH(int, position);
        QFETCH(int, beforeType);
        QFETCH(int, beforeNumber);
        QFETCH(int, afterType);
        QFETCH(int, afterValue);
        QFETCH(QString, keys);
        QFETCH(QStringList, pictures);
        testdb::exec(m_db, "delete from layout_subgroup_plu");
        // A subgroup's own row has type 2 and holds its number in subgroupno; ordinary keys of the
        // group have subgroupno 0.
        testdb::exec(m_db,
                     "insert into layout_subgroup_plu (filenr, position, groupno, subgroupno,"
                     " rectype, plunr, plunameorsubgroupname) values"
                     " (20260501000001, 3, 1, 4, 2, 0, 'Sub'),"
                     " (20260501000001, 1, 1, 4, 1, 8, ''), (20260501000001, 2, 1, 4, 1, 9, ''),"
                     " (20260501000001, 10, 1, 0, 1, 7, ''), (20260501000001, 11, 1, 0, 1, 9, '')");
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        // The source picture lies in the picture folder itself, so src.png belongs in every
        // expected list.
        for (const char *name : { "7.png", "8.png", "9.png", "g_1-c_4.png", "src.png" })
            put(folder + name, name);
        QSqlError error;
        QVERIFY2(layouts::data::SaveEditedKey(
                         m_db, { FileNr, 1, 0 }, position, { beforeType, beforeNumber },
                         { afterType, afterValue, "new" }, folder + "src.png", folder, &error),
                 qPrintable(error.text()));
        QSqlQuery q(m_db);
        q.exec("select subgroupno, position, rectype, plunr, plunameorsubgroupname from"
               " layout_subgroup_plu order by subgroupno, position");
        QStringList stored;
        while (q.next()) {
            QString row = QStringLiteral("%1/%2 %3 %4")
                                  .arg(q.value(0).toInt())
                                  .arg(q.value(1).toInt())
                                  .arg(q.value(2).toInt())
                                  .arg(q.value(3).toInt());
            // An unnamed key adds no trailing space, which keeps the joined text equal to the
            // expected one.
            if (!q.value(4).toString().isEmpty())
                row += ' ' + q.value(4).toString();
            stored << row;
        }
        QCOMPARE(stored.join(' '), keys);
        QCOMPARE(files(folder), pictures);
    }
};

QTEST_MAIN(tst_KeyPictures)
#include "tst_keypictures.moc"
