/*
 * Works the scale chooser dialog and the department list through their own widgets and checks what
 * ends up in the result fields, the database and the ini file. Before each test function and data
 * row, init() registers scales 1, 2, 3 and 5 afresh. A test hands a callback to onModal first,
 * because exec() or the button click that opens the dialog blocks; the callback then marks rows
 * and closes the dialog from inside. Results are compared after that call returns.
 */
#include "UiTestSupport.h"

#include "core/ui/ListScreen.h"
#include "transfer/ui/Unit_frmdeptscale.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Clicks the row of a scale number in the chooser's grid.
void clickScale(TFrmSelectScale *d, int scaleNo)
{
    grid::ListModel *m = d->listModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        // Rows are found by scale number, not position, since the fixture inserts them out of
        // order.
        if (m->fieldValue(r, "scaleno").toInt() == scaleNo) {
            emit d->grid1->clicked(m->index(r, 2));
            return;
        }
    }
    // Ends the whole program. A QVERIFY here would return from this helper alone, and the caller
    // would go on clicking with the wrong marks.
    qFatal("scale %d not listed", scaleNo);
}

// The scale numbers the chooser shows marked, and what the mark column displays for them.
QString markedScales(TFrmSelectScale *d)
{
    // The numbers are joined in row order, so comparing with "1,2,3,5" also checks that the grid
    // sorts scales inserted as 3, 1, 2, 5.
    grid::ListModel *m = d->listModel();
    const int markCol = m->columnOf("selflag");
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString shown = m->index(r, markCol).data().toString();
        if (!shown.isEmpty()) {
            // Any other text in the mark column comes back as the result, so the caller's
            // comparison fails and prints it.
            if (shown != QString(QChar(0x2714)))
                return "bad mark " + shown;
            out << m->fieldValue(r, "scaleno").toString();
        }
    }
    return out.join(',');
}

} // namespace

class tst_SelectScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.start("tst_selectscale"));
        // The department columns belong to the product departments; make sure they exist.
        sql("alter table departmentinfo add column if not exists departmentno integer");
        sql("alter table departmentinfo add column if not exists departmentname text");
        // With the default, rows that already exist get an empty list instead of null.
        sql("alter table departmentinfo add column if not exists scalenolist text not null "
            "default ''");
    }
    void init()
    {
        // Qt Test calls init() before each data row as well, so a list stored by one row can't
        // leak into the next.
        sql("delete from scaleinfo");
        sql("delete from departmentinfo");
        // Inserted out of order; stale marks from an earlier showing.
        addScale(3, "10.0.0.3");
        addScale(1, "10.0.0.1");
        addScale(2, "10.0.0.2");
        addScale(5, "10.0.0.5");
        sql("update scaleinfo set selflag = 1 where scaleno = 5");
    }

    void multipleScales();
    void preselection_data();
    void preselection();
    void singleMode();
    void selectAll();
    void departments_data();
    void departments();
    void departmentsEmpty();

private:
    // Started once and shared by the tests, so an ini file written by one dialog is still there
    // for the next. Checks that no file was written have to remove it first.
    ProgramFolder m_folder;
};

void tst_SelectScale::multipleScales()
{
    TFrmSelectScale d(*DM);
    QStringList seen;
    onModal<TFrmSelectScale>([&](TFrmSelectScale *dlg) {
        // Visibility is read inside the callback because a widget whose dialog isn't shown yet
        // counts as invisible.
        seen << markedScales(dlg) << QString::number(dlg->chkSelAll->isVisible())
             << QString::number(dlg->lblOnlySelOne->isVisible());
        // Clicks toggle: 3 and 1 stay marked, 2 is set and cleared. The expected "1,3" shows that
        // the result follows the grid's order, not the order of clicks.
        clickScale(dlg, 3);
        clickScale(dlg, 1);
        clickScale(dlg, 2);
        clickScale(dlg, 2); // a second click clears the mark
        seen << markedScales(dlg);
        dlg->btnConfirm->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    // The leading empty string means that the mark stored for scale 5 in init() must not show when
    // the dialog opens.
    QCOMPARE(seen, QStringList({ "", "1", "0", "1,3" }));
    QCOMPARE(d.SelScaleNos, QString("1,3"));
    QCOMPARE(d.SelScaleIps, QStringList({ "10.0.0.1", "10.0.0.3" }));
    QCOMPARE(d.SelScaleNo, 0);
    // The ini file is compared with the four registered scales, not just the two marked ones.
    QCOMPARE(iniMismatch(m_folder.dir.path(), "1,2,3,5"), QString());

    // "返回" is no OK, and leaves the file alone.
    QFile::remove(m_folder.path("ScaleAddress.ini"));
    TFrmSelectScale c(*DM);
    onModal<TFrmSelectScale>([](TFrmSelectScale *dlg) {
        clickScale(dlg, 1);
        dlg->btnCancel->click();
    });
    QCOMPARE(c.exec(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(m_folder.path("ScaleAddress.ini")));
}

void tst_SelectScale::preselection_data()
{
    QTest::addColumn<QString>("preselection");
    QTest::addColumn<QString>("marked");
    QTest::newRow("two registered") << "2,5"
                                    << "2,5";
    QTest::newRow("empty") << ""
                           << "";
    // Splitting "1,,3" gives an empty middle item, which must mark nothing.
    QTest::newRow("empty item") << "1,,3"
                                << "1,3";
    QTest::newRow("unregistered and garbage") << "2, 99,x"
                                              << "2";
}

void tst_SelectScale::preselection()
{
    QFETCH(QString, preselection);
    QFETCH(QString, marked);
    TFrmSelectScale d(*DM);
    // The field is input and output: set before exec() it marks rows, and confirming overwrites
    // it. "2, 99,x" therefore comes back as "2".
    d.SelScaleNos = preselection;
    QString seen;
    onModal<TFrmSelectScale>([&](TFrmSelectScale *dlg) {
        seen = markedScales(dlg);
        dlg->btnConfirm->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, marked);
    QCOMPARE(d.SelScaleNos, marked);
}

void tst_SelectScale::singleMode()
{
    MsgRecorder rec;
    TFrmSelectScale d(*DM);
    d.SingleMode = true;
    QStringList seen;
    onModal<TFrmSelectScale>([&](TFrmSelectScale *dlg) {
        seen << QString::number(dlg->chkSelAll->isVisible())
             << QString::number(dlg->lblOnlySelOne->isVisible());
        clickScale(dlg, 1);
        clickScale(dlg, 3);
        dlg->btnConfirm->click(); // two marked: complaint, still open
        // value(0) yields an empty string if no message was recorded, so a missing complaint fails
        // the comparison below instead of crashing here.
        seen << rec.texts.value(0) << QString::number(dlg->isVisible());
        clickScale(dlg, 1);
        dlg->btnConfirm->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringList({ "0", "1", "提示|目前仅支持选择单台秤！|64", "1" }));
    QCOMPARE(d.SelScaleNo, 3);
    QCOMPARE(d.SelScaleIp, QString("10.0.0.3"));
    QCOMPARE(d.SelScaleNos, QString("3"));

    // Nothing marked: the single choice is a cancel.
    QFile::remove(m_folder.path("ScaleAddress.ini"));
    TFrmSelectScale none(*DM);
    none.SingleMode = true;
    onModal<TFrmSelectScale>([](TFrmSelectScale *dlg) { dlg->btnConfirm->click(); });
    QCOMPARE(none.exec(), int(QDialog::Rejected));
    QCOMPARE(none.SelScaleNo, 0);
    // Still the one complaint from the first dialog: confirming with nothing marked closes without
    // a message.
    QCOMPARE(rec.texts.size(), 1);
}

void tst_SelectScale::selectAll()
{
    TFrmSelectScale d(*DM);
    QStringList seen;
    onModal<TFrmSelectScale>([&](TFrmSelectScale *dlg) {
        dlg->chkSelAll->click();
        seen << markedScales(dlg);
        dlg->chkSelAll->click();
        seen << markedScales(dlg);
        // Marks the four again, so that clearing scale 2 by hand leaves "1,3,5".
        dlg->chkSelAll->click();
        clickScale(dlg, 2);
        dlg->btnConfirm->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringList({ "1,2,3,5", "" }));
    QCOMPARE(d.SelScaleNos, QString("1,3,5"));
}

void tst_SelectScale::departments_data()
{
    QTest::addColumn<QString>("stored");
    // The clicks toggle the marks already shown for the stored list: with "2,5", a click on 3 adds
    // it, while clicks on 2 and 5 empty the list.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("result");
    QTest::newRow("one more scale") << "2,5" << QList<int>{ 3 } << true << "2,5"
                                    << "2,3,5";
    QTest::newRow("all unmarked") << "2,5" << QList<int>{ 2, 5 } << true << "2,5"
                                  << "";
    QTest::newRow("back keeps the list") << "2,5" << QList<int>{ 1 } << false << "2,5"
                                         << "2,5";
    // Scale 7 isn't registered and has no row to mark, so confirming without a click writes back
    // just "2".
    QTest::newRow("unregistered scale dropped") << "2,7" << QList<int>{} << true << "2"
                                                << "2";
}

void tst_SelectScale::departments()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, clicks);
    QFETCH(bool, confirm);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    sql("insert into departmentinfo (departmentno, departmentname, scalenolist) values "
        "(1, 'fruit', '1'), (2, 'meat', '"
        + stored + "')");

    TFrmDeptScale frame(*DM);
    frame.show();
    grid::ListModel *m = frame.listModel();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QString("秤号列表"));
    // Row 1 is department 2, the one under test. It has to be current before the button is
    // clicked, as the choice applies to the current row.
    frame.grid->setCurrentIndex(m->index(1, 1));
    QString seen;
    onModal<TFrmSelectScale>([&](TFrmSelectScale *dlg) {
        seen = markedScales(dlg);
        for (int no : clicks)
            clickScale(dlg, no);
        (confirm ? dlg->btnConfirm : dlg->btnCancel)->click();
    });
    frame.btnSelect->click();
    QCOMPARE(seen, shown);
    QSqlQuery q(DM->conn);
    q.exec("select scalenolist from departmentinfo order by departmentno");
    QVERIFY(q.next());
    // Department 1 is the control: its list must survive the change to department 2.
    QCOMPARE(q.value(0).toString(), QString("1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), result);
    // Reads the current row instead of row 1, so the grid must still stand on the edited
    // department. Department 1's "1" matches none of the expected results.
    QCOMPARE(m->fieldValue(frame.grid->currentIndex().row(), "scalenolist").toString(), result);
    if (confirm)
        QCOMPARE(iniMismatch(m_folder.dir.path(), "1,2,3,5"), QString());
}

void tst_SelectScale::departmentsEmpty()
{
    TFrmDeptScale frame(*DM);
    frame.show();
    QCOMPARE(frame.listModel()->rowCount(), 0);
    // No department: choosing, printing and sorting do nothing (no dialog opens).
    bool opened = false;
    // Should a dialog open after all, the callback rejects it, so the test fails instead of
    // hanging.
    QTimer *guard = onModal<QDialog>([&](QDialog *d) {
        opened = true;
        d->reject();
    });
    frame.btnSelect->click();
    frame.btnPrint->click();
    // The callback holds a reference to the local flag, so the timer has to go before the function
    // returns.
    delete guard;
    QVERIFY(!opened);
}

QTEST_MAIN(tst_SelectScale)
#include "tst_selectscale.moc"
