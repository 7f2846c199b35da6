/*
 * Drives the PLU list form and its entry and batch dialogs through their real widgets, then checks
 * the result in the PostgreSQL table, on a simulated scale and in the recorded message texts. A
 * test puts rows into pluinfo, gives the form a data file number, shows it and clicks. Modal
 * dialogs and the scale chooser are answered by handlers that have to be installed before the
 * click that opens them. A send passes through an observer that decodes the block file into
 * m_sentPlus and counts it in m_sends, while m_sim tells what the scale holds afterwards. The
 * table, the simulated scale and these two members are reset before a test, but files in the
 * fixture folder stay.
 */
#include "core/tests/ScreenTestSupport.h"
#include "transfer/tests/SimScales.h"

#include "core/base/ProfileIni.h"
#include "core/ui/SendStep.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmpluinfoinput.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {
// The data file number the tests work in. It needs 64 bits, and the form takes it as text. Rows
// under another number, such as 7 or File + 1, stand for foreign data that the form must leave
// alone.
constexpr qint64 File = 20240501093015;
}

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once per data row. A failed QVERIFY or QCOMPARE returns from the function it stands in, so
// cleanup that later tests depend on has to come before the checks or sit in a scope guard.
class tst_FrmPluInfo : public QObject
{
    Q_OBJECT

private slots:
    // The database has to be open before the simulator starts, because the simulator is given its
    // connection. The observer installed here stays for the whole run and writes to members of
    // this object.
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpluinfo"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        // The file is decoded during the send, as the tests expect the tmp folder to be empty
        // afterwards. Clearing the list first means m_sentPlus describes the latest send only, not
        // the sum of several.
        sendstep::setObserver([this](const QString &, int, const QString &file, int) {
            m_sentPlus.clear();
            const QByteArray bytes = readFile(file);
            std::vector<ScaleFrame> frames;
            // A failed check here leaves only the lambda: the test is marked as failed and the
            // send is not counted, but the calling test function runs on.
            QVERIFY(ReadDataBlockFile({ reinterpret_cast<const uint8_t *>(bytes.data()),
                                        std::size_t(bytes.size()) },
                                      frames)
                    == BlockFileError::None);
            // A frame with record size 0 is skipped, since the offset would otherwise never
            // advance. The upper bound keeps the read inside the records, so a tail shorter than
            // one record is ignored. The PLU number is read from the first four bytes of a record,
            // low byte first.
            for (const ScaleFrame &f : frames)
                for (std::size_t at = 0; f.recordSize && at + f.recordSize <= f.records.size();
                     at += f.recordSize) {
                    // The clearing block carries one empty record: PLU numbers start at 1.
                    if (const qint32 plu = qFromLittleEndian<qint32>(f.records.data() + at))
                        m_sentPlus << plu;
                }
            // A file that holds nothing but the clearing block counts as a send too, with
            // m_sentPlus left empty.
            ++m_sends;
        });
    }

    // Runs before each test function and before each row of a data-driven one, so PLU numbers can
    // start at 1 again without meeting the unique key.
    void init()
    {
        testdb::exec(m_fx.db, "delete from pluinfo");
        m_sim.scale.clearTables();
        m_sends = 0;
        m_sentPlus.clear();
    }

    // The footer has the form "selected/total" and must follow selections made by the program as
    // well as those made by select all.
    void statusLineCountsSelection()
    {
        insertPlus(120, "商品");
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        QVERIFY(w.StatusPanel->text().endsWith("/120"));
        // Select adds to what is already selected and Rows widens the single index to its whole
        // row, so three calls leave three rows selected. ClearAndSelect would leave only the last
        // one.
        for (int r : { 2, 5, 9 })
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(w.StatusPanel->text(), QString("选中3/120"));
        w.grid->selectAll(); // Ctrl+A
        QCOMPARE(w.StatusPanel->text(), QString("选中120/120"));
        w.grid->clearSelection();
        QCOMPARE(w.StatusPanel->text(), QString("选中0/120"));
    }

    // Covers what a filter does to the rows and to a send of all of them: the send takes the
    // filtered rows, but in PLU order and not in the order the grid shows.
    void nameFilterIsLiteralAndSendAllFollowsIt()
    {
        // The rows go in out of PLU order. '苹果X红' would match if "_" were taken as the SQL
        // wildcard, and the row in file 7 has a matching name but belongs to another data file.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1) values "
                             "(%1, 30, '苹果_红', 9), (%1, 10, '苹果_青', 3), "
                             "(%1, 20, '苹果X红', 5), (%1, 40, '梨', 1), (7, 11, '苹果_红', 1)")
                             .arg(File));
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        // The blanks around the text must be dropped before the comparison, as no stored name
        // contains them.
        w.edtPluName->setText(" 苹果_ ");
        w.btnFilter->click();
        QCOMPARE(w.RS->totalRows(), 2); // "_" matches only itself
        // The first click on this title sorts downwards: PLU 30 at price 9 comes before PLU 10 at
        // price 3.
        w.grid->horizontalHeader()->sectionClicked(5); // unit price, descending
        QCOMPARE(w.RS->fieldValue(0, "plunr").toInt(), 30);
        // The returned object is kept because it records how the chooser was shown, which is
        // checked after the send.
        const auto chooser = answerChooser({ 1 });
        w.N2->trigger(); // send all
        QVERIFY(chooser->shown && !chooser->singleMode && chooser->selAllShown);
        // The grid lists 30 before 10 at this moment, so this order shows that a send of all rows
        // does not follow the title sort. A send of selected rows does, as
        // pagedGridSelectionFindEditDelete checks.
        QCOMPARE(m_sentPlus, QList<int>({ 10, 30 }));
        QCOMPARE(m_sim.pluNumbers(), QList<int>({ 10, 30 }));
        // The block file is temporary and must be gone once the send is over.
        QVERIFY(QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files).isEmpty());

        // The radio button exchanges the two filter fields. isVisibleTo asks about the field
        // relative to the form, so the answer does not depend on the form itself being on screen.
        w.rb01->click();
        QVERIFY(w.edtPluNo->isVisibleTo(&w) && !w.edtPluName->isVisibleTo(&w));
        w.edtPluNo->setText("40");
        w.btnFilter->click();
        QCOMPARE(w.RS->totalRows(), 1);
        // Takes back both the filter and the title sort: the four rows of this file return, and
        // the one in file 7 still does not.
        w.btnCancel->click();
        QCOMPARE(w.RS->totalRows(), 4);
        QCOMPARE(w.RS->fieldValue(0, "plunr").toInt(), 10); // PLU order again
    }

    // A title sort keeps the record under the cursor current, so "修改" opens that record.
    void titleSortKeepsTheCurrentRecord()
    {
        // Price order and PLU order differ on purpose, so PLU 10 moves from the first row to the
        // last when the prices 9, 5, 3 are listed downwards.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1) values "
                             "(%1, 10, '甲', 3), (%1, 20, '乙', 9), (%1, 30, '丙', 5)")
                             .arg(File));
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        w.grid->selectRow(0); // PLU 10
        w.grid->horizontalHeader()->sectionClicked(5); // unit price, descending: 20, 30, 10
        QCOMPARE(w.RS->fieldValue(0, "plunr").toInt(), 20);
        // The current index has to move with its record, from row 0 to row 2. If it stayed at row
        // 0, the modify button would open PLU 20.
        QCOMPARE(w.RS->fieldValue(w.grid->currentIndex().row(), "plunr").toInt(), 10);
        QString opened;
        // Runs while the click below is still waiting for the modal dialog, so the number is
        // copied out before reject closes it. The cast relies on the modify button opening the
        // entry dialog and no other.
        onModal([&](QDialog *dialog) {
            opened = static_cast<TFrmPluInfoInput *>(dialog)->edtPluNr->text();
            dialog->reject();
        });
        w.btnModify->click();
        QCOMPARE(opened, QString("10"));
    }

    // Follows one scale through the menu actions: send all, clear, and delete of selected records.
    // These change the scale's table and leave the database rows alone.
    void clearAndDeleteInTheScale()
    {
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        MsgRecorder rec;
        w.N2->trigger(); // send all on an empty file: nothing at all
        QCOMPARE(m_sends, 0);
        m_sim.scale.clearTables();
        // This row lies in file 7, so the file shown by the form is still empty when the clear is
        // triggered.
        testdb::exec(m_fx.db, "insert into pluinfo (filenr, plunr, name1) values (7, 5, 'x')");
        answerChooser({ 1 });
        w.N1->trigger(); // clear on an empty file still sends the clearing block
        QCOMPARE(m_sends, 1);

        insertPlus(3, "鱼");
        // The rows were inserted behind the form's back. This button makes the form read its file
        // again, without which the send below would still see an empty list.
        w.btnCancel->click();
        answerChooser({ 1 });
        w.N2->trigger();
        QCOMPARE(m_sim.pluNumbers(), QList<int>({ 1, 2, 3 }));
        w.grid->clearSelection();
        w.btnDelSel->trigger();
        // The recorder has been listening since before the first send, so the exact list also
        // shows that the earlier sends and the clear gave no message.
        QCOMPARE(rec.texts, QStringList({ "提示|请先选中需要下发的记录！|64" }));
        // Row 1 is PLU 2, since the grid starts in PLU order. The scale keeps 1 and 3, while the
        // count below shows that the database still holds all three.
        w.grid->selectRow(1);
        answerChooser({ 1 });
        w.btnDelSel->trigger();
        QCOMPARE(m_sim.pluNumbers(), QList<int>({ 1, 3 }));
        QCOMPARE(scalar(m_fx.db,
                        "select count(*) from pluinfo where filenr = " + QString::number(File))
                         .toInt(),
                 3);

        // The count is remembered so that both ways of declining the chooser can be compared with
        // it at the end.
        const int sends = m_sends;
        // Scale 1 is marked here, yet closing the chooser must count for more than the mark.
        const auto closed = answerChooser({ 1 }, false); // chooser closed: no file, no send
        w.N1->trigger();
        QVERIFY(closed->shown);
        answerChooser({}); // confirmed with nothing marked: the same
        w.N1->trigger();
        QCOMPARE(m_sends, sends);
        QCOMPARE(m_sim.pluNumbers(), QList<int>({ 1, 3 }));
        QVERIFY(QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files).isEmpty());
    }

    // The chooser's marks decide the targets; each scale's result lands in ScaleAddress.ini,
    // which the chooser rewrote from the registry.
    void sendSelectedToChosenScales()
    {
        // PLU 99 is put into the scale beforehand. As the action clears first, it must be missing
        // from the list at the end, which a plain send would not achieve.
        insertPlus(5, "肉");
        m_sim.scale.putRecord(1207, pluRecord(99));
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        // Rows 1 and 3 are PLUs 2 and 4, because the numbers start at 1 and the rows at 0.
        for (int r : { 1, 3 })
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        MsgRecorder rec;
        // Two scales are marked but only the first has a simulator behind it, so a single send
        // gives one success and one failure.
        const auto chooser = answerChooser({ 1, 2 });
        w.N4->trigger(); // clear, then send the selected rows
        QVERIFY(chooser->shown);
        QCOMPARE(m_sentPlus, QList<int>({ 2, 4 }));
        QCOMPARE(m_sim.pluNumbers(), QList<int>({ 2, 4 }));
        ProfileIni ini(m_fx.dir.filePath("ScaleAddress.ini"));
        QCOMPARE(ini.readString("Scale", "ScaleNoList", ""), QString("1,2"));
        // The default 99 tells a missing entry from a stored result: 0 has to have been written by
        // the send.
        QCOMPARE(ini.readInteger("1", "Result", 99), 0);
        QCOMPARE(ini.readInteger("2", "Result", 99), 4); // nothing listens there
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n'))); // results not shown
        QVERIFY(QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files).isEmpty());
    }

    // The data module writes the file: when it cannot, it says so and nothing is sent.
    void unwritableWorkFolderSendsNothing()
    {
        // There are rows to send and a scale that would take them, so the missing file is the only
        // thing that can stop the send.
        insertPlus(2, "蛋");
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        // The folder is replaced by a plain file of the same name. No file can then be created
        // below that path, even by a program running with full rights, which a read-only folder
        // would not guarantee.
        const QString tmp = m_fx.dir.filePath("tmp");
        QDir(tmp).removeRecursively();
        writeFile(tmp, "not a folder");
        QVERIFY(QFileInfo(tmp).isFile());
        MsgRecorder rec;
        answerChooser({ 1 });
        w.N2->trigger();
        // Removed before the checks, since a failed one returns at once and would leave the
        // blocking file in the way of later tests.
        QFile::remove(tmp);
        QCOMPARE(rec.texts, QStringList({ "提示|临时文件生成失败,请在检查后重试！|48" }));
        QCOMPARE(m_sends, 0);
        QVERIFY(m_sim.pluNumbers().isEmpty());
    }

    // Rows 0, 2 and 4 are PLUs 1, 3 and 5, so 2 and 4 remain. The selection has gaps on purpose:
    // deleting a range from first to last would take the wrong records.
    void deleteSelectedRows()
    {
        insertPlus(5, "菜");
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        for (int r : { 0, 2, 4 })
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        MsgRecorder rec;
        w.btnDelete->click();
        QCOMPARE(rec.texts, QStringList({ "提示|确认要删除选中的记录吗？|36" }));
        QCOMPARE(scalar(m_fx.db, "select string_agg(plunr::text, ',' order by plunr) from pluinfo")
                         .toString(),
                 QString("2,4"));
    }

    // A delete the database refuses only at commit (a deferred check) is reported, and every
    // row stays: one selected row or several.
    void deleteRefusedAtCommitIsReported_data()
    {
        // The values are grid rows, not PLU numbers: row 1 is PLU 2, and rows 0 and 2 are PLUs 1
        // and 3.
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("one row") << QList<int>{ 1 };
        QTest::newRow("several rows") << QList<int>{ 0, 2 };
    }

    void deleteRefusedAtCommitIsReported()
    {
        QFETCH(QList<int>, rows);
        insertPlus(3, "菜");
        // The replace form lets the second data row define the function again, because only the
        // trigger is dropped at the end. The PLU number in the text comes from the deleted row.
        testdb::exec(m_fx.db,
                     "create or replace function tst_keep_plu() returns trigger language plpgsql "
                     "as $$ begin raise exception 'PLU % is still in use', old.plunr; end $$");
        // A deferred constraint trigger runs at commit, so the delete statement itself succeeds.
        // Code that looked only at the result of the statement would report success here.
        testdb::exec(m_fx.db,
                     "create constraint trigger tst_keep_plu after delete on pluinfo "
                     "deferrable initially deferred for each row execute function tst_keep_plu()");
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        for (int r : rows)
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        MsgRecorder rec;
        w.btnDelete->click();
        // Dropped before any check: a failed check would leave the trigger in place, and the
        // delete in init would then be refused for the tests that follow.
        testdb::exec(m_fx.db, "drop trigger tst_keep_plu on pluinfo");
        QCOMPARE(rec.texts.value(0), QString("提示|确认要删除选中的记录吗？|36"));
        // Exactly two messages, first the question and then the database error. The second has to
        // carry the database's own text, not just a general heading.
        QCOMPARE(rec.texts.size(), 2);
        QVERIFY2(rec.texts.at(1).contains("数据库操作失败")
                         && rec.texts.at(1).contains("still in use"),
                 qPrintable(rec.texts.at(1)));
        // The table and the grid are checked separately, as the grid could have dropped the rows
        // although the database kept them.
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 3);
        QCOMPARE(w.RS->rowCount(), 3);
    }

    // "列选" stores the choice under PluGrid in ConfigColumnSelect.ini beside the program and
    // hides the columns at once; the next showing reads it back. Print covers every row.
    void columnChooserAndPrint()
    {
        // 300 rows are more than the grid reads at first, which matters for the print further
        // down.
        insertPlus(300, "菜");
        const QString file = m_fx.dir.filePath("ConfigColumnSelect.ini");
        // A choice saved by an earlier run would hide columns from the start, so the test begins
        // without the file.
        QFile::remove(file);
        // Column positions in the grid, counted from 0.
        constexpr int name2 = 3, price2 = 6, fixWeight = 7;
        {
            TFrmPluInfo w(*DM);
            w.FileNrText = QString::number(File);
            w.show();
            QVERIFY(!w.grid->isColumnHidden(name2));
            int offered = 0;
            // The number of items is taken out of the handler and compared after the click, when
            // the dialog has been saved and closed.
            onModal([&](QDialog *d) {
                auto *list = d->findChild<QTreeWidget *>("chkLst");
                offered = list->topLevelItemCount();
                list->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // 第二品名
                list->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // 第二单价
                d->findChild<QPushButton *>("btnSave")->click();
            });
            w.btnSelColumn->click();
            QCOMPARE(offered, 37); // all but the five columns that always show
            QVERIFY(w.grid->isColumnHidden(name2) && w.grid->isColumnHidden(price2));
            QVERIFY(!w.grid->isColumnHidden(fixWeight));
        }
        // The first form is destroyed at the end of the block above, so what the second form knows
        // about hidden columns can only come from this file.
        const QByteArray ini = readFile(file);
        QVERIFY(ini.contains("[PluGrid]") && ini.contains("Name2=0")
                && ini.contains("FixWeight=1"));
        // A column that always shows gets no entry, so the file cannot be used to hide it.
        QVERIFY(!ini.contains("PluNr="));

        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        QVERIFY(w.grid->isColumnHidden(name2) && w.grid->isColumnHidden(price2));
        QVERIFY(!w.grid->isColumnHidden(fixWeight));

        // The probe notes the state of the grid at the time of printing. Selection is switched off
        // for that time, so no row is printed as selected, and both selection settings have to be
        // back afterwards.
        PreviewProbe printed(w.grid);
        w.btnPrint->click();
        QVERIFY(printed.shown);
        QCOMPARE(printed.during, QAbstractItemView::NoSelection);
        QVERIFY(printed.html.contains("<td>菜300</td>")); // past the first batch of rows
        QVERIFY(printed.html.contains("<td>0.00</td>")); // prices as the grid shows them
        // The print leaves out the columns hidden in the grid, title included.
        QVERIFY(!printed.html.contains("第二品名"));
        QCOMPARE(w.grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w.grid->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // One row per PLU number and data file, held by the database too.
    void pluNumberUniqueWithinAFile()
    {
        insertPlus(1, "旧");
        QSqlQuery q(m_fx.db);
        // 23505 is the PostgreSQL code for a unique violation. Comparing the code shows that the
        // row was refused for its number and not for some other reason.
        QVERIFY(!q.exec(QString("insert into pluinfo (filenr, plunr) values (%1, 1)").arg(File)));
        QCOMPARE(q.lastError().nativeErrorCode(), QString("23505"));
        // The key covers the file number and the PLU number together, so the same PLU in the next
        // file is accepted.
        QVERIFY2(
                q.exec(QString("insert into pluinfo (filenr, plunr) values (%1, 1)").arg(File + 1)),
                qPrintable(q.lastError().text()));
    }

    // One row spoils one field of an otherwise valid entry and names the message expected for it.
    // Two blanks stand for an empty name, so the name is trimmed before the check.
    void entryDialogChecks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("PLU number 0") << "edtPluNr"
                                      << "0"
                                      << "商品编号输入有误,请重新输入!";
        QTest::newRow("PLU number taken") << "edtPluNr"
                                          << "1"
                                          << "商品编号已经存在,请在检查后重试!";
        QTest::newRow("no name") << "edtName1"
                                 << "  "
                                 << "商品名称不能为空,请重新输入!";
        QTest::newRow("empty unit price") << "edtUnitPrice1"
                                          << ""
                                          << "单价输入有误,请重新输入!";
        QTest::newRow("price with two points") << "edtUnitPrice1"
                                               << "12.3.4"
                                               << "单价输入有误,请重新输入!";
        QTest::newRow("department 100") << "edtDepartmentNr"
                                        << "100"
                                        << "部门号输入有误,请重新输入!";
        QTest::newRow("unknown type") << "cboPluType"
                                      << "称重"
                                      << "商品类型选择有误,请重新选择!";
    }

    void entryDialogChecks()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // This is the record the "PLU number taken" row collides with. It also makes the final
        // count 1 instead of 0.
        insertPlus(1, "旧");
        TFrmPluInfoInput d(*DM);
        d.FileNrText = QString::number(File);
        d.show();
        // Number, name and price are valid at first, so the one field overwritten below is the
        // only possible cause of a refusal.
        d.edtPluNr->setText("2");
        d.edtName1->setText("新");
        d.edtUnitPrice1->setText("1.5");
        // findChild gives null when the name belongs to a widget of another type, so a name not
        // found among the line edits is looked up as a combo box. setEditText can enter text that
        // is not among its items.
        if (auto *e = d.findChild<QLineEdit *>(control))
            e->setText(text);
        else
            d.findChild<QComboBox *>(control)->setEditText(text);
        MsgRecorder rec;
        d.btnSave->click();
        // A recorded message reads title, text and number with "|" between them, and section 1 is
        // the text. value(0) gives an empty string when nothing was recorded, so that case fails
        // cleanly instead of crashing.
        QCOMPARE(rec.texts.value(0).section('|', 1, 1), message);
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 1);
    }

    // Leaving a wrong price shows one box, also when the box takes the focus from the dialog as
    // a real one does; "返回" closes without a check and "保存" checks under its own label.
    void priceFieldExit_data()
    {
        // leaveTo is either the word Tab or the object name of the button to click.
        QTest::addColumn<QString>("leaveTo");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("Tab to the next field")
                << "Tab" << QStringList({ "当前输入有误,请重新输入!" }) << true;
        QTest::newRow("返回") << "btnCancel" << QStringList() << false;
        QTest::newRow("保存") << "btnSave" << QStringList({ "单价输入有误,请重新输入!" }) << true;
    }

    void priceFieldExit()
    {
        QFETCH(QString, leaveTo);
        QFETCH(QStringList, messages);
        QFETCH(bool, openAfter);
        TFrmPluInfoInput d(*DM);
        d.FileNrText = QString::number(File);
        d.show();
        // Focus is only given inside an active window. Without this wait the exit check under test
        // might never start.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Number and name are filled in and the price is left as the new dialog has it, so the
        // price is the only thing to complain about.
        d.edtPluNr->setText("7");
        d.edtName1->setText("苹果");
        d.edtUnitPrice1->setFocus();
        QTRY_VERIFY(d.edtUnitPrice1->hasFocus());

        // Each message shows as a window of its own that becomes active, as a message box does,
        // and gives the focus back to the dialog when it is answered.
        QStringList shown;
        // This sink replaces the usual one and opens a real window, because the activation change
        // makes the price field lose the focus a second time. A check that reacted to that would
        // add a second message to the list.
        const msg::Sink old = msg::setSink([&](const QString &text, const QString &, int) {
            shown << text;
            QWidget box;
            box.setWindowTitle("提示");
            box.show();
            box.activateWindow();
            // The sink returns int, so the QVERIFY macros cannot be used in it. A text added to
            // the list makes the comparison below fail instead.
            if (!QTest::qWaitForWindowActive(&box))
                shown << "box not active";
            box.close();
            d.activateWindow();
            if (!QTest::qWaitForWindowActive(&d))
                shown << "dialog not active again";
            return int(msg::IDOK);
        });
        // Puts the old sink back on early returns too. The lambda refers to local variables and
        // must not outlive this function.
        auto restore = qScopeGuard([&] { msg::setSink(old); });
        if (leaveTo == "Tab") {
            QTest::keyClick(d.edtUnitPrice1, Qt::Key_Tab);
        } else {
            // A mouse click is sent rather than click(), since click() presses the button without
            // moving the focus, and the order of focus change and button press is what matters
            // here.
            auto *button = d.findChild<QPushButton *>(leaveTo);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Work that the focus change or the click has queued runs here, so a late second message
        // would still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(shown, messages);
        QCOMPARE(d.isVisible(), openAfter);
        // After a refusal the focus has to be back in the price field, ready for the correction.
        if (openAfter)
            QVERIFY(d.edtUnitPrice1->hasFocus());
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 0);
    }

    // Adds a record through the dialog and then changes it, with the form reading its list again
    // in between.
    void entryDialogAddsAndModifies()
    {
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        MsgRecorder rec;
        onModal([&](QDialog *dialog) {
            auto *d = static_cast<TFrmPluInfoInput *>(dialog);
            // This is the largest number with eight digits. After a successful save the dialog
            // stays open for the next record and would propose the number plus one, which has nine
            // digits, so the field is left blank.
            d->edtPluNr->setText("99999999");
            d->edtName1->setText("Joe's 牛肉");
            d->edtUnitPrice1->setText("12.5");
            d->cboPluType->setCurrentIndex(1);
            d->cboWeightUnitType->setCurrentIndex(2);
            d->edtCountUnit->setText("a'b");
            d->edtPrintPacketDateOffset->setText("");
            d->btnSave->click();
            QVERIFY(d->edtPluNr->text().isEmpty()); // no ninth digit to propose
            QVERIFY(d->edtName1->text().isEmpty());
            d->edtName1->setText("下一个");
            d->btnSave->click(); // refused: no number
        });
        w.btnAppend->click();
        // One message in all: the first save is silent and the second is refused for its missing
        // number.
        QCOMPARE(rec.texts, QStringList({ "提示|商品编号输入有误,请重新输入!|64" }));
        // In SQL a null operand makes the whole concatenation null, hence the coalesce for the one
        // column expected to be null. The result shows the apostrophe replaced in the name but
        // kept in the count unit, and combo index 2 stored as weight unit flag 0, so that index is
        // not the stored value.
        QCOMPARE(scalar(m_fx.db,
                        "select name1 || '|' || countunit || '|' || plutype || '|' || "
                        "weightunitflag "
                        "|| '|' || changepriceflag || '|' || specialpriceflag || '|' || "
                        "coalesce(changeunitpricetype::text, 'null') || '|' || "
                        "to_char(printsellbydate, 'HH24:MI:SS') from pluinfo")
                         .toString(),
                 QString("Joe’s 牛肉|a'b|1|0|1|0|null|22:00:00"));
        QCOMPARE(w.RS->totalRows(), 1);

        // When modifying, the number field is locked, and the stored price 12.5 is shown with two
        // decimals. The duplicate check has to leave out the record being edited, otherwise no
        // change could be saved.
        onModal([&](QDialog *dialog) {
            auto *d = static_cast<TFrmPluInfoInput *>(dialog);
            QVERIFY(!d->edtPluNr->isEnabled());
            QCOMPARE(d->edtUnitPrice1->text(), QString("12.50"));
            d->edtUnitPrice2->setText("3");
            d->btnSave->click(); // its own number is no duplicate
        });
        w.grid->selectRow(0);
        w.btnModify->click();
        QCOMPARE(scalar(m_fx.db, "select plunr || '|' || unitprice2 from pluinfo").toString(),
                 QString("99999999|3"));
    }

    // The record deleted meanwhile (by another program): said, the dialog and its input stay,
    // and nothing is written.
    void modifyOfADeletedRecord()
    {
        // The record is deleted after the dialog has loaded it and before the save, which is why
        // the delete sits inside the handler.
        insertPlus(1, "甲");
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        w.grid->selectRow(0);
        MsgRecorder rec;
        bool open = false;
        onModal([&](QDialog *dialog) {
            auto *d = static_cast<TFrmPluInfoInput *>(dialog);
            testdb::exec(m_fx.db, "delete from pluinfo");
            d->edtName1->setText("乙");
            d->btnSave->click();
            // Noted before reject closes the dialog. Both parts count: the dialog still open and
            // the typed name still in it.
            open = d->isVisible() && d->edtName1->text() == "乙";
            d->reject();
        });
        w.btnModify->click();
        QVERIFY(open);
        QCOMPARE(rec.texts, QStringList({ "提示|当前商品信息已丢失，请在检查后重试！|64" }));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 0);
    }

    // Changes several columns in one batch and shows that the batch is applied as a whole or not
    // at all. PLU 3 is never selected and serves as the control row.
    void batchModification()
    {
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1, unitprice2) "
                             "values (%1, 1, 'a', 10, 1), (%1, 2, 'b', 20, 5), (%1, 3, 'c', 30, 9)")
                             .arg(File));
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        MsgRecorder rec;
        w.grid->clearSelection();
        w.btnBatchModify->click();
        QCOMPARE(rec.texts, QStringList({ "提示|请先选中需要批量修改的记录！|64" }));
        // Emptied so that the single refusal further down can be counted on its own.
        rec.texts.clear();
        // Starts from an empty selection, so a batch works on PLUs 1 and 2 whatever the batch
        // before it left selected.
        auto select = [&] {
            w.grid->clearSelection();
            for (int r : { 0, 1 })
                w.grid->selectionModel()->select(
                        w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        // Price 1 and the second name get the same valid change in both calls. Only the value and
        // the operation for price 2 differ, and they decide whether the batch goes through.
        auto batch = [&](const QString &price2, int op) {
            select();
            onModal([&](QDialog *d) {
                d->findChild<QCheckBox *>("chkUnitPrice1")->setChecked(true);
                d->findChild<QLineEdit *>("edtUnitPrice1")->setText("0.5");
                d->findChild<QComboBox *>("cboPriceType1")->setCurrentIndex(2); // 加+
                d->findChild<QCheckBox *>("chkUnitPrice2")->setChecked(true);
                d->findChild<QLineEdit *>("edtUnitPrice2")->setText(price2);
                d->findChild<QComboBox *>("cboPriceType2")->setCurrentIndex(op);
                d->findChild<QCheckBox *>("chkName2")->setChecked(true);
                d->findChild<QLineEdit *>("edtName2")->setText(" it's ");
                d->findChild<QPushButton *>("btnChangeAllSelect")->click();
            });
            w.btnBatchModify->click();
        };
        // Builds one text from the three rows, price 1, price 2 and second name, in PLU order. An
        // untouched PLU 1 reads "10/1/", its second name being empty.
        const QString prices =
                "select string_agg(unitprice1 || '/' || unitprice2 || '/' || name2, ';' "
                "order by plunr) from pluinfo";
        // For PLU 2 this is 5 - 6 = -1. The valid changes in the same batch are held back as well:
        // price 1 stays at 10 and 20, and the second names stay empty.
        batch("6", 3); // 减-: the second row would go negative, nothing changes
        QCOMPARE(rec.texts.size(), 1);
        QCOMPARE(scalar(m_fx.db, prices).toString(), QString("10/1/;20/5/;30/9/"));
        // Price 1 becomes 10 + 0.5 and 20 + 0.5. The second name loses its outer blanks but keeps
        // its apostrophe.
        batch("", 0); // 等于= with an empty edit: 0
        QCOMPARE(scalar(m_fx.db, prices).toString(), QString("10.5/0/it's;20.5/0/it's;30/9/"));
    }

    // One column a row: its operation on the two selected rows (the third is not selected and
    // keeps its values), or the complaint that leaves every row as it was.
    void batchOperations_data()
    {
        QTest::addColumn<QString>("name"); // chk<name>, edt<name> (dt<name> for date-times)
        QTest::addColumn<QString>("opCombo");
        QTest::addColumn<int>("op"); // 0 等于=, 1 乘*, 2 加+, 3 减-
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("after"); // the column of PLUs 1, 2, 3
        QTest::addColumn<QString>("message");
        // The starting values of price 1, expected again wherever a batch on it is refused.
        const QString unchanged1 = "10;20;30";
        QTest::newRow("UnitPrice1 等于") << "UnitPrice1"
                                         << "cboPriceType1" << 0 << "12.5"
                                         << "unitprice1"
                                         << "12.5;12.5;30"
                                         << "";
        QTest::newRow("UnitPrice1 乘") << "UnitPrice1"
                                       << "cboPriceType1" << 1 << "2"
                                       << "unitprice1"
                                       << "20;40;30"
                                       << "";
        QTest::newRow("UnitPrice1 加") << "UnitPrice1"
                                       << "cboPriceType1" << 2 << "0.5"
                                       << "unitprice1"
                                       << "10.5;20.5;30"
                                       << "";
        QTest::newRow("UnitPrice1 减") << "UnitPrice1"
                                       << "cboPriceType1" << 3 << "2.5"
                                       << "unitprice1"
                                       << "7.5;17.5;30"
                                       << "";
        // An empty edit is refused for price 1, while for the special price further down it means
        // 0.
        QTest::newRow("UnitPrice1 empty")
                << "UnitPrice1"
                << "cboPriceType1" << 0 << ""
                << "unitprice1" << unchanged1 << "提示|单价输入有误,请重新输入!|64";
        // 10 times 100000 is 1000000, just above the limit of 999999.99, so neither selected row
        // is changed.
        QTest::newRow("UnitPrice1 乘 beyond the range")
                << "UnitPrice1"
                << "cboPriceType1" << 1 << "100000"
                << "unitprice1" << unchanged1
                << "提示|修改后的价格超出0至999999.99的范围,未做任何修改!|64";
        QTest::newRow("UnitPrice2 乘") << "UnitPrice2"
                                       << "cboPriceType2" << 1 << "3"
                                       << "unitprice2"
                                       << "3;15;9"
                                       << "";
        QTest::newRow("UnitPrice2 减") << "UnitPrice2"
                                       << "cboPriceType2" << 3 << "0.5"
                                       << "unitprice2"
                                       << "0.5;4.5;9"
                                       << "";
        QTest::newRow("SpecialPrice 加") << "SpecialPrice"
                                         << "cboSpecialPrice" << 2 << "2"
                                         << "specialprice"
                                         << "7;10;11"
                                         << "";
        QTest::newRow("SpecialPrice 乘") << "SpecialPrice"
                                         << "cboSpecialPrice" << 1 << "1.5"
                                         << "specialprice"
                                         << "7.5;12;11"
                                         << "";
        // 5 - 5 gives exactly 0, which is still inside the range. 8 - 5 gives 3.
        QTest::newRow("SpecialPrice 减") << "SpecialPrice"
                                         << "cboSpecialPrice" << 3 << "5"
                                         << "specialprice"
                                         << "0;3;11"
                                         << "";
        QTest::newRow("SpecialPrice 等于 empty") << "SpecialPrice"
                                                 << "cboSpecialPrice" << 0 << ""
                                                 << "specialprice"
                                                 << "0;0;11"
                                                 << "";
        // The value -1 tells the test to type a text that is not an item of the combo box. The
        // special prices keep their starting values 5, 8 and 11.
        QTest::newRow("SpecialPrice operation not an item")
                << "SpecialPrice"
                << "cboSpecialPrice" << -1 << "2"
                << "specialprice"
                << "5;8;11"
                << "提示|特价修改方式选择有误,请重新选择!|64";
        // The column name goes in for %1. A missing date is shown as "-", because string_agg
        // leaves out nulls and the unselected third row would otherwise vanish from the result.
        const QString dates = "coalesce(to_char(%1, 'YYYY-MM-DD HH24:MI:SS'), '-')";
        QTest::newRow("SpecialPriceStartDate")
                << "SpecialPriceStartDate"
                << "" << 0 << "2024-05-01 08:30:15" << dates.arg("specialpricestartdate")
                << "2024-05-01 08:30:15;2024-05-01 08:30:15;-"
                << "";
        QTest::newRow("SpecialPriceEndDate")
                << "SpecialPriceEndDate"
                << "" << 0 << "2024-06-30 22:00:00" << dates.arg("specialpriceenddate")
                << "2024-06-30 22:00:00;2024-06-30 22:00:00;-"
                << "";
        // 123 is refused and 99 in the next row is accepted. The entry dialog's own test refuses
        // 100, so 99 is the highest department that passes.
        QTest::newRow("DepartmentNr 123") << "DepartmentNr"
                                          << "" << 0 << "123"
                                          << "departmentnr"
                                          << "4;4;4"
                                          << "提示|部门号输入有误,请重新输入!|64";
        QTest::newRow("DepartmentNr 99") << "DepartmentNr"
                                         << "" << 0 << "99"
                                         << "departmentnr"
                                         << "99;99;4"
                                         << "";
    }
    // Enters one value in the batch dialog for PLUs 1 and 2 and compares the affected column over
    // all three rows. An expected message also means that the dialog stays open.
    void batchOperations()
    {
        QFETCH(QString, name);
        QFETCH(QString, opCombo);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, column);
        QFETCH(QString, after);
        QFETCH(QString, message);
        // The starting values behind the expected results: price 1 is 10, 20, 30, price 2 is 1, 5,
        // 9, the special price is 5, 8, 11, and the department is 4 throughout.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1, unitprice2, "
                             "specialprice, departmentnr) values (%1, 1, 'a', 10, 1, 5, 4), "
                             "(%1, 2, 'b', 20, 5, 8, 4), (%1, 3, 'c', 30, 9, 11, 4)")
                             .arg(File));
        TFrmPluInfo w(*DM);
        w.FileNrText = QString::number(File);
        w.show();
        MsgRecorder rec;
        w.grid->clearSelection();
        for (int r : { 0, 1 })
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        bool closed = false;
        QStringList shown;
        onModal([&](QDialog *d) {
            d->findChild<QCheckBox *>("chk" + name)->setChecked(true);
            // A date-time is entered through two widgets whose names differ in one word:
            // dtSpecialPriceStartDate holds the day and dtSpecialPriceStartTime the time. For
            // other columns no such date widget is found and the line edit is used.
            if (auto *date = d->findChild<QDateEdit *>("dt" + name)) {
                const QDateTime at = QDateTime::fromString(value, "yyyy-MM-dd HH:mm:ss");
                date->setDate(at.date());
                d->findChild<QTimeEdit *>("dt" + QString(name).replace("Date", "Time"))
                        ->setTime(at.time());
            } else {
                d->findChild<QLineEdit *>("edt" + name)->setText(value);
            }
            if (!opCombo.isEmpty()) {
                auto *combo = d->findChild<QComboBox *>(opCombo);
                // setCurrentIndex could not produce this case, because the text is not among the
                // items and has to be typed into the box.
                if (op < 0)
                    combo->setCurrentText("除/");
                else
                    combo->setCurrentIndex(op);
            }
            d->findChild<QPushButton *>("btnChangeAllSelect")->click();
            // Taken directly after the click, while the handler still has the dialog.
            closed = !d->isVisible();
            // The messages of the click itself: closing the dialog afterwards may move the
            // focus out of a refused price box, which checks it once more.
            shown = rec.texts;
        });
        w.btnBatchModify->click();
        // Joined, so that a failure shows the messages themselves.
        QCOMPARE(shown.join(QLatin1Char('\n')), message);
        // The dialog closes exactly when there was nothing to complain about.
        QCOMPARE(closed, message.isEmpty());
        // The column may be a whole expression, as for the dates. The cast to text makes numbers
        // and dates comparable in the same way.
        QCOMPARE(scalar(m_fx.db,
                        QString("select string_agg(%1::text, ';' order by plunr) from pluinfo")
                                .arg(column))
                         .toString(),
                 after);
    }

    // A file larger than a page of the grid: every title order lists the rows of one read in
    // that order across the page boundaries, the last pages read first; equal prices keep PLU
    // order and records without a date sort like the database puts them.
    void pagedGridSortsAcrossPages_data()
    {
        // section is the grid column whose title is clicked. One click sorts downwards and a
        // second one upwards. order is the SQL order the grid has to reproduce.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("order");
        QTest::newRow("单价 descending") << 5 << 1 << "unitprice1 desc, plunr";
        QTest::newRow("单价 ascending") << 5 << 2 << "unitprice1 asc, plunr";
        // PostgreSQL puts nulls first when sorting downwards and last when sorting upwards. Every
        // fourth record has no packing date, so these records fill the first pages here and the
        // last ones in the next row.
        QTest::newRow("包装日期 descending") << 24 << 1 << "printpacketdate desc, plunr";
        QTest::newRow("包装日期 ascending") << 24 << 2 << "printpacketdate asc, plunr";
        QTest::newRow("商品编号 descending") << 0 << 1 << "plunr desc";
    }

    void pagedGridSortsAcrossPages()
    {
        QFETCH(int, section);
        QFETCH(int, clicks);
        QFETCH(QString, order);
        insertPricedPlus(300);
        TFrmPluInfo w(*DM);
        // Set before the file number and show, so that the first read already uses it. 300 records
        // then make six pages of 50.
        w.List->setPageRows(50);
        w.FileNrText = QString::number(File);
        w.show();
        for (int i = 0; i < clicks; ++i)
            w.grid->horizontalHeader()->sectionClicked(section);
        // The expected list comes from the database with the PLU number as tie-breaker. Without
        // that second key, records of equal price could be repeated or lost where two pages meet.
        QCOMPARE(gridPlus(w), pluOrder("true", order));

        // A name filter over more than a page, then back to every record in PLU order.
        w.edtPluName->setText("菜1");
        // Filtering also ends the title sort: the rows are expected in PLU order, whichever column
        // was sorted before.
        w.btnFilter->click();
        QCOMPARE(w.RS->totalRows(), 111); // 1, 10-19, 100-199
        // strpos looks for the text literally, as the form's name filter does.
        QCOMPARE(gridPlus(w), pluOrder("strpos(name1, '菜1') > 0", "plunr"));
        w.btnCancel->click();
        QCOMPARE(gridPlus(w), pluOrder("true", "plunr"));
    }

    // Over rows the grid has not read yet: the footer counts the file and the selection, a
    // selection send and a delete take every selected record, find reaches a record far down,
    // and an edited record is current again where the order moved it.
    void pagedGridSelectionFindEditDelete()
    {
        // The steps build on one another: the search uses the PLU order, the edit needs the price
        // sort, and the send expects the price just edited.
        insertPricedPlus(300);
        TFrmPluInfo w(*DM);
        w.List->setPageRows(50);
        w.FileNrText = QString::number(File);
        w.show();
        // The total arrives some time after the form is shown, so the check is repeated until it
        // is there.
        QTRY_COMPARE(w.StatusPanel->text(), QString("选中0/300")); // once counted
        QCOMPARE(w.RS->rowCount(), 300);

        // Gives the search a defined starting row at the very top, far from the record it has to
        // reach.
        w.grid->selectRow(0);
        onModal([](QDialog *d) {
            auto *find = qobject_cast<QInputDialog *>(d);
            QVERIFY(find && find->objectName() == "FindDialog");
            // Among the names 菜1 to 菜300 this text occurs in one only, so the hit is unambiguous.
            find->setTextValue("菜287");
            find->accept();
        });
        w.btnSearch->click();
        QCOMPARE(w.RS->fieldValue(w.grid->currentIndex().row(), "plunr").toInt(), 287);

        // Sorted by price, a record beyond the first page gets the highest price: it is
        // current again at the top.
        w.grid->horizontalHeader()->sectionClicked(5);
        // With pages of 50, row 230 lies on the fifth page. Its PLU number is read before the
        // edit, as the row holds another record once the order has changed.
        const int row = 230;
        const int plu = w.RS->fieldValue(row, "plunr").toInt();
        w.grid->selectRow(row);
        onModal([](QDialog *dialog) {
            auto *d = static_cast<TFrmPluInfoInput *>(dialog);
            // The other prices are remainders from 0 to 16, so 999 moves the record to row 0 of
            // the downward sort.
            d->edtUnitPrice1->setText("999");
            d->btnSave->click();
        });
        w.btnModify->click();
        QCOMPARE(w.grid->currentIndex().row(), 0);
        QCOMPARE(w.RS->fieldValue(0, "plunr").toInt(), plu);
        QCOMPARE(w.List->currentValue("unitprice1").toDouble(), 999.0);

        // Sent in the grid's order, every selected record.
        w.grid->selectAll();
        answerChooser({ 1 });
        w.btnDownSel->trigger();
        // pluOrder asks the database after the edit, so the record with the new price is expected
        // first. The list also has to include rows the grid never displayed.
        QCOMPARE(m_sentPlus, pluOrder("true", "unitprice1 desc, plunr"));

        // Selected whole before the file read again is counted: still whole once it is.
        w.btnCancel->click();
        // The form has just read the file again and does not know its length yet. That state must
        // still hold when select all is called, otherwise the case of an uncounted list would not
        // be tested.
        QVERIFY(!w.RS->isCounted());
        w.grid->selectAll();
        QTRY_COMPARE(w.StatusPanel->text(), QString("选中300/300"));
        // The footer text and the list's own count are checked separately, since the delete has to
        // act on all 300 records and not only on those read so far.
        QTRY_COMPARE(w.List->selectedCount(), 300);

        MsgRecorder rec;
        w.btnDelete->click();
        QCOMPARE(rec.texts, QStringList({ "提示|确认要删除选中的记录吗？|36" }));
        QCOMPARE(scalar(m_fx.db, "select count(*) from pluinfo").toInt(), 0);
        QCOMPARE(w.RS->totalRows(), 0);
    }

private:
    // Builds the bytes of a download record in which only the PLU number is set. The buffer gets
    // its full size beforehand, because encode is handed existing storage to fill.
    static std::vector<uint8_t> pluRecord(int plu)
    {
        PluDownloadRecord r;
        r.pluNr = plu;
        std::vector<uint8_t> bytes(PluDownloadRecord::Size);
        r.encode(bytes);
        return bytes;
    }

    // PLUs 1..count named 菜n; prices repeat every 17 records; every fourth has no packing date.
    void insertPricedPlus(int count)
    {
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1, "
                             "printpacketdate) select %1, n, '菜' || n, n % 17, case when n % 4 "
                             "= 0 then null else timestamp '2024-05-01 08:00:00' + (n % 9) * "
                             "interval '1 hour' end from generate_series(1, %2) n")
                             .arg(File)
                             .arg(count));
    }

    // The PLU numbers of every grid row, read from the last page to the first.
    static QList<int> gridPlus(TFrmPluInfo &w)
    {
        // The list gets its full length first because it is filled from the back. Reading in this
        // direction makes the grid fetch its last page without having gone through the ones before
        // it.
        QList<int> plus(w.RS->totalRows());
        // The counter is signed, so the loop can end below 0, and an empty grid skips it
        // altogether. Column 0 holds the PLU number.
        for (int r = int(plus.size()) - 1; r >= 0; --r)
            plus[r] = w.RS->index(r, 0).data().toInt();
        return plus;
    }

    // Gives the expected order straight from the database, independent of the form. Both arguments
    // are SQL text, and "true" as the condition takes the whole file.
    QList<int> pluOrder(const QString &where, const QString &order)
    {
        QList<int> plus;
        QSqlQuery q(m_fx.db);
        // The function returns a list, so the QVERIFY macros cannot be used. A query that fails is
        // an error in the test itself and ends the program, as an empty list could be mistaken for
        // a result.
        if (!q.exec(QString("select plunr from pluinfo where filenr = %1 and %2 order by %3")
                            .arg(File)
                            .arg(where, order)))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next())
            plus << q.value(0).toInt();
        return plus;
    }

    // Adds PLUs 1 to count, named with the number appended, such as 菜300. Other columns get their
    // database defaults. The name goes into the statement between quotes, so it must not contain
    // an apostrophe.
    void insertPlus(int count, const QString &name)
    {
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1) select %1, n, '%2' || n "
                             "from generate_series(1, %3) n")
                             .arg(File)
                             .arg(name)
                             .arg(count));
    }

    // Declared before the simulator, which works on its connection: members are destroyed in
    // reverse order, so the simulator goes first.
    DmFixture m_fx;
    SimScales m_sim;
    // PLU numbers of the latest send in the order they stand in the file, without the empty record
    // of the clearing block.
    QList<int> m_sentPlus;
    // Block files seen by the observer since init. It tells a send without records from no send at
    // all.
    int m_sends = 0;
};

// The macro creates the application object that the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_FrmPluInfo)
#include "tst_frmpluinfo.moc"
