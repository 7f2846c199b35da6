// The recognition data files screen on the test database and simulated scales: the file row
// dialog, delete, import and receive with their questions and messages, and a whole road from a
// text through binding, shelf and send back into a second file.
#include "core/tests/FileListTestSupport.h"
#include "transfer/tests/SimScales.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmxxxlistinput.h"
#include "smartscale/data/RecognitionStore.h"
#include "smartscale/ui/SmartScaleScreens.h"
#include "smartscale/ui/Unit_frmaipluinfo.h"
#include "smartscale/ui/Unit_frmaiplulist.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>

namespace {

// The lower number is listed first, so FileA is row 0 and FileB row 1 in the tests that select by
// row.
constexpr qint64 FileA = 20240701080000;
constexpr qint64 FileB = 20240701090000;

// n recognition lines with names, prices and slots that fit the scale's record.
QByteArray recognitionText(int n)
{
    // Record i gets PLU 1000 + i and the name 商品i. Its price is a multiple of 0.25, which is exact
    // both as a double and at two decimals, so it survives the text unchanged. Slot 1 has a
    // frequency from 10 to 29: record 10 gets 20 and record 20 gets 10.
    QList<smartscale::data::RecognitionRecord> records;
    for (int i = 1; i <= n; ++i) {
        smartscale::data::RecognitionRecord r;
        r.pluNr = 1000 + i;
        r.name1 = QStringLiteral("商品%1").arg(i);
        r.unitPrice = i * 0.25;
        r.pluType = i % 2;
        r.kvGroup = QStringLiteral("G%1").arg(i % 7);
        r.category = QStringLiteral("C%1").arg(i % 3);
        r.entries[0] = { 1, i, QStringLiteral("商品%1_AI").arg(i), 10 + i % 20 };
        records << r;
    }
    // Uses the export's own format, so the import tests read the same kind of text that the record
    // screen writes.
    return smartscale::data::exportText(records);
}

} // namespace

// Works the list of data files and follows records through import, binding, sending, receiving and
// export. The list rows lie in aiplulist and the records in aipluinfo, tied by the file number
// alone, so a test fills each table itself and init empties both. Dialogs, file names, scales and
// answers come from hooks that are set before the click, because the click returns only when the
// whole action is over. Most checks compare message texts and the records left in the table, above
// all that a failed or stopped action changes none of them.
class tst_FrmAIPluList : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

    // Gives the records of a file as export lines, so two files compare equal when their contents
    // do, whatever their file numbers and row ids. Ordering by id after the PLU number keeps the
    // result steady when a number occurs twice.
    QStringList rowsOf(qint64 file)
    {
        QSqlQuery q(m_fx.db);
        q.prepare("select * from aipluinfo where filenr = ? order by plunr, id");
        q.addBindValue(file);
        QStringList out;
        if (!q.exec())
            return { q.lastError().text() };
        while (q.next()) {
            const QSqlRecord rec = q.record();
            out << smartscale::data::formatLine(smartscale::data::recordFromValues(
                    [&rec](const QString &c) { return rec.value(c); }));
        }
        return out;
    }

    void addFiles()
    {
        // The two sources differ on purpose: 2 has a display text of its own, which
        // listAndFileRowDialog looks for in row 1.
        testdb::exec(m_fx.db,
                     QString("insert into aiplulist (filenr, datasource, filedesc) values "
                             "(%1, 0, 'A'), (%2, 2, 'B')")
                             .arg(FileA)
                             .arg(FileB));
    }

    // The two files, FileA holding the records given as "(filenr, plunr, name1)" rows (%1: FileA).
    void addFilesWith(const QString &records)
    {
        // The arg call binds to the given rows alone, before they are joined to the statement, and
        // fills every %1 in them.
        addFiles();
        testdb::exec(m_fx.db,
                     "insert into aipluinfo (filenr, plunr, name1) values " + records.arg(FileA));
    }

    // The list shown, read and on its first file.
    static void showOnFirstFile(TFrmAIPluList &w)
    {
        // The rows exist only after RefreshList, so the selection has to come last. Import,
        // receive and delete work on the selected file.
        w.show();
        w.RefreshList();
        w.List->selectRow(0);
    }

    // Writes to one fixed path, so a second call in the same test replaces the first text.
    QString aiFile(const QByteArray &bytes)
    {
        const QString p = m_fx.dir.filePath("in.ai");
        writeFile(p, bytes);
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmaiplulist"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    void init()
    {
        // Removing a list row does not remove its records, as deleteKeepsTheRecords shows, so both
        // tables are emptied by hand.
        testdb::exec(m_fx.db, "delete from aipluinfo");
        testdb::exec(m_fx.db, "delete from aiplulist");
        m_sim.scale.clearTables();
        // silentScaleKeepsTheRecords leaves its fault set, and without this the tests after it
        // would meet a scale that does not answer.
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    void openedByTheMainWindowsCommand()
    {
        addFiles();
        // The screen must be registered before it can be asked for by its frame name. The registry
        // is shared, so it is cleared again at the end.
        registerSmartScaleScreens();
        const auto list = registeredFileList<TFrmAIPluList>(screens::Frame::AIPluList);
        QVERIFY(list);
        QCOMPARE(list->RS->totalRows(), 2);
        screens::clear();
    }

    void emptyListAsksForAFile()
    {
        TFrmAIPluList w(*DM);
        w.show();
        w.RefreshList();
        MsgRecorder rec;
        bool asked = false;
        // Both hooks just note that they were called. The scale hook would give a valid choice, so
        // a receive that asked too early would go on and be noticed.
        const auto old = choose::setFileHook([&](QWidget *, const choose::FileRequest &) {
            asked = true;
            return QString();
        });
        bool chosen = false;
        const auto oldScales = choose::setScaleHook([&](QWidget *, bool) {
            chosen = true;
            return choose::ScaleChoice{ true, "1", 1 };
        });
        w.btnRecv->click();
        w.btnImport->click();
        // The hooks write to local variables, so they are taken out before the first check that
        // could leave the function.
        choose::setFileHook(old);
        choose::setScaleHook(oldScales);
        QVERIFY(!asked);
        QVERIFY(!chosen);
        // Two equal texts, one for each button: without a selected file both stop before they ask
        // for anything.
        QCOMPARE(rec.texts, QStringList(2, "提示|先选择一个待存放数据的文件！|64"));
    }

    void listAndFileRowDialog()
    {
        addFiles();
        // Source 7 has no display text, and the list is expected to show the bare number in its
        // place.
        testdb::exec(m_fx.db,
                     "insert into aiplulist (filenr, datasource, filedesc) values "
                     "(20240701100000, 7, 'odd')");
        TFrmAIPluList w(*DM);
        w.show();
        w.RefreshList();
        QCOMPARE(w.RS->totalRows(), 3);
        QCOMPARE(w.lblCount->text(), QString("3"));
        QCOMPARE(w.RS->index(1, 1).data().toString(), QString("回收"));
        QCOMPARE(w.RS->index(2, 1).data().toString(), QString("7"));
        QString caption, table;
        // Installed before the click, as the dialog blocks until it is closed. It takes the values
        // out for comparison and saves nothing.
        onModal([&](QDialog *d) {
            auto *dlg = static_cast<TFrmXXXListInput *>(d);
            caption = dlg->windowTitle();
            table = dlg->ListTable + '|' + dlg->edtNo->text() + '|' + dlg->edtDesc->text();
        });
        w.List->selectRow(1);
        w.btnModify->click();
        QCOMPARE(caption, QString("AI商品识别数据文件"));
        QCOMPARE(table, QString("AIPluList|%1|B").arg(FileB));
        QCOMPARE(w.List->currentRow(), 1);
    }

    void deleteKeepsTheRecords()
    {
        addFiles();
        testdb::exec(m_fx.db,
                     QString("insert into aipluinfo (filenr, plunr) values (%1, 5)").arg(FileA));
        TFrmAIPluList w(*DM);
        showOnFirstFile(w);
        MsgRecorder rec;
        w.btnDelete->click();
        QCOMPARE(rec.texts, QStringList{ "提示|确认要删除当前记录吗？|36" });
        // FileB's row is what remains in the list. The deleted file's record stays in aipluinfo,
        // still found under its number.
        QCOMPARE(w.RS->totalRows(), 1);
        QCOMPARE(rowsOf(FileA).size(), 1);
    }

    void importAsksAndReplaces_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("records");
        // The file starts with PLU 5 and 1001, and the text brings 1001 to 1200. Replacing leaves
        // the 200 new ones. Merging keeps PLU 5 and meets 1001 on both sides without adding it
        // twice, so 200 + 1 = 201.
        QTest::newRow("Yes replaces the records") << int(msg::IDYES) << 200;
        QTest::newRow("No merges into them") << int(msg::IDNO) << 201;
    }
    void importAsksAndReplaces()
    {
        QFETCH(int, answer);
        QFETCH(int, records);
        addFilesWith("(%1, 5, 'old'), (%1, 1001, 'old')");
        TFrmAIPluList w(*DM);
        showOnFirstFile(w);
        const QString path = aiFile(recognitionText(200));
        choose::FileRequest asked;
        int dialogs = 0;
        const auto old = choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
            asked = r;
            ++dialogs;
            return path;
        });
        MsgRecorder rec;
        rec.answer = answer;
        // The first events processed come from the parse: a second import clicked then does
        // not start, then or later.
        bool clicked = false;
        // Queued before the import starts, because the click below does not return until the
        // import is over. The timer then fires from within it.
        QTimer::singleShot(0, &w, [&] {
            clicked = true;
            QTest::mouseClick(w.btnImport, Qt::LeftButton);
        });
        w.btnImport->click();
        // Delivers whatever is still waiting, so a second import that was merely put off would
        // start here and raise the dialog count above 1.
        QCoreApplication::processEvents();
        choose::setFileHook(old);
        QVERIFY(clicked);
        QCOMPARE(dialogs, 1);
        QCOMPARE(asked.filter, QString("AI数据格式|*.ai"));
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有AI商品识别信息？|36",
                               "提示|回收AI商品识别数据成功！|64" }));
        QCOMPARE(rowsOf(FileA).size(), records);
        // The progress line stays on the last record: PLU 1000 + 200, its name, and 200 lines
        // imported.
        QCOMPARE(w.lblCurr->text(), smartscale::data::importedLine(1200, "商品200", 200));
        QVERIFY(!w.pnlWait->isVisible());
        // The window has to take input again once the import has ended.
        QVERIFY(w.isEnabled());
    }

    // "终止" during the parse undoes it whole: the records stay as they were, also when the
    // user asked to replace them, and the message says so.
    void stoppedImportKeepsTheRecords()
    {
        addFilesWith("(%1, 5, 'old')");
        TFrmAIPluList w(*DM);
        showOnFirstFile(w);
        // A long text, so that the parse is still running when the queued click on the stop button
        // is delivered.
        const QString path = aiFile(recognitionText(3000));
        const auto old =
                choose::setFileHook([&](QWidget *, const choose::FileRequest &) { return path; });
        MsgRecorder rec;
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.btnStop, Qt::LeftButton); });
        w.btnImport->click();
        choose::setFileHook(old);
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有AI商品识别信息？|36",
                               "提示|AI数据导入已被人为中止，文件中的数据未改变！|64" }));
        // The default answer agreed to replacing the records, so the old one can be here only if
        // its removal is undone together with the new rows.
        QCOMPARE(rowsOf(FileA).size(), 1);
        QVERIFY(!w.pnlWait->isVisible());
    }

    void unreadableImportKeepsTheRecords()
    {
        addFilesWith("(%1, 5, 'old')");
        TFrmAIPluList w(*DM);
        showOnFirstFile(w);
        // Names a file that was not created, so the import fails on opening it, before there is a
        // line to parse.
        const auto old = choose::setFileHook([&](QWidget *, const choose::FileRequest &) {
            return m_fx.dir.filePath("missing.ai");
        });
        MsgRecorder rec;
        w.btnImport->click();
        choose::setFileHook(old);
        QCOMPARE(rec.texts.last(), QString("提示|回收AI商品识别数据解码失败！|64"));
        // Only the start is compared, since the reason after it comes from outside the test.
        QVERIFY(w.lblCurr->text().startsWith("AI数据导入失败！Err:"));
        QCOMPARE(rowsOf(FileA).size(), 1);
    }

    void silentScaleKeepsTheRecords()
    {
        addFilesWith("(%1, 5, 'old')");
        m_sim.scale.setFault(transfer::sim::Fault::Silent);
        TFrmAIPluList w(*DM);
        showOnFirstFile(w);
        MsgRecorder rec;
        answerChooser({ 1 });
        w.btnRecv->click();
        // The question is agreed to first and the transfer fails after it. The old record is still
        // there, so agreeing must not clear the file before the data has arrived.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空当前文件中所有AI商品识别信息？|36",
                               "提示|回收AI商品识别数据失败！|64" }));
        QCOMPARE(rowsOf(FileA).size(), 1);
        // A failed receive must not leave its receive file behind.
        QVERIFY(!QFile::exists(m_fx.dir.filePath("tmp/Recv.plu")));
        // Confirmed with no scale ticked: a cancel, nothing asked.
        rec.texts.clear();
        // No scale is ticked, but the chooser is confirmed. The receive asks for a single scale,
        // where sending allows several.
        auto chooser = answerChooser({});
        w.btnRecv->click();
        QVERIFY(chooser->shown && chooser->singleMode);
        QVERIFY(rec.texts.isEmpty());
    }

    // From a text through the record screen to the scale, and back into a second file.
    void wholeRoad()
    {
        TFrmAIPluList w(*DM);
        w.show();
        w.RefreshList();
        // The three files come through the file-row dialog, numbered by the clock.
        QDateTime now;
        // The clock reads the local variable by reference, so setting it before each click decides
        // the number the dialog proposes. It is reset after the loop, while the variable still
        // exists.
        form::setFileNrClock([&now] { return now; });
        const qint64 fileC = 20240701100000;
        for (qint64 file : { FileA, FileB, fileC }) {
            now = QDateTime::fromString(QString::number(file), "yyyyMMddHHmmss");
            onModal([file](QDialog *d) {
                auto *dlg = qobject_cast<TFrmXXXListInput *>(d);
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QString("AI商品识别数据文件"));
                QCOMPARE(dlg->edtNo->text(), QString::number(file));
                // The remainder keeps the last six digits, the time of day, as the description:
                // 80000 for FileA.
                dlg->edtDesc->setText(QString::number(file % 1000000));
                dlg->findChild<QPushButton *>("btnSave")->click();
            });
            w.btnAppend->click();
        }
        form::setFileNrClock({});
        QCOMPARE(w.RS->totalRows(), 3);
        // Selects by the row's id, as adding the files may have moved the current row.
        QVERIFY(w.List->selectKey(
                scalar(m_fx.db, QString("select id from aiplulist where filenr = %1").arg(FileA))));
        const QString path = aiFile(recognitionText(200));
        const auto old =
                choose::setFileHook([&](QWidget *, const choose::FileRequest &) { return path; });
        MsgRecorder rec;
        w.btnImport->click();
        choose::setFileHook(old);
        QCOMPARE(rowsOf(FileA).size(), 200);

        {
            // The inner block ends this screen before the list goes on to receive.
            TFrmAIPluInfo records(*DM, &w);
            records.FileNr = QString::number(FileA);
            records.show();
            records.edtPluName->setText("商品1");
            records.btnFilter->click();
            // Matches record 1, the ten from 10 to 19 and the hundred from 100 to 199: 1 + 10 +
            // 100 = 111.
            QCOMPARE(records.RS->totalRows(), 111); // 商品1, 商品10.., 商品100..
            auto pick = [&](const QList<int> &rows) {
                records.grid->selectionModel()->clearSelection();
                for (int r : rows)
                    records.grid->selectionModel()->select(records.RS->index(r, 0),
                                                           QItemSelectionModel::Select
                                                                   | QItemSelectionModel::Rows);
            };
            // The filtered rows 0 to 2 are 商品1, 商品10 and 商品11, which are bound to each other. Rows
            // 3 and 4, 商品12 and 商品13, go off the shelf and so have their frequencies lowered from
            // 22 and 23.
            pick({ 0, 1, 2 });
            records.MenuItem1->trigger();
            pick({ 3, 4 });
            records.btnDisableUse->click();
            answerChooser({ 1 });
            records.N2->trigger();
        }
        // All 200 records arrive although the filter showed 111.
        QCOMPARE(int(m_sim.scale.records(1208).size()), 200);

        QVERIFY(w.List->selectKey(
                scalar(m_fx.db, QString("select id from aiplulist where filenr = %1").arg(FileB))));
        answerChooser({ 1 });
        w.btnRecv->click();
        QCOMPARE(rec.texts.last(), QString("提示|回收AI商品识别数据成功！|64"));
        const QStringList a = rowsOf(FileA), b = rowsOf(FileB);
        QCOMPARE(b.size(), 200);
        // Equal lines mean that every field of the export format came through the scale unchanged,
        // the bound slots and lowered frequencies included.
        QCOMPARE(b, a);
        // Record 10 was made with frequency 20 for this name, so the name with 10 can come only
        // from the binding. This keeps the comparison above from passing on two files without it.
        QVERIFY(a.join('\n').contains(",商品10_AI,10,"));

        // Exported from the second file to a real file and imported into the third: the same.
        const QString exported = m_fx.dir.filePath("exported.ai");
        // An older file of this name would satisfy the existence check below even if the export
        // wrote nothing.
        QFile::remove(exported);
        {
            TFrmAIPluInfo records(*DM, &w);
            records.FileNr = QString::number(FileB);
            records.show();
            QString title;
            const auto hook = choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
                title = r.title;
                return exported;
            });
            records.btnExport->click();
            choose::setFileHook(hook);
            QCOMPARE(title, QString("导出AI学习数据"));
        }
        QVERIFY(QFile::exists(exported));
        QVERIFY(w.List->selectKey(
                scalar(m_fx.db, QString("select id from aiplulist where filenr = %1").arg(fileC))));
        // Only the messages of the third file's import are to be searched for a failure.
        rec.texts.clear();
        const auto hook = choose::setFileHook(
                [&](QWidget *, const choose::FileRequest &) { return exported; });
        w.btnImport->click();
        choose::setFileHook(hook);
        QVERIFY(!rec.texts.join('\n').contains("失败"));
        // Compared with the first file's lines, so the binding, the scale, the export and the
        // import are covered by one check.
        QCOMPARE(rowsOf(fileC), a);
    }
};

QTEST_MAIN(tst_FrmAIPluList)
#include "tst_frmaiplulist.moc"
