#include "layouts/data/LayoutFiles.h"

#include "core/text/Gbk.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 FileNr = 20260102030405LL;

QByteArray gbk(const QString &text)
{
    const std::string b = text::utf16ToGbk(text.toStdU16String());
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString dump(const QString &name)
{
    QString out = name;
    out.replace("\r\n", "<CRLF>").replace("\n", "<LF>");
    return out;
}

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

class tst_LayoutFiles : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_layoutfiles");
        QVERIFY(m_db.isOpen());
    }

    // One group line: skipped ("skip") or "groupno/position/caption".
    void groupLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("plain") << QByteArray("7,3,Fruit\r\n") << "7/3/Fruit";
        QTest::newRow("place 0") << QByteArray("7,0,Fruit\r\n") << "skip";
        QTest::newRow("place -1") << QByteArray("7,-1,Fruit\r\n") << "skip";
        QTest::newRow("place abc") << QByteArray("7,abc,Fruit\r\n") << "skip";
        QTest::newRow("place 25 is read") << QByteArray("7,25,Fruit\r\n") << "7/25/Fruit";
        QTest::newRow("leading digits and spaces") << QByteArray(" 7x, +4,A\r\n") << "7/4/A";
        QTest::newRow("4 bytes") << QByteArray("1,1\r\n").left(4) << "skip";
        QTest::newRow("5 bytes") << QByteArray("1,2,\n") << "1/2/<LF>";
        QTest::newRow("comma escape, both cases")
                << QByteArray("1,1,a[<2C>]b[<2c>]c\r\n") << "1/1/a,b,c";
        QTest::newRow("line-break escape") << QByteArray("1,1,a[<BR>]b\r\n") << "1/1/a<CRLF>b";
        QTest::newRow("apostrophe") << QByteArray("1,1,Joe's\r\n") << "1/1/Joe’s";
        QTest::newRow("LF only stays in the caption") << QByteArray("1,2,Fish\n") << "1/2/Fish<LF>";
        QTest::newRow("GBK caption") << gbk("2,2,水果\r\n") << "2/2/水果";
        QTest::newRow("missing caption") << QByteArray("12,2\r\n") << "12/2/";
    }
    void groupLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, outcome);
        const auto g = layouts::LayoutGroupText(line);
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
        QTest::newRow("product") << QByteArray("1,2,0,5,1,123,Apple\r\n") << "2/0/5/1/123/Apple";
        QTest::newRow("subgroup") << QByteArray("1,2,4,6,2,0,Drinks\r\n") << "2/4/6/2/0/Drinks";
        QTest::newRow("kind 3") << QByteArray("1,2,0,5,3,123,Apple\r\n") << "2/0/5/1/123/Apple";
        QTest::newRow("kind empty") << QByteArray("1,2,0,5,,123,Apple\r\n") << "2/0/5/1/123/Apple";
        QTest::newRow("kind missing") << QByteArray("1,2,0,5555555\r\n") << "2/0/5555555/1/0/";
        QTest::newRow("12 bytes") << QByteArray("1,2,0,5,1\r\n").leftJustified(12, ' ', true)
                                  << "skip";
        QTest::newRow("13 bytes") << QByteArray("1,2,0,5,1,7\r\n") << "2/0/5/1/7/";
        QTest::newRow("place abc") << QByteArray("1,2,0,abc,1,7,x\r\n") << "2/0/0/1/7/x";
        QTest::newRow("place -1 is kept") << QByteArray("1,2,0,-1,1,7,x\r\n") << "2/0/-1/1/7/x";
        QTest::newRow("place 145 is kept") << QByteArray("1,2,0,145,1,7,x\r\n") << "2/0/145/1/7/x";
        QTest::newRow("escapes and apostrophe")
                << QByteArray("1,2,0,5,1,7,a[<2c>]b[<br>]c's\r\n") << "2/0/5/1/7/a,b<CRLF>c’s";
        QTest::newRow("fields after the caption")
                << QByteArray("1,2,0,5,1,7,x,y\r\n") << "2/0/5/1/7/x";
        QTest::newRow("LF only") << QByteArray("1,2,0,5,1,7,Pear\n") << "2/0/5/1/7/Pear<LF>";
    }
    void keyLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, outcome);
        const auto k = layouts::LayoutKeyText(line);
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
        const QByteArray text = "a\r\nb\nc" + QByteArray(600, 'x');
        const QList<QByteArray> got = layouts::ReceivedLines(text);
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0], QByteArray("a\r\n"));
        QCOMPARE(got[1], QByteArray("b\n"));
        QCOMPARE(got[2].size(), 511);
        QCOMPARE(got[3].size(), 601 - 511);
    }

    // The received texts replace the file's layout; a missing file keeps it.
    void parseReceived()
    {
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
        writeFile(groups, "5,2,Fruit\r\n7,25,Far\r\n8,0,Zero\r\n6,3,Meat\r\n6,3,Meat's\r\n");
        QFile::remove(keys);

        QSqlError error;
        QVERIFY(!layouts::ParseReceivedLayout(m_db, groups, keys, FileNr, &error));
        const QString groupSql = QStringLiteral("select position, groupno, groupname, useflag"
                                                " from layout_group where filenr = %1"
                                                " order by position")
                                         .arg(FileNr);
        QCOMPARE(rows(m_db, groupSql), QStringList{ "1|9|old|1" });

        writeFile(keys, "1,5,0,1,1,123,Apple\r\n2,5,4,2,2,0,Sub\r\nshort\r\n");
        QVERIFY2(layouts::ParseReceivedLayout(m_db, groups, keys, FileNr, &error),
                 qPrintable(error.text()));
        QStringList expected;
        for (int i = 1; i <= 18; ++i)
            expected << (i == 2           ? QStringLiteral("2|5|Fruit|1")
                                 : i == 3 ? QStringLiteral("3|6|Meat’s|1")
                                          : QStringLiteral("%1|%1|未命名|0").arg(i));
        QCOMPARE(rows(m_db, groupSql), expected);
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

    // Plain files matching a mask in any letter case, ordered ignoring case.
    void listPictures()
    {
        QTemporaryDir dir;
        for (const char *name : { "b.png", "A.JPG", "c.bmp", "10.jpg", "note.txt", "x.jpeg" })
            writeFile(dir.filePath(name), "p");
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
        QCOMPARE(layouts::ListPictures(dir.path(), { "*.jpg", "*.png", "*.bmp" }),
                 (QStringList{ "10.jpg", "A.JPG", "b.png", "c.bmp" }));
        QVERIFY(layouts::ListPictures(dir.filePath("missing"), { "*.jpg" }).isEmpty());
    }

    void picList()
    {
        QCOMPARE(layouts::PicListBytes({ "1.jpg", "g_1.png", "苹果.bmp" }),
                 QByteArray("1.jpg\r\ng_1.png\r\n") + gbk("苹果.bmp") + "\r\n");
        QTemporaryDir dir;
        writeFile(dir.filePath("pic.lst"), "old contents that are longer");
        QVERIFY(layouts::WritePicList(dir.path(), { "a.jpg" }));
        QFile f(dir.filePath("pic.lst"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a.jpg\r\n"));
        QVERIFY(!layouts::WritePicList(dir.filePath("missing/deeper"), { "a.jpg" }));
    }
};

QTEST_GUILESS_MAIN(tst_LayoutFiles)
#include "tst_layoutfiles.moc"
