/*
 * Tests the configuration editor, which builds one line of controls for each catalogue row between
 * RangeLow and RangeHigh, from the screen down to the table and the simulated scale. Most tests
 * open an editor with open(), reach its controls by name through row(), trigger a save or send,
 * and compare messages, stored rows and received records. The editor is held in m_d, so a further
 * open() destroys the one before it. The configuration table is emptied before each test and
 * filled again with the default catalogue by CheckConfigCatalogue() or by opening an editor.
 */
#include "RecordTestSupport.h"
#include "core/base/SecretStore.h"

#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "recorddata/data/ConfigCatalogue.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "recorddata/ui/Unit_frmoperatorconfig.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

// One value of the catalogue: "v1|v2|v3" of row item/sub.
QString stored(QSqlDatabase db, int itemNo, int subItemNo)
{
    QSqlQuery q(db);
    // The cast to text keeps the decimals as the database writes them, so an unused number reads
    // "0.000". A spin value of 6001 therefore gives "6001|0.000|" with an empty text behind the
    // last bar.
    q.prepare("select itemvalue1, itemvalue2::text, itemvalue3 from configitemlist "
              "where itemno = ? and subitemno = ?");
    q.addBindValue(itemNo);
    q.addBindValue(subItemNo);
    if (!q.exec() || !q.next())
        return "none";
    return q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
}

// Puts the key and the three value columns of the whole table into one string, in key order. Equal
// dumps before and after an action prove that no value changed, and that no row came or went.
QString tableDump(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec("select itemno, subitemno, itemvalue1, itemvalue2::text, itemvalue3 from configitemlist "
           "order by itemno, subitemno");
    QStringList out;
    while (q.next())
        out << QString("%1/%2=%3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
    return out.join(' ');
}

} // namespace

class tst_FrmOperatorConfig : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    // Declared after the database fixture and the scale, so it is destroyed before them should an
    // editor still be open at the end.
    std::unique_ptr<TFrmOperatorConfig> m_d;
    // A child of the current editor, created anew by open(). It is valid only as long as that
    // editor lives.
    QLineEdit *m_other = nullptr; // a place to move the focus to

    // The editor on a range, shown (not modal) with its window active.
    TFrmOperatorConfig &open(int low, int high)
    {
        // Assigning the new editor deletes the previous one, so references and control pointers
        // from an earlier open() must not be used after this.
        m_d = std::make_unique<TFrmOperatorConfig>(*DM);
        // The range has to be in place before show(), because the rows of that range are expected
        // to exist once the window is up.
        m_d->RangeLow = low;
        m_d->RangeHigh = high;
        m_other = new QLineEdit(m_d.get());
        m_other->setObjectName("other");
        // The spot lies below the scroll box and the buttons but still inside the window. As the
        // edit is added before show(), it becomes visible with its parent and can take the focus.
        m_other->setGeometry(300, 500, 10, 10);
        m_d->show();
        QApplication::setActiveWindow(m_d.get());
        // Only a warning: tests that do not depend on the focus can still run on a desktop that
        // refuses to activate the window.
        if (!QTest::qWaitForWindowActive(m_d.get()))
            qWarning("editor window not active");
        return *m_d;
    }
    // Control names are a prefix, the item number and the sub number in two digits: "edt20304" is
    // the edit of item 203, sub 4. The result is null when there is no such control or it is of
    // another type, which some tests check on purpose.
    template <class W>
    W *row(const QString &name) const
    {
        return m_d->RowBox->findChild<W *>(name);
    }
    // Types text into a control (emptied first) and leaves it.
    void typeAndLeave(QWidget *control, const QString &text)
    {
        control->setFocus();
        if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // Sets the text in one go, without key events, so it can hold something that is no
            // entry of the list.
            combo->setEditText(text);
        } else {
            // A spin box is not a line edit itself but holds one as a child, which is where the
            // keys must go. Real key clicks are needed here, since setText() would pass by the
            // length limit and the input filter.
            QLineEdit *edit = qobject_cast<QLineEdit *>(control);
            if (!edit)
                edit = control->findChild<QLineEdit *>();
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        // Moving the focus away starts the check on leaving. The event loop is then run twice, so
        // that work posted during the first pass is done as well.
        m_other->setFocus();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmoperatorconfig"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        registerRecordDataScreens();
    }

    // Runs before each data row too. After the delete the catalogue is empty, and opening an
    // editor brings the defaults back: layout() finds its 47 rows that way. Tests that insert or
    // change rows first call CheckConfigCatalogue() themselves.
    void init()
    {
        testdb::exec(m_fx.db, "delete from configitemlist");
        m_sim.scale.clearTables();
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    // Runs even when a failed check ended the test early, so no editor window stays open into the
    // next test.
    void cleanup() { m_d.reset(); }

    // 200..299 on the default catalogue: 47 rows from top 10, 30 pixels a line.
    void layout()
    {
        TFrmOperatorConfig &d = open(200, 299);
        QCOMPARE(d.size(), QSize(411, 514));
        QCOMPARE(d.ScrollBox1->geometry(), QRect(0, 0, 401, 425));
        QCOMPARE(d.chkSelAll->pos(), QPoint(21, 464));
        QCOMPARE(d.btnSave->geometry(), QRect(77, 448, 75, 49));
        QCOMPARE(d.btnTrans->geometry(), QRect(200, 448, 75, 49));
        QCOMPARE(d.btnReturn->geometry(), QRect(320, 448, 75, 49));
        QCOMPARE(d.N1->text(), QString("保存全部数据项"));
        QCOMPARE(d.N2->text(), QString("仅保存选中项"));
        // Counts by name prefix, so a check box that serves as something other than a row's tick
        // would not be taken for a row.
        int rows = 0;
        for (QCheckBox *c : d.RowBox->findChildren<QCheckBox *>())
            rows += c->objectName().startsWith("chkSel");
        QCOMPARE(rows, 47);
        // The first row starts at 10. Its tick and label sit 2 pixels lower, at 12, and its combo
        // one line of 30 pixels further down, at 40.
        QCOMPARE(row<QCheckBox>("chkSel20100")->geometry().topLeft(), QPoint(20, 12));
        QCOMPARE(row<QLabel>("lbl20100")->text(), QString("开机模式配置"));
        QCOMPARE(row<QLabel>("lbl20100")->geometry().topLeft(), QPoint(50, 12));
        QCOMPARE(row<QComboBox>("cbo20100")->geometry(), QRect(20, 40, 350, 24));
        QVERIFY(row<QComboBox>("cbo20100")->isVisible());
        // A kind-1 row (203.4) takes 60 pixels.
        QCOMPARE(row<QLabel>("lbl20401")->y() - row<QLabel>("lbl20304")->y(), 60);
        // The Tag property tells what sort of value an edit holds: 1 for this spin box, 4 for the
        // choice-or-text edit in choiceOrText(), 3 for the PIN edit in save().
        QCOMPARE(row<QSpinBox>("edt20304")->property("Tag").toInt(), 1);
        QCOMPARE(row<QComboBox>("cbo20100")->itemText(1), QString("1,预包装模式"));
        // A pure choice row has only its combo, so looking for an edit of the same number must
        // give null.
        QVERIFY(!row<QWidget>("edt20100"));
    }

    // A kind-4 row takes 90 pixels; its edit is open only at the first entry or no entry, and
    // a save stores the position with an own text only at position 0.
    void choiceOrText()
    {
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        // The range text of a kind-4 row mixes the entries of the combo, "0=..." to "2=...", with
        // the length limit of the edit, "MaxLen=4".
        testdb::exec(m_fx.db,
                     "insert into configitemlist (itemno, subitemno, subitemname, itemvaluetype, "
                     "itemvalue1, itemvalue3, itemvaluerange) values (601, 0, '自定义', 4, 0, "
                     "'own', '0=自定义,1=元,2=美元,MaxLen=4')");
        TFrmOperatorConfig &d = open(600, 699);
        QCOMPARE(row<QLabel>("lbl60201")->y() - row<QLabel>("lbl60100")->y(), 90);
        auto *combo = row<QComboBox>("cbo60100");
        auto *edit = row<QLineEdit>("edt60100");
        QCOMPARE(edit->property("Tag").toInt(), 4);
        QVERIFY(edit->isEnabled());
        QCOMPARE(edit->text(), QString("own"));
        edit->setFocus();
        QTest::keyClicks(edit, "xyz");
        QCOMPARE(edit->text(), QString("ownx")); // MaxLen=4 holds for typing
        combo->setCurrentIndex(1);
        QVERIFY(!edit->isEnabled());
        // Text that matches no entry opens the edit again, just as the first entry does.
        combo->setEditText("none of them");
        QVERIFY(edit->isEnabled());
        // Back to entry 1 before saving: the stored row must then be "1|0.000|" with no text,
        // although "ownx" was typed into the edit earlier.
        combo->setCurrentIndex(1);
        MsgRecorder rec;
        d.N1->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存成功！|64" });
        QCOMPARE(stored(m_fx.db, 601, 0), QString("1|0.000|"));
        combo->setCurrentIndex(0);
        // At position 0 the text is stored along with the position, and its straight apostrophe
        // becomes ’.
        edit->setText("it's");
        d.N1->trigger();
        QCOMPARE(stored(m_fx.db, 601, 0), QString("0|0.000|it’s"));
    }

    void leavingChecks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // after leaving
        QTest::addColumn<QString>("message"); // empty: none, the focus moved on
        // A number outside the range is pulled to the nearer limit without a message: 70000
        // becomes 65536, and -5 in the next row becomes 0.
        QTest::newRow("port over Max") << "edt20304"
                                       << "70000"
                                       << "65536"
                                       << "";
        QTest::newRow("port under Min") << "edt20304"
                                        << "-5"
                                        << "0"
                                        << "";
        // The sixth digit is never accepted, so 12345 remains. That is below the maximum and
        // therefore stays as it is.
        QTest::newRow("port of 6 digits typed") << "edt20304"
                                                << "123456"
                                                << "12345"
                                                << "";
        // An empty number cannot be pulled to a limit. The message appears, the edit stays empty
        // and the focus stays in it.
        QTest::newRow("port empty") << "edt20304"
                                    << ""
                                    << ""
                                    << "输入有误,请检查!";
        // A valid decimal is filled up to three places on leaving.
        QTest::newRow("tare 1.5") << "edt21000"
                                  << "1.5"
                                  << "1.500"
                                  << "";
        QTest::newRow("tare 2") << "edt21000"
                                << "2"
                                << "2.000"
                                << "";
        // The letters are filtered out key by key, which leaves "1.5", and leaving then turns it
        // into "1.500".
        QTest::newRow("tare letters not typed") << "edt21000"
                                                << "a1b.c5"
                                                << "1.500"
                                                << "";
        // Each character is allowed by itself, so the second point gets in. Only the check on
        // leaving sees that the whole is no number.
        QTest::newRow("tare two points") << "edt21000"
                                         << "1.2.3"
                                         << "1.2.3"
                                         << "输入有误,请检查!";
        QTest::newRow("tare empty") << "edt21000"
                                    << ""
                                    << ""
                                    << "输入有误,请检查!";
        QTest::newRow("combo entry") << "cbo20100"
                                     << "1,预包装模式"
                                     << "1,预包装模式"
                                     << "";
        QTest::newRow("combo no entry") << "cbo20100"
                                        << "2,x"
                                        << "2,x"
                                        << "选择有误,请检查!";
    }
    void leavingChecks()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        MsgRecorder rec;
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        // Both extra rows carry limits that are not numbers and lie in the range opened below. The
        // editor has to open with them present, and they must add no message to the one expected.
        testdb::exec(m_fx.db,
                     "insert into configitemlist (itemno, subitemno, subitemname, "
                     "itemvaluetype, itemvaluerange) values (290, 0, 'a', 1, 'Min=x'), "
                     "(291, 0, 'b', 5, 'Min=0,Max=15.000,DotNum=x')");
        open(200, 299);
        QWidget *w = row<QWidget>(control);
        QVERIFY(w);
        typeAndLeave(w, typed);
        // Retries for a while, as the message may come from an event still in the queue. Without a
        // message the joined list is the empty string.
        QTRY_COMPARE(rec.texts.join(';'),
                     message.isEmpty() ? QString() : "提示|" + message + "|64");
        QLineEdit *edit = qobject_cast<QLineEdit *>(w) ? qobject_cast<QLineEdit *>(w)
                                                       : w->findChild<QLineEdit *>();
        QCOMPARE(edit->text(), shown);
        QWidget *focus = QApplication::focusWidget();
        // A combo or spin box may pass the focus to the line edit inside it, so the control itself
        // and its children both count as still having the focus.
        const bool onControl = focus == w || (focus && w->isAncestorOf(focus));
        QCOMPARE(onControl, !message.isEmpty());
    }

    // Saving: every value column written; "仅保存选中项" only the ticked rows (none: nothing,
    // and still success); a combo text that is no entry stored as -1; a PIN protected.
    void save()
    {
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        const QString before = tableDump(m_fx.db);
        MsgRecorder rec;
        TFrmOperatorConfig &d = open(200, 299);
        // Changed but not ticked, so the following save of ticked rows has nothing to write. It
        // reports success all the same, and the dump stays equal.
        row<QSpinBox>("edt20304")->setValue(6001);
        d.N2->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存成功！|64" });
        QCOMPARE(tableDump(m_fx.db), before);

        row<QCheckBox>("chkSel20304")->click();
        row<QComboBox>("cbo20100")->setEditText("x");
        row<QCheckBox>("chkSel20100")->click();
        // This row is changed without a tick: the save of ticked rows must leave its default
        // alone, and the save of all rows further down must write it.
        row<QLineEdit>("edt20303")->setText("10.0.0.1'");
        d.N2->trigger();
        QCOMPARE(stored(m_fx.db, 203, 4), QString("6001|0.000|"));
        QCOMPARE(stored(m_fx.db, 201, 0), QString("-1|0.000|"));
        QCOMPARE(stored(m_fx.db, 203, 3), QString("0|0.000|192.168.1.200")); // not ticked
        d.N1->trigger();
        QCOMPARE(stored(m_fx.db, 203, 3), QString("0|0.000|10.0.0.1’"));
        // A decimal goes to the second value column, where 0.07 reads back as "0.070", while the
        // first column stays 0 and the third empty.
        row<QLineEdit>("edt21000")->setText("0.07");
        d.N1->trigger();
        QCOMPARE(stored(m_fx.db, 210, 0), QString("0|0.070|"));

        // Replaces the editor on 200 to 299, so the reference d is dead from here on.
        TFrmOperatorConfig &pins = open(800, 899);
        auto *pin = row<QLineEdit>("edt80001");
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        QCOMPARE(pin->property("Tag").toInt(), 3);
        pin->setText("4321");
        pins.N1->trigger();
        // Only the "enc1:" prefix of the protected text is compared, because the part behind it is
        // not meant to be predictable here. The next check makes sure the clear PIN is not in the
        // row.
        const QString kept = stored(m_fx.db, 800, 1);
        QVERIFY2(kept.startsWith("0|0.000|enc1:"), qPrintable(kept));
        QVERIFY(!kept.contains("4321"));
        // A PIN stored in clear before still reads.
        testdb::exec(m_fx.db,
                     "update configitemlist set itemvalue3 = '777' "
                     "where itemno = 800 and subitemno = 2");
        open(800, 899);
        QCOMPARE(row<QLineEdit>("edt80001")->text(), QString("4321"));
        QCOMPARE(row<QLineEdit>("edt80002")->text(), QString("777"));

        // A PIN this machine cannot open is neither overwritten nor sent until one is typed.
        testdb::exec(m_fx.db,
                     "update configitemlist set itemvalue3 = 'enc1:AAAA' "
                     "where itemno = 800 and subitemno = 3");
        TFrmOperatorConfig &broken = open(800, 899);
        rec.texts.clear();
        broken.N1->trigger();
        QCOMPARE(stored(m_fx.db, 800, 3), QString("0|0.000|enc1:AAAA"));
        broken.chkSelAll->click();
        answerChooser({ 1 });
        broken.btnTrans->click();
        // The first message comes from the save. The other two come from the send, which reports
        // the unreadable value and then its own failure, and leaves the scale without a single
        // password record.
        QCOMPARE(rec.texts,
                 QStringList({ "提示|数据保存失败！|64", "提示|数据读取失败!|64",
                               "提示|数据下发失败！|64" }));
        QVERIFY(m_sim.scale.records(1818).empty());
        // Typed with key clicks, like a user replacing the PIN, rather than set from code. The
        // save that follows must seal the new one in place of the unreadable text.
        QTest::keyClicks(row<QLineEdit>("edt80003"), "99");
        broken.N1->trigger();
        QVERIFY(stored(m_fx.db, 800, 3).startsWith("0|0.000|enc1:"));
        QVERIFY(stored(m_fx.db, 800, 3) != "0|0.000|enc1:AAAA");
    }

    // A stored value at or beyond a typing limit is shown, saved and sent as stored: opening
    // the editor and saving or sending without touching anything changes no row and no byte.
    // The limit holds for what is typed: a value cannot grow beyond it, only shrink.
    void storedValuesWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("value1");
        QTest::addColumn<QString>("value3"); // a kind-6 PIN is stored protected
        QTest::addColumn<QString>("sent"); // the value of its parameter record
        QTest::addColumn<QString>("typed"); // keys typed at the end of the shown value
        QTest::addColumn<QString>("afterTyping");
        // All five-digit typing is already used up by the stored value, so the 7 is refused, yet
        // the six stored digits must be shown, saved and sent whole.
        QTest::newRow("6-digit spin") << 1 << "Min=0,Max=999999" << 123456 << ""
                                      << "123456"
                                      << "7"
                                      << "123456";
        // Typing stops at five characters even though Max would allow six: 12 takes 3, 4 and 5 and
        // refuses the 6.
        QTest::newRow("spin typed up to 5") << 1 << "Min=0,Max=999999" << 12 << ""
                                            << "12"
                                            << "3456"
                                            << "12345";
        // A stored value above Max is not pulled down to it as long as nobody changes it.
        QTest::newRow("spin beyond Max") << 1 << "Min=0,Max=65536" << 70000 << ""
                                         << "70000"
                                         << "1"
                                         << "70000";
        QTest::newRow("negative 6 characters") << 1 << "Min=-99999,Max=9" << -99999 << ""
                                               << "-99999"
                                               << "9"
                                               << "-99999";
        QTest::newRow("text beyond MaxLen") << 3 << "MaxLen=15" << 0 << "192.168.100.200:80"
                                            << "192.168.100.200:80"
                                            << "1"
                                            << "192.168.100.200:80";
        // The emoji is a surrogate pair, so the text is four UTF-16 units long. Cutting it at
        // MaxLen=3 would leave half a character, which shows that the limit must not be applied to
        // stored text.
        QTest::newRow("a character at the cut") << 3 << "MaxLen=3" << 0 << "ab\U0001F600"
                                                << "ab\U0001F600"
                                                << "c"
                                                << "ab\U0001F600";
        QTest::newRow("text typed up to MaxLen") << 3 << "MaxLen=5" << 0 << "ab"
                                                 << "ab"
                                                 << "cdefg"
                                                 << "abcde";
        // Five characters are stored against a limit of four. The parameter record is expected
        // with an empty value here, and likewise for the PIN row below.
        QTest::newRow("choice-or-text beyond MaxLen")
                << 4 << "0=自定义,1=元,MaxLen=4" << 0 << "中文中文中"
                << ""
                << "x"
                << "中文中文中";
        QTest::newRow("PIN beyond MaxLen") << 6 << "MaxLen=6" << 0 << "12345678"
                                           << ""
                                           << "9"
                                           << "12345678";
    }
    void storedValuesWhole()
    {
        QFETCH(int, kind);
        QFETCH(QString, range);
        QFETCH(int, value1);
        QFETCH(QString, value3);
        QFETCH(QString, sent);
        QFETCH(QString, typed);
        QFETCH(QString, afterTyping);
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        // Only a PIN goes into the table protected. The data row keeps the clear text, since that
        // is what the edit has to show.
        const QString stored3 = kind == 6 ? recorddata::data::ProtectConfigPin(value3) : value3;
        QSqlQuery ins(m_fx.db);
        // The scale item name 'Test.Value' comes back as the key of the parameter record, which is
        // how the record is recognised below.
        ins.prepare("insert into configitemlist (itemno, subitemno, subitemname, scaleitemname, "
                    "itemvaluetype, itemvalue1, itemvalue3, itemvaluerange) "
                    "values (290, 0, 'x', 'Test.Value', ?, ?, ?, ?)");
        ins.addBindValue(kind);
        ins.addBindValue(value1);
        ins.addBindValue(stored3);
        ins.addBindValue(range);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
        const QString before = tableDump(m_fx.db);

        MsgRecorder rec;
        // A range of a single item, so select-all and the send concern just the row inserted above
        // and one record is expected.
        TFrmOperatorConfig &d = open(290, 290);
        QWidget *w = row<QWidget>("edt29000");
        QVERIFY(w);
        QLineEdit *edit = qobject_cast<QLineEdit *>(w) ? qobject_cast<QLineEdit *>(w)
                                                       : w->findChild<QLineEdit *>();
        // The number rows leave value3 empty, and for them the edit must show value1 instead.
        QCOMPARE(edit->text(), value3.isEmpty() ? QString::number(value1) : value3);
        // Saves twice, once by saving everything and once through the ticks, because both ways
        // must leave the table as it was.
        d.N1->trigger();
        d.chkSelAll->click();
        d.N2->trigger();
        QCOMPARE(tableDump(m_fx.db), before);
        answerChooser({ 1 });
        d.btnTrans->click();
        QCOMPARE(rec.texts,
                 QStringList({ "提示|数据保存成功！|64", "提示|数据保存成功！|64",
                               "提示|数据下发成功！|64" }));
        const auto records = m_sim.scale.records(1991);
        QCOMPARE(records.size(), std::size_t(1));
        const ParameterRecord p = *ParameterRecord::decode(records.front());
        QCOMPARE(QString::fromStdU16String(p.key), QString("Test.Value"));
        QCOMPARE(QString::fromStdU16String(p.value), sent);

        w->setFocus();
        // Places the cursor at the end and drops any selection. With the text selected, the first
        // key would replace it instead of being added.
        edit->end(false);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), afterTyping);
        // Shortening always works, even beyond the limit.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace takes away a whole character, which is two UTF-16 units when the text ends in
        // a surrogate pair: the emoji row goes from four units to "ab".
        QCOMPARE(edit->text(),
                 afterTyping.left(afterTyping.size()
                                  - (afterTyping.back().isLowSurrogate() ? 2 : 1)));
    }

    // Every range of the default catalogue opened and saved whole without a touch: no row
    // changes (protected PINs keep their stored form).
    void untouchedSaveChangesNothing()
    {
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        // Six digits are more than the spin box lets anyone type, so a save that cut the shown
        // value would be noticed in the dump.
        testdb::exec(m_fx.db, // MaxTicketNr, Max=999999
                     "update configitemlist set itemvalue1 = 123456 "
                     "where itemno = 701 and subitemno = 0");
        MsgRecorder rec;
        {
            // Stores one PIN before the dump is taken, so the saves below also meet a protected
            // value and not just empty ones.
            TFrmOperatorConfig &pins = open(800, 899);
            row<QLineEdit>("edt80001")->setText("4321");
            pins.N1->trigger();
        }
        const QString before = tableDump(m_fx.db);
        // Makes sure the update really hit a row. Otherwise the comparisons below would pass
        // without testing the long number.
        QVERIFY(before.contains("701/0=123456|"));
        for (const auto &[low, high] :
             { std::pair{ 200, 299 }, std::pair{ 400, 401 }, std::pair{ 402, 499 },
               std::pair{ 600, 699 }, std::pair{ 700, 799 }, std::pair{ 800, 899 },
               std::pair{ 900, 999 } }) {
            TFrmOperatorConfig &d = open(low, high);
            d.N1->trigger();
            QCOMPARE(tableDump(m_fx.db), before);
        }
        // One success from storing the PIN and one for each of the seven ranges.
        QCOMPARE(rec.texts.count("提示|数据保存成功！|64"), 8);
    }

    // A save that fails on a later row keeps the earlier rows as they were and says so.
    void saveIsOneTransaction()
    {
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        // The constraint makes the database itself refuse the value 4242, which gives a failure in
        // the middle of a save whose earlier rows were acceptable.
        testdb::exec(m_fx.db,
                     "alter table configitemlist add constraint refuse_4242 "
                     "check (itemvalue1 <> 4242)");
        const QString before = tableDump(m_fx.db);
        MsgRecorder rec;
        TFrmOperatorConfig &d = open(200, 299);
        row<QComboBox>("cbo20100")->setCurrentIndex(1); // the first row
        row<QSpinBox>("edt20304")->setValue(4242); // a later row, refused
        d.N1->trigger();
        // Dropped before the checks, because a failed check returns at once and would leave the
        // constraint in the table for the tests that follow.
        testdb::exec(m_fx.db, "alter table configitemlist drop constraint refuse_4242");
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存失败！|64" });
        QCOMPARE(tableDump(m_fx.db), before);
        // The connection is usable afterwards: the next save goes through.
        rec.texts.clear();
        row<QSpinBox>("edt20304")->setValue(4243);
        d.N1->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存成功！|64" });
        QCOMPARE(stored(m_fx.db, 203, 4), QString("4243|0.000|"));
        // The choice made before the failed save is still in the editor, so this second save
        // stores it too. Only the first column matters, hence the two characters "1|".
        QCOMPARE(stored(m_fx.db, 201, 0).left(2), QString("1|"));
    }

    // A save that fails without a database error keeps the earlier rows as they were too: a
    // number changed in an earlier row, then a new PIN that cannot be sealed (no key file can be
    // made). Nothing is stored, the PIN never in clear, and the save says so.
    void unsealablePinKeepsEveryRow()
    {
        QSqlError error;
        QVERIFY(recorddata::data::CheckConfigCatalogue(m_fx.db, &error));
        const QString before = tableDump(m_fx.db);
        MsgRecorder rec;
        // The range spans several item groups, so that a number row and a PIN row stand in the
        // same editor and the number comes first.
        TFrmOperatorConfig &d = open(703, 899);
        row<QSpinBox>("edt70313")->setValue(42); // an earlier row
        row<QLineEdit>("edt80001")->setText("1234"); // a later row, a new PIN
        const QString keyFile = SecretStore::keyFile();
        // This path treats config.ini as if it were a folder, so no key can be created there and
        // sealing the new PIN has to fail.
        SecretStore::setKeyFile(m_fx.dir.filePath("config.ini") + "/secret.key");
        // Puts the old key path back even when one of the next checks ends the test, as the path
        // is shared by all tests of the program.
        auto restore = qScopeGuard([keyFile] { SecretStore::setKeyFile(keyFile); });
        d.N1->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存失败！|64" });
        QCOMPARE(tableDump(m_fx.db), before);
        QVERIFY(!tableDump(m_fx.db).contains("1234"));

        // With its key the same save goes through.
        restore.dismiss();
        SecretStore::setKeyFile(keyFile);
        rec.texts.clear();
        d.N1->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|数据保存成功！|64" });
        QCOMPARE(stored(m_fx.db, 703, 13), QString("42|0.000|"));
        QVERIFY(stored(m_fx.db, 800, 1).startsWith("0|0.000|enc1:"));
    }

    // "全选" ticks every row; unticking one clears "全选" and leaves the others.
    void selectAll()
    {
        TFrmOperatorConfig &d = open(400, 401);
        d.chkSelAll->click();
        QVERIFY(d.chkSelAll->isChecked());
        for (int sub = 1; sub <= 6; ++sub)
            QVERIFY(d.IsRowChecked(401, sub));
        // A click toggles, so this unticks the row that select-all has just ticked.
        row<QCheckBox>("chkSel40103")->click();
        QVERIFY(!d.chkSelAll->isChecked());
        QVERIFY(!d.IsRowChecked(401, 3));
        QVERIFY(d.IsRowChecked(401, 4));
        // Select-all lost its own tick through the single row, so this click ticks everything
        // again, row 3 included. The click after it clears all rows.
        d.chkSelAll->click();
        QVERIFY(d.IsRowChecked(401, 3));
        d.chkSelAll->click();
        QVERIFY(!d.IsRowChecked(401, 1));
    }

    // A catalogue that cannot be checked: the database message, no rows.
    void catalogueError()
    {
        // With the table out of the way the catalogue check fails while the editor opens. The name
        // is put back right after open(), before any check can return, because init() of the next
        // test needs the table.
        testdb::exec(m_fx.db, "alter table configitemlist rename to configitemlist_away");
        MsgRecorder rec;
        TFrmOperatorConfig &d = open(200, 299);
        testdb::exec(m_fx.db, "alter table configitemlist_away rename to configitemlist");
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY(d.RowBox->findChildren<QCheckBox *>().isEmpty());
    }

    // The seven commands of the main window open the editor on their range and caption.
    void mainWindowCommands()
    {
        MsgRecorder rec;
        QStringList seen;
        TFrmMain w(*DM);
        w.show();
        for (const char *b :
             { "btnOperatorConfig1", "btnGenLabel1", "btnLabelConfig1", "btnSpecialConfig1",
               "btnTicketConfig1", "btnQuanXian1", "btnSysConfig1" }) {
            // Set anew before each click, since the click blocks in the modal editor until the
            // handler presses its return button. The handler notes title, range and row count in
            // seen, in the order of the button names.
            onModal([&seen](QDialog *dialog) {
                auto *d = qobject_cast<TFrmOperatorConfig *>(dialog);
                QVERIFY(d);
                int rows = 0;
                for (QCheckBox *c : d->RowBox->findChildren<QCheckBox *>())
                    rows += c->objectName().startsWith("chkSel");
                seen << QString("%1 %2-%3 %4")
                                .arg(d->windowTitle())
                                .arg(d->RangeLow)
                                .arg(d->RangeHigh)
                                .arg(rows);
                d->btnReturn->click();
            });
            w.findChild<QToolButton *>(b)->click();
        }
        QCOMPARE(seen,
                 QStringList({ "操作配置 200-299 47", "通用标签 400-401 6", "标签配置 402-499 21",
                               "特殊配置 600-699 6", "收据配置 700-799 18", "权限配置 800-899 7",
                               "系统配置 900-999 31" }));
        // Prepares a yes for a question the main window may ask on closing, so that close() is not
        // held up.
        rec.answer = msg::IDYES;
        w.close();
    }

    // The new user's round: change two settings, save the ticked ones, reopen, send.
    void saveReopenAndSend()
    {
        MsgRecorder rec;
        {
            // The inner block ends the use of this reference before the next open() destroys its
            // editor.
            TFrmOperatorConfig &d = open(200, 299);
            row<QSpinBox>("edt20304")->setValue(6001);
            row<QComboBox>("cbo20100")->setCurrentIndex(1);
            row<QCheckBox>("chkSel20304")->click();
            row<QCheckBox>("chkSel20100")->click();
            d.N2->trigger();
        }
        TFrmOperatorConfig &d = open(200, 299);
        QCOMPARE(row<QSpinBox>("edt20304")->value(), 6001);
        QCOMPARE(row<QComboBox>("cbo20100")->currentIndex(), 1);
        // Ticks are not stored: the reopened editor starts with none, so the rows to send are
        // clicked again.
        row<QCheckBox>("chkSel20304")->click();
        row<QCheckBox>("chkSel20100")->click();
        row<QCheckBox>("chkSel21000")->click();
        // The scale gets the tare without its decimal point, counted in thousandths: 0.07 arrives
        // as 70.
        row<QLineEdit>("edt21000")->setText("0.07"); // not saved: sent as it stands
        rec.texts.clear();
        answerChooser({ 1 });
        d.btnTrans->click();
        QCOMPARE(rec.texts, QStringList{ "提示|数据下发成功！|64" });
        QStringList onScale;
        for (const auto &r : m_sim.scale.records(1991)) {
            const ParameterRecord p = *ParameterRecord::decode(r);
            onScale << QString::fromStdU16String(p.key) + '=' + QString::fromStdU16String(p.value);
        }
        // Sorted by key, so the comparison does not depend on the order in which the scale lists
        // its records.
        onScale.sort();
        QCOMPARE(onScale,
                 QStringList({ "Data.ServerPort=6001", "System_Config.StartPresetTare=70",
                               "System_Config.StartPrintMode=1" }));
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }

    // Passwords and label numbers reach the scale as their one block each.
    void sendPasswordsAndLabelNumbers()
    {
        MsgRecorder rec;
        TFrmOperatorConfig &pins = open(800, 899);
        pins.chkSelAll->click();
        row<QLineEdit>("edt80000")->setText("1234");
        answerChooser({ 1 });
        pins.btnTrans->click();
        std::vector<PasswordItemRecord> sentPins;
        for (const auto &r : m_sim.scale.records(1818))
            sentPins.push_back(*PasswordItemRecord::decode(r));
        // One record for each of the seven rows of this range, including the PINs nobody filled
        // in.
        QCOMPARE(sentPins.size(), std::size_t(7));
        // The sub number of the row becomes the item of the record: edt80000 gives item 0, with
        // the PIN in clear. The search ignores the order of the records.
        QVERIFY(std::find(sentPins.begin(), sentPins.end(), PasswordItemRecord{ 0, u"1234" })
                != sentPins.end());

        TFrmOperatorConfig &labels = open(400, 401);
        labels.chkSelAll->click();
        // Set but never saved, so the 150 found on the scale must come from the control and not
        // from the table. Row 401, sub 5 arrives as label number entry 5.
        row<QSpinBox>("edt40105")->setValue(150);
        answerChooser({ 1 });
        labels.btnTrans->click();
        std::vector<LabelNumberRecord> sent;
        for (const auto &r : m_sim.scale.records(1243))
            sent.push_back(*LabelNumberRecord::decode(r));
        QCOMPARE(sent.size(), std::size_t(6));
        QVERIFY(std::find(sent.begin(), sent.end(), LabelNumberRecord{ 5, 150 }) != sent.end());
        QCOMPARE(rec.texts, QStringList({ "提示|数据下发成功！|64", "提示|数据下发成功！|64" }));
    }

    // No row ticked hands over an empty file, which the transfer refuses; a closed scale fails;
    // a cancelled chooser writes and says nothing.
    void sendFailures()
    {
        MsgRecorder rec;
        TFrmOperatorConfig &d = open(200, 299);
        // A scale is chosen but no row is ticked, so this failure is about the empty selection.
        // The second send has a ticked row and fails because of scale 2.
        answerChooser({ 1 });
        d.btnTrans->click();
        row<QCheckBox>("chkSel20100")->click();
        answerChooser({ 2 });
        d.btnTrans->click();
        QCOMPARE(rec.texts, QStringList({ "提示|数据下发失败！|64", "提示|数据下发失败！|64" }));
        QVERIFY(m_sim.scale.records(1991).empty());
        rec.texts.clear();
        // The second argument makes the chooser answer as cancelled. The messages were cleared
        // before, so the empty list belongs to this click alone.
        answerChooser({}, false);
        d.btnTrans->click();
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }
};

QTEST_MAIN(tst_FrmOperatorConfig)
#include "tst_frmoperatorconfig.moc"
