// Shop extra texts (list, entry dialog, send of all rows) and the single shop texts of the
// receipt header and footer, shop name and running message, on the test database and the
// simulated scales through the real target chooser.
#include "RecordTestSupport.h"

#include "core/ui/ScreenRegistry.h"
#include "core/ui/SendStep.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "recorddata/ui/Unit_frmshopextinfo.h"
#include "recorddata/ui/Unit_frmshopextinfoinput.h"
#include "recorddata/ui/Unit_frmtextinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The records of a sent data file, one a 1300-byte block.
QList<QByteArray> blockRecords(const QByteArray &file, QList<int> *lengths = nullptr)
{
    QList<QByteArray> out;
    // Stops at the last whole block: a rest under 1300 bytes is left out, and an empty file gives
    // an empty list. One record a block is taken for granted, as the count in the block is not
    // read.
    for (qsizetype at = 0; at + 1300 <= file.size(); at += 1300) {
        // The record's size stands at offset 5 of its block and the record starts at offset 15, so
        // the filling behind it does not reach the caller.
        const quint16 size = qFromLittleEndian<quint16>(file.constData() + at + 5);
        if (lengths)
            *lengths << qFromLittleEndian<quint16>(file.constData() + at + 1);
        out << file.mid(at + 15, size);
    }
    return out;
}

// The span views the bytes without copying them. The result of decode is dereferenced at once, so
// the caller has to pass a whole record of the type it names.
template <class Record>
Record decoded(const QByteArray &bytes)
{
    return *Record::decode(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
}

} // namespace

// The tests work on two tables. shopextinfo holds the numbered texts; textinfo holds the receipt
// texts, the shop name and the running message side by side, told apart by datatype (1211, 1212,
// 1213) and dataindex. A test of the text dialog therefore sets TextKind before show(), after
// which the stored text is expected on screen.
class tst_FrmShopTexts : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

    QString shopTexts()
    {
        return scalar(m_fx.db,
                      "select string_agg(shopextnr || '=' || shopexttext, ' ' order by "
                      "shopextnr) from shopextinfo")
                .toString();
    }

    // Sends with the dialog's or frame's button and returns the file handed to the transfer.
    QByteArray sendCaptured(QPushButton *button, QList<int> scales = { 1 })
    {
        // Stays empty if nothing is sent, which callers use as the sign of a refused send. The
        // observer reads the file during the send, as it need not exist afterwards. A flag other
        // than 1 also gives an empty result, because QCOMPARE leaves the lambda before the read.
        QByteArray sent;
        sendstep::setObserver([&sent](const QString &, int, const QString &file, int flag) {
            QCOMPARE(flag, 1);
            sent = readFile(file);
        });
        // The answer has to be ready before the click, which runs the chooser and comes back after
        // the file has been handed over.
        answerChooser(scales);
        button->click();
        sendstep::setObserver({});
        return sent;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmshoptexts"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    void init()
    {
        testdb::exec(m_fx.db, "delete from shopextinfo");
        testdb::exec(m_fx.db, "delete from textinfo");
        // 5 goes in before 3, so the order 3, 5 that the tests expect does not follow from the
        // order of insertion.
        testdb::exec(m_fx.db,
                     "insert into shopextinfo (shopextnr, shopexttext) values "
                     "(5, 'five'), (3, 'three')");
        m_sim.scale.clearTables();
    }

    void shopExtSave_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        // The spaces around the text go, and the straight apostrophe is stored as U+2019. 12 is
        // the highest index accepted: 0 and 13 are refused below.
        QTest::newRow("index 12, apostrophe") << "12"
                                              << " it's "
                                              << ""
                                              << "3=three 5=five 12=it\u2019s";
        QTest::newRow("index 3 taken") << "3"
                                       << "x"
                                       << "索引编号已经存在,请在检查后重试!"
                                       << "3=three 5=five";
        QTest::newRow("index 0") << "0"
                                 << "x"
                                 << "索引编号输入有误,请重新输入!"
                                 << "3=three 5=five";
        QTest::newRow("index 13") << "13"
                                  << "x"
                                  << "索引编号输入有误,请重新输入!"
                                  << "3=three 5=five";
    }
    void shopExtSave()
    {
        QFETCH(QString, no);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        MsgRecorder rec;
        TFrmShopExtInfo frame(*DM);
        // Has to be set before the click on btnAppend, which does not return while the modal
        // dialog is open. A check that fails in here leaves just the lambda, and the comparisons
        // after the click still run.
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmShopExtInfoInput *>(dialog);
            QCOMPARE(d->windowTitle(), QString("门店附属信息录入"));
            d->edtNr->setText(no);
            d->edtShopExtText->setPlainText(text);
            d->btnSave->click();
            if (message.isEmpty()) // open for the next text, emptied
                QVERIFY(d->isVisible() && d->edtNr->text().isEmpty()
                        && d->edtShopExtText->toPlainText().isEmpty());
        });
        frame.btnAppend->click();
        QCOMPARE(rec.texts.join(';'), message.isEmpty() ? QString() : "提示|" + message + "|64");
        QCOMPARE(shopTexts(), stored);
        // A stored row is written with one "=", so their count is the number of rows the frame
        // must show: 3 after the accepted text, 2 after a refusal.
        QCOMPARE(frame.RS->rowCount(), stored.count('='));
    }

    void shopExtTextLimitAndIndexDigits()
    {
        TFrmShopExtInfoInput d(*DM);
        // The letter is dropped, and the 3 finds no room after two digits.
        QTest::keyClicks(d.edtNr, "1a23");
        QCOMPARE(d.edtNr->text(), QString("12"));
        // The limit holds for text that is set as well as for typed text: 45 characters become 40.
        d.edtShopExtText->setPlainText(QString(45, 'x'));
        QCOMPARE(d.edtShopExtText->toPlainText(), QString(40, 'x'));
    }

    // Modify keeps index 5 and changes its text; delete takes the current row only, whatever
    // else is selected; titles sort.
    void shopExtModifyDeleteSort()
    {
        MsgRecorder rec;
        TFrmShopExtInfo frame(*DM);
        QCOMPARE(frame.RS->fieldValue(0, "shopextnr").toInt(), 3);
        // Emits the header's signal as a click on the title would. The list already stands in
        // ascending order, so the click turns it round and 5 comes first, which is the row
        // selected next.
        frame.grid1->horizontalHeader()->sectionClicked(0);
        QCOMPARE(frame.RS->fieldValue(0, "shopextnr").toInt(), 5);
        frame.List->selectRow(0);
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmShopExtInfoInput *>(dialog);
            QVERIFY(!d->edtNr->isEnabled());
            QCOMPARE(d->edtNr->text(), QString("5"));
            d->edtShopExtText->setPlainText("new five");
            d->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(shopTexts(), QString("3=three 5=new five"));
        QCOMPARE(frame.RS->index(frame.List->currentRow(), 1).data().toString(),
                 QString("new five"));
        frame.grid1->selectAll();
        frame.grid1->setCurrentIndex(frame.RS->index(1, 0));
        // The recorder is given no answer in this test, so its default has to count as a yes for
        // the row to go.
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(frame.RS->rowCount(), 1);
    }

    // Twelve texts: twelve blocks, record count 1 and length field 92 each; the scale holds them.
    void shopExtSendAll()
    {
        testdb::exec(m_fx.db, "delete from shopextinfo");
        // Inserted from 12 down to 1, so number 1 in the first record shows that the send goes by
        // number. The doubled apostrophe is SQL for a single one; it bypasses the dialog and so
        // stays straight in the table.
        for (int i = 12; i >= 1; --i)
            testdb::exec(m_fx.db,
                         QString("insert into shopextinfo (shopextnr, shopexttext) "
                                 "values (%1, 'text %1''s')")
                                 .arg(i));
        TFrmShopExtInfo frame(*DM);
        QList<int> lengths;
        const QList<QByteArray> records = blockRecords(sendCaptured(frame.btnTrans), &lengths);
        QCOMPARE(records.size(), 12);
        // Parentheses, not braces: twelve elements of value 92, instead of the two elements 12 and
        // 92.
        QCOMPARE(lengths, QList<int>(12, 92));
        QCOMPARE(decoded<ShopExtTextRecord>(records[0]).shopExtNr, 1);
        QCOMPARE(QString::fromStdU16String(decoded<ShopExtTextRecord>(records[11]).text),
                 QString("text 12's")); // as stored
        QCOMPARE(m_sim.scale.records(1861).size(), std::size_t(12));
        // An empty list sends nothing.
        testdb::exec(m_fx.db, "delete from shopextinfo");
        frame.List->reload();
        bool asked = false;
        onModal([&asked](QDialog *) { asked = true; });
        frame.btnTrans->click();
        // Must come before the dialog below, whose opening sets asked to true.
        QVERIFY(!asked);
        // The watcher is still waiting, as no dialog came. Left alone, it would catch the dialog
        // of a later test and write to a local that is gone. This empty dialog uses it up, and the
        // timer closes it after two seconds at the latest.
        QDialog drain;
        QTimer::singleShot(2000, &drain, &QDialog::reject);
        drain.exec();
    }

    // --- single texts -----------------------------------------------------------------------

    // The main window's commands open the dialog with their kind, index, limit and caption.
    void textDialogFromMainWindow()
    {
        // Starts from an empty registry, so whatever is found below comes from the one
        // registration call that follows.
        screens::clear();
        registerRecordDataScreens();
        const screens::DialogHook hook = screens::dialogHook(screens::Dialog::TextInput);
        QVERIFY(hook);
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmTextInput *>(dialog);
            QCOMPARE(d->TextKind, 1213);
            QCOMPARE(d->TextIndex, 0);
            QCOMPARE(d->TextMaxLength, 100);
            QCOMPARE(d->windowTitle(), QString("游动字幕录入"));
            // A child of a hidden dialog is not visible either, so this says something about the
            // panel just because the dialog is open here.
            QVERIFY(!d->pnlTop->isVisible());
        });
        hook(nullptr, { { "DataType", 1213 }, { "DataIndex", 0 }, { "MaxLen", 100 } },
             "游动字幕录入");
        QVERIFY(screens::frame(screens::Frame::EtList));
        QVERIFY(screens::frame(screens::Frame::FlowInfo));
        QVERIFY(screens::frame(screens::Frame::ShopExtInfo));
    }

    void ticketTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("header") << 0;
        QTest::newRow("footer") << 1;
    }
    // Saved silently under its index, shown again, sent with its index; an apostrophe is stored
    // as ’ but sent as typed.
    void ticketTexts()
    {
        QFETCH(int, index);
        MsgRecorder rec;
        {
            // The inner block destroys this dialog before the second one is built, so the text
            // shown at the end can come from the database and not from a memo still open.
            TFrmTextInput d(*DM);
            d.TextKind = 1211;
            d.TextIndex = index;
            d.show();
            QVERIFY(!d.pnlTop->isVisible());
            // The outer spaces are to be trimmed, and the line feed becomes a carriage return and
            // line feed, both in the table and in the record.
            d.memContent->setPlainText(" Welcome\nit's ");
            d.btnSave->click();
            QVERIFY(d.isVisible());
            const QList<QByteArray> records = blockRecords(sendCaptured(d.btnDown));
            QCOMPARE(records.size(), 1);
            const auto r = decoded<TicketTextRecord>(records[0]);
            QCOMPARE(r.index, index);
            QCOMPARE(QString::fromStdU16String(r.text), QString("Welcome\r\nit's"));
        }
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(scalar(m_fx.db,
                        QString("select msg from textinfo where datatype = 1211 and "
                                "dataindex = %1")
                                .arg(index))
                         .toString(),
                 QString("Welcome\r\nit\u2019s"));
        TFrmTextInput again(*DM);
        again.TextKind = 1211;
        again.TextIndex = index;
        again.show();
        // The memo gives plain line feeds again, but the apostrophe comes back curved: the change
        // made on saving is not undone on reading.
        QCOMPARE(again.memContent->toPlainText(), QString("Welcome\nit\u2019s"));
    }

    void shopName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("name");
        // The first six characters are the shop number, the next six the logo number, the rest the
        // name: 000012, 000003, Shop. The leading zeros are not shown.
        QTest::newRow("numbers and name") << "000012000003Shop"
                                          << "12"
                                          << "3"
                                          << "Shop";
        // One character short of the twelve that the two numbers take, so nothing is split off and
        // the whole text counts as the name.
        QTest::newRow("11 characters shown whole") << "00001200000"
                                                   << ""
                                                   << ""
                                                   << "00001200000";
        // The first twelve characters are cut off even when they are no numbers; both number
        // fields then stay empty.
        QTest::newRow("numbers not numbers") << "abcdefghijklName"
                                             << ""
                                             << ""
                                             << "Name";
    }
    void shopName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, store);
        QFETCH(QString, logo);
        QFETCH(QString, name);
        QSqlQuery q(m_fx.db);
        q.prepare("insert into textinfo (datatype, dataindex, msg) values (1212, 0, ?)");
        q.addBindValue(stored);
        QVERIFY(q.exec());
        TFrmTextInput d(*DM);
        d.TextKind = 1212;
        d.show();
        QVERIFY(d.pnlTop->isVisible());
        QCOMPARE(d.edtStoreNr->text(), store);
        QCOMPARE(d.edtLogoNr->text(), logo);
        QCOMPARE(d.memContent->toPlainText(), name);
    }

    // Shop 12, logo 3: stored as 000012000003 and the name; sent as the numbers and the name.
    // Missing or out-of-range numbers: the complaint, nothing stored or sent.
    void shopNameSaveAndSend()
    {
        MsgRecorder rec;
        TFrmTextInput d(*DM);
        d.TextKind = 1212;
        d.show();
        d.edtStoreNr->setText("12");
        d.edtLogoNr->setText("3");
        d.memContent->setPlainText("店名");
        // Both numbers are filled up with zeros to six digits, the fixed width that reading the
        // text back depends on.
        d.btnSave->click();
        QCOMPARE(scalar(m_fx.db, "select msg from textinfo where datatype = 1212").toString(),
                 QString("000012000003店名"));
        const auto r = decoded<ShopNameRecord>(blockRecords(sendCaptured(d.btnDown)).value(0));
        QCOMPARE(r.storeNr, 12);
        QCOMPARE(r.logoNr, 3);
        QCOMPARE(QString::fromStdU16String(r.name), QString("店名"));
        QVERIFY(rec.texts.isEmpty());

        // Empty, zero and one digit too many for the six places. Saving and sending are both tried
        // with each value, as either has to refuse it.
        for (const QString &bad : { QString(), QString("0"), QString("1000000") }) {
            d.edtLogoNr->setText(bad);
            d.btnSave->click();
            QCOMPARE(rec.texts.last(), QString("提示|Logo编号输入有误,请重新输入!|64"));
            QCOMPARE(sendCaptured(d.btnDown), QByteArray());
            QCOMPARE(rec.texts.last(), QString("提示|Logo编号输入有误,请重新输入!|64"));
        }
        // The logo number is still 1000000 here, so a complaint about the shop number shows that
        // this one is checked first.
        d.edtStoreNr->setText("0");
        d.btnSave->click();
        QCOMPARE(rec.texts.last(), QString("提示|门店编号输入有误,请重新输入!|64"));
        QCOMPARE(scalar(m_fx.db, "select msg from textinfo where datatype = 1212").toString(),
                 QString("000012000003店名"));
    }

    // A running message of 100 characters fills the 200-byte record; the memo takes no more.
    void runningMessage()
    {
        TFrmTextInput d(*DM);
        d.TextKind = 1213;
        d.TextMaxLength = 100;
        d.show();
        d.memContent->setPlainText(QString(120, QChar(0x6D88)));
        QCOMPARE(d.memContent->toPlainText().size(), 100);
        const QByteArray sent = sendCaptured(d.btnDown);
        const QList<QByteArray> records = blockRecords(sent);
        QCOMPARE(records.size(), 1);
        // 100 UTF-16 units of 2 bytes each fill the record to its last byte.
        QCOMPARE(records[0].size(), 200);
        QCOMPARE(QString::fromStdU16String(decoded<RunningMessageRecord>(records[0]).text),
                 QString(100, QChar(0x6D88)));
        // The last unit is a character and not a zero, so a text of full length carries no
        // terminator.
        QVERIFY(!records[0].endsWith(QByteArray(2, '\0')));
    }
};

QTEST_MAIN(tst_FrmShopTexts)
#include "tst_frmshoptexts.moc"
