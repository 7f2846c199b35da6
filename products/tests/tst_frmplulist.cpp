/*
 * Drives the PLU list frame and its input dialog through their own buttons, menu actions and
 * models, then checks the outcome in the database, in the recorded messages and on disk. A
 * simulated scale stands at the other end of the receive tests. Before each test init() puts back
 * the same two files and two PLU records, and a test then builds its own frame on them. The file
 * dialog has a standing answer that reads m_chosenFile, so a test sets that path before it
 * triggers a command. Choosers and other modal dialogs are answered by handlers set up beforehand,
 * because click() and trigger() return only after the dialog has closed.
 */
#include "core/tests/ImportTestSupport.h"
#include "transfer/tests/SimScales.h"

#include "core/ui/Choosers.h"
#include "imports/solution/SolutionStore.h"
#include "products/ui/Unit_frmplulist.h"
#include "products/ui/Unit_frmplulistinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

namespace {
// The number of the file that owns both seeded PLU records. It is larger than 20240101000000, the
// other seeded file, so a descending sort puts it first.
constexpr qint64 File = 20240501093015;

// Builds one line of the standard text format: 42 comma-separated fields in code page 936, ended
// by CRLF. Only the number, name, price and dates vary; the other fields are "0" or empty.
QByteArray standardLine(int plu, const QString &name, const QString &price = "1.5",
                        const QString &date = "2024-05-01 08:00:00")
{
    QStringList f(42, QString("0"));
    f[0] = QString::number(plu);
    f[1] = "";
    f[4] = name;
    f[5] = price;
    // The five date fields share one value, so a bad date argument spoils all of them at once.
    for (int i : { 21, 25, 29, 32, 33 })
        f[i] = date;
    // An empty last field makes the line end in a comma, which keeps the field count at 42.
    f[41] = "";
    return TDM::WideToCodePage(f.join(','), 936) + "\r\n";
}
} // namespace

class tst_FrmPluList : public QObject
{
    Q_OBJECT

    // A PLU record held by the simulated scale.
    void putScalePlu(int plu)
    {
        PluDownloadRecord r;
        r.pluNr = plu;
        r.name1 = std::u16string(u"秤内");
        // The buffer has the full record size before encode() writes into it, and fields not set
        // above keep the record's defaults.
        std::vector<uint8_t> bytes(PluDownloadRecord::Size);
        r.encode(bytes);
        m_sim.scale.putRecord(1207, bytes);
    }

private slots:
    void initTestCase()
    {
        // The database has to be open first, since the simulator is started on it.
        QVERIFY(m_fx.open("tst_frmplulist"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        // The chooser gets pointers, not values: a path assigned later in a test is the one it
        // answers with, and the filters it was offered collect in m_filters.
        answerFileChooser(&m_chosenFile, &m_filters);
    }

    void init()
    {
        // Runs before each test and each data row, so no test depends on what an earlier one
        // stored or deleted.
        testdb::exec(m_fx.db, "delete from pluinfo");
        testdb::exec(m_fx.db, "delete from plulist");
        testdb::exec(m_fx.db,
                     QString("insert into plulist (filenr, datasource, filedesc) values "
                             "(%1, 0, '老文件'), (20240101000000, 1, '新年')")
                             .arg(File));
        // Both records belong to File; the 2024-01-01 file has none. A count of 2 in pluinfo
        // therefore means that File's records are untouched.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1) values "
                             "(%1, 1, '旧一'), (%1, 2, '旧二')")
                             .arg(File));
        m_sim.scale.clearTables();
        // A test that stops at a failed check while a fault is set would otherwise pass the fault
        // on to the next one.
        m_sim.scale.setFault(transfer::sim::Fault::None);
        m_filters.clear();
        // An empty path stands for a file dialog closed without a choice.
        m_chosenFile.clear();
    }

    void listSortAndDialog()
    {
        TFrmPluList frame(*DM);
        // Row 0 is the 2024-01-01 file in the opening order, and its datasource 1 is shown as
        // text. The tests that call selectRow(1) rely on the same order to land on File.
        QCOMPARE(frame.RS->index(0, 1).data().toString(), QString("导入"));
        frame.grid->horizontalHeader()->sectionClicked(0); // newest first
        QCOMPARE(frame.RS->fieldValue(0, "filenr").toLongLong(), File);
        frame.grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(frame.RS->fieldValue(0, "filenr").toLongLong(), 20240101000000);

        // Message boxes are taken down as title|text|number, so a comparison of the whole list
        // also proves that no other message appeared.
        MsgRecorder rec;
        TFrmPluListInput d(*DM);
        d.show();
        // A new entry comes with a 14-digit number already filled in, the same length as the
        // seeded ones.
        QCOMPARE(d.edtNo->text().size(), 14);
        d.edtNo->setText(QString::number(File)); // the same second as an existing file
        d.edtDesc->setText("Bob's");
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|文件编号已经存在,请在检查后重试!|64" }));
        d.edtNo->setText("20240601000000");
        // Typed text that matches no entry of the list must be refused, even though the number is
        // now free.
        d.cboDataSource->setEditText("其他");
        d.btnSave->click();
        QCOMPARE(rec.texts.last(), QString("提示|数据来源选择错误,请重新输入!|64"));
        d.cboDataSource->setCurrentIndex(2);
        d.btnSave->click();
        // Description and source are joined into one string: the straight apostrophe of Bob's is
        // stored as a typographic one, and combo index 2 is stored as datasource 2.
        QCOMPARE(scalar(m_fx.db,
                        "select filedesc || datasource from plulist where filenr = 20240601000000")
                         .toString(),
                 QString("Bob’s2"));
        // After a successful save the dialog stays open with the description emptied, ready for
        // the next entry.
        QVERIFY(d.edtDesc->text().isEmpty() && d.isVisible());
    }

    // Deleting a file removes its row only, after the question; its PLU records stay, and the
    // list stands on the row that took its place.
    void deleteKeepsTheFilesRecords()
    {
        TFrmPluList frame(*DM);
        // Looks the row up by file number, so this test holds in either sort order.
        const int row = frame.RS->fieldValue(0, "filenr").toLongLong() == File ? 0 : 1;
        frame.grid->selectRow(row);
        MsgRecorder rec;
        // With No as the answer the question is asked once and both rows stay.
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(rec.texts, QStringList({ "提示|确认要删除当前记录吗？|36" }));
        QCOMPARE(scalar(m_fx.db, "select count(*) from plulist").toInt(), 2);
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(scalar(m_fx.db, "select string_agg(filenr::text, ',') from plulist").toString(),
                 QString("20240101000000"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);
        QCOMPARE(frame.RS->rowCount(), 1);
        // One row is left, so the current row has to be 0 whichever row was deleted, and the
        // footer count follows.
        QCOMPARE(frame.grid->currentIndex().row(), 0);
        QCOMPARE(frame.lblFooter->text(), QString("小计    1"));
    }

    // The file deleted meanwhile (by another program): said, the dialog and its input stay, and
    // nothing is written.
    void modifyOfADeletedFile()
    {
        TFrmPluListInput d(*DM);
        d.EditMode = 2;
        // The dialog finds its record by the id column, not by the file number shown in edtNo.
        d.EditId = scalar(m_fx.db, "select id from plulist where filenr = 20240101000000").toInt();
        d.edtNo->setText("20240101000000");
        d.edtDesc->setText("改名");
        d.cboDataSource->setCurrentIndex(1);
        d.show();
        // The row goes after the dialog is open and before Save, so only a check made while saving
        // can notice it.
        testdb::exec(m_fx.db, "delete from plulist where filenr = 20240101000000");
        MsgRecorder rec;
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|数据文件已不存在,请在检查后重试!|64" }));
        QVERIFY(d.isVisible());
        QCOMPARE(d.edtDesc->text(), QString("改名"));
        // Only File is left. A save that fell back to inserting the missing row would give 2.
        QCOMPARE(scalar(m_fx.db, "select count(*) from plulist").toInt(), 1);
    }

    void importOneBadLineOfTen()
    {
        QByteArray text;
        // The PLU numbers run from 11 to 20, clear of the old records 1 and 2. The line with n = 4
        // is PLU 14 and carries month 13.
        for (int n = 1; n <= 10; ++n)
            text += standardLine(n + 10, QString("新%1").arg(n), "2",
                                 n == 4 ? "2024-13-45" : "2024-05-01 08:00:00");
        writeFile(m_fx.dir.filePath("ten.txt"), text);
        m_chosenFile = m_fx.dir.filePath("ten.txt");
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec; // Yes: replace the two old records
        frame.ImportTxt1->trigger();
        // One bad line is enough for the failure message, although the good lines are stored and
        // not rolled back.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有商品信息？|36",
                               "提示|导入标准格式文本数据失败！|64" }));
        // Nine records with 11 as the lowest number: PLU 14 is missing and the old records are
        // gone. Had they been kept, the result would be 11/1.
        QCOMPARE(scalar(m_fx.db,
                        QString("select count(*) || '/' || min(plunr) from pluinfo "
                                "where filenr = %1")
                                .arg(File))
                         .toString(),
                 QString("9/11"));
        QVERIFY(frame.memLog->toPlainText().contains("14"));
        QVERIFY(!frame.pnlWait->isVisible());
        // The failed line stays readable after the wait panel has gone, under a summary.
        QDialog *log = frame.importLogWindow();
        QVERIFY(log && log->isVisible());
        QCOMPARE(log->findChild<QLabel *>("lblImportSummary")->text(),
                 QString("已导入9行，失败1行"));
        QVERIFY(log->findChild<QPlainTextEdit *>("memImportLog")->toPlainText().contains("14"));
    }

    void yesThenCancelKeepsTheRecords()
    {
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec;
        // The Yes is given before a file is picked, so the records may not be deleted at the
        // moment of the answer. m_chosenFile is still empty here, which cancels the dialog.
        frame.ImportTxt1->trigger(); // Yes, then no file chosen
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);
        // A path is chosen this time, but nothing was written there. The command reports it and
        // again deletes nothing.
        m_chosenFile = m_fx.dir.filePath("missing.txt");
        frame.ImportTxt1->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|文件不存在，请在检查后重试！|0"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);
    }

    // Every import command of the menu, end to end: the clear question (Yes), the file dialog,
    // the converter into the work files tmp/kv_<time>.txt and .Et, the standard importer.
    void importCommands_data()
    {
        // The item must be the object name of a QAction in the frame, as the test looks the
        // command up by it. The records column lists number:name:price by rising PLU number.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("records");
        QTest::addColumn<bool>("etFile");
        QTest::newRow("standard text")
                << "ImportTxt1"
                << "std.plu" << standardLine(31, "标准", "2.5") + standardLine(32, "二", "1")
                << "文本格式|*.txt;*.csv|Excel格式|*.xls|14段商品格式|*.plu|"
                   "所有支持的格式|*.txt;*.csv;*.xls;*.plu"
                << "导入标准格式文本数据成功！"
                << "31:标准:2.50,32:二:1.00" << false;
        // The price 12.341 is expected as 12.35, so a fraction of a cent is raised to the next
        // cent, not rounded to the nearest. Leading zeros of the number are dropped, and the
        // second line yields no record.
        QTest::newRow("SPCT 14 fields")
                << "ImportTxt2"
                << "p.plu"
                << gbk("00012,苹果,69,150,12.341,1200,20000,70000,5,1200,pe,x/fy,0,77\r\n"
                       "1,RL00_4.1_ETH,,\r\n")
                << "14段.PLU格式|*.plu"
                << "导入14段文本格式数据成功！"
                << "12:苹果:12.35" << false;
        // The second line leaves the fields between number and name empty: the name must still be
        // found in its column, and the empty price becomes 0.00.
        QTest::newRow("transfer text with extra texts")
                << "N14ET1"
                << "t.txt"
                << gbk("501,6901,3,9.9,2,8,7,10,20,500,1,1,0,香蕉,熟的,,,末\r\n"
                       "502,,,,,,,,,,,,,plain\r\n")
                << "14段文本格式(ET可选)|*.txt;*.csv"
                << "导入14段文本格式(ET可选)数据成功！"
                << "501:香蕉:9.90,502:plain:0.00" << true;
        QTest::newRow("Top2000")
                << "ImportTxt3"
                << "p.SCL"
                << QByteArray("0001231  00125005             007Apple@Fuji@Keep cool\r\n"
                              "000125   999999               000Plain\r\n")
                << "TOP2000格式|*.SCL"
                << "导入寺岗Top2000文本格式(带ET)数据成功！"
                << "123:Apple:12.50,125:Plain:9999.99" << true;
        // The run of 52 spaces keeps the name at its fixed column. The digits 001250 come out as
        // 12.50, and the name ends before the padding and #xyz.
        QTest::newRow("Digiwin") << "btnImportSpecialUserFmt1"
                                 << "d.txt"
                                 << "xx0012 6901234001250    1  010" + QByteArray(52, ' ')
                        + "Milk 1L   #xyz\r\n"
                                 << "鼎捷格式|*.txt"
                                 << "导入鼎捷文本格式(带ET)数据成功！"
                                 << "12:Milk 1L:12.50" << false;
        // The three columns follow the order of the solution that the test writes: number, name,
        // price.
        QTest::newRow("import solution") << "N4"
                                         << "p.csv" << gbk("1001,牛奶,3.5\r\n1002,面包,2\r\n")
                                         << "所有支持的格式|*.txt;*.csv;*.xls;*.xlsx;*.plu"
                                         << "自定义方案导入数据成功！"
                                         << "1001:牛奶:3.50,1002:面包:2.00" << false;
    }

    void importCommands()
    {
        QFETCH(QString, item);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, filter);
        QFETCH(QString, message);
        QFETCH(QString, records);
        QFETCH(bool, etFile);
        // Clears the work folder, so whatever workFiles() finds at the end was left by this
        // import.
        QDir(m_fx.dir.filePath("tmp")).removeRecursively();
        m_chosenFile = m_fx.dir.filePath(fileName);
        writeFile(m_chosenFile, content);
        // Written for each data row, though only N4 reads it. The solution needs both its own file
        // and an entry in the list.
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::name1,
                                    imports::solution::unitprice1 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));

        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec; // Yes: replace the two old records
        // Set up ahead of the trigger, because the solution chooser opens and closes while
        // trigger() runs.
        if (item == "N4")
            chooseSolution("方案一");
        frame.findChild<QAction *>(item)->trigger();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有商品信息？|36",
                               "提示|" + message + "|64" }));
        // A list of exactly one filter shows that the file dialog was opened once, with this
        // command's own filter.
        QCOMPARE(m_filters, QStringList(filter));
        // to_char fixes two decimals, so 1 compares as 1.00. The old records 1 and 2 would show up
        // in the string if the clear had not taken place.
        QCOMPARE(scalar(m_fx.db,
                        QString("select string_agg(plunr || ':' || name1 || ':' || "
                                "to_char(unitprice1, 'FM9999990.00'), ',' order by plunr) "
                                "from pluinfo where filenr = %1")
                                .arg(File))
                         .toString(),
                 records);
        QVERIFY(!frame.pnlWait->isVisible());
        // The converter's work files (kv_<time>.txt and .Et) are gone once the import ended;
        // the standard text is imported from the chosen file itself.
        Q_UNUSED(etFile);
        QCOMPARE(workFiles(), QStringList());
    }

    void importCommandFailuresKeepTheRecords()
    {
        const QString old = QString("select string_agg(name1, ',' order by plunr) from pluinfo "
                                    "where filenr = %1")
                                    .arg(File);
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec;
        // Nothing convertible in the file: Yes to the clear question, then the failure.
        m_chosenFile = m_fx.dir.filePath("empty.plu");
        // A line with PLU number 0 gives no record, so the converter ends with nothing to import.
        writeFile(m_chosenFile, "0,zero\r\n");
        frame.ImportTxt2->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|数据文件转换失败，请重新选择！|64"));
        // The names are compared, not just a count, so a delete followed by a partial import could
        // not pass for the old state.
        QCOMPARE(scalar(m_fx.db, old).toString(), QString("旧一,旧二"));
        QCOMPARE(workFiles(), QStringList()); // a failed import leaves no work file either

        // The solution chooser closed without a choice: silent, after the question.
        rec.texts.clear();
        chooseSolution({});
        frame.N4->trigger();
        QCOMPARE(rec.texts, QStringList({ "提示|是否清空当前文件中所有商品信息？|36" }));

        // A chosen solution whose file is gone cannot be loaded.
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案二",
                delimitedSolution({ imports::solution::plunr, imports::solution::name1,
                                    imports::solution::unitprice1 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案二" }));
        m_chosenFile = m_fx.dir.filePath("p.csv");
        writeFile(m_chosenFile, "7,x,1\r\n");
        // The solution has to be intact while the chooser is listing it. Its file is overwritten
        // with a few characters after the selection and before the click on import, so the loading
        // step is the one that fails.
        onModal([this](QDialog *chooser) {
            auto *box = chooser->findChild<QComboBox *>("cboImportSolution");
            box->setCurrentIndex(box->findText("方案二"));
            writeFile(QDir(m_fx.dir.filePath("Import")).filePath("方案二.dat"), "short");
            chooser->findChild<QPushButton *>("btnImport")->click();
        });
        rec.texts.clear();
        frame.N4->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|自定义导入方案加载失败！|64"));
        QCOMPARE(scalar(m_fx.db, old).toString(), QString("旧一,旧二"));
        QCOMPARE(workFiles(), QStringList());
    }

    void exportAsksBeforeOverwriting()
    {
        const QString path = m_fx.dir.filePath("out.txt");
        writeFile(path, "old");
        m_chosenFile = path;
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec;
        // With No the existing file must keep its content byte for byte.
        rec.answer = msg::IDNO;
        frame.ExportTxt1->trigger();
        QCOMPARE(readFile(path), QByteArray("old"));
        rec.answer = msg::IDYES;
        frame.ExportTxt1->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|商品数据导出成功！|64"));
        // Two records give two lines ended by CRLF, with no heading line: the text starts directly
        // with PLU number 1.
        QCOMPARE(readFile(path).count("\r\n"), 2);
        QVERIFY(readFile(path).startsWith("1,"));
    }

    void receiveReplacesOrKeeps()
    {
        for (int plu : { 7, 8, 9 })
            putScalePlu(plu);
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec;
        // The fault breaks the transfer after a scale has been chosen. The old records must
        // survive that, so they may be replaced only once the data has arrived.
        m_sim.scale.setFault(transfer::sim::Fault::Drop);
        auto chooser = answerChooser({ 1 });
        frame.btnRecv->click();
        QVERIFY(chooser->shown && chooser->singleMode);
        QVERIFY(chooser->onlyOneShown && !chooser->selAllShown);
        QCOMPARE(rec.texts.last(), QString("提示|回收商品数据失败！|64"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2); // kept
        QCOMPARE(workFiles(), QStringList());

        m_sim.scale.setFault(transfer::sim::Fault::None);
        // The chooser opens anew for the second receive and gets its own answer.
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收商品数据成功！|64"));
        // The old numbers 1 and 2 are absent, so the received records replace the file's content
        // and are not added to it.
        QCOMPARE(scalar(m_fx.db,
                        QString("select string_agg(plunr::text, ',' order by plunr) "
                                "from pluinfo where filenr = %1")
                                .arg(File))
                         .toString(),
                 QString("7,8,9"));
        QCOMPARE(workFiles(), QStringList()); // the received text is gone once stored
    }

    // A receive wants exactly one scale: two marks are refused with the dialog kept open,
    // confirming nothing marked is a cancel.
    void receiveAsksForOneScale()
    {
        // A number that no seeded record has, so finding 42 at the end proves that the data came
        // from the scale.
        putScalePlu(42);
        TFrmPluList frame(*DM);
        frame.grid->selectRow(1);
        MsgRecorder rec;
        // Confirms with no scale marked. That has to end without a message and without touching
        // the records.
        answerChooser({});
        frame.btnRecv->click();
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 2);

        bool refusedAndOpen = false;
        // Runs while the chooser is still open, after two marked scales were confirmed. The state
        // is stored in a flag, since the dialog has closed by the time click() returns below.
        answerChooser({ 1, 2 }, true, [&](TFrmSelectScale *d) {
            refusedAndOpen = d->isVisible()
                    && rec.texts == QStringList({ "提示|目前仅支持选择单台秤！|64" });
            grid::ListModel *m = d->listModel();
            // Finds scale 2 by its number, not by its position in the list. The click on its row
            // takes the mark off, which leaves scale 1 alone for the second confirm.
            for (int row = 0; row < m->rowCount(); ++row) {
                if (m->fieldValue(row, "scaleno").toInt() == 2)
                    emit d->grid1->clicked(m->index(row, 2)); // unmark scale 2
            }
            d->btnConfirm->click();
        });
        frame.btnRecv->click();
        QVERIFY(refusedAndOpen);
        QCOMPARE(rec.texts.last(), QString("提示|回收商品数据成功！|64"));
        QCOMPARE(
                scalar(m_fx.db,
                       QString("select string_agg(plunr::text, ',') from pluinfo where filenr = %1")
                               .arg(File))
                        .toString(),
                QString("42"));
    }

    void importLogKeepsThreeHundredLines()
    {
        TFrmPluList frame(*DM);
        // An empty document already counts as one block, so the first line fills that block and
        // 301 lines give 301 blocks. The next append finds the log over its limit, empties it and
        // leaves only the new line.
        for (int i = 0; i < 301; ++i)
            frame.AppendImportLog(QString::number(i));
        QCOMPARE(frame.memLog->document()->blockCount(), 301);
        frame.AppendImportLog("last");
        QCOMPARE(frame.memLog->document()->blockCount(), 1);
        // Only the end is compared, because the log puts other text in front of the message.
        QVERIFY(frame.memLog->toPlainText().endsWith("   last"));
    }

    void noDataFileSelected()
    {
        // Emptied before the frame is built, so the frame starts without a current file. init()
        // fills the table again for the next test.
        testdb::exec(m_fx.db, "delete from plulist");
        TFrmPluList frame(*DM);
        MsgRecorder rec;
        frame.btnRecv->click();
        frame.ImportTxt1->trigger();
        frame.ExportTxt1->trigger();
        // Each command has its own wording and stops there: the exact list shows that no clear
        // question was reached.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|先选择一个待存放数据的文件！|64",
                               "提示|先选择一个待存放导入数据的文件！|64",
                               "提示|先选择一个待导出数据的文件！|64" }));
    }

private:
    // What the commands left in the program folder's tmp/.
    QStringList workFiles() const
    {
        // A folder that doesn't exist also gives an empty list, so the checks hold when a command
        // never created tmp.
        return QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files, QDir::Name);
    }

    // Declared before m_sim and so destroyed after it: the simulator never outlives the database
    // it was started on.
    DmFixture m_fx;
    SimScales m_sim;
    // Filters offered by the file dialogs since the last init(), in the order in which they were
    // opened.
    QStringList m_filters;
    QString m_chosenFile;
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(tst_FrmPluList)
#include "tst_frmplulist.moc"
