/*
 * Drives the operator list and its input dialog through their real buttons, against a test
 * database and a simulated scale. What a click did is read back from outside: rows() shows the
 * table with PINs in clear, MsgRecorder the messages, the simulated scale the records it holds.
 * init() puts the table back to two operators before each test, so the expected strings can name
 * whole tables. The database and the scale are opened once in initTestCase() and shared by the
 * tests.
 */
#include "RecordTestSupport.h"

#include "core/base/SecretStore.h"
#include "core/ui/SendStep.h"
#include "recorddata/ui/Unit_frmoperator.h"
#include "recorddata/ui/Unit_frmoperatorinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives the whole table as "number:PIN:name" parts in number order, joined by spaces, so one
// string comparison catches a changed, missing or extra row. PINs pass through
// SecretStore::reveal() because they are stored protected. After init() the result is "1:111111:甲
// 2::乙".
QString rows(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec("select vendornr, vendorpwd, vendorname from vendorinfo order by vendornr");
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + ':' + SecretStore::reveal(q.value(1).toString()) + ':'
                        + q.value(2).toString();
    return out.join(' ');
}

} // namespace

class tst_FrmOperator : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

    // Stores an operator the way the tests expect to find one: a PIN goes in protected, an empty
    // PIN stays an empty string. A failing QVERIFY here leaves only this helper, not the test that
    // called it.
    void add(int no, const QString &pin, const QString &name)
    {
        QSqlQuery q(m_fx.db);
        q.prepare("insert into vendorinfo (vendornr, vendorpwd, vendorname) values (?, ?, ?)");
        q.addBindValue(no);
        q.addBindValue(pin.isEmpty() ? pin : SecretStore::protect(pin));
        q.addBindValue(name);
        QVERIFY(q.exec());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmoperator"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    // Qt Test runs this before every test function and every data row, so rows added or deleted by
    // one case do not reach the next.
    void init()
    {
        testdb::exec(m_fx.db, "delete from vendorinfo");
        add(1, "111111", "甲");
        add(2, "", "乙");
        m_sim.scale.clearTables();
    }

    void save_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("stored");
        const QString old = "1:111111:甲 2::乙";
        // The straight apostrophe typed in the name is expected back as the typographic ’ in the
        // table.
        QTest::newRow("added, apostrophe")
                << "7"
                << ""
                << "Bob's" << QStringList() << "edtVendorNr" << old + " 7::Bob’s";
        QTest::newRow("number 0") << "0"
                                  << "1"
                                  << "x" << QStringList{ "提示|操作员号输入有误,请重新输入!|64" }
                                  << "edtVendorNr" << old;
        // Two blanks count as an empty name. One click brings both messages, in this order, and
        // nothing is stored.
        QTest::newRow("empty name: two messages")
                << "7"
                << "1"
                << "  "
                << QStringList{ "提示|操作员名称不能为空,请重新输入!|64",
                                "提示|操作员名称不能为空!|64" }
                << "edtVendorName" << old;
        // Number 2 belongs to 乙 from init(). The focus is expected in the PIN edit here, not in
        // the number edit.
        QTest::newRow("number taken")
                << "2"
                << "1"
                << "x" << QStringList{ "提示|操作员号已经存在,请在检查后重试!|64" }
                << "edtVendorPwd" << old;
    }
    void save()
    {
        QFETCH(QString, no);
        QFETCH(QString, pin);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        QFETCH(QString, stored);
        MsgRecorder rec;
        TFrmOperatorInput d(*DM);
        d.show();
        // focusWidget() is null while no window of the application is active, so the dialog has to
        // be shown and activated before the focus can be compared below.
        QApplication::setActiveWindow(&d);
        QCOMPARE(d.edtVendorPwd->echoMode(), QLineEdit::Password);
        d.edtVendorNr->setText(no);
        d.edtVendorPwd->setText(pin);
        d.edtVendorName->setText(name);
        d.btnSave->click();
        QCOMPARE(rec.texts.join(u';'), messages.join(u';'));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(rows(m_fx.db), stored);
    }

    // Modify reveals the PIN into the masked edit only, keeps the number, updates its own row.
    void modify()
    {
        TFrmOperator frame(*DM);
        QVERIFY(!frame.grid1->isColumnHidden(0));
        QVERIFY(frame.grid1->isColumnHidden(frame.RS->columnOf("vendorpwd")));
        frame.List->selectRow(0);
        // The handler is set before the click, because the click opens a modal dialog and comes
        // back only when that dialog is closed. A failed check inside the lambda returns from the
        // lambda alone.
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmOperatorInput *>(dialog);
            QVERIFY(!d->edtVendorNr->isEnabled());
            QCOMPARE(d->edtVendorPwd->text(), QString("111111"));
            d->edtVendorPwd->setText("222");
            d->edtVendorName->setText("丙");
            d->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(rows(m_fx.db), QString("1:222:丙 2::乙"));

        // A PIN this machine cannot open: said, the dialog opens without it, nothing else lost.
        testdb::exec(m_fx.db, "update vendorinfo set vendorpwd = 'enc1:AAAA' where vendornr = 2");
        // The row was changed behind the frame's back by SQL, so the list has to read it again
        // before Modify can meet the unreadable PIN.
        frame.List->reload();
        frame.List->selectRow(1);
        MsgRecorder rec;
        onModal([](QDialog *dialog) {
            QVERIFY(qobject_cast<TFrmOperatorInput *>(dialog)->edtVendorPwd->text().isEmpty());
        });
        frame.btnModify->click();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|操作员2的密码无法读取,请重新输入该操作员的密码!|64" }));
        rec.texts.clear();
        QByteArray sent;
        // The observer writes into the local variable sent, so it is taken off again right after
        // the click, before that variable goes out of scope.
        sendstep::setObserver(
                [&sent](const QString &, int, const QString &file, int) { sent = readFile(file); });
        answerChooser({ 1 });
        frame.btnTrans->click();
        sendstep::setObserver({});
        QVERIFY(sent.isEmpty()); // not sent with a PIN missing
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }

    // The scale gets every operator with its PIN in clear, and gives them back equal; the
    // received text holding the PINs is gone afterwards.
    void sendAndReceive()
    {
        // The apostrophe in this PIN must survive sending, receiving and storing unchanged, unlike
        // one typed into a name.
        add(3, "0'9", "Neil");
        MsgRecorder rec;
        TFrmOperator frame(*DM);
        answerChooser({ 1 });
        frame.btnTrans->click();
        const auto recs = m_sim.scale.records(1204);
        QCOMPARE(int(recs.size()), 3);
        const OperatorRecord first = *OperatorRecord::decode(recs[0]);
        QCOMPARE(first.vendorNr, 1);
        QCOMPARE(QString::fromStdU16String(first.password), QString("111111"));
        QCOMPARE(QString::fromStdU16String(first.name), QString("甲"));
        QVERIFY(rec.texts.isEmpty());

        const QString before = rows(m_fx.db);
        answerChooser({ 1 });
        frame.btnRecv->click(); // cleared, then every operator back
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空系统中现有数据？|36", "提示|回收操作员成功！|64" }));
        QCOMPARE(rows(m_fx.db), before);
        QVERIFY(!QFile::exists(DM->AppPath + "tmp/Recv.usr"));
        QCOMPARE(frame.RS->rowCount(), 3);
    }

    void deleteSelected()
    {
        add(3, "", "丁");
        add(4, "", "戊");
        MsgRecorder rec;
        TFrmOperator frame(*DM);
        frame.List->selectRow(1); // the cursor on a row that stays
        // clearSelection() drops the selected rows but leaves the current row, so the cursor stays
        // on operator 2 while rows 0, 2 and 3, operators 1, 3 and 4, are picked for deletion.
        QItemSelectionModel *sel = frame.grid1->selectionModel();
        sel->clearSelection();
        for (int row : { 0, 2, 3 })
            sel->select(frame.RS->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        frame.btnDelete->click();
        QCOMPARE(rec.texts, QStringList({ "提示|确认要删除选中的记录吗？|36" }));
        QCOMPARE(rows(m_fx.db), QString("2::乙"));
        QCOMPARE(frame.List->currentValue("vendornr").toInt(), 2);
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(tst_FrmOperator)
#include "tst_frmoperator.moc"
