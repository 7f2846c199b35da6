/*
 * Drives the trace code screen and its input dialog against a test database and simulated scales.
 * The database and the simulator are started once; before each test function and each data row the
 * two tables go back to two known rows apiece and the scale is emptied. Tests click the screen's
 * own buttons, and because a click can open a modal dialog or the scale chooser, the answer to it
 * is registered before the click. Results are read past the screen: from the tables as one line of
 * text, from the recorded messages and from the records held by the scale.
 */
#include "RecordTestSupport.h"

#include "core/ui/SendStep.h"
#include "recorddata/ui/Unit_frmbackwordinput.h"
#include "recorddata/ui/Unit_frmbarckword.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// "index=code/desc" of every row, in key order.
QString publicRows(QSqlDatabase db)
{
    // The index is compared as text, so 007 comes before 0123 and 0123 before 7. The expected
    // strings of the tests are written in that order.
    QSqlQuery q(db);
    q.exec("select traceindex, tracecode, tracedesc from publictraceinfo order by traceindex");
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + '=' + q.value(1).toString() + '/' + q.value(2).toString();
    return out.join(' ');
}

// "plu:batch:index=code/desc" of every row, in key order.
QString privateRows(QSqlDatabase db)
{
    // Text order here too: 00000000123 (PLU 1, batch 23) has one more leading zero than 0000000123
    // (PLU 12, batch 3) and so comes first, although it is the longer one.
    QSqlQuery q(db);
    q.exec("select pluno, batchno, traceindex, tracecode, tracedesc, id from privatetraceinfo "
           "order by traceindex");
    QStringList out;
    while (q.next())
        out << QString("%1:%2:%3=%4/%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
    return out.join(' ');
}

// What init() leaves in the tables, as the two functions above print it. A private index is the
// PLU number padded to nine digits with the batch number behind it: PLU 1 and batch 23 give
// 000000001 + 23, PLU 12 and batch 3 give 000000012 + 3. Without the padding both would be 123.
const QString PublicStart = "0123=Pub B/ 7=Pub A/first";
const QString PrivateStart = "1:23:00000000123=Priv A/ 12:3:0000000123=Priv B/x";

} // namespace

class tst_FrmBarckword : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    // Started on the database of m_fx; declared after it, so it is destroyed before it.
    SimScales m_sim;

private slots:
    // The order counts: the simulator takes the database that the fixture has just opened. A
    // failed check here ends the run before the first test.
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmbarckword"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    // Qt Test calls this before each data row as well, so no row sees what an earlier one saved.
    // Index 7 is inserted ahead of 0123, against the key order, so a list that showed rows as
    // inserted would be noticed.
    void init()
    {
        testdb::exec(m_fx.db, "delete from publictraceinfo");
        testdb::exec(m_fx.db, "delete from privatetraceinfo");
        testdb::exec(m_fx.db,
                     "insert into publictraceinfo (traceindex, tracecode, tracedesc) values "
                     "('7', 'Pub A', 'first'), ('0123', 'Pub B', '')");
        testdb::exec(m_fx.db,
                     "insert into privatetraceinfo (pluno, batchno, traceindex, tracecode, "
                     "tracedesc) values (1, 23, '00000000123', 'Priv A', ''), "
                     "(12, 3, '0000000123', 'Priv B', 'x')");
        m_sim.scale.clearTables();
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    // Two tabs over the two tables, in key order, never sorted by a title click.
    void tabsAndLists()
    {
        TFrmBarckword frame(*DM);
        QCOMPARE(frame.PageControl1->tabText(0), QString("公有追溯码"));
        QCOMPARE(frame.PageControl1->tabText(1), QString("私有追溯码"));
        QCOMPARE(frame.PageControl1->currentIndex(), 0);
        QCOMPARE(frame.RS->fieldValue(0, "traceindex").toString(), QString("0123"));
        // Calling the signal acts as a click on the first column's title. The row on top has to
        // stay the same.
        frame.grid1->horizontalHeader()->sectionClicked(0);
        QCOMPARE(frame.RS->fieldValue(0, "traceindex").toString(), QString("0123"));
        QCOMPARE(frame.RS1->rowCount(), 2);
        QCOMPARE(frame.RS1->headerData(0, Qt::Horizontal).toString(), QString("PLU号"));
        // The index is hidden in the grid only; the model still has the column, and columnOf finds
        // it.
        QVERIFY(frame.grid2->isColumnHidden(frame.RS1->columnOf("traceindex")));
        QCOMPARE(frame.lblCount2->text(), QString("2"));
        QVERIFY(!frame.findChild<QPushButton *>("btnRecv"));
    }

    void save_data()
    {
        // Kind 1 is the public table and kind 2 the private one; the tab opened is kind - 1. The
        // description is "d" in each row, hence the "/d" in the stored text.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("plu");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("stored"); // the kind's rows afterwards

        const QString batchMsg = "追溯码批次号输入有误，请在检查后重试!";
        const QString taken = "追溯码索引号已存在，请在检查后重试!";
        // 007 and 7 are different indexes because they are compared as text, not as numbers. The
        // straight quotes of the code are stored as ’.
        QTest::newRow("public 007 beside 7") << 1 << ""
                                             << "007"
                                             << "C 'x'"
                                             << ""
                                             << ""
                                             << "007=C ’x’/d 0123=Pub B/ 7=Pub A/first";
        QTest::newRow("public 7 taken") << 1 << ""
                                        << "7"
                                        << "C" << taken << "edtBatchNo" << PublicStart;
        QTest::newRow("public empty batch") << 1 << ""
                                            << ""
                                            << "C" << batchMsg << "edtBatchNo" << PublicStart;
        // Blanks alone count as an empty code, and the cursor goes to the code, not to the batch
        // number.
        QTest::newRow("public code of blanks") << 1 << ""
                                               << "5"
                                               << "   "
                                               << "追溯码不能为空,请重新输入!"
                                               << "edtCode" << PublicStart;
        // The quote is replaced and the rest is stored as plain text; the table is still there to
        // be read afterwards.
        QTest::newRow("public quotes and SQL")
                << 1 << ""
                << "8"
                << "x'); drop table publictraceinfo; --"
                << ""
                << "" << PublicStart + " 8=x’); drop table publictraceinfo; --/d";
        // 000000012 + 30 gives 00000001230. It begins with the whole index of 12/3, so it is
        // listed right behind it.
        QTest::newRow("private 12/3 beside 1/23") << 2 << "12"
                                                  << "30"
                                                  << "C"
                                                  << ""
                                                  << "" << PrivateStart + " 12:30:00000001230=C/d";
        // Batch 7 exists in the public table, which does not matter to a private code. PLU 0 is a
        // valid number, while an empty PLU is refused in the last row.
        QTest::newRow("private batch also public") << 2 << "0"
                                                   << "7"
                                                   << "C"
                                                   << ""
                                                   << ""
                                                   << "0:7:0000000007=C/d " + PrivateStart;
        QTest::newRow("private taken") << 2 << "1"
                                       << "23"
                                       << "C" << taken << "edtBatchNo" << PrivateStart;
        // Fifteen digits fit into the edit, so it is the check on saving that refuses them.
        QTest::newRow("private 15-digit batch") << 2 << "1"
                                                << "123456789012345"
                                                << "C" << batchMsg << "edtBatchNo" << PrivateStart;
        // The smallest number refused for its size: 2147483647 is the largest that a signed 32-bit
        // integer holds.
        QTest::newRow("private batch past 2^31-1")
                << 2 << "1"
                << "2147483648"
                << "C" << batchMsg << "edtBatchNo" << PrivateStart;
        QTest::newRow("private empty PLU") << 2 << ""
                                           << "1"
                                           << "C"
                                           << "PLU号输入有误，请在检查后重试!"
                                           << "edtPluNo" << PrivateStart;
    }
    void save()
    {
        QFETCH(int, kind);
        QFETCH(QString, plu);
        QFETCH(QString, batch);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, stored);
        MsgRecorder rec;
        TFrmBarckword frame(*DM);
        frame.PageControl1->setCurrentIndex(kind - 1);
        // Registered before the click on btnAppend, which opens the dialog. The lambda works on
        // locals by reference, and a failed check in it leaves the lambda only, not save().
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmBackwordInput *>(dialog);
            QCOMPARE(d->windowTitle(), QString("追溯码录入"));
            // A public code has no PLU number. Setting the text of the disabled edit still works,
            // so both kinds can run through the same lines.
            QCOMPARE(d->edtPluNo->isEnabled(), kind == 2);
            d->edtPluNo->setText(plu);
            d->edtBatchNo->setText(batch);
            d->edtCode->setPlainText(code);
            d->edtDesc->setPlainText("d");
            d->btnSave->click();
            // Read while the dialog is still open: a saved code gives no message at all, a refused
            // one exactly one.
            QCOMPARE(rec.texts.join(';'),
                     message.isEmpty() ? QString() : "提示|" + message + "|64");
            if (message.isEmpty()) { // open for the next code, emptied
                QVERIFY(d->isVisible());
                QVERIFY(d->edtBatchNo->text().isEmpty() && d->edtCode->toPlainText().isEmpty());
                // focusWidget() gives the child that last got the focus, even if the window is not
                // the active one. For a public code that is the batch number, as the PLU edit
                // before it is disabled.
                QCOMPARE(d->focusWidget(),
                         kind == 1 ? static_cast<QWidget *>(d->edtBatchNo)
                                   : static_cast<QWidget *>(d->edtPluNo));
            } else {
                QCOMPARE(d->focusWidget()->objectName(), focus);
            }
        });
        frame.btnAppend->click();
        QCOMPARE(kind == 1 ? publicRows(m_fx.db) : privateRows(m_fx.db), stored);
        // Each printed row has one "=", so counting them gives the number of rows: PublicStart has
        // 2, with a saved code 3. The list has to show the new row without being reopened.
        QCOMPARE((kind == 1 ? frame.RS : frame.RS1)->rowCount(), stored.count('='));
    }

    // The limits by kind: what cannot be typed past them.
    void limitsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("batch");
        QTest::addColumn<int>("code");
        QTest::newRow("public") << 1 << 8 << 44;
        QTest::newRow("private") << 2 << 15 << 40;
    }
    void limitsByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, batch);
        QFETCH(int, code);
        TFrmBackwordInput d(*DM);
        // Set before the dialog is shown; the lengths below are those of this kind.
        d.TraceKind = kind;
        d.show();
        // More is typed than either kind takes: of the twenty nines 8 stay for a public code and
        // 15 for a private one.
        QTest::keyClicks(d.edtBatchNo, QString(20, '9') + "a");
        QCOMPARE(d.edtBatchNo->text().size(), batch);
        QTest::keyClicks(d.edtCode, QString(50, 'c'));
        QCOMPARE(d.edtCode->toPlainText().size(), code);
        QTest::keyClicks(d.edtDesc, QString(50, 'd'));
        QCOMPARE(d.edtDesc->toPlainText().size(), 40);
        // Nine digits is also the width to which the PLU number is padded in a private index, so a
        // longer one could not keep the parts of the index apart.
        QCOMPARE(d.edtPluNo->maxLength(), 9);
        QCOMPARE(d.edtPluNo->isEnabled(), kind == 2);
    }

    // Modify works on the row it was opened for: a public code keeps its batch number; a private
    // code may take a free PLU number (the row moves, keeping its id), never a taken one.
    void modify_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("plu");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("publicAfter");
        QTest::addColumn<QString>("privateAfter");
        QTest::newRow("public code") << 1 << ""
                                     << ""
                                     << "0123=Pub B/ 7=New/d" << PrivateStart;
        QTest::newRow("private same PLU")
                << 2 << "12"
                << "" << PublicStart << "1:23:00000000123=Priv A/ 12:3:0000000123=New/d";
        // The index follows the PLU number: 000000044 + 3 replaces 000000012 + 3.
        QTest::newRow("private new PLU")
                << 2 << "44"
                << "" << PublicStart << "1:23:00000000123=Priv A/ 44:3:0000000443=New/d";
        // modify() adds a third private row for this case, so the private table is compared with a
        // snapshot and the last column is not used.
        QTest::newRow("private PLU giving a taken index")
                << 2 << "1"
                << "追溯码索引号已存在，请在检查后重试!" << PublicStart << PrivateStart;
    }
    void modify()
    {
        QFETCH(int, kind);
        QFETCH(QString, plu);
        QFETCH(QString, message);
        QFETCH(QString, publicAfter);
        QFETCH(QString, privateAfter);
        // PLU 1 with the row's batch 3 gives the index of this row.
        if (kind == 2 && plu == "1")
            testdb::exec(m_fx.db,
                         "insert into privatetraceinfo (pluno, batchno, traceindex, "
                         "tracecode) values (1, 3, '0000000013', 'Other')");
        // Taken after the extra row went in and before the dialog runs, so a refused change has to
        // leave all three rows as they are.
        const QString privateBefore = privateRows(m_fx.db);
        MsgRecorder rec;
        TFrmBarckword frame(*DM);
        frame.PageControl1->setCurrentIndex(kind - 1);
        grid::ListScreen *list = kind == 1 ? frame.List1 : frame.List2;
        // Public row 1 is index 7, as 0123 comes first. The private row is looked up by its PLU
        // number because the extra row 0000000013 sorts before it and moves it from row 1 to row
        // 2.
        list->selectRow(kind == 1 ? 1 : list->model()->rowOf("pluno", 12));
        // Kept for the last check: one row with this id must remain, which a change made by
        // deleting and inserting anew would not give.
        const int id = list->currentKey().toInt();
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmBackwordInput *>(dialog);
            QCOMPARE(d->windowTitle(),
                     kind == 1 ? QString("公有追溯码录入") : QString("私有追溯码录入"));
            // The batch number is shown but locked, so the PLU number is the only part of a
            // private index that can change.
            QVERIFY(!d->edtBatchNo->isEnabled());
            QCOMPARE(d->edtBatchNo->text(), kind == 1 ? QString("7") : QString("3"));
            QCOMPARE(d->focusWidget(), static_cast<QWidget *>(d->edtCode));
            if (kind == 2) {
                QCOMPARE(d->edtPluNo->text(), QString("12"));
                d->edtPluNo->setText(plu);
            }
            d->edtCode->setPlainText("New");
            d->edtDesc->setPlainText("d");
            d->btnSave->click();
            // A saved change closes the dialog, unlike a saved new code, which leaves it open. A
            // refused one keeps it open for correction.
            QCOMPARE(d->isVisible(), !message.isEmpty());
        });
        frame.btnModify->click();
        QCOMPARE(rec.texts.join(';'), message.isEmpty() ? QString() : "提示|" + message + "|64");
        QCOMPARE(publicRows(m_fx.db), publicAfter);
        QCOMPARE(privateRows(m_fx.db), message.isEmpty() ? privateAfter : privateBefore);
        QVERIFY(scalar(m_fx.db,
                       QString("select count(*) from %1 where id = %2")
                               .arg(kind == 1 ? "publictraceinfo" : "privatetraceinfo")
                               .arg(id))
                        .toInt()
                == 1);
    }

    // Commands on an empty tab do nothing; three selected rows are deleted in one go.
    void emptyTabAndDelete()
    {
        // The private rows are now, in key order, PLU 1, 5, 6 and 12. The deletion below relies on
        // these positions.
        testdb::exec(m_fx.db,
                     "insert into privatetraceinfo (pluno, batchno, traceindex, "
                     "tracecode) values (5, 1, '0000000051', 'C'), "
                     "(6, 1, '0000000061', 'D')");
        // Emptied before the screen is built, so its first tab opens without a row.
        testdb::exec(m_fx.db, "delete from publictraceinfo");
        MsgRecorder rec;
        rec.answer = msg::IDYES;
        TFrmBarckword frame(*DM);
        bool opened = false;
        // Both the print preview and any modal dialog set the same flag, so one check covers the
        // three buttons.
        grid::setPreviewObserver(
                [&opened](QTableView *, const grid::PrintSettings &) { opened = true; });
        onModal([&opened](QDialog *) { opened = true; });
        frame.btnModify->click();
        frame.btnDelete->click();
        frame.btnPrint->click();
        QVERIFY(!opened);
        QVERIFY(rec.texts.isEmpty());
        // The watcher holds a reference to the local flag and would otherwise wait for some later
        // dialog. It may set the flag here, where it has been checked already; the timer ends the
        // dialog.
        QDialog drain; // takes the watcher that no dialog of the screen took
        QTimer::singleShot(300, &drain, &QDialog::reject);
        drain.exec();
        grid::setPreviewObserver({});

        frame.PageControl1->setCurrentIndex(1);
        frame.List2->selectRow(3);
        QItemSelectionModel *sel = frame.grid2->selectionModel();
        sel->clearSelection();
        for (int row : { 0, 1, 2 })
            sel->select(frame.RS1->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row to PLU 12 and leaves rows 0 to 2 selected. With the two
        // apart it shows that the deletion goes by the selection, not by the cursor.
        sel->setCurrentIndex(frame.RS1->index(3, 0), QItemSelectionModel::NoUpdate);
        frame.btnDelete->click();
        QCOMPARE(rec.texts, QStringList{ "提示|确认要删除选中的记录吗？|36" });
        QCOMPARE(privateRows(m_fx.db), QString("12:3:0000000123=Priv B/x"));
        // The row that was current before the deletion is still current, though it moved from row
        // 3 to row 0.
        QCOMPARE(frame.List2->currentValue("pluno").toInt(), 12);
    }

    // Each tab sends its own table: the popup's tag is the mode; the scale holds exactly the
    // rows sent, and a clearing block empties the scale's table first.
    void send_data()
    {
        // Tag 0 only clears, 1 only sends, 2 clears and then sends. The scale holds one old record
        // beforehand, which shows whether it was cleared.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QStringList>("onScale"); // "index|code|desc"
        const QStringList old{ "OLD|old|" };
        QTest::newRow("public send only")
                << 0 << 1 << false << (old + QStringList{ "0123|Pub B|", "7|Pub A|first" });
        QTest::newRow("public clear and send")
                << 0 << 2 << false << QStringList{ "0123|Pub B|", "7|Pub A|first" };
        QTest::newRow("private clear only") << 1 << 0 << false << QStringList{};
        // Clearing does not depend on the list: with no row to send, the old record still goes.
        QTest::newRow("private clear only on an empty list") << 1 << 0 << true << QStringList{};
        QTest::newRow("private send only on an empty list") << 1 << 1 << true << old;
        QTest::newRow("private send only")
                << 1 << 1 << false
                << (QStringList{ "00000000123|Priv A|", "0000000123|Priv B|x" } + old);
    }
    void send()
    {
        QFETCH(int, tab);
        QFETCH(int, tag);
        QFETCH(bool, emptyList);
        QFETCH(QStringList, onScale);
        // The scale keeps public and private codes under different numbers, and their records
        // differ in length, 176 and 184 bytes. The buffer must have that length before encode()
        // writes into it.
        const int code = tab == 0 ? 1832 : 1837;
        if (emptyList)
            testdb::exec(m_fx.db, "delete from privatetraceinfo");
        std::vector<uint8_t> bytes(tab == 0 ? 176 : 184);
        if (tab == 0)
            PublicTraceCodeRecord{ { u"OLD", u"old", u"" } }.encode(bytes);
        else
            PrivateTraceCodeRecord{ { u"OLD", u"old", u"" } }.encode(bytes);
        m_sim.scale.putRecord(uint16_t(code), bytes);

        TFrmBarckword frame(*DM);
        frame.PageControl1->setCurrentIndex(tab);
        int sends = 0;
        // A send with another code leaves the lambda at the check and is not counted, so the count
        // below fails too.
        sendstep::setObserver([&](const QString &, int sentCode, const QString &, int) {
            QCOMPARE(sentCode, code);
            ++sends;
        });
        const bool asks = !emptyList || tag == 0; // a data send of no rows asks nothing
        // An answer is registered only where the chooser will open; otherwise it would be left
        // over for the next dialog.
        if (asks)
            answerChooser({ 1 });
        (tag == 0 ? frame.N1 : tag == 1 ? frame.N2 : frame.N3)->trigger();
        // Removed before the test ends, as the observer refers to its locals.
        sendstep::setObserver({});
        // One send covers the whole list; clearing and sending together count as one as well.
        QCOMPARE(sends, asks ? 1 : 0);
        QStringList got;
        for (const auto &r : m_sim.scale.records(uint16_t(code))) {
            const TraceCodeFields f = tab == 0
                    ? TraceCodeFields(*PublicTraceCodeRecord::decode(r))
                    : TraceCodeFields(*PrivateTraceCodeRecord::decode(r));
            got << QString::fromStdU16String(f.traceIndex) + '|'
                            + QString::fromStdU16String(f.traceCode) + '|'
                            + QString::fromStdU16String(f.traceDesc);
        }
        // Both sides are sorted, so the order of the records on the scale does not matter.
        got.sort();
        onScale.sort();
        QCOMPARE(got, onScale);
        // No file of the send may be left in the tmp directory.
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }

    // A cancelled chooser or a closed scale: nothing on the scale, no message.
    void sendCancelledOrClosed()
    {
        MsgRecorder rec;
        TFrmBarckword frame(*DM);
        // The first answer cancels the chooser, the second picks scale 2. The scale's table was
        // emptied in init(), so one record in it would show that something was sent.
        answerChooser({}, false);
        frame.N3->trigger();
        answerChooser({ 2 });
        frame.N2->trigger();
        QVERIFY(m_sim.scale.records(1832).empty());
        QVERIFY(rec.texts.isEmpty());
        // The screen has to be usable again after both attempts.
        QVERIFY(frame.isEnabled());
    }
};

QTEST_MAIN(tst_FrmBarckword)
#include "tst_frmbarckword.moc"
