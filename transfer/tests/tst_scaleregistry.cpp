/*
 * Checks how scales enter the scaleinfo table, how they are changed, deleted and printed, and that
 * ScaleAddress.ini follows the table. The entry tests fill in the input dialog directly, while the
 * others press the buttons of the list screen and compare table, grid and file. Each test starts
 * with an empty table, but the program folder is shared, so files written by one test are still
 * there for the next unless it removes them. The failure tests use an unreadable table, a refused
 * commit and a full disk, and expect the old data to survive each of them.
 */
#include "UiTestSupport.h"

#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"
#include "transfer/ui/Unit_frmipaddress.h"
#include "transfer/ui/Unit_frmipaddressinput.h"
#include "transfer/ui/Unit_frmscalemenulist.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include "tests/support/SmallDisk.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>

class tst_ScaleRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.start("tst_scaleregistry")); }
    void init() { sql("delete from scaleinfo"); }

    void normalizeScaleIp_data();
    void normalizeScaleIp();
    void singleEntry_data();
    void singleEntry();
    void batchEntry_data();
    void batchEntry();
    void modelNamesAndModify();
    void commandsKeepAddressFile();
    void unreadableListKeepsAddressFile();
    void deleteRefusedAtCommitKeepsScales();
    void unsavedAddressFileIsSaid();
    void printShowsTheListWithoutSelection();
    void scaleMenuPicture();

private:
    QString appPath() const { return m_folder.dir.path(); }
    ProgramFolder m_folder;
};

// An empty expected text means that the address is refused.
void tst_ScaleRegistry::normalizeScaleIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");
    QTest::newRow("leading zeros") << "192.168.001.010"
                                   << "192.168.1.10";
    QTest::newRow("blanks around parts") << " 10 . 0. 0 .7 "
                                         << "10.0.0.7";
    QTest::newRow("255 in a part") << "192.168.1.255"
                                   << "";
    QTest::newRow("three parts") << "192.168.1"
                                 << "";
    QTest::newRow("empty part") << "192.168..1"
                                << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    // Eleven digits do not fit a 32-bit integer, so the conversion has to fail instead of wrapping
    // round to some valid part.
    QTest::newRow("too long a number") << "99999999999.1.1.1"
                                       << "";
    // Normalising judges the form alone. The same address is refused later, when it is saved, as
    // the invalid rows of singleEntry_data show.
    QTest::newRow("all zero is well-formed") << "0.0.0.0"
                                             << "0.0.0.0";
}

void tst_ScaleRegistry::normalizeScaleIp()
{
    QFETCH(QString, text);
    QFETCH(QString, normal);
    TFrmIpAddressInput dlg(*DM);
    QCOMPARE(dlg.NormalizeScaleIp(text), normal);
}

void tst_ScaleRegistry::singleEntry_data()
{
    QTest::addColumn<QString>("scaleNo");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("message"); // empty: stored
    // Object name of the field that must have the focus after a refusal; not checked for rows that
    // are stored.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("rows");
    // The one scale that singleEntry registers beforehand. A refused entry must leave exactly this
    // behind.
    const QStringList before = { "1@192.168.1.10" };
    QTest::newRow("stored in normal form")
            << "5"
            << "192.168.001.011"
            << ""
            << "edtScaleNo" << QStringList{ "1@192.168.1.10", "5@192.168.1.11" };
    // Highest number allowed. After the save the number field moves on to 256, which a further
    // save would refuse like the row for 256 below.
    QTest::newRow("255 accepted") << "255"
                                  << "10.0.0.25"
                                  << ""
                                  << "edtScaleNo"
                                  << QStringList{ "1@192.168.1.10", "255@10.0.0.25" };
    QTest::newRow("scale 0") << "0"
                             << "10.0.0.25"
                             << "秤号输入有误,请重新输入!"
                             << "edtScaleNo" << before;
    QTest::newRow("scale 256") << "256"
                               << "10.0.0.25"
                               << "秤号输入有误,请重新输入!"
                               << "edtScaleNo" << before;
    QTest::newRow("number registered") << "1"
                                       << "10.0.0.25"
                                       << "秤号已经存在,请在检查后重试!"
                                       << "edtScaleNo" << before;
    QTest::newRow("empty address") << "2"
                                   << ""
                                   << "IP地址不能为空,请重新输入!"
                                   << "edtScaleIP" << before;
    // The first two have no normal form. The third has one and is refused all the same, so the
    // save needs a check of its own beyond normalising.
    for (const char *bad : { "192.168.1.255", "192.168.1", "0.0.0.0" })
        QTest::newRow(qPrintable(QString("invalid %1").arg(bad)))
                << "2" << bad << "输入的秤地址不合法,请在检查后重试!"
                << "edtScaleIP" << before;
    // The last part 010 becomes 10, which scale 1 already uses. Comparing the typed text with the
    // table would miss this duplicate.
    QTest::newRow("normalises to a registered address") << "2"
                                                        << "192.168.1.010"
                                                        << "秤地址已经存在,请在检查后重试!"
                                                        << "edtScaleIP" << before;
}

// Runs one entry through the Save button. The table is compared in either case; then a stored row
// is checked for the state of the dialog and the saved defaults, a refused one for its message and
// focus.
void tst_ScaleRegistry::singleEntry()
{
    QFETCH(QString, scaleNo);
    QFETCH(QString, ip);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, rows);
    addScale(1, "192.168.1.10");

    TFrmIpAddressInput dlg(*DM);
    int changed = 0;
    // Counts calls and checks the flag in one number: a call with toLast adds 1, one without adds
    // 100. A total of 1 therefore means one call with the flag set.
    dlg.ListChanged = [&](int, bool toLast) { changed += toLast ? 1 : 100; };
    dlg.show();
    // The focus checks need an active window; without one QApplication has no focus widget to ask.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.edtScaleNo->setText(scaleNo);
    dlg.edtScaleIP->setText(ip);
    // The blanks are there on purpose: the table must end up with the bare "note".
    dlg.edtNotes->setText("  note ");
    MsgRecorder rec;
    dlg.btnSave->click();

    QCOMPARE(scaleRows(), rows);
    if (message.isEmpty()) {
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n')));
        QCOMPARE(changed, 1);
        // Ready for the next scale: number + 1, note cleared, address kept, dialog open.
        QCOMPARE(dlg.edtScaleNo->text(), QString::number(scaleNo.toInt() + 1));
        QVERIFY(dlg.edtNotes->text().isEmpty());
        // The field keeps the address as typed, zeros included, although the table holds the
        // normal form.
        QCOMPARE(dlg.edtScaleIP->text(), ip);
        QVERIFY(dlg.isVisible());
        QSqlQuery q(DM->conn);
        // The test never touched port or type, so 3001 and 2 are what the dialog fills in by
        // itself.
        q.exec("select notes, port, scaletypeno from scaleinfo where scaleno = " + scaleNo);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("note"));
        QCOMPARE(q.value(1).toInt(), 3001);
        QCOMPARE(q.value(2).toInt(), 2);
    } else {
        QCOMPARE(rec.texts, QStringList{ "提示|" + message + "|64" });
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(changed, 0);
    }
}

// A batch gives numbers, counted up from startNo, to the addresses from the last part of startIp
// up to endOctet. batchEntry registers number 11 and the address ending in 101 beforehand, and the
// conflicts below come from those two.
void tst_ScaleRegistry::batchEntry_data()
{
    QTest::addColumn<QString>("startNo");
    QTest::addColumn<QString>("startIp");
    QTest::addColumn<int>("endOctet");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("messages");
    // Range 100 to 103: 100 gets number 10, 101 is already registered and 11 is taken, so 102 gets
    // 12 and 103 gets 13. Conflicts inside the range are passed over without a message.
    QTest::newRow("skips a registered address and a taken number")
            << "10"
            << "192.168.1.100" << 103
            << QStringList{ "10@192.168.1.100", "12@192.168.1.102", "13@192.168.1.103" }
            << QStringList();
    // The range from 120 to 110 is empty: nothing is stored and nothing is said.
    QTest::newRow("start octet above the range end")
            << "10"
            << "192.168.1.120" << 110 << QStringList() << QStringList();
    // Number 254 is stored for 100 and then the batch stops with the message, though the range
    // runs on to 105.
    QTest::newRow("254 reaches the limit")
            << "254"
            << "192.168.1.100" << 105 << QStringList{ "254@192.168.1.100" }
            << QStringList{ "提示|秤号已达上限！|64" };
    QTest::newRow("255 reaches the limit")
            << "255"
            << "192.168.1.100" << 105 << QStringList{ "255@192.168.1.100" }
            << QStringList{ "提示|秤号已达上限！|64" };
    // A conflict at the very start is an error, unlike one further on: it is reported and the
    // whole batch is left undone.
    QTest::newRow("start number registered")
            << "11"
            << "192.168.1.100" << 105 << QStringList()
            << QStringList{ "提示|秤号已经存在,请在检查后重试!|64" };
    QTest::newRow("start address registered")
            << "20"
            << "192.168.1.101" << 105 << QStringList()
            << QStringList{ "提示|秤地址已经存在,请在检查后重试!|64" };
}

void tst_ScaleRegistry::batchEntry()
{
    QFETCH(QString, startNo);
    QFETCH(QString, startIp);
    QFETCH(int, endOctet);
    QFETCH(QStringList, added);
    QFETCH(QStringList, messages);
    // Each of the two scales blocks one thing only: the first a number, with an address outside
    // the range, the second an address, with a number out of the way.
    addScale(11, "10.1.1.1");
    addScale(30, "192.168.1.101");
    const QStringList before = scaleRows();

    TFrmIpAddressInput dlg(*DM);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(dlg.rb02->isVisible());
    dlg.rb02->click();
    QVERIFY(dlg.pnlBatch->isVisible());
    QVERIFY(!dlg.pnlSingle->isVisible());
    dlg.edtScaleNo1->setText(startNo);
    dlg.edtIPA->setText(startIp);
    dlg.spinIP->setValue(endOctet);
    // Type 4 and port 3005 differ from the dialog's defaults, so the count at the end can tell
    // that the batch rows took their values from these fields.
    dlg.cboScaleTypeNo->setCurrentIndex(4);
    dlg.edtPort->setText("3005");
    MsgRecorder rec;
    dlg.btnSave->click();

    QCOMPARE(rec.texts, messages);
    // Taking away the rows that were there before leaves just what the batch added.
    QStringList now = scaleRows();
    for (const QString &r : before)
        now.removeOne(r);
    QCOMPARE(now, added);
    QSqlQuery q(DM->conn);
    q.exec("select count(*) from scaleinfo where scaletypeno = 4 and port = 3005");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), int(added.size()));
    QVERIFY(dlg.isVisible());
}

// Covers how a model number is shown in the grid and in the dialog, for one with a name (6) and
// one without (11), and then a change that moves a scale to another number.
void tst_ScaleRegistry::modelNamesAndModify()
{
    addScale(1, "10.0.0.1", 6);
    addScale(2, "10.0.0.2", 11);
    TFrmIpAddress frame(*DM);
    // Watches the model for as long as the test runs and fails it when signals and contents do not
    // agree, for instance after the row is renumbered.
    QAbstractItemModelTester tester(frame.listModel());
    frame.show();
    auto *model = frame.listModel();
    const int typeCol = model->columnOf("scaletypeno");
    QCOMPARE(model->index(0, typeCol).data().toString(), QString("TK00-H-W5210"));
    QCOMPARE(model->index(1, typeCol).data().toString(), QString("11"));
    QCOMPARE(model->headerData(typeCol, Qt::Horizontal).toString(), QString("秤类型"));
    // Column 0 is the hidden key, which is why the tests here address rows through column 1.
    QVERIFY(frame.grid1->isColumnHidden(0));

    // Index 6 shows the dialog's own item text.
    frame.grid1->setCurrentIndex(model->index(0, 1));
    QString combo;
    onModal<TFrmIpAddressInput>([&](TFrmIpAddressInput *d) {
        combo = d->cboScaleTypeNo->currentText();
        d->btnCancel->click();
    });
    frame.btnModify->click();
    // Grid and dialog have separate texts for the same model: index 6 ends in W5210 in the grid
    // and in W5211 in the dialog.
    QCOMPARE(combo, QString("TK00-H-W5211"));

    // An unknown model opens with an empty box; saving asks for a model until one is chosen.
    // The number may change while modifying: the row is renumbered.
    frame.grid1->setCurrentIndex(model->index(1, 1));
    // Has to exist before the dialog opens, as the callback reads the first message while the
    // dialog is still up.
    MsgRecorder rec;
    QStringList seen;
    onModal<TFrmIpAddressInput>([&](TFrmIpAddressInput *d) {
        // The "0" expected for rb02 means that batch entry is not offered while a scale is being
        // modified.
        seen << d->windowTitle() << QString::number(d->rb02->isVisible())
             << d->cboScaleTypeNo->currentText() << d->edtScaleIP->text();
        // This save is refused and leaves the dialog open, so the same callback can correct the
        // fields and save again.
        d->btnSave->click();
        seen << rec.texts.value(0);
        d->cboScaleTypeNo->setCurrentIndex(9);
        d->edtScaleNo->setText("7");
        d->edtScaleIP->setText("10.0.0.020");
        d->btnSave->click();
    });
    frame.btnModify->click();
    QCOMPARE(seen,
             QStringList({ "秤IP地址录入", "0", "", "10.0.0.2",
                           "提示|秤类型选择有误,请重新选择!|64" }));
    // Number 2 is gone and 7 is there: the row was changed, not added a second time.
    QCOMPARE(scaleRows(), QStringList({ "1@10.0.0.1", "7@10.0.0.20" }));
    QCOMPARE(model->fieldValue(frame.grid1->currentIndex().row(), "scaleno").toInt(), 7);
    // iniMismatch gives an empty text when the file lists exactly these scales in this order.
    QCOMPARE(iniMismatch(appPath(), "1,7"), QString());
}

// Walks through the screen's commands in one go, each step building on the rows left by the one
// before, and compares the address file after each change. Row positions used further down rely on
// the grid being sorted upwards by number.
void tst_ScaleRegistry::commandsKeepAddressFile()
{
    // A file left by older runs: a stale 255 section, a Depart key, a foreign section.
    writeFile(m_folder.path("ScaleAddress.ini"),
              "[Other]\r\nKeep=1\r\n[3]\r\nIP=1.1.1.1\r\nDepart=x\r\n[255]\r\nIP=9.9.9.9\r\n");
    // Added as 3, 1, 2, so the order expected below can only come from sorting.
    addScale(3, "10.0.0.3", 1);
    addScale(1, "10.0.0.1", 12); // no model name
    addScale(2, "10.0.0.2");

    TFrmIpAddress frame(*DM);
    frame.show();
    // Opening the screen is enough to bring the file up to date; no button has been pressed yet.
    QCOMPARE(iniMismatch(appPath(), "1,2,3"), QString());
    QCOMPARE(ProfileIni(m_folder.path("ScaleAddress.ini")).readString("Other", "Keep", ""),
             QString("1"));
    QCOMPARE(frame.findChild<QLabel *>("lblCount")->text(), QString("3"));

    // Title click: descending first; the file lists the scales in the grid's order.
    const int noCol = frame.listModel()->columnOf("scaleno");
    emit frame.grid1->horizontalHeader()->sectionClicked(noCol);
    QCOMPARE(frame.listModel()->fieldValue(0, "scaleno").toInt(), 3);
    // Written by hand, so the check does not depend on whether sorting alone touches the file.
    frame.WriteScaleAddressIni();
    QCOMPARE(iniMismatch(appPath(), "3,2,1"), QString());
    // The second click sorts upwards again, which the rows picked for deletion below depend on.
    emit frame.grid1->horizontalHeader()->sectionClicked(noCol);
    QCOMPARE(frame.listModel()->fieldValue(0, "scaleno").toInt(), 1);

    // Add through the dialog, then leave it.
    onModal<TFrmIpAddressInput>([](TFrmIpAddressInput *d) {
        d->edtScaleNo->setText("4");
        d->edtScaleIP->setText("10.0.0.4");
        d->btnSave->click();
        // Saving leaves the dialog open for the next scale, so it takes Cancel to end the modal
        // call.
        d->btnCancel->click();
    });
    frame.btnAppend->click();
    QCOMPARE(registryNos(), QString("1,2,3,4"));
    QCOMPARE(frame.listModel()->fieldValue(frame.grid1->currentIndex().row(), "scaleno").toInt(),
             4);
    QCOMPARE(iniMismatch(appPath(), "1,2,3,4"), QString());

    // Delete the selected rows (answered Yes).
    MsgRecorder rec;
    frame.grid1->clearSelection();
    // Rows 1 and 3 are scales 2 and 4: two rows that are not neighbours.
    frame.grid1->selectionModel()->select(frame.listModel()->index(1, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.grid1->selectionModel()->select(frame.listModel()->index(3, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Makes scale 1 the current row without selecting it. It must survive, which shows that a
    // selection takes precedence over the current row.
    frame.grid1->selectionModel()->setCurrentIndex(frame.listModel()->index(0, 1),
                                                   QItemSelectionModel::NoUpdate);
    frame.btnDelete->click();
    QCOMPARE(rec.texts, QStringList{ "提示|确认要删除选中的记录吗？|36" });
    QCOMPARE(registryNos(), QString("1,3"));
    QCOMPARE(frame.listModel()->fieldValue(frame.grid1->currentIndex().row(), "scaleno").toInt(),
             1);
    QCOMPARE(iniMismatch(appPath(), "1,3"), QString());

    // Without a selection the current row goes; No keeps it, and the file is rewritten anyway.
    frame.grid1->clearSelection();
    frame.grid1->selectionModel()->setCurrentIndex(frame.listModel()->index(1, 1),
                                                   QItemSelectionModel::NoUpdate);
    rec.texts.clear();
    // With No the row must stay; the same click is then repeated with Yes.
    rec.answer = msg::IDNO;
    frame.btnDelete->click();
    QCOMPARE(registryNos(), QString("1,3"));
    rec.answer = msg::IDYES;
    frame.btnDelete->click();
    // Entry 0 is the question answered with No, entry 1 the one answered with Yes. The wording
    // differs from the question for selected rows.
    QCOMPARE(rec.texts.value(1), QString("提示|确认要删除当前的记录行吗？|36"));
    QCOMPARE(registryNos(), QString("1"));
    QCOMPARE(iniMismatch(appPath(), "1"), QString());

    // The scale finder is not there yet: the button only rewrites the file.
    sql("insert into scaleinfo (scaleno, scaleip) values (9, '10.0.0.9')");
    // Scale 9 went into the table behind the screen's back, so it reaches the file only if the
    // button reads the list again first.
    frame.btnFind->click();
    QCOMPARE(iniMismatch(appPath(), "1,9"), QString());

    // Without the label editor's folder the copy is left undone, silently.
    QVERIFY(QDir(m_folder.path("Tagsmith")).removeRecursively());
    rec.texts.clear();
    frame.WriteScaleAddressIni();
    QVERIFY(rec.texts.isEmpty());
    QVERIFY(!QFile::exists(m_folder.path("Tagsmith/ScaleAddress.ini")));
    // Puts the folder back for the tests that follow in the same program folder.
    QVERIFY(QDir(appPath()).mkpath("Tagsmith"));
}

// A list that cannot be read is no empty registry: the address file keeps its scales, or every
// transfer would find no scale until the list is read again.
void tst_ScaleRegistry::unreadableListKeepsAddressFile()
{
    addScale(1, "10.0.0.1", 1);
    addScale(2, "10.0.0.2", 1);
    TFrmIpAddress frame(*DM);
    frame.show();
    QCOMPARE(iniMismatch(appPath(), "1,2"), QString());

    MsgRecorder rec;
    // Renaming the table makes the next read fail while the connection itself stays usable.
    sql("alter table scaleinfo rename to scaleinfo_away");
    // A failing check returns early; without this guard the later tests would find no scaleinfo
    // table.
    auto back = qScopeGuard([] { sql("alter table scaleinfo_away rename to scaleinfo"); });
    frame.btnFind->click();
    // Makes sure that the read really failed, or the unchanged file would prove nothing.
    QVERIFY(frame.listModel()->lastError().isValid());
    // Dismissed before renaming by hand, because a second rename at the end of the scope would
    // fail.
    back.dismiss();
    sql("alter table scaleinfo_away rename to scaleinfo");
    QCOMPARE(iniMismatch(appPath(), "1,2"), QString());
}

// A delete of several scales that the database refuses only at its commit (a deferred check)
// is said, every scale stays in the registry, the list and the address file.
void tst_ScaleRegistry::deleteRefusedAtCommitKeepsScales()
{
    addScale(1, "10.0.0.1");
    addScale(2, "10.0.0.2");
    addScale(3, "10.0.0.3");
    sql("create or replace function tst_keep_scale() returns trigger language plpgsql as "
        "$$ begin raise exception 'scale % is still in use', old.scaleno; end $$");
    // Being deferred, the trigger does not run with the delete statements, which therefore
    // succeed. It raises its error when the transaction commits.
    sql("create constraint trigger tst_keep_scale after delete on scaleinfo deferrable "
        "initially deferred for each row execute function tst_keep_scale()");
    // Must run however the test ends: with the trigger in place, the delete in init would be
    // refused for each later test that left scales behind.
    auto drop = qScopeGuard([] { sql("drop trigger if exists tst_keep_scale on scaleinfo"); });
    TFrmIpAddress frame(*DM);
    frame.show();
    QCOMPARE(iniMismatch(appPath(), "1,2,3"), QString());
    for (int r : { 0, 2 })
        frame.grid1->selectionModel()->select(frame.listModel()->index(r, 1),
                                              QItemSelectionModel::Select
                                                      | QItemSelectionModel::Rows);
    MsgRecorder rec;
    frame.btnDelete->click();
    // The question first, then the error, which has to carry the database's own text from the
    // trigger.
    QCOMPARE(rec.texts.size(), 2);
    QCOMPARE(rec.texts.at(0), QString("提示|确认要删除选中的记录吗？|36"));
    QVERIFY2(rec.texts.at(1).contains("数据库操作失败") && rec.texts.at(1).contains("still in use"),
             qPrintable(rec.texts.at(1)));
    QCOMPARE(registryNos(), QString("1,2,3"));
    QCOMPARE(frame.listModel()->rowCount(), 3);
    QCOMPARE(iniMismatch(appPath(), "1,2,3"), QString());
}

// ScaleAddress.ini on a full disk: the registry screen says so and the old file stays whole; the
// chooser says so too and does not let the send go ahead with addresses the registry no longer
// holds. Once there is room, the same OK writes the file and the send goes ahead.
void tst_ScaleRegistry::unsavedAddressFileIsSaid()
{
    testdisk::SmallDisk disk(64);
    QVERIFY2(disk.mounted(), qPrintable(disk.error()));
    const QString folder = QFileInfo(disk.filePath("x")).absolutePath();
    // Points the program at the small disk for this test alone; the guard puts the old path back
    // even when a check fails.
    const QString oldAppPath = DM->AppPath;
    DM->AppPath = folder + '/';
    auto restore = qScopeGuard([&] { DM->AppPath = oldAppPath; });
    QVERIFY(QDir(folder).mkpath("Tagsmith"));
    // Lists scale 1 only, while the table gets two, so any write that went through would change
    // the file.
    const QByteArray old = "[1]\r\nIP=10.0.0.1\r\nPort=3001\r\nResult=-1\r\n[Scale]\r\n"
                           "ScaleNoList=1\r\n";
    writeFile(folder + "/ScaleAddress.ini", old);
    writeFile(folder + "/Tagsmith/ScaleAddress.ini", old);
    addScale(1, "10.0.0.1");
    addScale(2, "10.0.0.2");
    // Filled last, since the folder and the old files still needed room.
    QVERIFY(disk.fill());

    const QString said = "提示|电子秤地址文件保存失败,请在检查后重试!\n"
            + QDir::toNativeSeparators(folder + "/ScaleAddress.ini");
    MsgRecorder rec;
    {
        TFrmIpAddress frame(*DM);
        frame.show();
        // There are two copies of the file, but the user gets a single message.
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY2(rec.texts.at(0).startsWith(said), qPrintable(rec.texts.at(0)));
        // 0x30 prints as 48. Start and end of the message are pinned, whatever stands between them
        // is left open.
        QVERIFY(rec.texts.at(0).endsWith(QString("|%1").arg(0x30)));
        QCOMPARE(readFile(folder + "/ScaleAddress.ini"), old);
        QCOMPARE(readFile(folder + "/Tagsmith/ScaleAddress.ini"), old);
    }

    rec.texts.clear();
    // Shown with show() and not run as a modal call, so the test can press OK, look at the still
    // open dialog and press OK again.
    TFrmSelectScale chooser(*DM);
    chooser.show();
    grid::ListModel *m = chooser.listModel();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->fieldValue(r, "scaleno").toInt() == 2)
            emit chooser.grid1->clicked(m->index(r, 2));
    chooser.btnConfirm->click();
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY2(rec.texts.at(0).startsWith(said), qPrintable(rec.texts.at(0)));
    QVERIFY(chooser.isVisible());
    // Rejected is also the value a dialog starts with, so together with being visible it means
    // that the dialog was not closed at all.
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
    QCOMPARE(readFile(folder + "/ScaleAddress.ini"), old);

    // Deleting the filler makes room again. The mark on scale 2 is not set anew, so it has to
    // outlast the failed attempt.
    QVERIFY(QFile::remove(disk.filePath("filler")));
    rec.texts.clear();
    chooser.btnConfirm->click();
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(chooser.SelScaleNos, QString("2"));
    // Scale 2 alone was chosen, yet the file lists both: it holds the whole registry, not the
    // selection.
    QCOMPARE(iniMismatch(folder, "1,2"), QString());
}

// The registry prints through the shared grid preview: the scales as listed, with row selection
// off while the preview is open and back on afterwards.
void tst_ScaleRegistry::printShowsTheListWithoutSelection()
{
    // Added in reverse, so that the order in the output shows the sorting of the list.
    addScale(2, "10.0.0.2");
    addScale(1, "10.0.0.1");
    TFrmIpAddress screen(*DM);
    bool shown = false;
    // Starts with the wrong value, so the check fails if the timer never gets to run.
    QAbstractItemView::SelectionMode during = QAbstractItemView::ExtendedSelection;
    QString html;
    // The click on btnPrint returns only when the preview is closed. A timer queued beforehand
    // fires inside the preview's own event loop, where the state can be read and the preview
    // closed.
    QTimer::singleShot(0, &screen, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        shown = preview != nullptr;
        during = screen.grid1->selectionMode();
        html = grid::gridToHtml(screen.grid1);
        if (preview)
            preview->reject();
    });
    screen.btnPrint->click();
    QVERIFY(shown);
    QCOMPARE(during, QAbstractItemView::NoSelection);
    // The test for 0 or more is needed, as a missing first address gives -1, which is less than
    // any position.
    QVERIFY(html.indexOf("10.0.0.1") >= 0 && html.indexOf("10.0.0.1") < html.indexOf("10.0.0.2"));
    QVERIFY(!html.contains("<th>ID</th>")); // the hidden key column is not printed
    QCOMPARE(screen.grid1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The picture of the scales' menu: shown when it is there; when it is missing the window says
// so and names the file instead of staying blank.
void tst_ScaleRegistry::scaleMenuPicture()
{
    const QString path = m_folder.dir.filePath("menulist.jpg");
    // Removes a picture left in the folder, so the first window really finds none.
    QFile::remove(path);
    {
        TFrmScaleMenuList missing(*DM);
        missing.show();
        QVERIFY(missing.Image1->pixmap().isNull());
        QVERIFY2(missing.Image1->text().contains("menulist.jpg"),
                 qPrintable(missing.Image1->text()));
    }
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(path, "JPG"));
    TFrmScaleMenuList shown(*DM);
    shown.show();
    // Compares the size alone, as JPEG does not keep pixels exactly. The picture must be shown
    // unscaled.
    QCOMPARE(shown.Image1->pixmap().size(), QSize(40, 30));
    QVERIFY(shown.Image1->text().isEmpty());
    QFile::remove(path);
}

QTEST_MAIN(tst_ScaleRegistry)
#include "tst_scaleregistry.moc"
