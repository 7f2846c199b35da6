// The transaction viewer on the test database: the search dialog's defaults and checks, the
// condition, cell texts, footer, delete marks, and the CSV export's bytes.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "recorddata/data/FlowRecords.h"
#include "recorddata/ui/Unit_frmflowinfo.h"
#include "recorddata/ui/Unit_frmflowinfosearch.h"
#include "tests/support/SmallDisk.h"

#include <QCheckBox>
#include <QCryptographicHash>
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
    // The handler is armed before the button that opens the dialog is pressed, because the modal
    // dialog blocks inside that click. `change` is captured by value: it runs after this function
    // has returned.
    onModal([change](QDialog *dialog) {
        auto *d = qobject_cast<TFrmFlowInfoSearch *>(dialog);
        if (change)
            change(d);
        // This press comes after the changes, so a change that presses the button itself, as in
        // badScaleNumber, is followed by a second press here.
        d->btnSearch->click();
    });
}

// One sale line with every column given; `set` then changes some of them.
void insertFlowRow(QSqlDatabase db, const QString &flowNr, const QString &set)
{
    // Both arguments are pasted into the SQL as they are, so `set` must be a valid assignment list
    // with its own quotes and escapes. Every insert starts from the same plain line, and a test
    // row names only the columns it is about.
    testdb::exec(db,
                 "insert into scaleflowinfo (flownr, scalenr, tradetime, plunr, ean_nr, pluname, "
                 "oldprice, currentprice, weight, count, totalprice, totalprice2, byweight, "
                 "pricetypedesc, operatorno, tradetype, tradetypedesc, weightorcounttypedesc, "
                 "papertype, delflag) values ('"
                         + flowNr
                         + "', 1, '2024-05-01 14:00:00', 1, 'e', 'n', 1, 1, 1, 1, 1, 1, 0, '', 0, "
                           "0, '', '', 0, 0)");
    if (!set.isEmpty())
        testdb::exec(db, "update scaleflowinfo set " + set + " where flownr = '" + flowNr + "'");
}

// 18 names parted by 17 commas, ended by CR LF. exportLineBytes cuts exactly this many bytes, once
// in GBK, off the front of the file before it compares the fields.
const QString FlowHeader = QStringLiteral(
        "交易时间,流水号,商品编码,货号,品名,原单价,交易单价,重量,数量,商品总价,收据总价,"
        "计价方式,单价类型,操作员号,秤号,交易类型,计量方法,纸张类型\r\n");

// Reads the numbers in the order of the rows, so comparing the result checks the sorting as well
// as which lines were found.
QStringList flowNrs(const TFrmFlowInfo &frame)
{
    QStringList out;
    for (int r = 0; r < frame.RS->rowCount(); ++r)
        out << frame.RS->fieldValue(r, "flownr").toString();
    return out;
}

} // namespace

// The tests share one database and one file hook. What a test does to the sale lines is undone by
// init, but a schema, index or session setting is not, so a test that makes one has to clear it
// itself.
class tst_FrmFlowInfo : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    // The path the file hook hands back as the user's choice; empty stands for a cancelled dialog.
    // It is not reset between tests, so each export sets it before pressing the button.
    QString m_chosen;
    int m_asked = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmflowinfo"));
        // A fixed today makes the dialog's default dates fall on the day of the inserted lines,
        // whatever day the tests run.
        TFrmFlowInfoSearch::SetToday(QDate(2024, 5, 1));
        // Replaces the file dialog for the whole run. The counter goes up before the request is
        // checked, so a request with the wrong wording still counts as asked.
        choose::setFileHook([this](QWidget *, const choose::FileRequest &r) {
            ++m_asked;
            // A wrong filter, title or suffix is answered like a cancel, so the success message an
            // export test waits for does not come and that test fails.
            if (r.filter != "CSV格式|*.csv" || r.title != "流水导出..." || r.defaultSuffix != "csv")
                return QString();
            return m_chosen;
        });
    }

    // Qt Test runs this before each test function and again before each data row, so every case
    // starts from these seven lines. Five lie around the default limits: A1 is exactly on the
    // lower one and A2 on the upper one, X1 is a second too early, X2 a second too late, and X3 is
    // inside but marked deleted.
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
        // The click returns only when the dialog has closed, so the checks in the handler above
        // have run and the grid is filled by the next line.
        frame.btnSearch->click();
        // The order is scale number first, then flow number: both lines of scale 1 stand before
        // those of scale 2, although A1 is earlier in time than B1.
        QCOMPARE(flowNrs(frame), QStringList({ "B1", "B2", "A1", "A2" }));
        // Cell texts.
        auto cell = [&frame](int row, const char *field) {
            return frame.RS->index(row, frame.RS->columnOf(field)).data().toString();
        };
        // The stored methods are 51, 7, 0 and 171. The grid shows 7 as a bare number because it
        // has no name, while the export leaves that field empty. A2 is a subtotal, so its 171
        // becomes a dash instead of the weighed text.
        QCOMPARE(cell(0, "byweighttext"), QString("计数"));
        QCOMPARE(cell(1, "byweighttext"), QString("7"));
        QCOMPARE(cell(2, "byweighttext"), QString("计重"));
        QCOMPARE(cell(3, "byweighttext"), QString("-"));
        // Here too the grid and the export differ: B1's paper type 2 is shown as its number, but
        // its exported line says 标签.
        QCOMPARE(cell(0, "papertype"), QString("2"));
        QCOMPARE(cell(2, "papertype"), QString("收据"));
        QCOMPARE(cell(3, "papertype"), QString("标签"));
        // The grid pads to two decimals for prices and three for weights; the export writes the
        // same values as 12.5 and 1.25.
        QCOMPARE(cell(2, "oldprice"), QString("12.50"));
        QCOMPARE(cell(2, "weight"), QString("1.250"));
        QVERIFY(frame.grid->isColumnHidden(frame.RS->columnOf("id")));
        QVERIFY(frame.grid->isColumnHidden(frame.RS->columnOf("tradetype")));
        // Footer: one aggregate of the condition.
        QCOMPARE(frame.Totals().count, 4);
        // Two lines of 1.25 each; the two counted lines have weight 0.
        QCOMPARE(frame.Totals().weight, 2.5);
        QCOMPARE(frame.Totals().pieces, 4);
        // A subtotal line is added like the others: 6 + 1 + 12.5 + 12.5 = 32. Pieces come from B1
        // and B2 alone, 3 + 1 = 4.
        QCOMPARE(frame.Totals().totalPrice, 32.0);
        QCOMPARE(frame.Totals().totalPrice2, 12.5);
        QVERIFY(frame.lblFooter->text().startsWith("小计"));

        // Cancel keeps what is shown.
        onModal([](QDialog *d) { d->reject(); });
        frame.btnSearch->click();
        QCOMPARE(frame.RS->rowCount(), 4);
    }

    // The times of day are not set here, so each row runs with the dialog's defaults, 13:48:46 and
    // 23:59:59. An empty scale means the box is left unticked.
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
        // Only the dates change places; the times stay with their ends. The range becomes 1 May
        // 13:48:46 to 2 May 23:59:59, which takes in X2 and still leaves out X1. Had the times
        // moved too, B1 and B2 would drop out.
        QTest::newRow("dates reversed") << d2 << d1 << "1"
                                        << "rb01" << QStringList{ "B1", "B2", "X2" };
        // 255 is accepted and simply finds nothing; 256 is refused in badScaleNumber, so the two
        // rows together fix the upper limit.
        QTest::newRow("scale 255") << d1 << d2 << "255"
                                   << "rb01" << QStringList{};
    }
    // Drives the dialog directly instead of through search(), because the pickers have to be read
    // after the press, while the dialog object still exists.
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
            // The radio button is looked up by its object name, so the `kind` column must hold a
            // name that exists in the dialog; an unknown one would give a null pointer here.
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

    // Just below and just above the accepted range, then a text that is no number, and an empty
    // field while the box is ticked.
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
        // Two presses in one dialog: the one below is made with the bad number and must leave the
        // dialog open, then the box is unticked and the press in search() goes through.
        search([&](TFrmFlowInfoSearch *d) {
            d->chkScale->setChecked(true);
            d->edtScaleNo->setText(scale);
            d->btnSearch->click();
            stayed = d->isVisible();
            d->chkScale->setChecked(false);
        });
        frame.btnSearch->click();
        QVERIFY(stayed);
        // The whole list is compared, so this also proves that the second press raised no message,
        // although the bad text is still in the field.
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
        // Row 2 is A1, after B1 and B2.
        frame.List->selectRow(2);
        // The recorder answers the question box with this value; a No must leave all four lines.
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(frame.RS->rowCount(), 4);
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(flowNrs(frame), QStringList({ "B1", "B2", "A2" }));
        // A2 has moved up into the place of the deleted line, so the same row number now selects
        // the next line.
        QCOMPARE(frame.List->currentRow(), 2);
        QCOMPARE(frame.Totals().count, 3);
        // The line stays in the table; only its mark changes.
        QCOMPARE(scalar(m_fx.db, "select delflag from scaleflowinfo where flownr = 'A1'").toInt(),
                 1);
        // A new search reads the table again, so the line is shown to be left out by the condition
        // and not just taken off the grid.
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
        // The hook counts even a request it turns down, so zero means that no file dialog was
        // asked for at all.
        QCOMPARE(m_asked, 0);
        search();
        frame.btnSearch->click();
        m_chosen = m_fx.dir.filePath("flow.csv");
        frame.btnExport->click();
        QCOMPARE(rec.texts, QStringList("提示|流水导出成功！|0"));
        QVERIFY(!frame.pnlWait->isVisible());
        // Written out in full instead of using FlowHeader. B1's CR LF inside the name has become
        // one space, and the comma in A1's name a full-width one, so the name cannot split a line
        // or a field. A2 is a subtotal and has a dash for its product code.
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
        // The piece after the last line end is empty and is skipped. 17 commas make 18 fields;
        // this holds here because none of these lines has a comma in a text other than the name.
        for (const QByteArray &line : bytes.split('\n')) {
            if (!line.isEmpty())
                QCOMPARE(line.count(','), 17);
        }

        // A path that cannot be created: the failure box with the reason, nothing else.
        rec.texts.clear();
        // The parent folders do not exist, so the file cannot be made. The rows found before are
        // still shown, and the export goes as far as the dialog and the write.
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
        // Enough old content that a file cut short or partly overwritten would differ from it.
        const QByteArray old(20000, 'o');
        writeFile(target, old);
        // Must come after the old file is written, since it uses up the room that is left.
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
        // The frame still holds its search and the hook still returns the same path, so free space
        // is the only thing that has changed since the failed try.
        frame.btnExport->click();
        QCOMPARE(rec.texts, QStringList("提示|流水导出成功！|0"));
        QVERIFY(readFile(target).startsWith(TDM::WideToCodePage("交易时间,", 936)));
    }

    // The bytes of an export line for values at their edges: empty texts, breaks and commas,
    // characters GBK lacks, numbers that are whole, tiny, huge or not numbers at all, the
    // pricing methods and paper types.
    void exportLineBytes_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("line");
        // The texts are taken as UTF-8 so that Chinese names survive the way from the source into
        // QString.
        const auto row = [](const char *name, const char *set, const char *line) {
            QTest::newRow(name) << QString::fromUtf8(set) << QString::fromUtf8(line);
        };
        row("plain", "", "2024-05-01 14:00:00,F,1,e,n,1,1,1,1,1,1,计重,,0,1,,,收据");
        row("empty texts",
            "ean_nr = '', pluname = '', pricetypedesc = '', tradetypedesc = '', "
            "weightorcounttypedesc = ''",
            "2024-05-01 14:00:00,F,1,,,1,1,1,1,1,1,计重,,0,1,,,收据");
        // CR LF counts as one break and gives one space; a lone CR or LF gives one each; LF
        // followed by CR is two breaks, hence the two spaces before f. Both commas become
        // full-width, also the one at the end.
        row("name with commas and breaks", "pluname = E'a,b\\r\\nc\\rd\\ne\\n\\rf,'",
            "2024-05-01 14:00:00,F,1,e,a，b c d e  f，,1,1,1,1,1,1,计重,,0,1,,,收据");
        // Only the product name is cleaned. The other texts keep their tab, comma, line break and
        // quotes, with no CSV quoting added, so such a line can have more than 18 fields.
        row("other texts as stored",
            "ean_nr = E'1\\t2,3', pricetypedesc = E'p\\\\q', tradetypedesc = E'x\\ny', "
            "weightorcounttypedesc = '\"''\"'",
            "2024-05-01 14:00:00,F,1,1\t2,3,n,1,1,1,1,1,1,计重,p\\q,0,1,x\ny,\"'\",收据");
        // Each character without a GBK code becomes one question mark, also the emoji, which takes
        // two QChars in a QString.
        row("characters GBK lacks", "pluname = '苹果😀ก果'",
            "2024-05-01 14:00:00,F,1,e,苹果??果,1,1,1,1,1,1,计重,,0,1,,,收据");
        // Minus zero is written without its sign, and 1e16 comes out with all its zeros.
        row("whole numbers",
            "oldprice = 0, currentprice = '-0', weight = 1e15, totalprice = 1e16, "
            "totalprice2 = 123456789012345.67",
            "2024-05-01 14:00:00,F,1,e,n,0,0,1000000000000000,1,10000000000000000,"
            "123456789012345.67,计重,,0,1,,,收据");
        // Small values are written out in plain decimals: -2.5e-7 becomes -0.00000025. A third is
        // cut at 16 digits.
        row("fractions",
            "oldprice = 0.1, currentprice = 0.0001, weight = 0.00001, totalprice = 1.0/3, "
            "totalprice2 = -2.5e-7",
            "2024-05-01 14:00:00,F,1,e,n,0.1,0.0001,0.00001,1,0.3333333333333333,-0.00000025,"
            "计重,,0,1,,,收据");
        // Every digit written out, never an exponent.
        QTest::newRow("huge and tiny")
                << QString("oldprice = 1e300, currentprice = -1.7976931348623157e308, "
                           "weight = 5e-324, totalprice = 2.2250738585072014e-308, "
                           "totalprice2 = 0.1::float8 + 0.2::float8")
                << "2024-05-01 14:00:00,F,1,e,n,1" + QString(300, '0') + ",-17976931348623157"
                        + QString(292, '0') + ",0." + QString(323, '0') + "5,1,0."
                        + QString(307, '0')
                        + "22250738585072014,0.30000000000000004,计重,,0,1,,,收据";
        row("not numbers", "oldprice = 'NaN', currentprice = 'Infinity', weight = '-Infinity'",
            "2024-05-01 14:00:00,F,1,e,n,nan,inf,-inf,1,1,1,计重,,0,1,,,收据");
        // The export itself sets no limit on the scale number; the range up to 255 belongs to the
        // dialog.
        row("integers at their ends",
            "plunr = 2147483647, count = -2147483648, operatorno = -1, scalenr = 2147483647",
            "2024-05-01 14:00:00,F,2147483647,e,n,1,1,1,-2147483648,1,1,计重,,-1,2147483647,,,"
            "收据");
        // Trade type 5 is the subtotal: its product code turns into a dash, and so does a method
        // of 171, which on an ordinary line reads 计重.
        row("subtotal", "tradetype = 5, byweight = 171, papertype = 1",
            "2024-05-01 14:00:00,F,-,e,n,1,1,1,1,1,1,-,,0,1,,,标签");
        // A counted subtotal keeps its method text, unlike a weighed one. Paper type -1 gives 标签,
        // as 1 and 2 do; 0 gives 收据.
        row("subtotal counted", "tradetype = 5, byweight = 51, papertype = -1",
            "2024-05-01 14:00:00,F,-,e,n,1,1,1,1,1,1,计数,,0,1,,,标签");
        row("counted", "byweight = 1", "2024-05-01 14:00:00,F,1,e,n,1,1,1,1,1,1,计数,,0,1,,,收据");
        row("weighed 171", "byweight = 171",
            "2024-05-01 14:00:00,F,1,e,n,1,1,1,1,1,1,计重,,0,1,,,收据");
        // Trade type 3 is no subtotal, so the product code stays. A method without a name leaves
        // its field empty.
        row("other methods", "byweight = 7, tradetype = 3",
            "2024-05-01 14:00:00,F,1,e,n,1,1,1,1,1,1,,,0,1,,,收据");
        row("negative method", "byweight = -1",
            "2024-05-01 14:00:00,F,1,e,n,1,1,1,1,1,1,,,0,1,,,收据");
    }
    // Calls the export function without the screen, with one line in the table, so what follows
    // the header is that line alone.
    void exportLineBytes()
    {
        QFETCH(QString, set);
        QFETCH(QString, line);
        testdb::exec(m_fx.db, "delete from scaleflowinfo");
        insertFlowRow(m_fx.db, "F", set);
        // Only the two time limits are given. They cover the whole day, so the line's 14:00:00 is
        // inside.
        recorddata::data::FlowCondition all{ QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                             QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59)) };
        const QString path = m_fx.dir.filePath("line.csv");
        QString error;
        QVERIFY2(recorddata::data::ExportFlowCsv(m_fx.db, all, path, &error), qPrintable(error));
        const QByteArray bytes = readFile(path);
        const QByteArray header = TDM::WideToCodePage(FlowHeader, 936);
        QVERIFY(bytes.startsWith(header));
        // Field by field, so that a difference names its field.
        const QList<QByteArray> got = bytes.mid(header.size()).split(',');
        // The line end is added before splitting, so it stays attached to the last field and is
        // compared with it.
        const QList<QByteArray> want = TDM::WideToCodePage(line + "\r\n", 936).split(',');
        // Runs to the longer list; value() gives an empty array past the end of the shorter one.
        // On a difference the bytes are shown percent-encoded, since GBK text would not be
        // readable in the message, and fields are numbered from 1.
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
            QVERIFY2(got.value(i) == want.value(i),
                     qPrintable(QString("field %1: %2 instead of %3")
                                        .arg(i + 1)
                                        .arg(QString::fromLatin1(
                                                     got.value(i).toPercentEncoding(" .-")),
                                             QString::fromLatin1(
                                                     want.value(i).toPercentEncoding(" .-")))));
    }

    // Many generated lines of every kind in one export, pinned by their digest: the bytes of a
    // large export stay what they were.
    void exportManyLinesPinned()
    {
        testdb::exec(m_fx.db, "delete from scaleflowinfo");
        // Every column follows from i, so the table is the same on each run. The last line is at
        // 60000 seconds, 16:40 the same day, inside the limits. SQL arrays start at 1, hence 1 + i
        // % 5. The cycles overlap: each tenth line is a subtotal and has method 0, and each
        // fiftieth, which is also a subtotal, is marked deleted.
        testdb::exec(
                m_fx.db,
                "insert into scaleflowinfo (flownr, scalenr, tradetime, plunr, ean_nr, pluname, "
                "oldprice, currentprice, weight, count, totalprice, totalprice2, byweight, "
                "pricetypedesc, operatorno, tradetype, tradetypedesc, weightorcounttypedesc, "
                "papertype, delflag) select 'F' || i, 1 + i % 7, "
                "timestamp '2024-05-01' + i * interval '3 seconds', i * 7919 % 100000 - 5, "
                "case when i % 5 = 0 then '' else '69' || i end, "
                "case i % 11 when 0 then E'名,称\\r\\n' || i when 1 then '' when 2 then "
                "'😀' || i else '新鲜苹果' || i end, (i * 0.37) / 7, i * 1.01, (i % 1000) / 1000.0, "
                "i % 13 - 6, i * 123456.789, case when i % 17 = 0 then 1e-5 * i else i / 3.0 end, "
                "(array[0, 171, 1, 51, 7])[1 + i % 5], case when i % 3 = 0 then '正常' else '' "
                "end, i % 9, case when i % 10 = 0 then 5 else 0 end, '明细', '计重', i % 3, "
                "case when i % 50 = 0 then 1 else 0 end from generate_series(1, 20000) i");
        recorddata::data::FlowCondition all{ QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                             QDateTime(QDate(2024, 5, 2), QTime(0, 0)) };
        const QString path = m_fx.dir.filePath("many.csv");
        QString error;
        QVERIFY2(recorddata::data::ExportFlowCsv(m_fx.db, all, path, &error), qPrintable(error));
        const QByteArray bytes = readFile(path);
        // Every eleventh name contains CR LF, so the count also proves that breaks in names were
        // replaced: 20000 / 50 = 400 lines are deleted, which leaves 19601 line ends.
        QCOMPARE(bytes.count("\r\n"), 1 + 20000 - 400); // header and lines not deleted
        QCOMPARE(bytes.size(), 2697738);
        // Depends on the order of the lines and every digit and text in them. A change to the
        // insert above needs a new size and digest; a mismatch without one means that the export's
        // bytes have changed.
        QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
                 QByteArray("1eaf3f14a71b0afbde72a43e8c034a010a0b85b7779f2819bd981a8cccca095e"));
    }

    // The session ends while the lines are coming (the server terminates it part-way): the
    // export fails with the reason, the file that was there stays whole, nothing is left beside
    // it; once the connection is back the same export succeeds.
    void exportSessionEnds()
    {
        testdb::exec(m_fx.db, "delete from scaleflowinfo");
        // The padded numbers make text order equal to number order, so F015000 really is the
        // 15000th line.
        testdb::exec(m_fx.db,
                     "insert into scaleflowinfo (flownr, scalenr, tradetime, plunr, pluname, "
                     "byweight, tradetype, papertype, delflag) select 'F' || lpad(i::text, 6, "
                     "'0'), 1, '2024-05-01 15:00:00', i, '苹果' || i, 0, 0, 0, 0 "
                     "from generate_series(1, 20000) i");
        // Has the same columns as the export's order, so the lines can be read already sorted.
        // Fresh statistics from the next statement help the planner to choose it.
        testdb::exec(m_fx.db, "create index flow_cut_order on scaleflowinfo (scalenr, flownr, id)");
        testdb::exec(m_fx.db, "analyze scaleflowinfo");
        MsgRecorder rec;
        TFrmFlowInfo frame(*DM);
        search();
        // The search runs before the view exists and reads the real table; it must show rows,
        // since an export from an empty grid does nothing.
        frame.btnSearch->click();
        QVERIFY(frame.RS->rowCount() > 0);
        const QString target = m_fx.dir.filePath("cut.csv");
        const QByteArray old("old export\r\n");
        writeFile(target, old);

        // The viewer's session reads a view in the table's place whose line 15 000 ends the
        // session; the lines before it stream in order (read through the index, no sort first).
        QSqlDatabase conn = m_fx.dm->conn;
        testdb::exec(conn, "create schema flow_cut");
        // The call that ends the session sits in the CASE for the name, so it is reached when that
        // line is produced, with thousands of lines already on their way.
        testdb::exec(conn,
                     "create view flow_cut.scaleflowinfo as select id, tradetime, flownr, plunr, "
                     "ean_nr, case when flownr = 'F015000' and "
                     "pg_terminate_backend(pg_backend_pid()) then 'x' else pluname end as "
                     "pluname, oldprice, currentprice, weight, count, totalprice, totalprice2, "
                     "byweight, pricetype, pricetypedesc, operatorno, scalenr, tradetype, "
                     "tradetypedesc, weightorcounttype, weightorcounttypedesc, papertype, "
                     "inserttime, delflag from public.scaleflowinfo order by scalenr, flownr, id");
        // Puts the view in front of the table for unqualified names, in this session only. The
        // setting dies with the session, so the connection made later sees the real table again.
        testdb::exec(conn, "set search_path = flow_cut, public");
        // This only makes the planner avoid sorting and does not forbid it, so the plan is checked
        // below. A sort would read all lines first and end the session before any had been sent.
        testdb::exec(conn, "set enable_sort = off");
        QSqlQuery plan(conn);
        QVERIFY(plan.exec("explain select pluname from scaleflowinfo where delflag = 0 and "
                          "tradetime between '2024-05-01' and '2024-05-02' order by scalenr, "
                          "flownr, id"));
        QString plans;
        while (plan.next())
            plans += plan.value(0).toString() + '\n';
        // Releases the result before the export uses the same connection.
        plan.finish();
        QVERIFY2(!plans.contains("Sort"), qPrintable(plans));

        m_chosen = target;
        frame.btnExport->click();
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY2(rec.texts.at(0).startsWith(
                         "提示|流水导出失败，请在检查后重试！\n读取流水数据失败："),
                 qPrintable(rec.texts.at(0)));
        QVERIFY(!rec.texts.at(0).contains("成功"));
        QCOMPARE(readFile(target), old);
        // Hidden files are listed too, and both patterns allow any ending, so a temporary file
        // named after the target would be found.
        QCOMPARE(QDir(m_fx.dir.path())
                         .entryList({ "cut.csv*", ".cut.csv*" }, QDir::Files | QDir::Hidden),
                 QStringList("cut.csv"));

        // Runs on the fixture's own connection, because the viewer's session has just been ended.
        testdb::exec(m_fx.db, "drop schema flow_cut cascade");
        testdb::exec(m_fx.db, "drop index flow_cut_order");
        // Called directly instead of waiting for the timer; the timer is then stopped so that it
        // does not fire during the rest of the run.
        m_fx.dm->TimerCheckConnTimer(); // the keep-alive reconnects
        m_fx.dm->TimerCheckConn->stop();
        rec.texts.clear();
        frame.btnExport->click();
        QCOMPARE(rec.texts, QStringList("提示|流水导出成功！|0"));
        // One header and 20000 lines; none is deleted and no name has a break.
        QCOMPARE(readFile(target).count("\r\n"), 20001);
    }

    // No search is made, so the grid is empty; unlike the export, printing still opens its
    // preview.
    void printEmptyToo()
    {
        TFrmFlowInfo frame(*DM);
        // The probe has to exist before the click that opens the preview.
        PreviewProbe probe(frame.grid);
        frame.btnPrint->click();
        QVERIFY(probe.shown);
    }
};

QTEST_MAIN(tst_FrmFlowInfo)
#include "tst_frmflowinfo.moc"
