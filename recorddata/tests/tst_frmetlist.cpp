// The extra-text files screen and the records screen of one file, on the test database and the
// simulated scales: file rows, receive, import through a stored solution, the records' entry
// dialog with its length limit, and the send in its three modes.
#include "RecordTestSupport.h"
#include "recorddata/tests/EtTestSupport.h"

#include "core/tests/ImportTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/SendStep.h"
#include "imports/solution/SolutionStore.h"
#include "recorddata/ui/Unit_frmetinfo.h"
#include "recorddata/ui/Unit_frmetinfoinput.h"
#include "recorddata/ui/Unit_frmetlist.h"
#include "recorddata/ui/Unit_frmetlistinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// File numbers are the date and time of creation written as one number, so 2024-05-01 08:00:00
// gives 20240501080000. The SQL in init() and in several tests spells out the same digits, so a
// change here has to be made there too.
constexpr qint64 File = 20240501080000;
constexpr qint64 Second = 20240501090000;

} // namespace

// One database and one simulated scale serve the whole run. Qt Test calls initTestCase() once and
// init() before each test function and each of its data rows, so a test may change tables freely
// but has to undo anything init() does not reset. Most tests follow one pattern: put the answers
// for the coming dialogs in place, click a button, then compare the messages, the stored rows and
// the scale's records.
class tst_FrmEtList : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    // The file chooser's answer. initTestCase() hands over its address once, so a test only
    // assigns a path before it clicks import; an empty string stands for a cancelled chooser.
    // init() does not clear it, so each importing test has to set its own.
    QString m_chosenFile;
    QStringList m_filters;

    // Gives a file's records as one line for comparison: number, colon, the texts joined by "|",
    // and " / " between records. Empty texts at the end do not show, so number 6 with only a first
    // text reads "6:梨".
    QString records(qint64 file = File) { return etRecords(m_fx.db, file); }

    // Places a record on the simulated scale as if it had been sent there. Segments the caller
    // leaves out are empty strings, since the array is filled up with default values. The buffer
    // has to have the full record size before encode() writes into it.
    void putScaleText(int nr, const std::array<std::u16string, 8> &segments)
    {
        ExtraTextRecord r{ nr, ExtraTextRecord::joinSegments(segments) };
        std::vector<uint8_t> bytes(ExtraTextRecord::Size);
        r.encode(bytes);
        m_sim.scale.putRecord(1209, bytes);
    }

    // Decodes what the scale holds at this moment in the table putScaleText() writes to, so a test
    // can check the effect of a send on the scale itself and not only the screen's report.
    QList<ExtraTextRecord> scaleTexts() const
    {
        QList<ExtraTextRecord> list;
        for (const auto &r : m_sim.scale.records(1209))
            list << *ExtraTextRecord::decode(r);
        return list;
    }

    // The file list with file `file` current.
    void selectFile(TFrmEtList &frame, qint64 file)
    {
        // The list is positioned by the row's id, not by its file number. The id is looked up on
        // every call because init() inserts the rows anew for each test.
        frame.List->selectKey(scalar(m_fx.db,
                                     QString("select id from extracttextlist where "
                                             "filenr = %1")
                                             .arg(file)));
    }

private slots:
    // The database comes first because the simulator is started with it. The two choosers are
    // installed once here; later the tests change only the answers these give.
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmetlist"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        answerFileChooser(&m_chosenFile, &m_filters);
    }

    // Sets the common starting point: two files, of which only the first has records (1 and 2),
    // and a scale with empty tables and no fault. The second file stays empty so that tests can
    // receive into it.
    void init()
    {
        testdb::exec(m_fx.db, "delete from extracttextlist");
        testdb::exec(m_fx.db, "delete from extracttext");
        testdb::exec(m_fx.db,
                     "insert into extracttextlist (filenr, datasource, filedesc) values "
                     "(20240501080000, 0, 'first'), (20240501090000, 2, 'second')");
        testdb::exec(m_fx.db,
                     "insert into extracttext (filenr, etnr, ettext1) values "
                     "(20240501080000, 1, 'old one'), (20240501080000, 2, 'old two')");
        m_sim.scale.clearTables();
        m_sim.scale.setFault(transfer::sim::Fault::None);
        // The chooser adds its filters to this list, so one left over from an earlier import would
        // break the exact comparison in importBySolution().
        m_filters.clear();
        // Takes away the fixed time an earlier test may have set; otherwise new files would go on
        // getting that test's number.
        form::setFileNrClock({});
    }

    // Opened ordered by number, origins as text, titles no sort buttons, counted in the footer.
    void listShowsFiles()
    {
        // Origin 7 has no text of its own, so the column has to show the bare number. File number
        // 1 is the lowest, which puts this row first although it was inserted last.
        testdb::exec(m_fx.db, "insert into extracttextlist (filenr, datasource) values (1, 7)");
        TFrmEtList frame(*DM);
        QCOMPARE(frame.RS->rowCount(), 3);
        QCOMPARE(frame.RS->index(0, 1).data().toString(), QString("7"));
        QCOMPARE(frame.RS->index(1, 1).data().toString(), QString("录入"));
        QCOMPARE(frame.RS->index(2, 1).data().toString(), QString("回收"));
        // A click on a title must not sort here. If it did, the row with file number 1 could leave
        // the first place, which the next line checks.
        frame.grid->horizontalHeader()->sectionClicked(2);
        QCOMPARE(frame.RS->fieldValue(0, "filenr").toLongLong(), 1);
        QVERIFY(frame.lblCount->text().contains('3'));
    }

    // The stored column lists all file rows as number:origin:description in number order. In the
    // first row the description " it's " must arrive trimmed and with its straight apostrophe
    // turned into U+2019. In the second the origin is not one of the box's items, so nothing may
    // be added.
    void fileDialog_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("added") << "导入"
                               << " it's "
                               << ""
                               << "20240501080000:0:first 20240501090000:2:second "
                                  "20250102030405:1:it\u2019s";
        QTest::newRow("origin not an item") << "手工"
                                            << "x"
                                            << "数据来源选择错误,请重新输入!"
                                            << "20240501080000:0:first 20240501090000:2:second";
    }
    void fileDialog()
    {
        QFETCH(QString, source);
        QFETCH(QString, desc);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // A stopped clock makes the new number predictable, here 20250102030405. It also makes the
        // second save below ask for the very number the first one has just stored.
        form::setFileNrClock([] { return QDateTime({ 2025, 1, 2 }, { 3, 4, 5 }); });
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        // The handler has to be set before the click, because the dialog opens and ends inside the
        // click. The statements after the click therefore see the finished result.
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmEtListInput *>(dialog);
            QCOMPARE(d->windowTitle(), QString("附加信息文件"));
            QVERIFY(d->edtNo->isReadOnly());
            QCOMPARE(d->edtNo->text(), QString("20250102030405"));
            d->cboDataSource->setCurrentText(source);
            d->edtDesc->setText(desc);
            d->btnSave->click();
            if (message.isEmpty()) {
                // Kept open with the next number; a second save in the same second is refused.
                QVERIFY(d->isVisible() && d->edtDesc->text().isEmpty());
                d->btnSave->click();
            }
        });
        frame.btnAppend->click();
        // Recorded messages read title|text|number. The whole list is compared, so exactly one
        // message may appear: for the good row it comes from the repeated save, and the first save
        // has to stay silent.
        const QString refusal = message.isEmpty() ? "文件编号已经存在,请在检查后重试!" : message;
        QCOMPARE(rec.texts, QStringList("提示|" + refusal + "|64"));
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(filenr || ':' || datasource || ':' || "
                        "filedesc, ' ' order by filenr) from extracttextlist")
                         .toString(),
                 stored);
    }

    // Modify keeps the number and changes origin and description; delete removes the file row
    // only, its records stay.
    void modifyAndDelete()
    {
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        selectFile(frame, Second);
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmEtListInput *>(dialog);
            QCOMPARE(d->edtNo->text(), QString("20240501090000"));
            QCOMPARE(d->cboDataSource->currentText(), QString("回收"));
            // The item at index 1 is stored as origin 1, which the query below shows as the
            // leading digit of "1changed".
            d->cboDataSource->setCurrentIndex(1);
            d->edtDesc->setText("changed");
            d->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(scalar(m_fx.db,
                        "select datasource || filedesc from extracttextlist where filenr "
                        "= 20240501090000")
                         .toString(),
                 QString("1changed"));
        selectFile(frame, File);
        // Delete asks first. With No both rows have to remain; only the second click, answered
        // with Yes, may bring the count from 2 to 1.
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(frame.RS->rowCount(), 2);
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(frame.RS->rowCount(), 1);
        // records() reads by file number and needs no file row, so it still finds the texts after
        // their file has been deleted.
        QCOMPARE(records(), QString("1:old one / 2:old two"));
    }

    // No file row: receive and import say so, modify and edit do nothing.
    void commandsWithoutFile()
    {
        testdb::exec(m_fx.db, "delete from extracttextlist");
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        bool opened = false;
        // No dialog is expected, so this handler only notes whether one opened. It keeps a
        // reference to the local flag and must therefore not outlive this function.
        onModal([&opened](QDialog *) { opened = true; });
        frame.btnModify->click();
        frame.btnEditET->click();
        frame.btnRecv->click();
        frame.btnImport->click();
        QVERIFY(!opened);
        // Four buttons were clicked and the list holds exactly two messages, which shows that
        // modify and edit did nothing at all rather than complain.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|先选择一个待存放数据的文件！|64",
                               "提示|先选择一个待存放导入数据的文件！|64" }));
        // The handler set above is still waiting, as no dialog came. A blank dialog is run so that
        // it can be used up here and not by a dialog of the next test; the timer ends the dialog
        // after two seconds.
        QDialog drain;
        QTimer::singleShot(2000, &drain, &QDialog::reject);
        drain.exec();
    }

    // The scale offers numbers 2 and 9 while the file has 1 and 2. With No, 1 stays, 2 is replaced
    // and 9 is added; with Yes, 1 disappears as well. The texts hold a comma and a line break,
    // neither of which may split a segment or a record on the way.
    void receive_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("merge") << int(msg::IDNO) << "1:old one / 2:new|b\r\nc / 9:x,y";
        QTest::newRow("clear") << int(msg::IDYES) << "2:new|b\r\nc / 9:x,y";
    }
    void receive()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        putScaleText(2, { u"new", u"b\r\nc" });
        putScaleText(9, { u"x,y" });
        MsgRecorder rec;
        rec.answer = answer;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        // Answers the coming chooser with scale 1 and returns a record of how it was opened. The
        // check on singleMode shows that receiving allows just one scale, since one file is filled
        // from one source.
        const auto seen = answerChooser({ 1 });
        frame.btnRecv->click();
        QVERIFY(seen->singleMode);
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有附加信息？|36",
                               "提示|回收附加信息成功！|64" }));
        QCOMPARE(records(), stored);
        QVERIFY(!QFile::exists(DM->AppPath + "tmp/Recv.Et")); // gone once stored
        // The waiting panel and the locked window last only as long as the transfer. Left in
        // place, either would keep the user from going on after a receive that worked.
        QVERIFY(!frame.pnlWait->isVisible());
        QVERIFY(frame.isEnabled());
    }

    // A closed scale: the failure message, the work file gone and the records kept, whatever
    // the clearing answer. A scale without extra texts empties the file when asked.
    void receiveFailsOrEmpty()
    {
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        // Scale 2 is the one that does not answer. The recorder says Yes to the clearing question
        // unless told otherwise, so the unchanged records below prove that clearing waits for a
        // successful receive.
        answerChooser({ 2 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收附加信息失败！|64"));
        QVERIFY(!QFile::exists(DM->AppPath + "tmp/Recv.Et"));
        QCOMPARE(records(), QString("1:old one / 2:old two"));
        // init() emptied the scale's tables, so this receive succeeds with no records at all.
        // Together with the Yes that leaves the file empty, which is right here and must not be
        // taken for a failure.
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收附加信息成功！|64"));
        QCOMPARE(records(), QString());
    }

    // In the first row the last field of record 6 is empty and is simply absent from the stored
    // texts. In the second "abc" is no number, so no line converts and the import must leave the
    // old records alone.
    void importBySolution_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("two rows") << gbk("5,苹果,red\r\n6,梨,\r\n") << "自定义方案导入数据成功！"
                                  << "5:苹果|red / 6:梨";
        // Nothing to import is no success, and the records stay though Yes was answered.
        QTest::newRow("no row converts") << QByteArray("abc,x\r\n") << "自定义方案导入数据失败！"
                                         << "1:old one / 2:old two";
    }
    void importBySolution()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // Starts without a work folder, so any file found there at the end of the test can only
        // come from this import.
        QDir(m_fx.dir.filePath("tmp")).removeRecursively();
        m_chosenFile = m_fx.dir.filePath("texts.csv");
        writeFile(m_chosenFile, content);
        // A solution needs both steps: its own file with the column layout, and its name in the
        // list of solutions. The layout here takes the number and the first two texts, split by a
        // separator.
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::et1,
                                    imports::solution::et2 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));
        MsgRecorder rec; // Yes: the file's records are replaced
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有附加文本？|36",
                               "提示|" + message + "|64" }));
        // The chooser was opened once and with a single filter, made of a label and the file
        // patterns parted by "|".
        QCOMPARE(m_filters, QStringList("所有支持的格式|*.txt;*.csv;*.xls;*.xlsx;*.et"));
        QCOMPARE(records(), stored);
        // The converted work files are gone once the import ended, whatever its outcome.
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files), QStringList());
    }

    // The same texts in a fixed-width and a delimited file, each in GBK, UTF-8 and UTF-8 with a
    // byte-order mark, import to the same records; the fixed-width row length and positions are
    // GBK bytes whatever the file's coding.
    void importCodings_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("coding");
        // Gives six rows, two layouts times three codings. All of them share the expected result
        // in importCodings(), so a coding that is read wrongly shows up as a different text.
        for (bool fixed : { true, false })
            for (const char *coding : { "GBK", "UTF-8", "UTF-8 with BOM" })
                QTest::addRow("%s %s", fixed ? "fixed" : "delimited", coding) << fixed << coding;
    }
    void importCodings()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, coding);
        imports::solution::ImportSolutionFile solution = delimitedSolution(
                { imports::solution::plunr, imports::solution::et1, imports::solution::et2 });
        QString text = "5,苹果汁,red\r\n6,梨,abc\r\n";
        if (fixed) {
            solution.setKind(imports::solution::ImportSolutionFile::KindFixed);
            solution.setSeparator("");
            // Counted in GBK bytes: 3 for the number, 6 for the first text and 3 for the second
            // make 12. "苹果汁" fills its 6 bytes exactly, while "梨" takes 2 and needs four blanks.
            // In UTF-8 the first line would be 15 bytes long, so measuring the raw file would cut
            // it in the wrong places.
            solution.setRowLength(12);
            // Positions count from 1 and the end is not included: bytes 1 to 3 hold the number, 4
            // to 9 the first text and 10 to 12 the second. The leading zeros of "005" and the
            // blanks after "梨" are gone in the stored records.
            solution.setPosition(imports::solution::plunr, 1, 4);
            solution.setPosition(imports::solution::et1, 4, 10);
            solution.setPosition(imports::solution::et2, 10, 13);
            text = "005苹果汁red\r\n006梨    abc\r\n";
        }
        QVERIFY(imports::solution::writeSolutionFile(m_fx.dir.path(), "方案一", solution));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));
        m_chosenFile = m_fx.dir.filePath("texts.txt");
        writeFile(m_chosenFile,
                  coding == "GBK"             ? gbk(text)
                          : coding == "UTF-8" ? text.toUtf8()
                                              : "\xEF\xBB\xBF" + text.toUtf8());
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts.last(), QString("提示|自定义方案导入数据成功！|64"));
        QCOMPARE(records(), QString("5:苹果汁|red / 6:梨|abc"));
    }

    // Lines the conversion leaves out are counted and named, and the import is no success.
    void importNamesDroppedLines()
    {
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::et1,
                                    imports::solution::et2 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));
        m_chosenFile = m_fx.dir.filePath("texts.csv");
        // UTF-8 with a character GBK lacks on its second line.
        writeFile(m_chosenFile, QString("5,苹果,red\r\n6,\U0001F34E,x\r\n7,梨\r\n").toUtf8());
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        chooseSolution("方案一");
        frame.btnImport->click();
        // Two of three lines were stored, yet the message reports a failure, because one dropped
        // line is enough. The good lines are still kept, and the old records are gone as the
        // clearing question was answered with Yes.
        QCOMPARE(rec.texts.last(), QString("提示|自定义方案导入数据失败！|64"));
        QCOMPARE(records(), QString("5:苹果|red / 7:梨"));
        // The log window is still open after the click has returned, so it is looked up by object
        // name among the frame's children and closed at the end of the test.
        auto *log = frame.findChild<QDialog *>("FrmImportLog");
        QVERIFY(log);
        QCOMPARE(log->findChild<QLabel *>("lblImportSummary")->text(),
                 QString("已导入2行，失败1行"));
        QVERIFY2(log->findChild<QPlainTextEdit *>("memImportLog")->toPlainText().contains("第2行"),
                 qPrintable(log->findChild<QPlainTextEdit *>("memImportLog")->toPlainText()));
        log->close();
    }

    // Yes to the clearing and then a cancel or a refusal anywhere: the records stay.
    void importRefusalsKeepRecords()
    {
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::et1,
                                    imports::solution::et2 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一", "方案二" }));
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        // An empty name cancels the choice of a solution. Only the clearing question may have been
        // recorded by then, so the cancel itself brings no message.
        chooseSolution({});
        frame.btnImport->click();
        QCOMPARE(rec.texts, QStringList({ "提示|是否清空当前文件中所有附加文本？|36" }));
        // An empty path is a cancelled file chooser. The next attempt names a file that does not
        // exist, which has to be noticed before anything is cleared.
        m_chosenFile.clear();
        chooseSolution("方案一");
        frame.btnImport->click();
        m_chosenFile = m_fx.dir.filePath("gone.csv");
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts.last(), QString("提示|选择的文件不存在，请重新选择！|64"));
        m_chosenFile = m_fx.dir.filePath("texts.csv");
        writeFile(m_chosenFile, "5,a\r\n");
        // A solution whose file is short is not loaded.
        writeFile(m_fx.dir.filePath("Import/方案一.dat"), "short");
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts.last(), QString("提示|自定义导入方案加载失败！|64"));
        // A solution with an empty separator does not convert; its log line is kept.
        imports::solution::ImportSolutionFile bad = delimitedSolution(
                { imports::solution::plunr, imports::solution::et1, imports::solution::et2 });
        // Unlike the short file, this solution loads without trouble and fails only when the data
        // is converted. It covers the latest of the refusals here, the one closest to the point
        // where records would be replaced.
        bad.setSeparator("");
        QVERIFY(imports::solution::writeSolutionFile(m_fx.dir.path(), "方案一", bad));
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts.last(), QString("提示|数据文件转换失败，请重新选择！|64"));
        QVERIFY(frame.memLog->toPlainText().contains("导入方案异常（分隔符不能为空）！"));
        // One comparison covers all five attempts. Each had Yes as the answer to clearing, so had
        // any of them deleted too early, the two old records would be missing now.
        QCOMPARE(records(), QString("1:old one / 2:old two"));
    }

    // Three good lines and one the database refuses: three committed, the failure told.
    void importWithFailingLine()
    {
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::et1,
                                    imports::solution::et2 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));
        m_chosenFile = m_fx.dir.filePath("texts.csv");
        // The refused number 13 stands second, so the lines after it show that the import goes on
        // past an error and that the failure does not undo what was stored before or after it.
        writeFile(m_chosenFile, "5,a\r\n13,b\r\n6,c\r\n7,d\r\n");
        testdb::exec(m_fx.db, "alter table extracttext add constraint no13 check (etnr <> 13)");
        MsgRecorder rec;
        // With No the old records 1 and 2 remain, which gives five records in the end instead of
        // three.
        rec.answer = msg::IDNO;
        TFrmEtList frame(*DM);
        selectFile(frame, File);
        chooseSolution("方案一");
        frame.btnImport->click();
        // The constraint has to go before the first comparison. A failed QCOMPARE leaves the
        // function at once, and the constraint would then stay in the shared table for the tests
        // that follow.
        testdb::exec(m_fx.db, "alter table extracttext drop constraint no13");
        QCOMPARE(rec.texts.last(), QString("提示|自定义方案导入数据失败！|64"));
        QCOMPARE(records(), QString("1:old one / 2:old two / 5:a / 6:c / 7:d"));
        QVERIFY(frame.memLog->toPlainText().startsWith("13 号ET Err:"));
        // The label counts only the lines that were stored: 7 was the last of them and the third,
        // although it was the fourth line of the file.
        QCOMPARE(frame.lblCurr->text(), QString("7 号ET导入成功,已导入3条商品！"));
    }

    // The log grows to 301 lines and is emptied before the next one is added. The pattern has no
    // multi-line option, so it matches only if the new line, with its date and time in front, is
    // the whole text.
    void importLog()
    {
        TFrmEtList frame(*DM);
        for (int i = 0; i <= 300; ++i)
            frame.AppendImportLog(QString::number(i));
        QCOMPARE(frame.memLog->document()->blockCount(), 301);
        frame.AppendImportLog("next");
        QVERIFY(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d   next$")
                        .match(frame.memLog->toPlainText())
                        .hasMatch());
    }

    // A new user's way: a new file, a CSV imported through a stored solution, a record
    // edited, the file sent to the scale and received into a second new file: equal records.
    void newUserRoundTrip()
    {
        testdb::exec(m_fx.db, "delete from extracttextlist");
        QVERIFY(imports::solution::writeSolutionFile(
                m_fx.dir.path(), "方案一",
                delimitedSolution({ imports::solution::plunr, imports::solution::et1,
                                    imports::solution::et2 })));
        QVERIFY(imports::solution::saveSolutionList(m_fx.dir.path(), { "方案一" }));
        m_chosenFile = m_fx.dir.filePath("walk.csv");
        writeFile(m_chosenFile, gbk("1,苹果,红富士\r\n2,梨,\r\n"));
        MsgRecorder rec;
        TFrmEtList frame(*DM);
        // Adds a file through the dialog with nothing changed in it. The time is captured by value
        // because the clock function stays installed after this call has returned.
        auto addFile = [&frame](const QDateTime &at) {
            form::setFileNrClock([at] { return at; });
            onModal([](QDialog *d) { qobject_cast<TFrmEtListInput *>(d)->btnSave->click(); });
            frame.btnAppend->click();
        };
        // This is the only file, and the import below goes into it without a selection step, so
        // the list has to make the new row current by itself.
        addFile(QDateTime({ 2025, 3, 1 }, { 10, 0, 0 }));
        QCOMPARE(frame.RS->rowCount(), 1);
        chooseSolution("方案一");
        frame.btnImport->click();
        QCOMPARE(rec.texts.last(), QString("提示|自定义方案导入数据成功！|64"));
        onModal([this](QDialog *dialog) {
            auto *f = qobject_cast<TFrmETInfo *>(dialog);
            f->List->selectRow(1);
            // The inner handler is set from within the outer one, just before the click that opens
            // the entry dialog. Set any earlier it could catch the records screen instead.
            onModal([](QDialog *entry) {
                auto *d = qobject_cast<TFrmETInfoInput *>(entry);
                // The memo gives a line break as a single character, while the stored record has
                // CR and LF, as the comparison of the first file below shows. The comma is there
                // to test the way to the scale and back.
                d->edtETText[1]->setPlainText("秋月,\n脆");
                d->btnSave->click();
            });
            f->btnModify->click();
            answerChooser({ 1 });
            f->N3->trigger();
        });
        frame.btnEditET->click();
        const QString first = records(20250301100000);
        QCOMPARE(first, QString("1:苹果|红富士 / 2:梨|秋月,\r\n脆"));
        // One second later than the first file, which is enough for a new number: 20250301100001
        // instead of 20250301100000.
        addFile(QDateTime({ 2025, 3, 1 }, { 10, 0, 1 }));
        QCOMPARE(frame.RS->rowCount(), 2);
        // The list is ordered by number, so the second row is the newer, still empty file.
        // Receiving into the first would compare the records with themselves.
        frame.List->selectRow(1);
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收附加信息成功！|64"));
        QCOMPARE(records(20250301100001), first);
    }

    // --- the records of one file ---------------------------------------------------------

    void recordsScreen()
    {
        TFrmEtList list(*DM);
        selectFile(list, File);
        onModal([this](QDialog *dialog) {
            auto *f = qobject_cast<TFrmETInfo *>(dialog);
            QVERIFY(f);
            QCOMPARE(f->windowTitle(), QString("附加信息"));
            QCOMPARE(f->FileNr, QString::number(File));
            QCOMPARE(f->RS->rowCount(), 2);
            // A title click reads the rows again in that column's order, descending first.
            f->grid->horizontalHeader()->sectionClicked(1);
            QCOMPARE(f->RS->fieldValue(0, "ettext1").toString(), QString("old two"));
            // The probe has to exist before the click on print, so that it can notice the preview
            // opening.
            PreviewProbe probe(f->grid);
            f->btnPrint->click();
            QVERIFY(probe.shown);
        });
        list.btnEditET->click();
    }

    // The limit of 497 applies to all memos of a record together. The first memo is filled
    // beforehand and the text is then put into the second, so each row shows how the total decides
    // what the second may keep.
    void entryLength_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("memo");
        QTest::addColumn<QString>("typed"); // inserted at the end of the memo (a paste)
        QTest::addColumn<QString>("after"); // the memo then
        QTest::addColumn<int>("length");
        QTest::newRow("under the limit") << QStringList{ QString(10, 'a') } << 1 << "bc"
                                         << "bc" << 12;
        // 490 + 20 = 510 is 13 too many, so only 7 of the 20 pasted letters stay and the total
        // ends exactly at 497.
        QTest::newRow("paste from 490 to 510 cuts 13")
                << QStringList{ QString(490, 'a') } << 1 << QString(20, 'b') << QString(7, 'b')
                << 497;
        // The paste has 10 characters, which would make 500. Trimming comes before cutting:
        // without the three blanks 7 letters remain and fit exactly. Cutting first would have cost
        // two of the letters.
        QTest::newRow("reaching 497 trims the memo")
                << QStringList{ QString(490, 'a') } << 1 << "  bbbbbbb "
                << "bbbbbbb" << 497;
        // 494 + 1 + 2 + 1 = 498 is one too many, so "c" is cut. The line break is then at the end
        // and is trimmed away too, which leaves 494 + 1 = 495, below the limit.
        QTest::newRow("a line break counts two") << QStringList{ QString(494, 'a') } << 1 << "b\nc"
                                                 << "b" << 495;
    }
    void entryLength()
    {
        QFETCH(QStringList, before);
        QFETCH(int, memo);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, length);
        TFrmETInfoInput d(*DM);
        d.FileNr = QString::number(File);
        for (int k = 0; k < before.size(); ++k)
            d.edtETText[std::size_t(k)]->setPlainText(before[k]);
        // Inserting text changes the memo without a key press, as a paste does, so this test
        // covers the cutting on change; typingHeldAtTheLimit() covers the keys.
        d.edtETText[std::size_t(memo)]->insertPlainText(typed);
        QCOMPARE(d.edtETText[std::size_t(memo)]->toPlainText(), after);
        QCOMPARE(d.EtTextLength(), length);
        QCOMPARE(d.lblLength->text(), QString("当前已输入%1/497字").arg(length));
    }

    // At 497 a typed letter is ignored in any memo, backspace still works.
    void typingHeldAtTheLimit()
    {
        TFrmETInfoInput d(*DM);
        d.show();
        d.edtETText[0]->setPlainText(QString(497, 'a'));
        // The fourth memo is empty, but the total is already used up by the first, so the letter
        // must not arrive.
        QTest::keyClicks(d.edtETText[3], "x");
        QVERIFY(d.edtETText[3]->toPlainText().isEmpty());
        // setPlainText() leaves the cursor at the start of the text, where backspace would have
        // nothing to delete.
        d.edtETText[0]->moveCursor(QTextCursor::End);
        QTest::keyClick(d.edtETText[0], Qt::Key_Backspace);
        QCOMPARE(d.EtTextLength(), 496);
        QTest::keyClicks(d.edtETText[3], "x");
        QCOMPARE(d.edtETText[3]->toPlainText(), QString("x"));
    }

    // An over-long record (from a scale) opened for modification keeps its texts and saves them
    // by its id; the number is locked.
    void overLongRecordKeepsItsTexts()
    {
        // 400 + 300 = 700 characters are written straight to the database, since the entry dialog
        // would not let anyone type that much.
        testdb::exec(m_fx.db,
                     QString("update extracttext set ettext1 = '%1', ettext2 = '%2' "
                             "where etnr = 2")
                             .arg(QString(400, 'a'), QString(300, 'b')));
        TFrmETInfo f(*DM);
        f.FileNr = QString::number(File);
        onModal([](QDialog *dialog) {
            auto *form = qobject_cast<TFrmETInfo *>(dialog);
            form->List->selectRow(1);
            onModal([](QDialog *entry) {
                auto *d = qobject_cast<TFrmETInfoInput *>(entry);
                QVERIFY(!d->edtETNr->isEnabled());
                QCOMPARE(d->EtTextLength(), 700);
                QCOMPARE(d->lblLength->text(), QString("当前已输入700/497字"));
                // The record is over the limit already, so typing is refused as it is at exactly
                // 497, but nothing that was there is cut.
                QTest::keyClicks(d->edtETText[2], "x");
                QCOMPARE(d->EtTextLength(), 700);
                // A change that does not add is not cut.
                d->edtETText[0]->setPlainText(QString(395, 'a') + " it's");
                QCOMPARE(d->EtTextLength(), 700);
                d->btnSave->click();
            });
            form->btnModify->click();
        });
        f.exec();
        QCOMPARE(records(),
                 "1:old one / 2:" + QString(395, 'a') + " it\u2019s|" + QString(300, 'b'));
    }

    // Zero and an empty number get the same message, while a number already used in this file gets
    // its own. In the refused rows the stored records have to stay as they were.
    void entrySave_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new number") << "3"
                                    << ""
                                    << "1:old one / 2:old two / 3:t";
        QTest::newRow("taken in this file") << "2"
                                            << "附加信息编号已经存在,请在检查后重试!"
                                            << "1:old one / 2:old two";
        QTest::newRow("zero") << "0"
                              << "附加信息编号输入有误,请重新输入!"
                              << "1:old one / 2:old two";
        QTest::newRow("empty") << ""
                               << "附加信息编号输入有误,请重新输入!"
                               << "1:old one / 2:old two";
    }
    void entrySave()
    {
        QFETCH(QString, no);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // The same numbers in another file do not count.
        testdb::exec(m_fx.db, "insert into extracttext (filenr, etnr) values (20240501090000, 3)");
        MsgRecorder rec;
        TFrmETInfoInput d(*DM);
        d.FileNr = QString::number(File);
        d.show();
        d.edtETNr->setText(no);
        // The blanks around the letter must not be stored; the good row expects just "3:t".
        d.edtETText[0]->setPlainText(" t ");
        d.btnSave->click();
        // Joining an empty list gives an empty string, so the good row also checks that a
        // successful save shows no message.
        QCOMPARE(rec.texts.join(';'), message.isEmpty() ? QString() : "提示|" + message + "|64");
        QCOMPARE(records(), stored);
        // After a save the dialog stays open with its fields emptied, ready for the next record.
        // After a refusal this is not checked.
        if (message.isEmpty())
            QVERIFY(d.isVisible() && d.edtETNr->text().isEmpty()
                    && d.edtETText[0]->toPlainText().isEmpty());
    }

    // Texts with commas, line breaks and eight segments go to the scale and come back equal
    // into a second file; "仅清空" sends the clearing block also for an empty file.
    void sendAndReceiveBack()
    {
        testdb::exec(m_fx.db, "delete from extracttext");
        // Record 4 has an empty text between filled ones, which must keep its place, and a line
        // break; record 8 uses all eight texts and ends in one with a comma.
        testdb::exec(m_fx.db,
                     "insert into extracttext (filenr, etnr, ettext1, ettext2, ettext3, ettext4, "
                     "ettext5, ettext6, ettext7, ettext8) values "
                     "(20240501080000, 4, 'a,b', E'one\\r\\ntwo', '', 'd', '', '', '', ''), "
                     "(20240501080000, 8, '1', '2', '3', '4', '5', '6', '7', '8,9')");
        putScaleText(77, { u"stale" });
        TFrmETInfo f(*DM);
        f.FileNr = QString::number(File);
        onModal([this](QDialog *dialog) {
            auto *form = qobject_cast<TFrmETInfo *>(dialog);
            QList<int> codes;
            // The observer notes the code of each send step. It refers to the local list, so it
            // has to be removed before the handler ends, or a later send would write to a list
            // that no longer exists.
            sendstep::setObserver(
                    [&codes](const QString &, int code, const QString &, int) { codes << code; });
            answerChooser({ 1 });
            form->N3->trigger();
            sendstep::setObserver({});
            QCOMPARE(codes, QList<int>{ 1209 });
            QCOMPARE(scaleTexts().size(), 2); // cleared first: the stale record is gone
        });
        f.exec();
        // Taken from the database before the second file is filled. The comparison further down
        // thus covers the whole way: encoding, the scale and decoding.
        const QString sent = records();

        TFrmEtList list(*DM);
        selectFile(list, Second);
        answerChooser({ 1 });
        MsgRecorder rec;
        list.btnRecv->click();
        QCOMPARE(records(Second), sent);

        // An empty file: "仅下发" sends nothing, "仅清空" clears the scale.
        TFrmETInfo empty(*DM);
        // No record has this file number, so the two sends below work with an empty file.
        empty.FileNr = "1";
        onModal([this](QDialog *dialog) {
            auto *form = qobject_cast<TFrmETInfo *>(dialog);
            QList<int> codes;
            sendstep::setObserver(
                    [&codes](const QString &, int code, const QString &, int) { codes << code; });
            // No chooser answer is prepared here, because with no records nothing is sent and no
            // step may be observed.
            form->N2->trigger();
            QVERIFY(codes.isEmpty());
            answerChooser({ 1 });
            form->N1->trigger();
            sendstep::setObserver({});
            QCOMPARE(codes, QList<int>{ 1209 });
            // The scale still held the two records from the first send, so an empty result can
            // only come from the clearing step.
            QVERIFY(scaleTexts().isEmpty());
        });
        empty.exec();
        QDialog drain;
        QTimer::singleShot(2000, &drain, &QDialog::reject);
        drain.exec();
    }
};

// The frames are widgets and need the QApplication this macro creates. The moc include after it is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_FrmEtList)
#include "tst_frmetlist.moc"
