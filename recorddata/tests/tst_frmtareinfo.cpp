/*
 * Drives the tare screen from end to end: the list, its entry dialog, deleting, printing, and the
 * exchange with a simulated scale in both directions. Tests click the real buttons and compare the
 * rows in the database, the rows on screen and the recorded messages. The database must be open
 * before the scale starts on it, and init puts the same three tares back before each test. A scale
 * choice or an entry dialog has to be answered in advance, since the click waits for it. The
 * database holds grams, the scale tenths of a gram.
 */
#include "RecordTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/ListCommands.h"
#include "core/ui/SendStep.h"
#include "recorddata/ui/Unit_frmtareinfo.h"
#include "recorddata/ui/Unit_frmtareinfoinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives the whole table as one string, such as "1=100 2=250 3=5". A query that fails yields no
// rows and so reads like an empty table.
QString rows(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec("select tarenr, tarevalue from tareinfo order by tarenr");
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + '=' + q.value(1).toString();
    return out.join(' ');
}

} // namespace

class tst_FrmTareInfo : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

    QList<TareRecord> scaleTares() const
    {
        QList<TareRecord> list;
        for (const auto &r : m_sim.scale.records(1215))
            list << *TareRecord::decode(r);
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmtareinfo"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    void init()
    {
        testdb::exec(m_fx.db, "delete from tareinfo");
        testdb::exec(m_fx.db,
                     "insert into tareinfo (tarenr, tarevalue) values (1, 100), (2, 250),"
                     " (3, 5)");
        m_sim.scale.clearTables();
        // receiveFromSilentScale leaves its fault set; without this reset the tests after it would
        // meet a scale that does not answer.
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    // The list is read by RefreshList only, never sorted by a title, and counted in the footer.
    void listRefreshNoSort()
    {
        TFrmTareInfo frame(*DM);
        QVERIFY(!frame.List->isOpen());
        frame.RefreshList();
        QCOMPARE(frame.RS->rowCount(), 3);
        frame.grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(frame.RS->fieldValue(0, "tarenr").toInt(), 1);
        QVERIFY(frame.lblCount->text().contains('3'));
        // The row is added behind the frame's back, so the count of 4 can only come from reading
        // the table again.
        testdb::exec(m_fx.db, "insert into tareinfo (tarenr, tarevalue) values (9, 9)");
        frame.RefreshList();
        QCOMPARE(frame.RS->rowCount(), 4);
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("150 g") << "7"
                               << "150"
                               << ""
                               << "1=100 2=250 3=5 7=150";
        QTest::newRow("number 0") << "0"
                                  << "1"
                                  << "皮重号输入有误,请重新输入!"
                                  << "1=100 2=250 3=5";
        QTest::newRow("number empty") << ""
                                      << "1"
                                      << "皮重号输入有误,请重新输入!"
                                      << "1=100 2=250 3=5";
        QTest::newRow("number taken") << "2"
                                      << "1"
                                      << "皮重号已经存在,请在检查后重试!"
                                      << "1=100 2=250 3=5";
        QTest::newRow("value empty") << "8"
                                     << ""
                                     << "皮重值(g)输入有误,请重新输入!"
                                     << "1=100 2=250 3=5";
        // A weight of 0 is accepted, although an empty weight is not and a tare number of 0 is not
        // either.
        QTest::newRow("value 0") << "8"
                                 << "0"
                                 << ""
                                 << "1=100 2=250 3=5 8=0";
    }
    void saveChecks()
    {
        QFETCH(QString, no);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        MsgRecorder rec;
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        // Declared after the frame it is given, so it is destroyed before it.
        TFrmTareInfoInput d(*DM, &frame);
        // The dialog is opened directly here and not through the frame's button, so the test
        // itself ties saving to a new reading of the list.
        connect(&d, &TFrmTareInfoInput::saved, &frame,
                [&frame](int, bool) { frame.RefreshList(); });
        d.show();
        d.edtTareNr->setText(no);
        d.edtTareValue->setText(value);
        d.btnSave->click();
        QCOMPARE(rec.texts.join(';'), message.isEmpty() ? QString() : "提示|" + message + "|64");
        QCOMPARE(rows(m_fx.db), stored);
        if (message.isEmpty()) // kept open for the next tare, emptied
            QVERIFY(d.isVisible() && d.edtTareNr->text().isEmpty());
    }

    void tareNumberCannotBeTypedPastTwoDigits()
    {
        TFrmTareInfoInput d(*DM);
        // Two digits are the limit, so the second 0 is lost and 10 remains.
        QTest::keyClicks(d.edtTareNr, "100");
        QCOMPARE(d.edtTareNr->text(), QString("10"));
        QTest::keyClicks(d.edtTareValue, "12a");
        QCOMPARE(d.edtTareValue->text(), QString("12"));
    }

    // Modify changes the value of the row it was opened for; its number is locked.
    void modifyByRow()
    {
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        // Rows count from 0, so this is tare 2. The last check needs it to be the current row
        // still, after the change has been stored.
        frame.List->selectRow(1);
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmTareInfoInput *>(dialog);
            QVERIFY(!d->edtTareNr->isEnabled());
            QCOMPARE(d->edtTareNr->text(), QString("2"));
            d->edtTareValue->setText("260");
            d->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(rows(m_fx.db), QString("1=100 2=260 3=5"));
        QCOMPARE(frame.List->currentValue("tarenr").toInt(), 2);
    }

    void emptyListAndDelete()
    {
        MsgRecorder rec;
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        frame.List->selectRow(1);
        // The question is first answered with no, and the table is read in between, so the row
        // lost later is due to the yes alone.
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(rows(m_fx.db), QString("1=100 2=250 3=5"));
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前的记录行吗？|36"));
        QCOMPARE(rows(m_fx.db), QString("1=100 3=5"));
        // With tare 2 gone, tare 3 moves up to row 1, and the selection stays on that position.
        QCOMPARE(frame.List->currentValue("tarenr").toInt(), 3); // the row at its place

        testdb::exec(m_fx.db, "delete from tareinfo");
        frame.RefreshList();
        rec.texts.clear();
        bool opened = false;
        onModal([&opened](QDialog *) { opened = true; });
        frame.btnModify->click();
        frame.btnDelete->click();
        // Has to be asked before the dialog below, which sets opened to true when it takes the
        // watcher. An empty list gives neither a dialog nor a question.
        QVERIFY(!opened);
        QVERIFY(rec.texts.isEmpty());
        QDialog drain; // takes the watcher that no dialog of the screen took
        QTimer::singleShot(2000, &drain, &QDialog::reject);
        drain.exec();
        // Printing an empty list still shows the preview, titled in the centre.
        PreviewProbe probe(frame.grid);
        frame.btnPrint->click();
        QVERIFY(probe.shown);
        // Title, alignment and margins are asked of the settings helper directly, not read from
        // the preview shown above.
        const grid::PrintSettings s =
                listcmd::listPrintSettings(QStringLiteral("皮重信息"), Qt::AlignHCenter);
        QCOMPARE(s.header, QString("皮重信息"));
        QCOMPARE(s.headerAlignment, Qt::AlignHCenter);
        QCOMPARE(s.marginsMm, QMarginsF(1, 1, 1, 1));
    }

    // All tares in one block, no clearing block; the scale holds exactly the rows sent (grams
    // times ten); cancelling the chooser sends nothing.
    void sendToScale()
    {
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        QByteArray sent;
        sendstep::setObserver([&sent](const QString &, int code, const QString &file, int flag) {
            QCOMPARE(code, 1215);
            QCOMPARE(flag, 1);
            sent = readFile(file);
        });
        // The second argument says whether the chooser is confirmed: false cancels it. This comes
        // before the real send, while sent is still empty and can show that no file was handed
        // over.
        answerChooser({}, false);
        frame.btnDown->click();
        QVERIFY(sent.isEmpty());
        // Tare 40 exists on the scale and not in the database. It has to survive the send, which
        // shows that rows are added or replaced and the table is not cleared first.
        TareRecord old{ 40, 400 };
        std::vector<uint8_t> bytes(TareRecord::Size);
        old.encode(bytes);
        m_sim.scale.putRecord(1215, bytes);

        answerChooser({ 1 });
        frame.btnDown->click();
        sendstep::setObserver({});
        QCOMPARE(sent.size(), 1300);
        QCOMPARE(quint8(sent[0]), quint8(0x02));
        QCOMPARE(qFromLittleEndian<quint16>(sent.constData() + 3), quint16(3)); // records
        QCOMPARE(qFromLittleEndian<quint16>(sent.constData() + 10), quint16(0x0DE0));
        // 100 g, 250 g and 5 g arrive as 1000, 2500 and 50. Tare 40 was put there first but comes
        // last, so the records are read back in order of their number.
        const QList<TareRecord> expected{ { 1, 1000 }, { 2, 2500 }, { 3, 50 }, { 40, 400 } };
        QCOMPARE(scaleTares(), expected);
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }

    void receive_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        // No: the known key 2 is updated, 3 stays, 7 is added. Yes: exactly the scale's rows.
        QTest::newRow("keep") << int(msg::IDNO) << "1=13 2=0 3=5 7=150";
        QTest::newRow("clear") << int(msg::IDYES) << "1=13 2=0 7=150";
    }
    void receive()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        for (const TareRecord &t :
             { TareRecord{ 1, 123 }, TareRecord{ 2, 0 }, TareRecord{ 7, 1500 } }) {
            // The record is encoded into a buffer of its full size, which has to be allocated
            // beforehand.
            std::vector<uint8_t> bytes(TareRecord::Size);
            t.encode(bytes);
            m_sim.scale.putRecord(1215, bytes);
        }
        MsgRecorder rec;
        rec.answer = answer;
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        const auto seen = answerChooser({ 1 });
        frame.btnRecv->click();
        // Receiving lets the user pick one scale, unlike a send that may go to several.
        QVERIFY(seen->singleMode);
        // The order matters: the question about clearing comes first and the result last, with
        // nothing else in between.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空系统中现有数据？|36", "提示|回收皮重成功！|64" }));
        QCOMPARE(rows(m_fx.db), stored); // 12.3 g is rounded up to 13
        QCOMPARE(frame.RS->rowCount(), stored.count('=')); // the list read again
        QVERIFY(!QFile::exists(DM->AppPath + "tmp/Recv.tare")); // gone once stored
    }

    // A scale that never answers keeps every row, whatever the clearing answer.
    void receiveFromSilentScale_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("clear") << int(msg::IDYES);
        QTest::newRow("keep") << int(msg::IDNO);
    }
    void receiveFromSilentScale()
    {
        QFETCH(int, answer);
        m_sim.scale.setFault(transfer::sim::Fault::Silent);
        MsgRecorder rec;
        rec.answer = answer;
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空系统中现有数据？|36", "提示|回收皮重失败！|64" }));
        // The yes to clearing must not take effect before data have arrived, or a scale that stays
        // silent would cost the user the whole list.
        QCOMPARE(rows(m_fx.db), QString("1=100 2=250 3=5"));
        QCOMPARE(frame.RS->rowCount(), 3);
        QVERIFY(!QFile::exists(DM->AppPath + "tmp/Recv.tare"));
    }

    // A closed scale keeps every row whatever the clearing answer; a cancelled or empty choice
    // asks nothing.
    void receiveFailsOrCancelled()
    {
        MsgRecorder rec;
        TFrmTareInfo frame(*DM);
        frame.RefreshList();
        answerChooser({ 2 });
        frame.btnRecv->click();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|是否清空系统中现有数据？|36", "提示|回收皮重失败！|64" }));
        QCOMPARE(rows(m_fx.db), QString("1=100 2=250 3=5"));
        // The screen must be usable again after a failed transfer.
        QVERIFY(frame.isEnabled());
        // Emptied so that the last check covers the two choices below and not the failure above.
        rec.texts.clear();
        // A confirmed chooser with no scale ticked, then a cancelled one with scale 1 ticked:
        // either has to end before the question about clearing.
        answerChooser({}, true);
        frame.btnRecv->click();
        answerChooser({ 1 }, false);
        frame.btnRecv->click();
        QVERIFY(rec.texts.isEmpty());
    }
};

QTEST_MAIN(tst_FrmTareInfo)
#include "tst_frmtareinfo.moc"
