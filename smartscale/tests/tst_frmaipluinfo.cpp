// The recognition record screen on the test database and a simulated scale: filter and sort,
// print, the record dialog, binding, shelf, the send menu and the export.
#include "core/tests/ScreenTestSupport.h"
#include "transfer/tests/SimScales.h"

#include "core/ui/Choosers.h"
#include "core/ui/SendStep.h"
#include "smartscale/data/RecognitionStore.h"
#include "smartscale/ui/Unit_frmaipluinfo.h"
#include "smartscale/ui/Unit_frmaipluinfoinput.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"
#include "transfer/frame/ScaleValues.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {
// Fourteen digits do not fit a 32-bit int, so the number is a qint64. The helpers below insert,
// open and query under this one number, and the export test imports into File + 1 to keep both
// sets side by side.
constexpr qint64 File = 20240601101500;
}

// Drives the record screen through its buttons, menu actions and header signals, then checks the
// table, the recorded message texts and the records held by the simulated scale. One database and
// one scale serve the whole class: initTestCase sets them up once, and init empties both before
// each test function. Sends are watched from the side, by an observer that decodes the block file
// and leaves its findings in the m_ members. A test inserts its records before it opens the
// screen, because the list is expected to be filled as soon as open returns.
class tst_FrmAIPluInfo : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    // Counts the sends whose block file was decoded, while m_blocks and m_sentPlus describe the
    // latest one. The observer writes all three.
    int m_sends = 0;
    int m_blocks = 0;
    QList<int> m_sentPlus;

    // Records 1..n named "N<plu>" with unit price plu / 2.
    void insertRecords(int n, qint64 file = File)
    {
        // Dividing by 2.0 keeps the half: PLU 3 gets 1.5, where an integer division would give 1.
        // The %2 marker stands twice, so PLU 3 is also named 'N3'. The columns not listed here
        // keep the table's defaults.
        for (int plu = 1; plu <= n; ++plu)
            testdb::exec(m_fx.db,
                         QString("insert into aipluinfo (filenr, plunr, name1, unitprice) "
                                 "values (%1, %2, 'N%2', %3)")
                                 .arg(file)
                                 .arg(plu)
                                 .arg(plu / 2.0));
    }

    // Makes the given list rows the whole selection. The Select flag only adds to what is there,
    // hence the clearing first, and the Rows flag widens each index to its full row, which
    // selectedRows() needs to count it.
    void select(TFrmAIPluInfo &w, const QList<int> &rows)
    {
        w.grid->selectionModel()->clearSelection();
        for (int r : rows)
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The PLU numbers from top to bottom as the list holds them, so one comparison checks both the
    // filter and the sort order.
    QList<int> listedPlus(TFrmAIPluInfo &w)
    {
        QList<int> plus;
        for (int r = 0; r < w.RS->totalRows(); ++r)
            plus << w.RS->fieldValue(r, "plunr").toInt();
        return plus;
    }

    // Reads one slot (1 to 10) from the table, not from the screen, as "name/frequency". An
    // untouched slot gives "/0". A NULL in either column would make the whole concatenation NULL
    // and the text empty, so "/0" also shows that both columns hold values.
    QString slotText(int pluNr, int slot)
    {
        return scalar(m_fx.db,
                      QString("select ai_key_keyname%1 || '/' || ai_key_keyfrq%1 from "
                              "aipluinfo where filenr = %2 and plunr = %3")
                              .arg(slot)
                              .arg(File)
                              .arg(pluNr))
                .toString();
    }

    void open(TFrmAIPluInfo &w)
    {
        // The number goes in before show(), so that the list shown is already that of this file.
        w.FileNr = QString::number(File);
        w.show();
    }

private slots:
    void initTestCase()
    {
        // The scale is started on the fixture's connection, so the database has to be open first.
        // If either check fails here, QtTest runs none of the test functions.
        QVERIFY(m_fx.open("tst_frmaipluinfo"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        // Stays installed for all test functions and looks at the block file of every send. A
        // QCOMPARE or QVERIFY that fails in here marks the test as failed but returns from the
        // lambda alone, so the screen's send carries on.
        sendstep::setObserver([this](const QString &, int code, const QString &file, int) {
            QCOMPARE(code, 1208);
            // Emptied before the file is decoded: if decoding fails, the test sees no PLU numbers
            // and no blocks, not those of the send before.
            m_sentPlus.clear();
            m_blocks = 0;
            const QByteArray bytes = readFile(file);
            std::vector<ScaleFrame> frames;
            QVERIFY(ReadDataBlockFile({ reinterpret_cast<const uint8_t *>(bytes.data()),
                                        std::size_t(bytes.size()) },
                                      frames)
                    == BlockFileError::None);
            // Counts every frame, a clearing block too, which is how five records can give six
            // blocks in sendMenu.
            m_blocks = int(frames.size());
            for (const ScaleFrame &f : frames) {
                // Takes the first four bytes of the block as a little-endian PLU number. That is
                // one number per block, which is enough because a block carries one record here:
                // five records give five blocks.
                if ((f.controlWord & 0x0F) == 0) // data blocks, not the clearing block
                    m_sentPlus << qFromLittleEndian<qint32>(f.records.data());
            }
            ++m_sends;
        });
    }

    void init()
    {
        // Rows left by an earlier test under the same file number would change the counts and the
        // list rows that the tests address by index.
        testdb::exec(m_fx.db, "delete from aipluinfo");
        m_sim.scale.clearTables();
        m_sends = 0;
        m_blocks = 0;
        m_sentPlus.clear();
    }

    void columnsAtOpen()
    {
        // The prices become 0.50, 1.00 and 1.50, and list rows 0 to 2 hold PLU 1 to 3.
        insertRecords(3);
        TFrmAIPluInfo w(*DM);
        open(w);
        QCOMPARE(w.windowTitle(), QString("AI商品识别信息"));
        QCOMPARE(w.lblCount->text(), QString("3"));
        const QStringList shown{
            "plunr",          "name1", "ai_key_keyname1", "ai_key_keyfrq1", "ai_key_keyname10",
            "ai_key_keyfrq10"
        };
        // Goes through all columns by field name, so a column that is wrongly shown fails as well
        // as one that is wrongly hidden. The list above names just the first and last slot and
        // guards against a misspelt or lost field.
        for (int c = 0; c < smartscale::data::FieldCount; ++c) {
            const QString field =
                    w.RS->headerData(c, Qt::Horizontal, grid::FieldNameRole).toString();
            const bool visible = !w.grid->isColumnHidden(c);
            QCOMPARE(visible,
                     field == "plunr" || field == "name1" || field.contains("keyname")
                             || field.contains("keyfrq"));
            // The first four columns, PLU number to kind, carry tag 1 and the rest 0.
            QCOMPARE(w.RS->headerData(c, Qt::Horizontal, grid::TagRole).toInt(), c < 4 ? 1 : 0);
        }
        QCOMPARE(w.RS->headerData(8, Qt::Horizontal).toString(), QString("识别1\n名称"));
        for (const QString &f : shown)
            QVERIFY(!w.grid->isColumnHidden(w.RS->columnOf(f)));
        // The fixed view shows the first six columns that the grid shows, nothing after them.
        QVERIFY(!w.gridFixed->isColumnHidden(0) && !w.gridFixed->isColumnHidden(1));
        // Column 8 is the name of slot 1. The grid shows it, but it lies behind the first six
        // columns, so the fixed view must hide it.
        QVERIFY(w.gridFixed->isColumnHidden(8));
        // With one selection model for both views, a row picked in either is picked in the other.
        QCOMPARE(w.gridFixed->selectionModel(), w.grid->selectionModel());
        // Display texts of kind and priority; NULL-free zero reads "计重" and "低".
        testdb::exec(m_fx.db, "update aipluinfo set plutype = 2, ai_key_prio1 = 5 where plunr = 2");
        // The update went past the screen, so the list has to be read again before the new values
        // can show.
        w.btnCancel->click();
        // Row 0 kept kind 0 and priority 0, while row 1 is PLU 2 with kind 2 and priority 5. Row 2
        // checks the price format: 3 / 2.0 reads "1.50".
        QCOMPARE(w.RS->index(0, 3).data().toString(), QString("计重"));
        QCOMPARE(w.RS->index(1, 3).data().toString(), QString("计数"));
        QCOMPARE(w.RS->index(0, 6).data().toString(), QString("低"));
        QCOMPARE(w.RS->index(1, 6).data().toString(), QString("高"));
        QCOMPARE(w.RS->index(2, 2).data().toString(), QString("1.50"));
        // The hidden commands stay hidden.
        for (QPushButton *b : { w.btnAppend, w.btnModify, w.btnDelete, w.btnSelColumn })
            QVERIFY(!b->isVisibleTo(&w));
    }

    void filterWithApostropheAndSortKeepingIt()
    {
        insertRecords(4);
        // The doubled apostrophe is SQL's way to write one, so the stored names are O'Neil a and
        // O'Neil b. Plain 'Neil' is there to be left out by the filter.
        testdb::exec(m_fx.db,
                     QString("insert into aipluinfo (filenr, plunr, name1) values "
                             "(%1, 7, 'O''Neil a'), (%1, 8, 'O''Neil b'), "
                             "(%1, 9, 'Neil')")
                             .arg(File));
        TFrmAIPluInfo w(*DM);
        open(w);
        // The typed text has to lose its outer spaces and keep its apostrophe. Untrimmed it would
        // match no name, and an unescaped apostrophe would end the SQL string early.
        w.edtPluName->setText(" O'Neil ");
        QTest::keyClick(w.edtPluName, Qt::Key_Return);
        QCOMPARE(listedPlus(w), QList<int>({ 7, 8 }));
        // Three clicks on one title: descending, ascending, descending, the filter kept.
        w.grid->horizontalHeader()->sectionClicked(0);
        // The list opens in ascending PLU order, so the first click turns it round.
        QCOMPARE(listedPlus(w), QList<int>({ 8, 7 }));
        // sectionClicked is a signal of the header, so calling it acts as a click without needing
        // the title's position. The order turns back to ascending here, which shows that both
        // headers work on one sort state.
        w.gridFixed->horizontalHeader()->sectionClicked(0); // the fixed view's title sorts too
        QCOMPARE(listedPlus(w), QList<int>({ 7, 8 }));
        w.grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(listedPlus(w), QList<int>({ 8, 7 }));
        w.edtPluName->setText("nothing like it");
        w.btnFilter->click();
        QCOMPARE(w.RS->totalRows(), 0);
        QCOMPARE(w.lblCount->text(), QString("0"));
        w.btnCancel->click();
        // Drops the descending order together with the filter: all seven records are back, lowest
        // PLU first.
        QCOMPARE(listedPlus(w), QList<int>({ 1, 2, 3, 4, 7, 8, 9 }));
        w.edtPluName->setText("   ");
        w.btnFilter->click();
        // A filter of spaces counts as no filter, so the four plain records and the three named
        // ones are all listed.
        QCOMPARE(w.RS->totalRows(), 7);
    }

    void printKeepsMultipleSelection()
    {
        insertRecords(3);
        TFrmAIPluInfo w(*DM);
        open(w);
        // Has to exist before the click, because it notes the grid's selection mode while the
        // preview is open. The mode is NoSelection for that time and must be back to
        // ExtendedSelection afterwards.
        PreviewProbe probe(w.grid);
        w.btnPrint->click();
        QVERIFY(probe.shown);
        QCOMPARE(probe.during, QAbstractItemView::NoSelection);
        QCOMPARE(w.grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        select(w, { 0, 2 });
        QCOMPARE(w.grid->selectionModel()->selectedRows().size(), 2);
    }

    void recordDialog()
    {
        insertRecords(3);
        testdb::exec(m_fx.db,
                     "update aipluinfo set kvgroup = 'g', ai_key_key3 = 33, "
                     "ai_key_prio3 = 1 where plunr = 2");
        TFrmAIPluInfo w(*DM);
        open(w);
        w.List->selectRow(1);
        MsgRecorder rec;
        // Values are gathered while the dialog is open and compared once it has closed. The order
        // of the entries matters, since the comparison below is with one fixed list.
        QStringList seen;
        onModal([&](QDialog *d) {
            // The cast is unchecked and relies on the modify button opening this very dialog.
            auto *dlg = static_cast<TFrmAIPluInfoInput *>(d);
            seen << dlg->windowTitle() << dlg->edtPluNr->text() << dlg->edtPluName->text()
                 << QString::number(dlg->edtPluNr->isEnabled());
            // The fields cover four cases: text to be trimmed and its apostrophe replaced, a
            // number with spaces, an empty frequency that is stored as 0, and a negative one that
            // is refused. Index 6 is slot 7, the number the message names.
            dlg->edtAI_key_keyname[0]->setText(" Joe's ");
            dlg->edtAI_key_keyFrq[0]->setText(" 12 ");
            dlg->edtAI_key_keyFrq[1]->setText("");
            dlg->edtAI_key_keyFrq[6]->setText("-1");
            // The bad seventh slot stops the save before anything is written: the dialog stays
            // open, seen as "1", and slot 1 still reads "/0" although its own input was valid.
            dlg->findChild<QPushButton *>("btnSave")->click();
            seen << QString::number(dlg->isVisible());
            // Nothing written, not even slot 1.
            seen << slotText(2, 1);
            dlg->edtAI_key_keyFrq[6]->setText("7");
            dlg->edtGroup->setText("changed");
            dlg->findChild<QPushButton *>("btnSave")->click();
        });
        w.btnModify->click();
        // In order: the title, the PLU number, the name, 0 for the disabled number field, 1 for
        // the dialog still open after the refused save, and the untouched slot 1.
        QCOMPARE(seen, QStringList({ "AI商品识别信息修改", "2", "N2", "0", "1", "/0" }));
        QCOMPARE(rec.texts, QStringList{ "提示|识别7频率输入有误,请重新输入!|64" });
        // The straight apostrophe is stored as the typographic one, U+2019.
        QCOMPARE(slotText(2, 1), QString("Joe\u2019s/12"));
        QCOMPARE(slotText(2, 2), QString("/0"));
        QCOMPARE(slotText(2, 7), QString("/7"));
        // The group typed into the dialog is not stored, and key and priority of slot 3 survive
        // the save: 'g', 33 and 1 join to "g331".
        QCOMPARE(scalar(m_fx.db,
                        "select kvgroup || ai_key_key3 || ai_key_prio3 from aipluinfo "
                        "where plunr = 2")
                         .toString(),
                 QString("g331"));
        // The list was read again, on the same row.
        QCOMPARE(w.List->currentRow(), 1);
        // Read from the list, not the table, so it shows that the new frequency has reached the
        // screen.
        QCOMPARE(w.RS->fieldValue(1, "ai_key_keyfrq1").toInt(), 12);

        // Add mode never stores: its PLU number is empty.
        onModal([&](QDialog *d) { d->findChild<QPushButton *>("btnSave")->click(); });
        w.btnAppend->click();
        QCOMPARE(rec.texts.last(), QString("提示|商品编号输入有误,请重新输入!|64"));
    }

    void bindingMenu()
    {
        insertRecords(12);
        TFrmAIPluInfo w(*DM);
        open(w);
        MsgRecorder rec;
        select(w, { 4 });
        w.MenuItem1->trigger();
        // Eleven rows, one above the limit of ten, as the single row before was one below the
        // minimum of two.
        select(w, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
        w.MenuItem1->trigger();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|至少要选中两条记录才能进行AI数据绑定！|64",
                               "提示|最多只能选中10条记录进行AI数据相互绑定！|64" }));
        // Both refusals must leave the table as it was, so no record has a name in slot 1.
        QCOMPARE(scalar(m_fx.db, "select count(*) from aipluinfo where ai_key_keyname1 <> ''")
                         .toInt(),
                 0);
        // Picked bottom-up, bound in list order.
        w.grid->selectionModel()->clearSelection();
        // The rows are added one by one as 5, 0, 2, which are PLU 6, 1 and 3. Bound in list order
        // they count as 1, 3, 6.
        for (int r : { 5, 0, 2 })
            w.grid->selectionModel()->select(
                    w.RS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Answering No comes first, while the slots are still empty, so a write despite the answer
        // would show.
        rec.answer = msg::IDNO;
        w.MenuItem1->trigger();
        QCOMPARE(slotText(1, 1), QString("/0"));
        rec.answer = msg::IDYES;
        w.MenuItem1->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|确认要对选择的记录进行AI绑定相互数据吗？|36"));
        // The other records' names fill the slots from 2 on, with "_AI" added and frequency 10.
        // PLU 1 gets 3 and then 6, PLU 6 gets 1 and then 3.
        QCOMPARE(slotText(1, 2), QString("N3_AI/10"));
        QCOMPARE(slotText(1, 3), QString("N6_AI/10"));
        QCOMPARE(slotText(6, 2), QString("N1_AI/10"));
        QCOMPARE(slotText(6, 3), QString("N3_AI/10"));

        // Clear all reaches the records the filter hides.
        w.edtPluName->setText("N1");
        // Leaves N1, N10, N11 and N12 in the list. PLU 6, bound above, is now out of sight, and
        // its slot 2 is the one checked after the clearing.
        w.btnFilter->click();
        w.N9->trigger();
        QCOMPARE(rec.texts.last(), QString("提示|确认要清除所有AI绑定数据吗？|36"));
        QCOMPARE(slotText(6, 2), QString("/0"));
    }

    void shelfButtons()
    {
        insertRecords(3);
        // Every record gets the same slot 2, so PLU 2, which is not selected, shows whether a
        // change spills over.
        testdb::exec(m_fx.db, "update aipluinfo set ai_key_keyname2 = 'x', ai_key_keyfrq2 = 25");
        TFrmAIPluInfo w(*DM);
        open(w);
        MsgRecorder rec;
        // Rows 0 and 2 are PLU 1 and 3. No answer is set on the recorder, and its default lets the
        // question pass as agreed.
        select(w, { 0, 2 });
        w.btnDisableUse->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要下架所选AI数据吗？|36"));
        // Taking off the shelf lowers a frequency of 25 to 9 and leaves an empty slot at 0, as
        // slot 1 of PLU 3 shows.
        QCOMPARE(slotText(1, 2), QString("x/9"));
        QCOMPARE(slotText(2, 2), QString("x/25"));
        QCOMPARE(slotText(3, 1), QString("/0"));
        // The progress text keeps its last state: PLU 3, second of two records.
        QVERIFY(w.lblCurr->text().startsWith("正在处理:3\t(2/2)"));
        QVERIFY(!w.pnlWait->isVisible());
        select(w, { 0 });
        w.btnEnableUse->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要上架所选AI数据吗？|36"));
        // Putting on the shelf sets 10 in both cases, from 0 in the unnamed slot 1 and from 9 in
        // slot 2.
        QCOMPARE(slotText(1, 1), QString("/10"));
        QCOMPARE(slotText(1, 2), QString("x/10"));
    }

    void sendMenu()
    {
        insertRecords(5);
        TFrmAIPluInfo w(*DM);
        open(w);
        QVERIFY(!w.N1->isVisible() && !w.N3->isVisible() && !w.N4->isVisible());
        QVERIFY(w.btnDownSel->isVisible() && w.N2->isVisible());
        MsgRecorder rec;
        w.grid->selectionModel()->clearSelection();
        w.btnDownSel->trigger(); // nothing selected
        QCOMPARE(rec.texts, QStringList{ "提示|请先选中需要下发的记录！|64" });
        QCOMPARE(m_sends, 0);

        // "下发全部" under a filter sends every record of the file by PLU number.
        w.edtPluName->setText("N4");
        w.btnFilter->click();
        QCOMPARE(w.RS->totalRows(), 1);
        // The answer must be in place before the action runs, since the chooser is asked during
        // the trigger. The returned object tells afterwards whether it was shown and whether it
        // allowed one scale or several.
        auto chooser = answerChooser({ 1 });
        w.N2->trigger();
        QVERIFY(chooser->shown && !chooser->singleMode);
        QCOMPARE(m_sentPlus, QList<int>({ 1, 2, 3, 4, 5 }));
        QCOMPARE(m_blocks, 5);
        // The observer sees what was written for the send; this looks at what arrived on the
        // scale.
        QCOMPARE(int(m_sim.scale.records(1208).size()), 5);

        // The hidden "clear, then all" mode: one clearing block, then n blocks.
        answerChooser({ 1 });
        w.N3->trigger();
        QCOMPARE(m_blocks, 6);

        // "下发选中": the selection in list order (a descending sort).
        w.btnCancel->click();
        // Rows 0 to 4 now hold PLU 5 down to 1, so rows 1 and 3 are PLU 4 and 2. They are selected
        // the other way round to show that the list's order decides.
        w.grid->horizontalHeader()->sectionClicked(0);
        select(w, { 3, 1 });
        m_sim.scale.clearTables();
        answerChooser({ 1 });
        w.btnDownSel->trigger();
        QCOMPARE(m_sentPlus, QList<int>({ 4, 2 }));

        // The chooser cancelled: nothing written, nothing sent.
        const int sends = m_sends;
        answerChooser({ 1 }, false);
        w.N2->trigger();
        QCOMPARE(m_sends, sends);
        // Also covers the sends before: none of their block files may be left in the folder.
        QVERIFY(QDir(m_fx.dir.filePath("tmp")).entryList(QDir::Files).isEmpty());
    }

    void recordOnTheScaleEqualsTheGoldenOne()
    {
        // The name is stored with spaces around it, while the expected record has it without them.
        // Slot 2 has no key and no priority, so both are expected as 0.
        testdb::exec(m_fx.db,
                     QString("insert into aipluinfo (filenr, plunr, name1, unitprice, plutype, "
                             "kvgroup, category, ai_key_prio1, ai_key_key1, ai_key_keyname1, "
                             "ai_key_keyfrq1, ai_key_keyname2, ai_key_keyfrq2) values "
                             "(%1, 77, ' 苹果 ', 12.34, 1, 'fruit', 'fresh', 1, 501, "
                             "'苹果_AI', 10, '梨_AI', 9)")
                             .arg(File));
        TFrmAIPluInfo w(*DM);
        open(w);
        answerChooser({ 1 });
        w.N2->trigger();
        AiPluRecord golden;
        golden.pluNr = 77;
        golden.name1 = u"苹果";
        // The scale's record holds the price in hundredths, so 12.34 becomes 1234.
        golden.unitPrice = 1234;
        golden.pluType = 1;
        golden.kvGroup = u"fruit";
        golden.category = u"fresh";
        golden.entries[0] = { 1, 501, u"苹果_AI", 10 };
        golden.entries[1] = { 0, 0, u"梨_AI", 9 };
        // Sized to exactly one record, as the comparison below is over all bytes, including the
        // unused rest of the text fields.
        std::vector<uint8_t> bytes(AiPluRecord::Size);
        golden.encode(bytes);
        const auto held = m_sim.scale.records(1208);
        QCOMPARE(int(held.size()), 1);
        QVERIFY(held[0] == bytes);
    }

    void exportAsListedAndImportBack()
    {
        insertRecords(3);
        // A comma in a name would split the field, so the export has to write it in another form,
        // here as its hexadecimal code 2C.
        testdb::exec(m_fx.db,
                     "update aipluinfo set name1 = 'Figs, dried', unitprice = 3.5 "
                     "where plunr = 2");
        TFrmAIPluInfo w(*DM);
        open(w);
        w.grid->horizontalHeader()->sectionClicked(0); // descending: 3, 2, 1
        const QString target = m_fx.dir.filePath("out.ai");
        choose::FileRequest asked;
        // The hook is shared by the whole process, so the former one is kept and put back at the
        // end.
        const auto old = choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
            asked = r;
            return target;
        });
        w.btnExport->click();
        QCOMPARE(asked.title, QString("导出AI学习数据"));
        QCOMPARE(asked.filter, QString("AI数据格式|*.ai"));
        const QByteArray text = readFile(target);
        const QList<QByteArray> lines = text.split('\n');
        // Splitting at LF leaves an empty fourth piece after the last line end, and the CR stays
        // at the end of each line.
        QCOMPARE(lines.size(), 4); // three lines and nothing after the last line end
        QVERIFY(lines[0].startsWith("3,N3,1.50,0,"));
        QVERIFY(lines[1].startsWith("2,Figs[<2C>] dried,3.50,0,"));
        QVERIFY(lines[0].endsWith(",\r"));

        QVERIFY(smartscale::data::ImportRecognitionText(m_fx.db, target, File + 1).ok);
        // Joins the two files by PLU number and counts the pairs that agree. A NULL on either side
        // makes the row comparison fail to be true, so 3 means that each record came back with
        // these four values equal.
        QCOMPARE(scalar(m_fx.db,
                        QString("select count(*) from aipluinfo a join aipluinfo b "
                                "on a.plunr = b.plunr and a.filenr = %1 and b.filenr = %2 "
                                "and row(a.name1, a.unitprice, a.plutype, a.ai_key_keyname1) = "
                                "row(b.name1, b.unitprice, b.plutype, b.ai_key_keyname1)")
                                .arg(File)
                                .arg(File + 1))
                         .toInt(),
                 3);

        // A target that cannot be created: the message, nothing else.
        MsgRecorder rec;
        // The target is a regular file by now, so a path below it cannot be created.
        choose::setFileHook(
                [&](QWidget *, const choose::FileRequest &) { return target + "/no/such.ai"; });
        w.btnExport->click();
        // Put back before the check: a failing QCOMPARE leaves the function, and the hook refers
        // to a local variable.
        choose::setFileHook(old);
        QCOMPARE(rec.texts, QStringList{ "提示|导出目标文件访问失败！|64" });
    }
};

QTEST_MAIN(tst_FrmAIPluInfo)
#include "tst_frmaipluinfo.moc"
