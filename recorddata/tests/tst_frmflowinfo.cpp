// The transaction viewer on the test database: the search dialog's defaults and checks, the
// condition, cell texts, footer, delete marks, and the CSV export's bytes.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "recorddata/ui/Unit_frmflowinfo.h"
#include "recorddata/ui/Unit_frmflowinfosearch.h"
#include "tests/support/SmallDisk.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

// Runs the next search dialog: optional changes, then "查询".
void search(std::function<void(TFrmFlowInfoSearch *)> change = {})
{
    onModal([change](QDialog *dialog) {
        auto *d = qobject_cast<TFrmFlowInfoSearch *>(dialog);
        if (change)
            change(d);
        d->btnSearch->click();
    });
}

QStringList flowNrs(const TFrmFlowInfo &frame)
{
    QStringList out;
    for (int r = 0; r < frame.RS->rowCount(); ++r)
        out << frame.RS->fieldValue(r, "flownr").toString();
    return out;
}

} // namespace

class tst_FrmFlowInfo : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    QString m_chosen;
    int m_asked = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmflowinfo"));
        TFrmFlowInfoSearch::SetToday(QDate(2024, 5, 1));
        choose::setFileHook([this](QWidget *, const choose::FileRequest &r) {
            ++m_asked;
            if (r.filter != "CSV格式|*.csv" || r.title != "流水导出..." || r.defaultSuffix != "csv")
                return QString();
            return m_chosen;
        });
    }

    void init()
    {
        m_asked = 0;
        testdb::exec(m_fx.db, "delete from scaleflowinfo");
        // flownr, scale, time, plu, name, byweight, tradetype, papertype, delflag
        testdb::exec(
                m_fx.db,
                "insert into scaleflowinfo (flownr, scalenr, tradetime, plunr, ean_nr, pluname, "
                "oldprice, currentprice, weight, count, totalprice, totalprice2, byweight, "
                "pricetypedesc, operatorno, tradetype, tradetypedesc, weightorcounttypedesc, "
                "papertype, delflag) values "
                "('A1', 2, '2024-05-01 13:48:46', 101, '2000101', 'apple, red', 12.5, 10, 1.25, "
                "0, 12.5, 0, 0, '正常', 3, 0, '明细', '计重', 0, 0), "
                "('A2', 2, '2024-05-01 23:59:59', 0, '', 'sum', 0, 0, 1.25, 0, 12.5, 12.5, 171, "
                "'', 3, 5, '小计', '', 1, 0), "
                "('B1', 1, '2024-05-01 15:00:00', 7, '7', E'two\\r\\nlines', 2, 2, 0, 3, 6, 0, 51, "
                "'', 0, 0, '明细', '计数', 2, 0), "
                "('B2', 1, '2024-05-01 16:00:00', 8, '8', 'odd', 1, 1, 0, 1, 1, 0, 7, '', 0, 0, "
                "'', '', 0, 0), "
                "('X1', 1, '2024-05-01 13:48:45', 9, '', 'before', 0, 0, 0, 0, 0, 0, 0, '', 0, 0, "
                "'', '', 0, 0), "
                "('X2', 1, '2024-05-02 00:00:00', 9, '', 'after', 0, 0, 0, 0, 0, 0, 0, '', 0, 0, "
                "'', '', 0, 0), "
                "('X3', 1, '2024-05-01 15:00:00', 9, '', 'deleted', 0, 0, 0, 0, 0, 0, 0, '', 0, 0, "
                "'', '', 0, 1)");
    }

    // A fresh dialog: today from 13:48:46 to 23:59:59, details and subtotals; closed until then.
    void defaultSearch()
    {
        TFrmFlowInfo frame(*DM);
        QVERIFY(!frame.List->isOpen());
        search([](TFrmFlowInfoSearch *d) {
            QCOMPARE(d->windowTitle(), QString("流水查询"));
            QCOMPARE(d->dtSt->date(), QDate(2024, 5, 1));
            QCOMPARE(d->dtTo->date(), QDate(2024, 5, 1));
            QCOMPARE(d->stTime->time(), QTime(13, 48, 46));
            QCOMPARE(d->toTime->time(), QTime(23, 59, 59));
            QVERIFY(d->rb01->isChecked());
        });
        frame.btnSearch->click();
        QCOMPARE(flowNrs(frame), QStringList({ "B1", "B2", "A1", "A2" }));
        // Cell texts.
        auto cell = [&frame](int row, const char *field) {
            return frame.RS->index(row, frame.RS->columnOf(field)).data().toString();
        };
        QCOMPARE(cell(0, "byweighttext"), QString("计数"));
        QCOMPARE(cell(1, "byweighttext"), QString("7"));
        QCOMPARE(cell(2, "byweighttext"), QString("计重"));
        QCOMPARE(cell(3, "byweighttext"), QString("-"));
        QCOMPARE(cell(0, "papertype"), QString("2"));
        QCOMPARE(cell(2, "papertype"), QString("收据"));
        QCOMPARE(cell(3, "papertype"), QString("标签"));
        QCOMPARE(cell(2, "oldprice"), QString("12.50"));
        QCOMPARE(cell(2, "weight"), QString("1.250"));
        QVERIFY(frame.grid->isColumnHidden(frame.RS->columnOf("id")));
        QVERIFY(frame.grid->isColumnHidden(frame.RS->columnOf("tradetype")));
        // Footer: one aggregate of the condition.
        QCOMPARE(frame.Totals().count, 4);
        QCOMPARE(frame.Totals().weight, 2.5);
        QCOMPARE(frame.Totals().pieces, 4);
        QCOMPARE(frame.Totals().totalPrice, 32.0);
        QCOMPARE(frame.Totals().totalPrice2, 12.5);
        QVERIFY(frame.lblFooter->text().startsWith("小计"));

        // Cancel keeps what is shown.
        onModal([](QDialog *d) { d->reject(); });
        frame.btnSearch->click();
        QCOMPARE(frame.RS->rowCount(), 4);
    }

    void conditions_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("found");
        const QDate d1(2024, 5, 1), d2(2024, 5, 2);
        QTest::newRow("scale 2") << d1 << d1 << "2"
                                 << "rb01" << QStringList{ "A1", "A2" };
        QTest::newRow("details") << d1 << d1 << ""
                                 << "rb02" << QStringList{ "B1", "B2", "A1" };
        QTest::newRow("subtotals") << d1 << d1 << ""
                                   << "rb03" << QStringList{ "A2" };
        QTest::newRow("dates reversed") << d2 << d1 << "1"
                                        << "rb01" << QStringList{ "B1", "B2", "X2" };
        QTest::newRow("scale 255") << d1 << d2 << "255"
                                   << "rb01" << QStringList{};
    }
    void conditions()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, scale);
        QFETCH(QString, kind);
        QFETCH(QStringList, found);
        TFrmFlowInfo frame(*DM);
        QDate shownFrom, shownTo;
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmFlowInfoSearch *>(dialog);
            d->dtSt->setDate(from);
            d->dtTo->setDate(to);
            d->chkScale->setChecked(!scale.isEmpty());
            d->edtScaleNo->setText(scale);
            d->findChild<QRadioButton *>(kind)->setChecked(true);
            d->btnSearch->click();
            shownFrom = d->dtSt->date();
            shownTo = d->dtTo->date();
        });
        frame.btnSearch->click();
        QCOMPARE(flowNrs(frame), found);
        QCOMPARE(shownFrom, std::min(from, to)); // the pickers show the exchanged dates
        QCOMPARE(shownTo, std::max(from, to));
    }

    void badScaleNumber_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("0") << "0";
        QTest::newRow("256") << "256";
        QTest::newRow("abc") << "abc";
        QTest::newRow("empty") << "";
    }
    void badScaleNumber()
    {
        QFETCH(QString, scale);
        MsgRecorder rec;
        TFrmFlowInfo frame(*DM);
        bool stayed = false;
        search([&](TFrmFlowInfoSearch *d) {
            d->chkScale->setChecked(true);
            d->edtScaleNo->setText(scale);
            d->btnSearch->click();
            stayed = d->isVisible();
            d->chkScale->setChecked(false);
        });
        frame.btnSearch->click();
        QVERIFY(stayed);
        QCOMPARE(rec.texts, QStringList("提示|秤号输入有误,请重新输入!|64"));
        QCOMPARE(frame.RS->rowCount(), 4); // the second press, unticked, searched
    }

    // Delete marks the line, which never comes back; the grid returns to the row's place.
    void deleteMarks()
    {
        MsgRecorder rec;
        TFrmFlowInfo frame(*DM);
        search();
        frame.btnSearch->click();
        frame.List->selectRow(2);
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(frame.RS->rowCount(), 4);
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(flowNrs(frame), QStringList({ "B1", "B2", "A2" }));
        QCOMPARE(frame.List->currentRow(), 2);
        QCOMPARE(frame.Totals().count, 3);
        QCOMPARE(scalar(m_fx.db, "select delflag from scaleflowinfo where flownr = 'A1'").toInt(),
                 1);
        search();
        frame.btnSearch->click();
        QCOMPARE(flowNrs(frame), QStringList({ "B1", "B2", "A2" }));
    }

    // The bytes of an export: GBK, CR LF, the header and 18 fields a line.
    void exportGolden()
    {
        MsgRecorder rec;
        TFrmFlowInfo frame(*DM);
        // No rows shown: nothing, not even the dialog.
        frame.btnExport->click();
        QCOMPARE(m_asked, 0);
        search();
        frame.btnSearch->click();
        m_chosen = m_fx.dir.filePath("flow.csv");
        frame.btnExport->click();
        QCOMPARE(rec.texts, QStringList("提示|流水导出成功！|0"));
        QVERIFY(!frame.pnlWait->isVisible());
        const QString expected = QStringLiteral(
                "交易时间,流水号,商品编码,货号,品名,原单价,交易单价,重量,数量,商品总价,收据总价,"
                "计价方式,单价类型,操作员号,秤号,交易类型,计量方法,纸张类型\r\n"
                "2024-05-01 15:00:00,B1,7,7,two lines,2,2,0,3,6,0,计数,,0,1,明细,计数,标签\r\n"
                "2024-05-01 16:00:00,B2,8,8,odd,1,1,0,1,1,0,,,0,1,,,收据\r\n"
                "2024-05-01 13:48:46,A1,101,2000101,apple， "
                "red,12.5,10,1.25,0,12.5,0,计重,正常,3,2,"
                "明细,计重,收据\r\n"
                "2024-05-01 23:59:59,A2,-,,sum,0,0,1.25,0,12.5,12.5,-,,3,2,小计,,标签\r\n");
        const QByteArray bytes = readFile(m_chosen);
        QCOMPARE(bytes, TDM::WideToCodePage(expected, 936));
        for (const QByteArray &line : bytes.split('\n')) {
            if (!line.isEmpty())
                QCOMPARE(line.count(','), 17);
        }

        // A path that cannot be created: the failure box with the reason, nothing else.
        rec.texts.clear();
        m_chosen = m_fx.dir.filePath("no/such/folder/flow.csv");
        frame.btnExport->click();
        QCOMPARE(rec.texts,
                 QStringList("提示|流水导出失败，请在检查后重试！\n文件 " + m_chosen
                             + " 未能写入：文件夹不存在。原有文件保持不变。|0"));
        // A cancelled dialog: nothing.
        rec.texts.clear();
        m_chosen.clear();
        frame.btnExport->click();
        QVERIFY(rec.texts.isEmpty());
    }

    // A full disk: the export fails with its reason in Chinese, the file that was there stays
    // whole, and nothing is left beside it.
    void exportOnFullDisk()
    {
        testdisk::SmallDisk disk(64);
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const QString target = disk.filePath("flow.csv");
        const QByteArray old(20000, 'o');
        writeFile(target, old);
        QVERIFY(disk.fill());
        MsgRecorder rec;
        TFrmFlowInfo frame(*DM);
        search();
        frame.btnSearch->click();
        m_chosen = target;
        frame.btnExport->click();
        QCOMPARE(rec.texts,
                 QStringList("提示|流水导出失败，请在检查后重试！\n文件 " + target
                             + " 未能写入：磁盘空间不足。原有文件保持不变。|0"));
        QCOMPARE(readFile(target), old);
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files),
                 QStringList({ "filler", "flow.csv" }));
        // With room again the same export replaces the file.
        QVERIFY(QFile::remove(disk.filePath("filler")));
        rec.texts.clear();
        frame.btnExport->click();
        QCOMPARE(rec.texts, QStringList("提示|流水导出成功！|0"));
        QVERIFY(readFile(target).startsWith(TDM::WideToCodePage("交易时间,", 936)));
    }

    void printEmptyToo()
    {
        TFrmFlowInfo frame(*DM);
        PreviewProbe probe(frame.grid);
        frame.btnPrint->click();
        QVERIFY(probe.shown);
    }
};

QTEST_MAIN(tst_FrmFlowInfo)
#include "tst_frmflowinfo.moc"
