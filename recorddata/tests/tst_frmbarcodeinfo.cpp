/*
 * Drives the barcode format screen, its input dialog and the snippet list with its builder against
 * a test database and a simulated scale. Most tests first build the screen, whose constructor
 * fills an empty format table with four defaults, and then compare the whole table, printed as one
 * line, with those defaults. Modal dialogs are answered by callbacks registered before the click
 * that opens them, nested where one dialog opens the next. Formats go to the scale and come back
 * through the same buttons a user has, and the scale's records are decoded to see what arrived.
 */
#include "RecordTestSupport.h"

#include "core/ui/SendStep.h"
#include "recorddata/ui/Unit_frmbarcodeinfo.h"
#include "recorddata/ui/Unit_frmbarcodeinfoinput.h"
#include "recorddata/ui/Unit_frmbarcodekeywordlist.h"
#include "recorddata/ui/Unit_frmbarcodekeywordlistinput.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString formats(QSqlDatabase db)
{
    // Meant for comparing as a whole: format 5 has blanks of its own, so the line cannot be split
    // back into rows.
    QSqlQuery q(db);
    q.exec("select nr, type, barcodefmt from barcodeinfo order by nr");
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + '/' + q.value(1).toString() + '/' + q.value(2).toString();
    return out.join(' ');
}

// Number 4 is free. The second part is the stored type: 1 is shown as EAN13, 6 as QR.
const QString Defaults = "1/1/21AAAAABBBBBC 2/1/21PPPPPBBBBBC 3/3/21PPPPPPQQQQQBBBBBC "
                         "5/6/$D(Barcode -id 2 -Sep 1310)";

} // namespace

class tst_FrmBarcodeInfo : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmbarcodeinfo"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
    }

    // The constraint may be left from a test that stopped early, and the snippet must go because a
    // description can be used only once. Emptying the format table makes the next screen fill in
    // its defaults again.
    void init()
    {
        testdb::exec(m_fx.db, "alter table barcodeinfo drop constraint if exists test_refused");
        testdb::exec(m_fx.db, "delete from barcodekeywordlist where keyworddesc = '单价6位'");
        testdb::exec(m_fx.db, "delete from barcodeinfo");
        m_sim.scale.clearTables();
    }

    // A fresh table gets the four defaults (1, 2, 3, 5), shown with item texts; a row added
    // right after the seed takes the next id.
    void defaultsAndAdd()
    {
        // Building the screen is what writes the defaults; no button is needed.
        TFrmBarcodeInfo frame(*DM);
        QCOMPARE(formats(m_fx.db), Defaults);
        QCOMPARE(frame.RS->index(3, 1).data().toString(), QString("QR"));
        QCOMPARE(frame.RS->index(0, 2).data().toString(), QString("不移位"));
        MsgRecorder rec;
        TFrmBarcodeInfoInput d(*DM, &frame);
        d.show();
        d.edtNr->setText("9");
        d.edtBarcodeFmt->setPlainText("Bob's");
        d.btnSave->click();
        QVERIFY(rec.texts.isEmpty());
        // The id is counted apart from the format number: after four rows, the format numbered 9
        // gets id 5.
        QCOMPARE(scalar(m_fx.db, "select id from barcodeinfo where nr = 9").toInt(), 5);
        QCOMPARE(scalar(m_fx.db, "select barcodefmt from barcodeinfo where nr = 9").toString(),
                 QString("Bob’s"));
        // The type was not touched, so this is the one the dialog starts with.
        QCOMPARE(scalar(m_fx.db, "select type from barcodeinfo where nr = 9").toInt(), 3);
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << "0"
                           << "QR"
                           << "条码编号输入有误,请重新输入!";
        QTest::newRow("empty") << ""
                               << "QR"
                               << "条码编号输入有误,请重新输入!";
        // 5 is one of the defaults, so the number is valid but in use.
        QTest::newRow("taken") << "5"
                               << "QR"
                               << "条码号已经存在,请在检查后重试!";
        // The text can be typed into the box but matches no item, so there is no type to store.
        QTest::newRow("no item") << "7"
                                 << "QR2"
                                 << "条码类型选择有误,请重新选择!";
    }
    void saveChecks()
    {
        QFETCH(QString, nr);
        QFETCH(QString, type);
        QFETCH(QString, message);
        // Built before the dialog because it puts in the rows that the taken number collides with.
        TFrmBarcodeInfo frame(*DM);
        MsgRecorder rec;
        TFrmBarcodeInfoInput d(*DM, &frame);
        d.show();
        d.edtNr->setText(nr);
        // setEditText only writes the text, as typing does; it does not choose an item.
        d.cboType->setEditText(type);
        d.edtBarcodeFmt->setPlainText("21PPPPPBBBBBC");
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|" + message + "|64" }));
        // A refused format leaves the table as it was, in all four cases.
        QCOMPARE(formats(m_fx.db), Defaults);
    }

    // The number edit takes two digits: a typed or pasted 100 never reaches the table as 100,
    // and the number check itself refuses 100 should a longer text get in.
    void hundredRefused()
    {
        TFrmBarcodeInfo frame(*DM);
        MsgRecorder rec;
        TFrmBarcodeInfoInput d(*DM, &frame);
        d.show();
        QTest::keyClicks(d.edtNr, "100");
        // The third digit is dropped, so 10 is left.
        QCOMPARE(d.edtNr->text(), QString("10"));
        d.edtNr->clear();
        QGuiApplication::clipboard()->setText("100");
        d.edtNr->paste();
        QVERIFY(d.edtNr->text() != "100");
        // setText is cut to the maximum length too. Without the longer limit the check would get
        // 10 and not 100.
        d.edtNr->setMaxLength(3);
        d.edtNr->setText("100");
        d.edtBarcodeFmt->setPlainText("21PPPPPBBBBBC");
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|条码编号输入有误,请重新输入!|64" }));
        QCOMPARE(formats(m_fx.db), Defaults);
    }

    // A new user's round: add format 9 whose format holds a snippet built in the snippet list,
    // send every format, empty the table on the screen, receive: the same formats come back.
    void newUserRound()
    {
        TFrmBarcodeInfo frame(*DM);
        MsgRecorder rec;
        // Three dialogs open on top of each other: the format, the snippet list, the snippet
        // builder. Each callback is registered inside the one before, just ahead of the click that
        // opens its dialog, so it cannot be taken by the wrong one.
        onModal([](QDialog *dialog) {
            auto *input = qobject_cast<TFrmBarcodeInfoInput *>(dialog);
            QVERIFY(input);
            input->edtNr->setText("9");
            input->cboType->setCurrentText("QR");
            input->edtBarcodeFmt->setPlainText("21");
            // The snippet goes in at the cursor, which setPlainText leaves at the start; without
            // this line it would stand before the 21.
            input->edtBarcodeFmt->moveCursor(QTextCursor::End);
            onModal([](QDialog *listDialog) {
                auto *list = qobject_cast<TFrmBarcodeKeywordList *>(listDialog);
                QVERIFY(list);
                onModal([](QDialog *builderDialog) {
                    auto *b = qobject_cast<TFrmBarcodeKeywordListInput *>(builderDialog);
                    QVERIFY(b);
                    b->edtKeywordDesc->setText("单价6位");
                    const int i = b->cboSysKeyword->findText("单价");
                    b->cboSysKeyword->setCurrentIndex(i);
                    // Qt emits activated only when a user picks an item, not for setCurrentIndex,
                    // so the signal is sent by hand.
                    emit b->cboSysKeyword->activated(i);
                    b->chkDigits->click();
                    b->edtDigits->setText("6");
                    b->btnInsert->click();
                    b->btnSave->click(); // adding keeps the dialog open; it is closed after
                });
                list->btnAppend->click();
                // Looked up after the builder is closed, when the row is stored; its id is needed
                // to select it in the list.
                const QVariant id = scalar(DM->conn,
                                           "select id from barcodekeywordlist "
                                           "where keyworddesc = '单价6位'");
                QVERIFY(id.isValid());
                QVERIFY(list->List->selectKey(id.toInt()));
                list->btnSelConfirm->click();
            });
            input->btnSelKeyword->click();
            // The 21 typed first, then the snippet: six digits became "-l 6".
            QCOMPARE(input->edtBarcodeFmt->toPlainText(),
                     QString("21$D(TransactionUnitPrice -l 6)"));
            input->btnSave->click();
        });
        frame.btnAppend->click();
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n')));
        const QString before = formats(m_fx.db);
        QCOMPARE(before, Defaults + " 9/6/21$D(TransactionUnitPrice -l 6)");

        answerChooser({ 1 });
        frame.btnDownAll->trigger();
        // The four defaults and the new format.
        QCOMPARE(int(m_sim.scale.records(1214).size()), 5);

        frame.grid1->selectAll();
        frame.btnDelete->click(); // the recorder answers yes
        // Emptied from the screen, the table stays empty: the defaults do not come back while the
        // screen is open.
        QCOMPARE(scalar(m_fx.db, "select count(*) from barcodeinfo").toInt(), 0);
        QCOMPARE(frame.RS->rowCount(), 0);

        // The question asked before deleting was recorded as well and would spoil the comparison
        // below.
        rec.texts.clear();
        answerChooser({ 1 });
        frame.btnRecv->click(); // an empty table: nothing asked
        QCOMPARE(rec.texts, QStringList({ "提示|回收条码数据成功！|64" }));
        // Number, type and text all survive the way to the scale and back.
        QCOMPARE(formats(m_fx.db), before);
        QCOMPARE(frame.RS->rowCount(), 5);
    }

    // A received line the table refuses is left out with the decode-failure message; the lines
    // before and after it are stored.
    void badReceivedLine()
    {
        // Put on the scale directly, past the screen. The first two values are number and type, as
        // the result 1/1 and 3/6 shows; the refused record stands between two good ones.
        for (const BarcodeFormatRecord &r :
             { BarcodeFormatRecord{ 1, 1, 0, 0, 0, 0, 0, u"21PPPPPBBBBBC" },
               BarcodeFormatRecord{ 2, 1, 0, 0, 0, 0, 0, u"REFUSED" },
               BarcodeFormatRecord{ 3, 6, 0, 0, 0, 0, 0, u"21AAAAABBBBBC" } }) {
            std::vector<uint8_t> bytes(BarcodeFormatRecord::Size);
            r.encode(bytes);
            m_sim.scale.putRecord(1214, bytes);
        }
        // None of the defaults has this text, so the screen can still fill them in with the
        // constraint in place.
        testdb::exec(m_fx.db,
                     "alter table barcodeinfo add constraint test_refused "
                     "check (barcodefmt <> 'REFUSED')");
        TFrmBarcodeInfo frame(*DM); // the defaults
        // The defaults just written are removed and the list is read again, so that receiving
        // starts from an empty table and asks nothing.
        testdb::exec(m_fx.db, "delete from barcodeinfo");
        frame.List->reload();
        MsgRecorder rec;
        answerChooser({ 1 });
        frame.btnRecv->click();
        // Dropped before the checks, since a failing check leaves the function at once.
        testdb::exec(m_fx.db, "alter table barcodeinfo drop constraint test_refused");
        // One refused line is enough for the failure message, even though the other two are
        // stored.
        QCOMPARE(rec.texts, QStringList({ "提示|回收条码数据解码失败！|64" }));
        QCOMPARE(formats(m_fx.db), QString("1/1/21PPPPPBBBBBC 3/6/21AAAAABBBBBC"));
        QCOMPARE(frame.RS->rowCount(), 2);
    }

    // A changed number moves the edited row only.
    void modifyMovesItsRow()
    {
        TFrmBarcodeInfo frame(*DM);
        // Row 1 is format 2.
        frame.List->selectRow(1);
        onModal([](QDialog *dialog) {
            auto *d = qobject_cast<TFrmBarcodeInfoInput *>(dialog);
            QCOMPARE(d->cboType->currentText(), QString("EAN13"));
            d->edtNr->setText("8");
            d->btnSave->click();
        });
        frame.btnModify->click();
        // Number 2 is gone and 8 has its type and text, so the row was changed and not copied.
        QCOMPARE(formats(m_fx.db),
                 QString("1/1/21AAAAABBBBBC 3/3/21PPPPPPQQQQQBBBBBC "
                         "5/6/$D(Barcode -id 2 -Sep 1310) 8/1/21PPPPPBBBBBC"));
    }

    // "下发选中" sends the row under the cursor only, "下发全部" every row; a 500-character
    // format fills its record; the scale's table is never cleared; receiving gives them back.
    void sendAndReceive()
    {
        TFrmBarcodeInfo frame(*DM); // the defaults
        // 500 characters of two bytes each in the record. The row goes in behind the screen's
        // back, so the list has to be reloaded to show it.
        testdb::exec(m_fx.db,
                     QString("insert into barcodeinfo (nr, type, barcodefmt) values "
                             "(9, 6, '%1')")
                             .arg(QString(500, QChar(0x4E2D))));
        frame.List->reload();
        // Row 1 is made current first, then rows 0 to 2 are selected. Only number 2 may arrive, so
        // this command goes by the cursor and ignores the selection.
        frame.List->selectRow(1);
        QItemSelectionModel *sel = frame.grid1->selectionModel();
        for (int row : { 0, 1, 2 })
            sel->select(frame.RS->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        int sends = 0;
        sendstep::setObserver([&sends](const QString &, int, const QString &, int) { ++sends; });
        answerChooser({ 1 });
        frame.btnDownSel->trigger();
        // The observer refers to the local counter and is removed before the next send, which is
        // not counted.
        sendstep::setObserver({});
        QCOMPARE(sends, 1);
        auto recs = m_sim.scale.records(1214);
        QCOMPARE(int(recs.size()), 1);
        QCOMPARE(BarcodeFormatRecord::decode(recs[0])->nr, 2);

        answerChooser({ 1 });
        frame.btnDownAll->trigger();
        recs = m_sim.scale.records(1214);
        // Number 2 was already on the scale; it is replaced and not added a second time, so there
        // are five records and not six.
        QCOMPARE(int(recs.size()), 5);
        const BarcodeFormatRecord last = *BarcodeFormatRecord::decode(recs[4]);
        QCOMPARE(last.format.size(), std::size_t(500));
        // The text starts at byte 10, and 10 + 500 * 2 - 1 = 1009. The low byte of a character is
        // stored first, so U+4E2D ends with 4E.
        QCOMPARE(recs[4][1009], uint8_t(0x4E)); // the 500th character ends at byte 1009

        const QString before = formats(m_fx.db);
        testdb::exec(m_fx.db, "delete from barcodeinfo");
        frame.List->reload();
        MsgRecorder rec;
        answerChooser({ 1 });
        frame.btnRecv->click(); // an empty table: nothing asked
        QCOMPARE(rec.texts, QStringList({ "提示|回收条码数据成功！|64" }));
        QCOMPARE(formats(m_fx.db), before);
    }

    // A snippet chosen in the list replaces the selected part of the format; a cancelled list
    // leaves it.
    void snippetInsert()
    {
        TFrmBarcodeInfoInput d(*DM);
        d.show();
        d.edtBarcodeFmt->setPlainText("21XXBBBBBC");
        QTextCursor c = d.edtBarcodeFmt->textCursor();
        // Selects the characters from 2 to 4, the "XX". textCursor() returns a copy, so the
        // selection counts only once it is set back.
        c.setPosition(2);
        c.setPosition(4, QTextCursor::KeepAnchor);
        d.edtBarcodeFmt->setTextCursor(c);
        // The list is closed without a choice. The selection stays too, as the second click still
        // replaces it.
        onModal([](QDialog *dialog) { dialog->reject(); });
        d.btnSelKeyword->click();
        QCOMPARE(d.edtBarcodeFmt->toPlainText(), QString("21XXBBBBBC"));
        onModal([](QDialog *dialog) {
            auto *list = qobject_cast<TFrmBarcodeKeywordList *>(dialog);
            // Counts on the defaults alone. init() removes only one snippet by its description, so
            // this must run before snippetDefaults(), which leaves a snippet of its own; Qt Test
            // runs the functions in the order they are declared.
            QCOMPARE(list->RS->rowCount(), 23);
            list->List->selectKey(12); // "PPPP"
            list->btnSelConfirm->click();
        });
        d.btnSelKeyword->click();
        // 21 + PPPP + BBBBBC: four characters replace the two selected.
        QCOMPARE(d.edtBarcodeFmt->toPlainText(), QString("21PPPPBBBBBC"));
    }

    // A missing default 23 comes back with the other missing defaults; users' snippets stay.
    void snippetDefaults()
    {
        // The first call makes sure that the defaults are complete before two of them are taken
        // out.
        QVERIFY(TFrmBarcodeKeywordList::RestoreDefaults(*DM));
        testdb::exec(m_fx.db, "delete from barcodekeywordlist where id in (2, 23)");
        testdb::exec(m_fx.db,
                     "insert into barcodekeywordlist (keyword, keyworddesc) values "
                     "('XX', '我的')");
        QVERIFY(TFrmBarcodeKeywordList::RestoreDefaults(*DM));
        // 23 defaults and the one snippet of the user: nothing doubled, nothing lost.
        QCOMPARE(scalar(m_fx.db, "select count(*) from barcodekeywordlist").toInt(), 24);
        QCOMPARE(scalar(m_fx.db, "select keyword from barcodekeywordlist where id = 2").toString(),
                 QString("C"));
        TFrmBarcodeKeywordList list(*DM);
        QVERIFY(list.btnImport->isHidden());
        MsgRecorder rec;
        TFrmBarcodeKeywordListInput d(*DM);
        d.show();
        // The description alone decides: it is refused although the keyword YY differs from the
        // stored XX.
        d.edtKeywordDesc->setText("我的");
        d.edtKeyword->setPlainText("YY");
        d.btnSave->click();
        QCOMPARE(rec.texts, QStringList({ "提示|条码格式描述已经存在,请在检查后重试!|64" }));
    }

    void builder_data()
    {
        // Each step names a box of the builder and the values for it, separated by colons; the
        // builder shows the expression that results.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("steps"); // box:value, ticked in this order
        QTest::addColumn<QString>("expression");
        // Each ticked box adds its own part: six digits "-l 6", a right shift by one "-sr 1", and
        // the unit without its slash "-UoM kg".
        QTest::newRow("unit price")
                << "单价" << QStringList{ "digits:6", "shift:右移:1", "unit:/kg" }
                << "$D(TransactionUnitPrice -l 6 -sr 1 -UoM kg)";
        QTest::newRow("net weight") << "净重" << QStringList{ "digits:5", "base" }
                                    << "$D(TransactionNetWeight -l 5 -bu)";
        // An empty length or one that is no number leaves the part out, while 0 is a number and
        // gives "-l 0".
        QTest::newRow("length empty")
                << "组号" << QStringList{ "digits:" } << "$D(TransactionItemGroupID)";
        QTest::newRow("length no number")
                << "组号" << QStringList{ "digits:a" } << "$D(TransactionItemGroupID)";
        QTest::newRow("length 0") << "组号" << QStringList{ "digits:0" }
                                  << "$D(TransactionItemGroupID -l 0)";
        // The range must start at 1 or later and not end before it starts. From 5 to 3 and from 0
        // to 3 both leave out the whole check part, not only the wrong value.
        QTest::newRow("check 5 to 3")
                << "校验位" << QStringList{ "check:正校验:5:3" } << "$D(Checksum)";
        QTest::newRow("check from 0")
                << "校验位" << QStringList{ "check:正校验:0:3" } << "$D(Checksum)";
        QTest::newRow("check reverse") << "校验位" << QStringList{ "check:反校验:1:12" }
                                       << "$D(Checksum -s 1 -e 12 -t reverse)";
        // The shift is ticked for the unit price; the keyword chosen next does not offer it, so it
        // drops out of the expression.
        QTest::newRow("ticked then hidden")
                << "单价" << QStringList{ "shift:右移:1", "keyword:组号" }
                << "$D(TransactionItemGroupID)";
        QTest::newRow("embedded format")
                << "嵌入条码" << QStringList{ "barcode:条码格式:AB" } << "$D(Barcode -f AB)";
        // A typed kind that is no item makes the text AB count for nothing; the index entered
        // afterwards gives "-id 2".
        QTest::newRow("embedded kind typed")
                << "嵌入条码" << QStringList{ "barcode:xyz:AB", "index:2" } << "$D(Barcode -id 2)";
    }
    void builder()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, steps);
        QFETCH(QString, expression);
        TFrmBarcodeKeywordListInput d(*DM);
        d.show();
        QCOMPARE(d.cboSysKeyword->count(), 50);
        // Chooses the keyword as a user would: the index is set and the signal that goes with a
        // user's choice is sent.
        const auto pick = [&d](const QString &name) {
            const int i = d.cboSysKeyword->findText(name);
            d.cboSysKeyword->setCurrentIndex(i);
            emit d.cboSysKeyword->activated(i);
        };
        pick(keyword);
        for (const QString &step : steps) {
            // Empty parts are kept, so "digits:" gives an empty second part and not a missing one.
            // A value cannot hold a colon itself.
            const QStringList p = step.split(':');
            if (p[0] == "digits") {
                d.chkDigits->click();
                d.edtDigits->setText(p[1]);
            } else if (p[0] == "shift") {
                d.chkShift->click();
                d.cboShift->setCurrentText(p[1]);
                d.edtShift->setText(p[2]);
            } else if (p[0] == "unit") {
                d.chkRealUnit->click();
                d.cboRealUnit->setCurrentText(p[1]);
            } else if (p[0] == "base") {
                d.chkBaseUnit->click();
            } else if (p[0] == "check") {
                d.chkCheckSum->click();
                d.cboCheckSumType->setCurrentText(p[1]);
                d.edtCheckSumStart->setText(p[2]);
                d.edtCheckSumTo->setText(p[3]);
            } else if (p[0] == "keyword") {
                // The keyword can change in the middle of the steps, with boxes already ticked.
                pick(p[1]);
            } else if (p[0] == "barcode") {
                d.chkBarcode->click();
                // Takes free text as well, which the row with the kind xyz needs.
                d.cboBarcodeType->setEditText(p[1]);
                d.edtBarcodeText->setText(p[2]);
            } else if (p[0] == "index") {
                d.edtBarcodeIndex->setText(p[1]);
            }
        }
        // The expression is complete before any button is pressed, so it is kept up to date while
        // the boxes change. The button then only copies it into the keyword.
        QCOMPARE(d.edtKeyStr->text(), expression);
        d.btnInsert->click();
        QCOMPARE(d.edtKeyword->toPlainText(), expression);
    }
};

QTEST_MAIN(tst_FrmBarcodeInfo)
#include "tst_frmbarcodeinfo.moc"
