/*
 * Drives the layout file list, its input dialog and the scale transfer through their real widgets,
 * against a test database and simulated scales. Slots share one database fixture and one set of
 * scales; init empties the layout tables and the scale before each test, and a test that needs
 * data then seeds it itself. Dialogs are modal, so a handler or chooser answer is set up before
 * the click that opens them, and results are read afterwards from the database, the list and the
 * recorded messages. The receive tests first write a stored layout to the scale, then press the
 * receive button.
 */
#include "core/tests/FileListTestSupport.h"
#include "layouts/tests/LayoutTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "layouts/ui/LayoutScreens.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/tests/SimScales.h"
#include "transfer/ui/TransferScreens.h"

#include "layouts/ui/Unit_frmlayoutlist.h"
#include "layouts/ui/Unit_frmlayoutlistinput.h"
#include "layouts/ui/Unit_frmlayoutplu.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The stopped clock behind new file numbers: 2026-03-05 12:00:00 becomes 20260305120000, the
// number the adding tests expect. A running clock would make the same-second case depend on
// timing.
const QDateTime Noon(QDate(2026, 3, 5), QTime(12, 0, 0));
// These must stay equal to the numbers written out in the insert of seedFiles, where they belong
// to ids 1, 2 and 3. They ascend with the ids, so file order and id order agree and grid row n
// holds id n + 1.
constexpr qint64 File1 = 20260101000001LL;
constexpr qint64 File2 = 20260101000002LL;
constexpr qint64 File3 = 20260101000003LL;

// A failed QVERIFY2 here marks the running test as failed but returns only from this helper, so
// the caller goes on with the next insert.
void addGroup(QSqlDatabase db, qint64 fileNr, int place, int no, const QString &name, int use)
{
    QSqlQuery q(db);
    q.prepare("insert into layout_group (filenr, position, groupno, groupname, useflag)"
              " values (?, ?, ?, ?, ?)");
    // Values are bound by place, so this order must follow the column list above. The explicit
    // QVariant wrapping gives the mixed integers and text the one element type a braced list
    // needs.
    for (const QVariant &v :
         { QVariant(fileNr), QVariant(place), QVariant(no), QVariant(name), QVariant(use) })
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Group and subgroup together say where a key lives: subgroup 0 is the group's own level. The
// position counts within that level, so the same position can occur again inside a subgroup.
void addKey(QSqlDatabase db, qint64 fileNr, int group, int subgroup, int place, int kind, int plu,
            const QString &caption)
{
    QSqlQuery q(db);
    q.prepare("insert into layout_subgroup_plu (filenr, groupno, subgroupno, position, rectype,"
              " plunr, plunameorsubgroupname) values (?, ?, ?, ?, ?, ?, ?)");
    for (const QVariant &v : { QVariant(fileNr), QVariant(group), QVariant(subgroup),
                               QVariant(place), QVariant(kind), QVariant(plu), QVariant(caption) })
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// A whole layout: 18 groups, three in use (places 2, 1, 5 for groups 3, 7, 12), product keys,
// a subgroup key with two keys inside, captions at the length the tables take.
void addLayout(QSqlDatabase db, qint64 fileNr)
{
    for (int place = 1; place <= 18; ++place) {
        // Unused places get 100 + place, for example 103 for place 3, so the 18 numbers stay
        // distinct and clear of 3, 7 and 12. The used numbers run against the places (7 at place
        // 1, 3 at place 2), which exposes code that mixes up number and place.
        const int no = place == 1 ? 7 : place == 2 ? 3 : place == 5 ? 12 : 100 + place;
        // This name has 14 characters, two more than the scale keeps, so a received copy ends
        // after 八. The comma in the second name and the typographic apostrophe in the third must
        // survive the transfer unchanged.
        const QString name = place == 1 ? QStringLiteral("蔬菜水果一二三四五六七八九十")
                : place == 2            ? QStringLiteral("Meat, fresh")
                : place == 5            ? QStringLiteral("Tom\u2019s")
                                        : QStringLiteral("未命名");
        addGroup(db, fileNr, place, no, name, place == 1 || place == 2 || place == 5 ? 1 : 0);
    }
    addKey(db, fileNr, 7, 0, 1, 1, 1001, QStringLiteral("Apple"));
    // 10 + 10 + 8 = 28 characters, four over the scale's 24 for key captions. Sent and received,
    // it comes back ending in the third 一二三四.
    addKey(db, fileNr, 7, 0, 30, 1, 1002,
           QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八"));
    // Kind 2 marks the subgroup key itself; it carries PLU 0 and the same subgroup number 4 as the
    // keys inside it. It is inserted before the key at position 1, so insertion order differs from
    // position order.
    addKey(db, fileNr, 7, 4, 2, 2, 0, QStringLiteral("Citrus, all"));
    addKey(db, fileNr, 7, 4, 1, 1, 1003, QStringLiteral("Lemon"));
    // The far end of the data: position 144 with an eight-digit PLU number. The line break inside
    // the next caption must likewise come back as it was sent.
    addKey(db, fileNr, 7, 4, 144, 1, 99999999, QStringLiteral(""));
    addKey(db, fileNr, 3, 0, 24, 1, 2001, QStringLiteral("Beef\r\nsteak"));
}

} // namespace

class tst_FrmLayoutList : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    // Declared after the fixture, so it is destroyed first, while the database it was started with
    // still exists.
    SimScales m_sim;

    // Files 1 (entered), 2 (imported) and 3 (received), 1 and 3 with a whole layout.
    void seedFiles()
    {
        testdb::exec(m_fx.db,
                     "insert into layoutlist (id, filenr, datasource, filedesc) values"
                     " (1, 20260101000001, 0, 'a'), (2, 20260101000002, 1, 'b'),"
                     " (3, 20260101000003, 2, 'c')");
        // Rows inserted with explicit ids do not advance the sequence. Setting it to 3 makes the
        // next generated id 4; otherwise a later insert could collide with ids 1 to 3.
        testdb::exec(m_fx.db, "select setval('layoutlist_id_seq', 3)");
        // File 2 is left without groups and keys, so whatever it holds after a receive came from
        // the scale.
        addLayout(m_fx.db, File1);
        addLayout(m_fx.db, File3);
    }

    // Sends the used groups and the keys of a file to scale 1 through the data-file writers.
    void sendLayout(qint64 fileNr)
    {
        // The checks in this helper end the helper, not the calling test: after a failure the
        // caller still runs on, with the scale only partly filled.
        QWidget screen;
        // The answer has to be ready before choose::scales opens the chooser, and the choice has
        // to be made before the first SendToScale, which needs the address written by it.
        answerChooser({ 1 }); // the chooser writes the scales' addresses
        QCOMPARE(choose::scales(&screen), QString("1"));
        QSqlQuery g(m_fx.db);
        // Of the 18 places only the three in use are sent, ordered by group number: 3, 7, 12. Each
        // row carries its position, which lets the receiver put them back at places 2, 1 and 5.
        g.prepare("select groupno, position, groupname from layout_group where filenr = ?"
                  " and useflag = 1 order by groupno");
        g.addBindValue(fileNr);
        QVERIFY(g.exec());
        QueryRowSource groupRows(g);
        const QString groupFile = m_fx.dir.filePath("tmp/g.bin");
        QCOMPARE(WriteLayoutGroupFile(groupRows, groupFile), 0);
        QCOMPARE(DM->SendToScale("1", 1217, groupFile, 1), 0);
        QSqlQuery k(m_fx.db);
        k.prepare("select position, groupno, subgroupno, rectype, plunr, plunameorsubgroupname"
                  " from layout_subgroup_plu where filenr = ? order by groupno, subgroupno,"
                  " position");
        k.addBindValue(fileNr);
        QVERIFY(k.exec());
        QueryRowSource keyRows(k);
        const QString keyFile = m_fx.dir.filePath("tmp/k.bin");
        QCOMPARE(WriteLayoutSubgroupFile(keyRows, keyFile), 0);
        QCOMPARE(DM->SendToScale("1", 1218, keyFile, 1), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmlayoutlist"));
        QVERIFY(m_sim.start(m_fx.db));
        // The clock is set once for the whole class, and cleanupTestCase hands back an empty one
        // so that the fixed time does not outlast these tests.
        form::setFileNrClock([] { return Noon; });
        installScaleChooser();
    }

    void cleanupTestCase() { form::setFileNrClock({}); }

    void init()
    {
        testdb::exec(m_fx.db, "delete from layout_subgroup_plu");
        testdb::exec(m_fx.db, "delete from layout_group");
        testdb::exec(m_fx.db, "delete from layoutlist");
        m_sim.scale.clearTables();
        // A fault stays set until it is replaced, and receiveKeepsLayout ends with the scale
        // silent. Without this reset the next transfer would run into that silence.
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    // The checks in their order, each keeping the dialog as typed and nothing stored.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Both fields are wrong here, and the number's message must win. The later row with a
        // taken number and an unknown source shows the next step of the order: the source is
        // checked before the database is asked about the number.
        QTest::newRow("number before source") << ""
                                              << "x"
                                              << "文件编号输入有误,请在检查后重试!"
                                              << "";
        QTest::newRow("source empty") << "20260305120000"
                                      << ""
                                      << "数据来源选择错误,请重新输入!"
                                      << "cboDataSource";
        // The first character of 录入 alone is refused, so a source has to match a whole entry and
        // not just the start of one.
        QTest::newRow("source part") << "20260305120000"
                                     << "录"
                                     << "数据来源选择错误,请重新输入!"
                                     << "cboDataSource";
        QTest::newRow("source before number taken") << "20260101000002"
                                                    << "其他"
                                                    << "数据来源选择错误,请重新输入!"
                                                    << "cboDataSource";
        // The spaces around 回收 do not stop it from being recognised: the check gets past the
        // source and reaches the number, which file 2 already has.
        QTest::newRow("number taken") << "20260101000002"
                                      << " 回收 "
                                      << "文件编号已经存在,请在检查后重试!"
                                      << "edtNo";
    }
    void saveRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        seedFiles();
        TFrmLayoutListInput dialog(*DM);
        QCOMPARE(dialog.windowTitle(), QString("布局文件"));
        QCOMPARE(dialog.cboDataSource->currentText(), QString("录入"));
        checkSaveRefused(dialog, number, source, message, focus);
        QCOMPARE(scalar(m_fx.db, "select count(*) from layoutlist").toInt(), 3);
    }

    // A new file offers "录入": typing a description and saving stores it without a choice.
    void addWithTheOfferedSource()
    {
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        // Set up before the click because the click runs the modal dialog and comes back only when
        // that is over; code placed after it would be too late to type anything.
        onModalOf<TFrmLayoutListInput>([&](auto *dialog) {
            QCOMPARE(dialog->cboDataSource->currentText(), QString("录入"));
            dialog->edtDesc->setText("水果");
            dialog->btnSave->click();
        });
        frame.btnAppend->click();
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(scalar(m_fx.db, "select datasource || ' ' || filedesc from layoutlist").toString(),
                 QString("0 水果"));
    }

    // Adding stays open with the next number from the clock: within the same second it is the
    // one just saved and the next save is refused; the list comes to the new row. No group is
    // made for the new file.
    void addTwiceInOneSecond()
    {
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        onModalOf<TFrmLayoutListInput>([&](auto *dialog) {
            QCOMPARE(dialog->edtNo->text(), QString("20260305120000"));
            dialog->cboDataSource->setCurrentText("导入");
            // Stored text differs from typed text: outer spaces go and straight apostrophes become
            // U+2019, so this is read back below as Tom’s ’layout’.
            dialog->edtDesc->setText(" Tom's 'layout' ");
            dialog->btnSave->click();
            QVERIFY(dialog->isVisible());
            // After a save the description is cleared while the chosen source stays. With the
            // clock standing still the number is unchanged too, so the second click meets its own
            // first row and gives the single message expected below.
            QCOMPARE(dialog->edtDesc->text(), QString());
            QCOMPARE(dialog->cboDataSource->currentText(), QString("导入"));
            dialog->btnSave->click();
            QVERIFY(dialog->isVisible());
        });
        frame.btnAppend->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|文件编号已经存在,请在检查后重试!|64" }));
        QCOMPARE(scalar(m_fx.db,
                        "select filenr || ' ' || datasource || ' ' || filedesc from layoutlist")
                         .toString(),
                 QString("20260305120000 1 Tom\u2019s \u2019layout\u2019"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from layout_group").toInt(), 0);
        QCOMPARE(frame.currentFileNr(), 20260305120000LL);
        QCOMPARE(frame.lblCount->text(), QString("1"));
    }

    // Modify shows the row, keeps its number (the check never finds the row itself), stores
    // source and description, closes and stays on the row; a source outside 0..2 starts empty.
    void modify_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("storedSource");
        QTest::addColumn<QString>("shownSource");
        QTest::newRow("imported") << 1 << 1 << "导入";
        QTest::newRow("source 7") << 2 << 7 << "";
    }
    void modify()
    {
        QFETCH(int, row);
        QFETCH(int, storedSource);
        QFETCH(QString, shownSource);
        seedFiles();
        // Grid rows count from 0 and ids from 1, hence row + 1: row 2 changes id 3. The update
        // must come before RefreshList, or the dialog would be checked against a value the list
        // had not loaded.
        testdb::exec(m_fx.db,
                     QStringLiteral("update layoutlist set datasource = %1 where id = %2")
                             .arg(storedSource)
                             .arg(row + 1));
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        frame.List->selectRow(row);
        const qint64 fileNr = frame.currentFileNr();
        MsgRecorder msgs;
        bool closed = false;
        onModalOf<TFrmLayoutListInput>([&](auto *dialog) {
            QCOMPARE(dialog->edtNo->text(), QString::number(fileNr));
            QCOMPARE(dialog->cboDataSource->currentText(), shownSource);
            QCOMPARE(dialog->edtDesc->text(), frame.currentValue("filedesc").toString());
            dialog->cboDataSource->setCurrentText("回收");
            dialog->edtDesc->setText("it's new");
            dialog->btnSave->click();
            // Visibility is read inside the handler, while the dialog pointer is valid; after the
            // click returns the dialog may be gone.
            closed = !dialog->isVisible();
        });
        frame.btnModify->click();
        QVERIFY(closed);
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(frame.currentFileNr(), fileNr);
        QCOMPARE(frame.currentValue("filedesc").toString(), QString("it\u2019s new"));
        QCOMPARE(frame.currentValue("datasource").toInt(), 2);
        // Still three rows: the save changed the existing row and did not insert a second one.
        QCOMPARE(scalar(m_fx.db, "select count(*) from layoutlist").toInt(), 3);
    }

    // Delete asks; No keeps all; a failing key delete keeps the groups and the row as well
    // (one transaction); Yes then removes this file's groups, keys and row, no other file's,
    // and the picture folder stays.
    void deleteInOneTransaction()
    {
        seedFiles();
        const QString pics = m_fx.dir.filePath("20260101000001/PLUPics");
        QVERIFY(QDir().mkpath(pics));
        writeFile(pics + "/1001.png", "x");
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        msgs.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|确认要删除当前布局信息吗？|36" }));
        QCOMPARE(groups(m_fx.db, File1).size(), 18);

        // The error is raised inside the database, so the delete fails midway as a real one would.
        // A row trigger fires only if there are rows to delete, which file 1's six keys provide.
        // All 18 groups still being there afterwards shows that the work was rolled back as a
        // whole.
        testdb::exec(m_fx.db,
                     "create function refuse_key_delete() returns trigger language plpgsql as"
                     " $$ begin raise exception 'keys locked'; end $$");
        testdb::exec(m_fx.db,
                     "create trigger refuse_key_delete before delete on layout_subgroup_plu"
                     " for each row execute function refuse_key_delete()");
        msgs.texts.clear();
        msgs.answer = msg::IDYES;
        frame.btnDelete->click();
        // The trigger goes before the function, since PostgreSQL will not drop a function a
        // trigger depends on. Both go before the checks: a failed check returns at once, and a
        // trigger left behind would break the key delete in the next init.
        testdb::exec(m_fx.db, "drop trigger refuse_key_delete on layout_subgroup_plu");
        testdb::exec(m_fx.db, "drop function refuse_key_delete()");
        QCOMPARE(msgs.texts.size(), 2);
        QVERIFY(msgs.texts[1].contains("keys locked"));
        QCOMPARE(groups(m_fx.db, File1).size(), 18);
        QCOMPARE(keys(m_fx.db, File1).size(), 6);
        QCOMPARE(scalar(m_fx.db, "select count(*) from layoutlist").toInt(), 3);

        // The recorder still answers Yes, so this is the same request as before with just the
        // obstacle removed.
        frame.btnDelete->click();
        QCOMPARE(groups(m_fx.db, File1), QStringList());
        QCOMPARE(keys(m_fx.db, File1), QStringList());
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(filenr::text, ' ' order by filenr)"
                        " from layoutlist")
                         .toString(),
                 QString("20260101000002 20260101000003"));
        QCOMPARE(groups(m_fx.db, File3).size(), 18);
        QCOMPARE(keys(m_fx.db, File3).size(), 6);
        QVERIFY(QFileInfo::exists(pics + "/1001.png"));
        // With its row gone the list moves on to the following file, so a current row remains.
        QCOMPARE(frame.currentFileNr(), File2);
    }

    // Edit layout (button and double-click) opens the editor on the current file; without a
    // row nothing opens.
    void editLayout()
    {
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        bool opened = false;
        // Guards the case where nothing should open. If a dialog did appear, the click would sit
        // in its event loop until this timer closed it and set the flag. The wait of 250 ms
        // outlasts the 200 ms timer, so the flag is final when checked and the timer cannot hit
        // the editor opened later.
        QTimer::singleShot(200, [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        frame.btnEditLayout->click();
        QTest::qWait(250);
        QVERIFY(!opened);

        seedFiles();
        frame.RefreshList();
        frame.List->selectRow(2);
        QString seen;
        onModalOf<TFrmLayoutPlu>([&](auto *editor) { seen = editor->FileNr; });
        frame.btnEditLayout->click();
        QCOMPARE(seen, QString("20260101000003"));
        frame.List->selectRow(1);
        onModal([&](QDialog *d) { seen = qobject_cast<TFrmLayoutPlu *>(d)->FileNr; });
        // Emitting the signal by hand does not move the selection as a mouse would, so row 1 is
        // selected first. It is a different file from the button's case, so a leftover value in
        // seen cannot pass.
        emit frame.grid->doubleClicked(frame.RS->index(1, 1));
        QCOMPARE(seen, QString("20260101000002"));
    }

    // The grid: titles, source as text, title sort descending first, RefreshList back in file
    // order, the print with its header.
    void listAndPrint()
    {
        seedFiles();
        testdb::exec(m_fx.db, "update layoutlist set datasource = 7 where id = 3");
        TFrmLayoutList frame(*DM);
        checkFileGrid(frame, { "文件编号", "数据来源", "数据描述" }, File1, File2, File3);
    }

    // The main window's command "智能秤布局管理" finds the frame by its class and refreshes it.
    void registeredFrame()
    {
        seedFiles();
        checkRegisteredFileList<TFrmLayoutList>(registerLayoutScreens, screens::Frame::LayoutList,
                                                3);
    }

    // What is sent comes back: the used groups and the keys of file 1 sent to the scale and
    // received into file 2; captions come back cut to the scale's 12 and 24 characters, the
    // places the scale does not name are unnamed and off.
    void sendThenReceive()
    {
        seedFiles();
        sendLayout(File1);
        QCOMPARE(int(m_sim.scale.records(1217).size()), 3);
        QCOMPARE(int(m_sim.scale.records(1218).size()), 6);

        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        // The key is the row's id, so this selects file 2, the one without a layout.
        QVERIFY(frame.List->selectKey(2));
        MsgRecorder msgs;
        const auto seen = answerChooser({ 1 });
        frame.btnRecv->click();
        QVERIFY(seen->singleMode);
        QCOMPARE(msgs.texts, LayoutReceivedTexts);
        QCOMPARE(groups(m_fx.db, File2),
                 receivedGroups({ { 1, QString("1|7|蔬菜水果一二三四五六七八|1") },
                                  { 2, QString("2|3|Meat, fresh|1") },
                                  { 5, QString("5|12|Tom\u2019s|1") } }));
        QCOMPARE(keys(m_fx.db, File2),
                 QStringList({ "3|0|24|1|2001|Beef\r\nsteak", "7|0|1|1|1001|Apple",
                               "7|0|30|1|1002|一二三四五六七八九十一二三四五六七八九十一二三四",
                               "7|4|1|1|1003|Lemon", "7|4|2|2|0|Citrus, all",
                               "7|4|144|1|99999999|" }));
        QVERIFY(frame.pnlWait->isHidden());
        // File 2 was seeded with source 1 and keeps it: receiving a layout does not turn the
        // source into 2, the value of 回收.
        QCOMPARE(frame.currentValue("datasource").toInt(), 1);
        QVERIFY(QFileInfo::exists(m_fx.dir.filePath("tmp/RecvGroup.layout")));
        QVERIFY(QFileInfo::exists(m_fx.dir.filePath("tmp/RecvSubGroupPlu.layout")));
    }

    // A key line the database refuses is left out alone: the other lines are stored, and the
    // receive says that decoding failed rather than success.
    void receiveWithRefusedLine()
    {
        seedFiles();
        sendLayout(File1);
        testdb::exec(m_fx.db,
                     "create or replace function refuse_key() returns trigger language plpgsql"
                     " as $$ begin raise exception 'key refused'; end $$");
        // Created after seedFiles and sendLayout because seeding itself inserts PLU 1002 and would
        // be refused. The condition limits the refusal to one of the six received keys.
        testdb::exec(m_fx.db,
                     "create trigger refuse_key before insert on layout_subgroup_plu for each row"
                     " when (new.plunr = 1002) execute function refuse_key()");
        // A failed check leaves the test early, so the trigger is dropped by a destructor, which
        // runs on that path too. Left in place it would refuse PLU 1002 when a later test seeds
        // its files.
        struct DropTrigger
        {
            QSqlDatabase db;
            ~DropTrigger()
            {
                testdb::exec(db, "drop trigger if exists refuse_key on layout_subgroup_plu");
            }
        } dropTrigger{ m_fx.db };

        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        QVERIFY(frame.List->selectKey(2));
        MsgRecorder msgs;
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(msgs.texts,
                 QStringList({ LayoutReceivedTexts.first(), "提示|回收布局数据解码失败！|64" }));
        // Five of six keys are stored, including those after the refused one. PostgreSQL rejects
        // further statements in a transaction after an error, so one refused line must not share
        // its fate with the others.
        QCOMPARE(keys(m_fx.db, File2),
                 QStringList({ "3|0|24|1|2001|Beef\r\nsteak", "7|0|1|1|1001|Apple",
                               "7|4|1|1|1003|Lemon", "7|4|2|2|0|Citrus, all",
                               "7|4|144|1|99999999|" }));
        QCOMPARE(groups(m_fx.db, File2),
                 receivedGroups({ { 1, QString("1|7|蔬菜水果一二三四五六七八|1") },
                                  { 2, QString("2|3|Meat, fresh|1") },
                                  { 5, QString("5|12|Tom\u2019s|1") } }));
        QVERIFY(frame.pnlWait->isHidden());
    }

    // A receive that does not get both tables keeps the file's layout: a silent scale gives the
    // failure after a bounded wait. No to the question, a cancelled chooser or no file change
    // nothing.
    void receiveKeepsLayout()
    {
        seedFiles();
        // Taken before the first attempt and compared after the failures, so the refused and
        // cancelled attempts are covered by the same comparison.
        const QStringList oldGroups = groups(m_fx.db, File1);
        const QStringList oldKeys = keys(m_fx.db, File1);
        TFrmLayoutList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;

        msgs.answer = msg::IDNO;
        answerChooser({ 1 });
        frame.btnRecv->click();
        // The chooser comes before the question: the cancelled second attempt asks nothing, so the
        // two clicks leave one message.
        answerChooser({}, false);
        frame.btnRecv->click();
        QCOMPARE(msgs.texts,
                 QStringList({ "提示|回收布局时系统将自动清空当前文件中的布局信息！\n\n是否继续？|"
                               "36" }));

        msgs.texts.clear();
        msgs.answer = msg::IDYES;
        m_sim.scale.setFault(transfer::sim::Fault::Silent);
        QVERIFY(timedChosenClick(frame.btnRecv, { 1 }) < 15000);
        QCOMPARE(msgs.texts.last(), QString("提示|回收布局失败！|64"));
        QCOMPARE(groups(m_fx.db, File1), oldGroups);
        QCOMPARE(keys(m_fx.db, File1), oldKeys);
        // In a full run sendThenReceive has left this file behind and init does not remove it. Its
        // absence shows that a failed receive leaves no old download that could be taken for a new
        // one.
        QVERIFY(!QFileInfo::exists(m_fx.dir.filePath("tmp/RecvGroup.layout")));

        // A scale without a listener fails the same way.
        msgs.texts.clear();
        answerChooser({ 2 });
        frame.btnRecv->click();
        QCOMPARE(msgs.texts.last(), QString("提示|回收布局失败！|64"));
        QCOMPARE(keys(m_fx.db, File1), oldKeys);

        msgs.texts.clear();
        testdb::exec(m_fx.db, "delete from layoutlist");
        frame.RefreshList();
        frame.btnRecv->click();
        // The exact list shows that without a file the command stops at this message, before the
        // question about clearing the layout.
        QCOMPARE(msgs.texts, QStringList({ "提示|先选择一个待存放数据的文件！|64" }));
    }
};

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_FrmLayoutList)
#include "tst_frmlayoutlist.moc"
