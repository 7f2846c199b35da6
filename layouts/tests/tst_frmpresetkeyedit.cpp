/*
 * Checks the dialog that edits one layer of a preset key, and the small chooser for the show type.
 * A test fills the dialog's public fields, show() copies them into the controls, and the save
 * button writes them back only if all checks pass, so the fields tell whether a save went through.
 * PLU names are looked up in pluinfo, which is seeded once. No test changes a row, so nothing is
 * cleaned up between them.
 */
#include "core/tests/ScreenTestSupport.h"

#include "layouts/ui/Unit_frmpresetkeyedit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class tst_FrmPresetkeyEdit : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpresetkeyedit"));
        // Number 12 is in both files under different names, and 13 only in the second. This lets
        // showAndLookUp tell a lookup in the chosen file from one across all files.
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values"
                     " (20260101000001, 12, 'Apple'), (20260101000002, 12, 'Pear'),"
                     " (20260101000002, 13, 'Plum')");
    }

    // The value by key type: what is taken (as stored) or the complaint; the dialog stays open
    // on a complaint and the fields keep what they had.
    void value_data()
    {
        // The types used below are 0 for a PLU, 1 for a function key, 3 for a tare and 4 for a
        // discount.
        QTest::addColumn<int>("keyType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("PLU leading zeros") << 0 << "007"
                                           << "7"
                                           << "";
        QTest::newRow("PLU 0") << 0 << "0"
                               << ""
                               << "商品编号输入有误,请重新输入!";
        QTest::newRow("PLU empty") << 0 << ""
                                   << ""
                                   << "商品编号输入有误,请重新输入!";
        // Nine digits are typed and the field takes eight, so the last keystroke is lost without a
        // complaint.
        QTest::newRow("PLU 8 digits") << 0 << "123456789"
                                      << "12345678"
                                      << "";
        // 15000 is the largest tare taken; the next row tries one more and is refused.
        QTest::newRow("tare 15000") << 3 << "15000"
                                    << "15000"
                                    << "";
        QTest::newRow("tare 15001") << 3 << "15001"
                                    << ""
                                    << "皮重输入有误,请重新输入!";
        QTest::newRow("tare letters") << 3 << "1a"
                                      << ""
                                      << "皮重输入有误,请重新输入!";
        QTest::newRow("discount 99") << 4 << "099"
                                     << "99"
                                     << "";
        QTest::newRow("discount 0") << 4 << "0"
                                    << ""
                                    << "折扣输入有误,请重新输入!";
        // A function value is not checked as a number; just the blanks around it are cut.
        QTest::newRow("function as given") << 1 << " LSKey(0) "
                                           << "LSKey(0)"
                                           << "";
    }
    void value()
    {
        QFETCH(int, keyType);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TFrmPresetkeyEdit dialog(*DM);
        dialog.KeyType = keyType;
        // A marker that no row stores, so a refused save can be seen to have left the field alone.
        dialog.KeyValue = "old";
        dialog.ShowType = 1;
        dialog.show();
        // A function key's value comes from the editor; it is shown, not typed.
        QCOMPARE(dialog.edtKeyValue->isReadOnly(), keyType == 1);
        dialog.edtKeyValue->setText(QString());
        // Sent as keystrokes, so the field's own limits act as they do for a user.
        QTest::keyClicks(dialog.edtKeyValue, typed);
        // A read-only field ignores keystrokes, so the text of a function key is set directly.
        if (dialog.edtKeyValue->isReadOnly())
            dialog.edtKeyValue->setText(typed);
        MsgRecorder msgs;
        dialog.btnSave->click();
        if (message.isEmpty()) {
            QCOMPARE(msgs.texts, QStringList());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.KeyValue, stored);
            QCOMPARE(dialog.ShowType, 1);
        } else {
            QCOMPARE(msgs.texts, QStringList({ "提示|" + message + "|64" }));
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.KeyValue, QString("old"));
        }
    }

    // Showing fills the controls; typing a PLU number looks its name up (in the chosen data
    // file, or the first found anywhere), a number without a record leaves the text empty.
    void showAndLookUp()
    {
        TFrmPresetkeyEdit dialog(*DM);
        dialog.Row = 3;
        dialog.Col = 11;
        dialog.Layer = 2;
        // No PLU 5 is seeded. The description still says "kept" after show(), so filling the
        // controls must not set off the lookup that typing does.
        dialog.KeyValue = "5";
        dialog.KeyDesc = "kept";
        dialog.PrefixDesc = "p";
        dialog.ShowType = 3;
        dialog.FontSize = 20;
        dialog.PluFileNr = "20260101000002";
        dialog.show();
        QCOMPARE(dialog.lblPosition->text(), QString("第3行,第11列,第2层"));
        QCOMPARE(dialog.lblKeyType->text(), QString("PLU"));
        QCOMPARE(dialog.edtKeyDesc->text(), QString("kept"));
        QCOMPARE(dialog.cboShowType->currentText(), QString("3,描述+键值"));
        // The field was given 20 and the control stops at 15; the save at the end stores that 15
        // back into FontSize.
        QCOMPARE(dialog.spinFontSize->value(), 15);
        dialog.edtKeyValue->setText("12");
        // Pear and not Apple, because PluFileNr names the second file.
        QCOMPARE(dialog.edtKeyDesc->text(), QString("Pear"));
        dialog.edtKeyValue->setText("99");
        QCOMPARE(dialog.edtKeyDesc->text(), QString());
        // Takes effect although the dialog is already shown, since the file number is read at each
        // lookup and not once at the start.
        dialog.PluFileNr.clear();
        dialog.edtKeyValue->setText("13");
        QCOMPARE(dialog.edtKeyDesc->text(), QString("Plum"));

        // The box can be typed into, so text that matches none of its items has to be caught on
        // saving.
        dialog.cboShowType->setCurrentText("5,x");
        MsgRecorder msgs;
        dialog.btnSave->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|内容组成项选择错误,请重新选择！|64" }));
        QVERIFY(dialog.isVisible());
        // The control already says Plum at this point, but a refused save writes none of the
        // fields back.
        QCOMPARE(dialog.KeyDesc, QString("kept"));
        dialog.cboShowType->setCurrentIndex(2);
        // The prefix is stored without its outer blanks.
        dialog.edtPrefix->setText(" 皮重 ");
        dialog.btnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ShowType, 2);
        QCOMPARE(dialog.PrefixDesc, QString("皮重"));
        QCOMPARE(dialog.KeyDesc, QString("Plum"));
        QCOMPARE(dialog.FontSize, 15);
    }

    void showTypeChooser()
    {
        TFrmPresetKeyShowType dialog;
        // A new chooser stands at index 2. ItemIndex() follows the ids in the button group rb, so
        // clicking button 0 makes it 0.
        QCOMPARE(dialog.ItemIndex(), 2);
        dialog.rb->button(0)->click();
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ItemIndex(), 0);
        TFrmPresetKeyShowType other;
        other.Button2->click();
        QCOMPARE(other.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(tst_FrmPresetkeyEdit)
#include "tst_frmpresetkeyedit.moc"
