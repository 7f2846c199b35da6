#include "SimScales.h"
#include "UiTestSupport.h"

#include "products/ui/ProductLinks.h"
#include "products/ui/Unit_frmplulist.h"
#include "products/ui/Unit_frmplulistinput.h"
#include "transfer/frame/Records.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {
constexpr qint64 File = 20240501093015;

QByteArray standardLine(int plu, const QString &name, const QString &price = "1.5",
                        const QString &date = "2024-05-01 08:00:00")
{
    QStringList f(42, QString("0"));
    f[0] = QString::number(plu);
    f[1] = "";
    f[4] = name;
    f[5] = price;
    for (int i : { 21, 25, 29, 32, 33 })
        f[i] = date;
    f[41] = "";
    return TDM::WideToCodePage(f.join(','), 936) + "\r\n";
}
} // namespace

class tst_FrmPluList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmplulist"));
        QVERIFY(m_sim.start(m_fx.dir.path()));
        products::setScaleChooserHook([this](QWidget *, bool single) {
            m_singleMode = single;
            return products::ScaleChoice{ !m_scales.isEmpty(), m_scales };
        });
        products::setFileDialogHook([this](QWidget *, const products::FileDialogRequest &r) {
            m_filters << r.filter;
            return m_chosenFile;
        });
    }

    void init()
    {
        testdb::exec(m_fx.db, "delete from pluinfo");
        testdb::exec(m_fx.db, "delete from plulist");
        testdb::exec(m_fx.db, QString("insert into plulist (filenr, datasource, filedesc) values "
                                      "(%1, 0, '老文件'), (20240101000000, 1, '新年')").arg(File));
        testdb::exec(m_fx.db, QString("insert into pluinfo (filenr, plunr, name1) values "
                                      "(%1, 1, '旧一'), (%1, 2, '旧二')").arg(File));
        m_sim.scale.clearTables();
        m_sim.scale.setFault(simscale::Fault::None);
        m_scales = "1";
        m_filters.clear();
        m_chosenFile.clear();
    }

    void listSortAndDialog()
    {
        TFrmPluList frame;
        QCOMPARE(frame.RS->index(0, 1).data().toString(), QString("导入"));
        frame.grid->horizontalHeader()->sectionClicked(0); // newest first
        QCOMPARE(frame.RS->value(0, "filenr").toLongLong(), File);
        frame.grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(frame.RS->value(0, "filenr").toLongLong(), 20240101000000);

        MsgRecorder rec;
        TFrmPluListInput d;
        d.show();
        QCOMPARE(d.edtNo->text().size(), 14);
        d.edtNo->setText(QString::number(File)); // the same second as an existing file
        d.edtDesc->setText("Bob's");
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|文件编号已经存在,请在检查后重试!|64" }));
        d.edtNo->setText("20240601000000");
        d.cboDataSource->setEditText("其他");
        d.btnSave->click();
        QCOMPARE(rec.texts.last(), QString("提示|数据来源选择错误,请重新输入!|64"));
        d.cboDataSource->setCurrentIndex(2);
        d.btnSave->click();
        QCOMPARE(scalar(m_fx.db, "select filedesc || datasource from plulist where filenr = 20240601000000")
                         .toString(),
                 QString("Bob’s2"));
        QVERIFY(d.edtDesc->text().isEmpty() && d.isVisible());
    }

    void importOneBadLineOfTen()
    {
        QByteArray text;
        for (int n = 1; n <= 10; ++n)
            text += standardLine(n + 10, QString("新%1").arg(n), "2",
                                 n == 4 ? "2024-13-45" : "2024-05-01 08:00:00");
        writeFile(m_fx.dir.filePath("ten.txt"), text);
        m_chosenFile = m_fx.dir.filePath("ten.txt");
        TFrmPluList frame;
        frame.grid->selectRow(1);
        MsgRecorder rec; // Yes: replace the two old records
        frame.ImportTxt1->trigger();
        QCOMPARE(rec.texts, QStringList({ "提示|是否清空当前文件中所有商品信息？|36",
                                          "提示|导入标准格式文本数据失败！|64" }));
        QCOMPARE(scalar(m_fx.db, QString("select count(*) || '/' || min(plunr) from pluinfo "
                                         "where filenr = %1").arg(File)).toString(),
                 QString("9/11"));
        QVERIFY(frame.memLog->toPlainText().contains("14"));
        QVERIFY(!frame.pnlWait->isVisible());
    }

    void yesThenCancelKeepsTheRecords()
    {
        TFrmPluList frame;
        frame.grid->selectRow(1);
        MsgRecorder rec;
        frame.ImportTxt1->trigger(); // Yes, then no file chosen
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);
        m_chosenFile = m_fx.dir.filePath("missing.txt");
        frame.ImportTxt1->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|文件不存在，请在检查后重试！|0"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);
    }

    void exportAsksBeforeOverwriting()
    {
        const QString path = m_fx.dir.filePath("out.txt");
        writeFile(path, "old");
        m_chosenFile = path;
        TFrmPluList frame;
        frame.grid->selectRow(1);
        MsgRecorder rec;
        rec.answer = msg::IDNO;
        frame.ExportTxt1->trigger();
        QCOMPARE(readFile(path), QByteArray("old"));
        rec.answer = msg::IDYES;
        frame.ExportTxt1->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|商品数据导出成功！|64"));
        QCOMPARE(readFile(path).count("\r\n"), 2);
        QVERIFY(readFile(path).startsWith("1,"));
    }

    void receiveReplacesOrKeeps()
    {
        for (int plu : { 7, 8, 9 }) {
            PluDownloadRecord r;
            r.pluNr = plu;
            r.name1 = u"秤内";
            std::vector<uint8_t> bytes(PluDownloadRecord::Size);
            r.encode(bytes);
            m_sim.scale.putRecord(1207, bytes);
        }
        TFrmPluList frame;
        frame.grid->selectRow(1);
        MsgRecorder rec;
        m_sim.scale.setFault(simscale::Fault::Drop);
        frame.btnRecv->click();
        QVERIFY(m_singleMode);
        QCOMPARE(rec.texts.last(), QString("提示|回收商品数据失败！|64"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2); // kept

        m_sim.scale.setFault(simscale::Fault::None);
        frame.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收商品数据成功！|64"));
        QCOMPARE(scalar(m_fx.db, QString("select string_agg(plunr::text, ',' order by plunr) "
                                         "from pluinfo where filenr = %1").arg(File)).toString(),
                 QString("7,8,9"));
    }

    void importLogKeepsThreeHundredLines()
    {
        TFrmPluList frame;
        for (int i = 0; i < 301; ++i)
            frame.AppendImportLog(QString::number(i));
        QCOMPARE(frame.memLog->document()->blockCount(), 301);
        frame.AppendImportLog("last");
        QCOMPARE(frame.memLog->document()->blockCount(), 1);
        QVERIFY(frame.memLog->toPlainText().endsWith("   last"));
    }

    void noDataFileSelected()
    {
        testdb::exec(m_fx.db, "delete from plulist");
        TFrmPluList frame;
        MsgRecorder rec;
        frame.btnRecv->click();
        frame.ImportTxt1->trigger();
        frame.ExportTxt1->trigger();
        QCOMPARE(rec.texts, QStringList({ "提示|先选择一个待存放数据的文件！|64",
                                          "提示|先选择一个待存放导入数据的文件！|64",
                                          "提示|先选择一个待导出数据的文件！|64" }));
    }

private:
    DmFixture m_fx;
    SimScales m_sim;
    QString m_scales = "1";
    bool m_singleMode = false;
    QStringList m_filters;
    QString m_chosenFile;
};

QTEST_MAIN(tst_FrmPluList)
#include "tst_frmplulist.moc"
