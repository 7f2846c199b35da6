/*
 * Drives the department list and its input dialog against a real database and checks the message
 * boxes, the stored rows and what the list shows afterwards. One database fixture serves the whole
 * run, and both tables are emptied before each test, so a test inserts its own rows before it
 * builds the screen. Dialog steps are queued with onModal before the button that opens the dialog
 * is clicked. Message texts are collected by a MsgRecorder created ahead of the click that may
 * raise them.
 */
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/ListScreen.h"
#include "products/ui/Unit_frmpludept.h"
#include "products/ui/Unit_frmpludeptinput.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

class tst_FrmPluDept : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the remaining test functions, so none of them runs without
    // its database.
    void initTestCase() { QVERIFY(m_fx.open("tst_frmpludept")); }

    // Qt Test calls this before each data row too, not just once per function. saveChecks relies
    // on that: it inserts number 7 for every row and then expects a count of exactly 1.
    void init()
    {
        testdb::exec(m_fx.db, "delete from departmentinfo");
        testdb::exec(m_fx.db, "delete from pluinfo");
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty number") << ""
                                      << "果蔬"
                                      << "部门号输入有误,请在检查后重试!";
        // Number 5 is free, so only the name can cause the refusal: three spaces must count as
        // empty.
        QTest::newRow("blank name") << "5"
                                    << "   "
                                    << "部门名称不能为空,请重新输入!";
        // The name is new, so the message can come only from number 7 being in the table.
        QTest::newRow("number taken") << "7"
                                      << "新部门"
                                      << "此部门号已经存在,请在检查后重试!";
        // The stored name has the typographic ’ while the typed one has a plain '. The duplicate
        // is found only if the name is compared in the form in which it would be saved.
        QTest::newRow("name taken, typed with an apostrophe")
                << "8"
                << "Tom's"
                << "此部门名称已经存在,请在检查后重试!";
    }

    // Each refused save must give exactly one message and leave the table with just the row
    // inserted here.
    void saveChecks()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, message);
        testdb::exec(m_fx.db,
                     "insert into departmentinfo (departmentno, departmentname) "
                     "values (7, 'Tom’s')");
        TFrmPluDeptInput dialog(*DM);
        dialog.edtDeptNo->setText(number);
        dialog.edtDeptName->setText(name);
        MsgRecorder rec;
        dialog.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|" + message + "|64" }));
        QCOMPARE(scalar(m_fx.db, "select count(*) from departmentinfo").toInt(), 1);
    }

    void addStaysOpenAndStoresTheName()
    {
        TFrmPluDept frame(*DM);
        MsgRecorder rec;
        // The result is carried out in a flag because a QVERIFY inside the lambda would return
        // from the lambda only, and the test would run on.
        bool stillOpen = false;
        onModal([&](QDialog *d) {
            auto *no = d->findChild<QLineEdit *>("edtDeptNo");
            auto *name = d->findChild<QLineEdit *>("edtDeptName");
            // 0 is a valid department number, unlike the empty field refused in saveChecks.
            no->setText("0");
            name->setText("  Joe's 肉类 ");
            d->findChild<QPushButton *>("btnSave")->click();
            // Empty fields after the first save show that the dialog is ready for another
            // department, which the next lines enter without reopening it.
            stillOpen = d->isVisible() && no->text().isEmpty() && name->text().isEmpty();
            no->setText("3");
            name->setText("蔬菜");
            d->findChild<QPushButton *>("btnSave")->click();
        });
        frame.btnAppend->click();
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(stillOpen);
        // The outer spaces are gone, the inner one is kept and ' has become ’. The query also
        // proves that scalenolist is an empty string: with null the whole concatenation would be
        // null and string_agg would leave that row out.
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(departmentno || ':' || departmentname || ':' "
                        "|| scalenolist, ';' order by departmentno) from departmentinfo")
                         .toString(),
                 QString("0:Joe’s 肉类:;3:蔬菜:"));
        QCOMPARE(frame.RS->rowCount(), 2);
        QCOMPARE(frame.grid->currentIndex().row(), 1); // the last saved
        QCOMPARE(frame.lblFooter->text(), QString("小计    2"));
    }

    // The same dialog is saved twice, first untouched and then with a new number and name. The
    // second save must change the existing row, so 1 and 2 become 2 and 9 with no third row.
    void modifyKeepsOrRenumbers()
    {
        testdb::exec(m_fx.db,
                     "insert into departmentinfo (departmentno, departmentname) "
                     "values (1, '水果'), (2, '肉类')");
        TFrmPluDept frame(*DM);
        frame.grid->selectRow(0);
        MsgRecorder rec;
        bool closed = false;
        onModal([&](QDialog *d) {
            d->findChild<QPushButton *>("btnSave")
                    ->click(); // unchanged: its own row is no duplicate
            closed = !d->isVisible();
        });
        frame.btnModify->click();
        QVERIFY(closed);
        QVERIFY(rec.texts.isEmpty());

        onModal([&](QDialog *d) {
            d->findChild<QLineEdit *>("edtDeptNo")->setText("9");
            d->findChild<QLineEdit *>("edtDeptName")->setText("鲜果");
            d->findChild<QPushButton *>("btnSave")->click();
        });
        frame.btnModify->click();
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(departmentno || ':' || departmentname, ';' "
                        "order by departmentno) from departmentinfo")
                         .toString(),
                 QString("2:肉类;9:鲜果"));
        // Renumbering can move the row, so the selection is checked by its department number and
        // not by a fixed row index.
        QCOMPARE(frame.RS->fieldValue(frame.grid->currentIndex().row(), "departmentno").toInt(), 9);
    }

    // The row deleted meanwhile (by another program): said, the dialog and its input stay, and
    // nothing is written.
    void modifyOfADeletedRow()
    {
        testdb::exec(
                m_fx.db,
                "insert into departmentinfo (departmentno, departmentname) values (1, '水果')");
        TFrmPluDept frame(*DM);
        frame.grid->selectRow(0);
        MsgRecorder rec;
        bool open = false;
        onModal([&](QDialog *d) {
            // Deleted while the dialog is already open, so the loss can show up only when saving.
            testdb::exec(m_fx.db, "delete from departmentinfo");
            d->findChild<QLineEdit *>("edtDeptName")->setText("鲜果");
            d->findChild<QPushButton *>("btnSave")->click();
            open = d->isVisible() && d->findChild<QLineEdit *>("edtDeptName")->text() == "鲜果";
            // The refused save leaves the dialog open, so it is closed here by hand.
            d->reject();
        });
        frame.btnModify->click();
        QVERIFY(open);
        QCOMPARE(rec.texts, QStringList({ "提示|当前部门信息已丢失，请在检查后重试！|64" }));
        QCOMPARE(scalar(m_fx.db, "select count(*) from departmentinfo").toInt(), 0);
    }

    // Deleting asks first, and the answer decides. Products keep the number of the deleted
    // department: departmentnr is still 4 afterwards.
    void deleteLeavesProducts()
    {
        testdb::exec(m_fx.db,
                     "insert into departmentinfo (departmentno, departmentname) "
                     "values (4, '熟食')");
        testdb::exec(m_fx.db, "insert into pluinfo (filenr, plunr, departmentnr) values (1, 1, 4)");
        TFrmPluDept frame(*DM);
        frame.grid->selectRow(0);
        MsgRecorder rec;
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(scalar(m_fx.db, "select count(*) from departmentinfo").toInt(), 1);
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(scalar(m_fx.db, "select count(*) from departmentinfo").toInt(), 0);
        QCOMPARE(scalar(m_fx.db, "select departmentnr from pluinfo").toInt(), 4);
        QCOMPARE(frame.lblFooter->text(), QString("小计    0"));
        frame.btnDelete->click(); // empty list: nothing asked
        // Two questions in all, one for the No and one for the Yes; the click on the empty list
        // added none.
        QCOMPARE(rec.texts.size(), 2);
    }

    void sortAndPrint()
    {
        testdb::exec(m_fx.db,
                     "insert into departmentinfo (departmentno, departmentname) "
                     "values (1, 'b'), (2, 'c'), (3, 'a')");
        TFrmPluDept frame(*DM);
        // Watches the model from here on and reports a test failure if its signals or indexes
        // become inconsistent while sorting.
        QAbstractItemModelTester tester(frame.RS);
        auto column = [&](int c) {
            QStringList v;
            for (int r = 0; r < frame.RS->rowCount(); ++r)
                v << frame.RS->index(r, c).data().toString();
            return v.join(',');
        };
        QCOMPARE(column(0), QString("1,2,3"));
        // The first click on the name column sorts descending, the second ascending. The names are
        // inserted as b, c, a so that neither result matches the order by number.
        frame.grid->horizontalHeader()->sectionClicked(1);
        QCOMPARE(column(1), QString("c,b,a"));
        frame.grid->horizontalHeader()->sectionClicked(1);
        QCOMPARE(column(1), QString("a,b,c"));

        PreviewProbe printed(frame.grid);
        frame.btnPrint->click();
        QVERIFY(printed.shown);
        // Selection is switched off while the preview is up; the last two checks make sure that
        // the grid gets its row-wise single selection back.
        QCOMPARE(printed.during, QAbstractItemView::NoSelection);
        QVERIFY(printed.html.contains("<td>a</td>"));
        QCOMPARE(frame.grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(frame.grid->selectionMode(), QAbstractItemView::SingleSelection);
    }

private:
    DmFixture m_fx;
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_FrmPluDept)
#include "tst_frmpludept.moc"
