// The PLU writer reading pluinfo through a query, as the records screen and the automatic
// download program hand it over.
#include "tests/support/TestDb.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"

#include <QSqlError>
#include <QSqlQueryModel>
#include <QtTest>

// Both tests read the rows that initTestCase inserts once, so neither may change pluinfo. The
// first decodes the written file back into records and checks their values. The second compares,
// byte for byte, the files written from a query and from a model, and leaves the meaning of the
// values to the first.
class tst_WritersDb : public QObject
{
    Q_OBJECT
    QSqlDatabase m_db;
    // As a member it outlives the tests and removes the written files when the test object goes.
    // The output paths name a tmp subfolder in it that the tests do not create.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_writers_db");
        QSqlQuery q(m_db);
        QVERIFY2(q.prepare("insert into pluinfo (filenr, plunr, name1, ean, unitprice1, "
                           "printpacketdate, printpacketdateoffset, weightunitflag) "
                           "values (:f, :p, :n, :e, :u, :d, :o, :w)"),
                 qPrintable(q.lastError().text()));
        // The PLU numbers go in as 3, 1, 2, so a file in ascending order proves that the order of
        // the query is kept. The fourth row has another filenr and would show up as a fourth
        // record if the filter were lost.
        const QList<QVariantList> rows{
            { 20240101120000LL, 3, " 苹果 ", "6901", 12.345,
              QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)), -1, 3 },
            { 20240101120000LL, 1, "梨", "", 3.5, QVariant(QMetaType::fromType<QDateTime>()), 0,
              17 },
            { 20240101120000LL, 2, "桃", "", 0, QVariant(QMetaType::fromType<QDateTime>()), 0, 0 },
            { 20990101000000LL, 1, "other file", "", 1, QVariant(QMetaType::fromType<QDateTime>()),
              0, 0 },
        };
        for (const auto &r : rows) {
            // Names and values are paired by index, so this order must match the order of the
            // values in each row above.
            const QStringList names{ ":f", ":p", ":n", ":e", ":u", ":d", ":o", ":w" };
            for (int i = 0; i < names.size(); ++i)
                q.bindValue(names[i], r[i]);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    void pluFileFromQuery()
    {
        QSqlQuery q(m_db);
        q.prepare("select * from pluinfo where filenr = :f order by plunr");
        q.bindValue(":f", 20240101120000LL);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QueryRowSource rows(q);
        QCOMPARE(rows.rowCount(), 3);
        // The source is moved to row 1 first, so that the check after the write can tell that the
        // writer put the position back.
        QVERIFY(rows.seek(1));
        const QString file = m_dir.filePath("tmp/plu.bin");
        // Mode 2 with an empty selection writes all three rows; 0 means success.
        QCOMPARE(WritePluFile(rows, {}, file, 2, 2), 0);
        QCOMPARE(rows.at(), 1);

        QFile f(file);
        QVERIFY(f.open(QFile::ReadOnly));
        const QByteArray bytes = f.readAll();
        std::vector<ScaleFrame> frames;
        QCOMPARE(ReadDataBlockFile({ reinterpret_cast<const uint8_t *>(bytes.constData()),
                                     std::size_t(bytes.size()) },
                                   frames),
                 BlockFileError::None);
        std::vector<PluDownloadRecord> recs;
        QVERIFY(DecodeRecords<PluDownloadRecord>(frames, recs));
        QCOMPARE(recs.size(), std::size_t(3));
        QCOMPARE(recs[0].pluNr, 1);
        // Prices are stored in hundredths: 3.5 becomes 350.
        QCOMPARE(recs[0].unitPrice1, 350);
        // The 17 in the database does not pass through unchanged; the record holds 1.
        QCOMPARE(recs[0].weightUnitFlag, 1);
        // A null printpacketdate arrives as nullDate.
        QCOMPARE(recs[0].packetDate.date, ScaleDateTime::nullDate());
        // The blanks around the name in the database are gone.
        QCOMPARE(recs[2].name1, u"苹果");
        // 12.345 in hundredths is 1234.5, which must be rounded to 1235 and not cut to 1234.
        QCOMPARE(recs[2].unitPrice1, 1235);
        QCOMPARE(recs[2].packetDate.date, (ScaleDateTime{ 2024, 3, 5, 8, 9, 10 }));
        QCOMPARE(recs[2].packetDate.offsetDays, -1);

        QSqlQuery none(m_db);
        QVERIFY(none.exec("select * from pluinfo where filenr = 1"));
        QueryRowSource empty(none);
        // A query without rows makes the writer return -1 instead of 0.
        QCOMPARE(WritePluFile(empty, {}, file, 1, 2), -1);
    }

    // The grid's model writes what the query writes, row for row, selected rows included.
    void pluFileFromModel_data()
    {
        // Qt ties this slot to pluFileFromModel by the _data suffix; the column names and types
        // must match the QFETCH calls there.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("selection");
        QTest::newRow("all rows") << 2 << QList<int>();
        QTest::newRow("selected rows") << 3 << QList<int>{ 2, 0 };
    }
    void pluFileFromModel()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, selection);
        // Both sources run the same text with a fixed order, since rows in another order would
        // already make the files differ.
        const QString select = "select * from pluinfo where filenr = 20240101120000 order by plunr";
        QSqlQuery q(m_db);
        QVERIFY2(q.exec(select), qPrintable(q.lastError().text()));
        QueryRowSource queryRows(q);
        const QString byQuery = m_dir.filePath("tmp/query.bin");
        QCOMPARE(WritePluFile(queryRows, selection, byQuery, mode, 2), 0);

        QSqlQueryModel model;
        model.setQuery(select, m_db);
        QVERIFY2(!model.lastError().isValid(), qPrintable(model.lastError().text()));
        QueryModelRowSource modelRows(model);
        QVERIFY(modelRows.seek(1));
        const QString byModel = m_dir.filePath("tmp/model.bin");
        QCOMPARE(WritePluFile(modelRows, selection, byModel, mode, 2), 0);
        QCOMPARE(modelRows.at(), 1);
        // Row 1 in ascending order is PLU 2, so this checks the data behind the restored position
        // as well as its number.
        QCOMPARE(modelRows.value(modelRows.column(u"PluNr")).toInt(), 2);

        QFile a(byQuery), b(byModel);
        QVERIFY(a.open(QFile::ReadOnly) && b.open(QFile::ReadOnly));
        const QByteArray expected = a.readAll();
        // Mode 2 gives 1300 * 3 = 3900 bytes, mode 3 gives 1300. Without this check two empty
        // files would compare as equal.
        QCOMPARE(expected.size(), qsizetype(1300) * (mode == 2 ? 3 : 1));
        QCOMPARE(b.readAll(), expected);
    }
};

// The test needs no window system, so it runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_WritersDb)
#include "tst_writers_db.moc"
