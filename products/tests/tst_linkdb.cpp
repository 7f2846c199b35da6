// PLU records of the database through a simulated scale and back: sent as the PLU screens send
// them (the PLU writer, flag 1) or as the automatic download program does (the standard PLU
// text, flag 0), received as Recv.plu and imported into another data file: the rows are equal.

#include "core/base/ProfileIni.h"
#include "products/data/PluTextFile.h"
#include "tests/support/TestDb.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace exchange;
using namespace products::data;

namespace {

// Fixed, so that the default dates of the sample records and the day handed to the import do not
// depend on when the test runs.
const QDate Today(2024, 5, 17);

// A record within what a scale keeps: names within their fields, prices of two decimals, dates
// of this century, the codes the record carries; apostrophes as the entry dialog stores them.
PluRecord sample(int pluNr)
{
    PluRecord r = PluRecord::newRecord(Today);
    r.PluNr = pluNr;
    // The sum needs 64 bits: PLU 7 gives 6900000000007 and PLU 99999999 gives 6900099999999, so
    // the number has 13 digits in both cases.
    r.EAN = QString::number(6900000000000LL + pluNr);
    r.DepartmentNr = pluNr % 100;
    r.GroupNr = 3;
    r.Name1 = QStringLiteral("红富士,苹果 %1").arg(pluNr);
    // The line break, like the comma in Name1, would split a text line if it were written as it
    // is, so these names also test the escapes on both routes.
    r.Name2 = QStringLiteral("产地:山东’烟台’\r\n第二行 %1").arg(pluNr);
    r.UnitPrice1 = 12.35;
    r.UnitPrice2 = pluNr % 7;
    r.LabelNr1 = 2;
    r.Graphic3 = 9;
    r.PluType = pluNr % 2;
    r.FixWeight = 250;
    r.BarcodeNr = 4;
    r.TareNr = 5;
    r.CountUnit = QStringLiteral("袋");
    r.PrintPacketDateOffset = -3;
    r.PrintSellByDateType = 1;
    r.PrintSellByDate = QDateTime(QDate(2024, 6, 1), QTime(22, 30, 5));
    r.ExtractTextNr = pluNr;
    r.NFNr = 6;
    r.SpecialPrice = 9.99;
    r.SpecialPriceFlag = 1;
    r.TraceablityPrintFlag = 1;
    r.WeightUnitFlag = 2;
    r.ChangeUnitPriceType = 0; // scales do not keep it: it comes back as 0
    return r;
}

} // namespace

// The records of data file 1 are stored once and then only read. Each data row sends them from
// there and imports what comes back into its own target file, so the two rows can run in either
// order.
class tst_LinkDb : public QObject
{
    Q_OBJECT

private:
    QSqlDatabase m_db;
    QTemporaryDir m_dir;
    transfer::sim::SimScale m_scale;

    // Clears ID and FileNr, the two values that must differ between source and target, so that
    // whole records can be compared. The caller pairs the lists by index and relies on both having
    // the order of selectFileSql.
    QList<PluRecord> rows(qint64 fileNr)
    {
        QList<PluRecord> out;
        QSqlQuery q(m_db);
        q.prepare(selectFileSql());
        q.addBindValue(fileNr);
        if (!q.exec())
            qWarning() << q.lastError().text();
        while (q.next()) {
            PluRecord r = PluRecord::fromSelectRow(q);
            r.ID = 0;
            r.FileNr = 0;
            out.append(r);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase(QStringLiteral("tst_linkdb"));
        QVERIFY(m_db.isOpen());
        QVERIFY(m_dir.isValid());
        // Port 0 leaves the choice of a free port to the system, so the scale must be started
        // before its port is written to the address file.
        QVERIFY(m_scale.start("127.0.0.5", 0));
        ProfileIni ini(m_dir.filePath("ScaleAddress.ini"));
        // The section name is the scale number that the send and receive calls pass later.
        ini.writeString("5", "IP", "127.0.0.5");
        ini.writeInteger("5", "Port", m_scale.port());
        QVERIFY(ini.save());
        transfer::link::TransferSettings s;
        s.addressFolder = m_dir.path();
        transfer::link::SetTransferSettings(s);

        QSqlQuery q(m_db);
        QVERIFY(q.prepare(insertSql(ColumnCount)));
        // Stored out of order, with the lowest and the highest PLU number the record rules accept.
        for (int plu : { 30, 7, 99999999, 1 }) {
            PluRecord r = sample(plu);
            r.FileNr = 1;
            bindColumns(q, r, ColFileNr, ColChangeUnitPriceType);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    void throughTheScaleAndBack_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<qint64>("target");
        QTest::newRow("PLU writer, flag 1") << 1 << qint64(2);
        QTest::newRow("standard PLU text, flag 0") << 0 << qint64(3);
    }

    void throughTheScaleAndBack()
    {
        QFETCH(int, flag);
        QFETCH(qint64, target);
        // Without this, records left from the first data row could be received in the second and
        // hide a failed send.
        m_scale.clearTables();
        const QString sent = m_dir.filePath(QStringLiteral("send%1").arg(flag));
        if (flag == 1) {
            QSqlQuery q(m_db);
            q.prepare(selectFileSql());
            q.addBindValue(1);
            QVERIFY(q.exec());
            QueryRowSource source(q);
            QCOMPARE(WritePluFile(source, {}, sent, 2, 2), 0);
        } else {
            QString error;
            QVERIFY2(ExportStandardText(m_db, sent, 1, &error), qPrintable(error));
        }
        // The flag must match the way the file was written above: 1 for WritePluFile, 0 for
        // ExportStandardText.
        QCOMPARE(SendDataToScale("5", 1207, QFile::encodeName(sent).constData(), flag), 0);
        const QString recv = m_dir.filePath("Recv.plu");
        QCOMPARE(RecvDataFromScale(5, 1207, 0, 0, QFile::encodeName(recv).constData()), 0);

        const PluImportResult res =
                ImportStandardText(m_db, recv, target, { true, {}, nullptr, Today });
        QVERIFY2(res.ok, qPrintable(res.error + res.memLog.join('\n')));
        QCOMPARE(res.stored, 4);
        const QList<PluRecord> in = rows(1);
        const QList<PluRecord> back = rows(target);
        QCOMPARE(back.size(), in.size());
        for (qsizetype i = 0; i < in.size(); ++i)
            QVERIFY2(back[i] == in[i],
                     qPrintable(formatStandardLine(back[i]) + "\n" + formatStandardLine(in[i])));
    }
};

// The SQL drivers are plugins and need an application object, but no window system.
QTEST_GUILESS_MAIN(tst_LinkDb)
#include "tst_linkdb.moc"
