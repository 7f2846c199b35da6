/*
 * Drives the form checks with typed texts and combo choices, and compares the returned verdict,
 * the output value, the recorded message and the widget that holds the focus. A fresh form is
 * built before each data row, with the focus parked on a neighbouring edit so that a refusal has
 * to move it. The _data slots supply the rows, and the slots of the same name without the suffix
 * fetch them by column name. Output variables start at values no accepted row can yield, which
 * shows whether a refused input left them alone.
 */
#include "DmTestSupport.h"

#include "core/ui/InputChecks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// The checks against the controls of a small form: value, complaint and focus.
class tst_InputChecks : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this before each test function and again for each data row, so text, focus and
    // combo items never carry over from one row to the next.
    void init()
    {
        m_form = std::make_unique<QWidget>();
        auto *lay = new QVBoxLayout(m_form.get());
        m_other = new QLineEdit(m_form.get());
        m_edit = new QLineEdit(m_form.get());
        m_combo = new QComboBox(m_form.get());
        lay->addWidget(m_other);
        lay->addWidget(m_edit);
        lay->addWidget(m_combo);
        m_form->show();
        m_other->setFocus();
    }
    // Deleting the form deletes its three children too; the raw pointers dangle until init() sets
    // them again.
    void cleanup() { m_form.reset(); }

    void intEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emptyAsZero");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<bool>("accepted");
        // Read only in accepted rows; the 0 in refused rows is a filler.
        QTest::addColumn<int>("value");
        QTest::newRow("blanks around") << " 12 " << false << 1 << 255 << true << 12;
        QTest::newRow("tab and line break around") << "\t12\r\n" << false << 1 << 255 << true << 12;
        QTest::newRow("lower bound") << "1" << false << 1 << 255 << true << 1;
        QTest::newRow("upper bound") << "255" << false << 1 << 255 << true << 255;
        QTest::newRow("above upper bound") << "256" << false << 1 << 255 << false << 0;
        QTest::newRow("below lower bound") << "0" << false << 1 << 255 << false << 0;
        // Zero lies within 0 to 99, so the refusal comes from the empty text and not from the
        // range.
        QTest::newRow("empty without flag") << "" << false << 0 << 99 << false << 0;
        QTest::newRow("empty with flag") << "  " << true << 0 << 99 << true << 0;
        // The zero that an empty field stands for still has to pass the range: 0 is below 1, so it
        // is refused despite the flag.
        QTest::newRow("empty with flag, lower bound 1") << "" << true << 1 << 99 << false << 0;
        QTest::newRow("decimal") << "1.5" << false << 0 << 99 << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0 << 99 << false << 0;
        QTest::newRow("blank inside") << "1 2" << false << 0 << 99 << false << 0;
        // Read as hexadecimal this would be 16, inside the range, so the notation itself is what
        // gets refused.
        QTest::newRow("hexadecimal") << "0x10" << false << 0 << 99 << false << 0;
        QTest::newRow("sign alone") << "-" << false << -999 << 999 << false << 0;
        QTest::newRow("negative") << "-999" << false << -999 << 999 << true << -999;
        QTest::newRow("plus sign") << "+7" << false << 0 << 99 << true << 7;
        QTest::newRow("32-bit maximum")
                << "2147483647" << false << 0 << 2147483647 << true << 2147483647;
        // One more than an int can hold, so it must fail as a number instead of wrapping round.
        QTest::newRow("beyond 32 bits") << "2147483648" << false << 0 << 2147483647 << false << 0;
        // The range would admit 12; these digits are refused because they are not the ASCII ones.
        QTest::newRow("full-width digits") << "１２" << false << 0 << 99 << false << 0;
    }
    void intEdit()
    {
        QFETCH(QString, text);
        QFETCH(bool, emptyAsZero);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        // Has to exist before the check runs, so that texts holds what that call reports.
        MsgRecorder rec;
        m_edit->setText(text);
        // Lies outside all ranges in the table, so it cannot be mistaken for a parsed result.
        int v = -4711;
        QCOMPARE(CheckIntEdit(m_edit, emptyAsZero, v, lower, upper, "秤号"), accepted);
        if (accepted) {
            QCOMPARE(v, value);
            QVERIFY(rec.texts.isEmpty());
            // The form's own focusWidget() remembers the child last given focus, even if the
            // window is not the active one on the desktop.
            QCOMPARE(m_form->focusWidget(), m_other);
        } else {
            QCOMPARE(v, -4711); // the caller's value is kept
            // Comparing the whole list also proves that exactly one message appeared, opening with
            // the field name passed to the check.
            QCOMPARE(rec.texts, QStringList{ "提示|秤号输入有误,请重新输入!|64" });
            QCOMPARE(m_form->focusWidget(), m_edit);
        }
    }

    void floatEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emptyAsZero");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("upper bound") << "999999.99" << false << true << 999999.99;
        QTest::newRow("above upper bound") << "1000000" << false << false << 0.0;
        QTest::newRow("below zero") << "-0.01" << false << false << 0.0;
        QTest::newRow("zero") << "0" << false << true << 0.0;
        QTest::newRow("blanks around") << " 12.5 " << false << true << 12.5;
        QTest::newRow("empty with flag") << "" << true << true << 0.0;
        QTest::newRow("empty without flag") << "" << false << false << 0.0;
        QTest::newRow("letters") << "12,5kg" << false << false << 0.0;
        // NaN compares false with both bounds, so a plain "below lower or above upper" test would
        // let it through.
        QTest::newRow("not a number") << "nan" << false << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << false << 0.0;
    }
    void floatEdit()
    {
        QFETCH(QString, text);
        QFETCH(bool, emptyAsZero);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        MsgRecorder rec;
        // Written in the user's regional format.
        m_edit->setText(QString(text).replace(u'.', QLocale::system().decimalPoint()));
        double v = -1.0;
        QCOMPARE(CheckFloatEdit(m_edit, emptyAsZero, v, 0.0, 999999.99, "单价"), accepted);
        if (accepted) {
            QCOMPARE(v, value);
            QVERIFY(rec.texts.isEmpty());
        } else {
            QCOMPARE(v, -1.0);
            QCOMPARE(rec.texts, QStringList{ "提示|单价输入有误,请重新输入!|64" });
            QCOMPARE(m_form->focusWidget(), m_edit);
        }
    }

    // Prices with the decimals the scales keep: more decimals are refused like a bad number.
    void priceEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two of two") << "12.35" << 2 << true;
        QTest::newRow("three of two") << "12.345" << 2 << false;
        // Decimals count by value, not by typed digits: 12.350 equals 12.35 and so fits two.
        QTest::newRow("trailing zero") << "12.350" << 2 << true;
        QTest::newRow("whole number") << "12" << 0 << true;
        QTest::newRow("one of none") << "12.5" << 0 << false;
        QTest::newRow("three of three") << "1.234" << 3 << true;
        // The call passes only an upper bound; refusing negative prices is up to the check itself.
        QTest::newRow("negative") << "-1" << 2 << false;
    }
    void priceEdit()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, accepted);
        MsgRecorder rec;
        // With a decimal comma, 12.35 is typed as 12,35; otherwise the rows would fail on such
        // systems.
        m_edit->setText(QString(text).replace(u'.', QLocale::system().decimalPoint()));
        double v = -1.0;
        QCOMPARE(CheckPriceEdit(m_edit, false, v, 999999.99, decimals, "特价"), accepted);
        if (accepted) {
            // The expected number is read back from the field in the same locale, so the table
            // needs no value column.
            QCOMPARE(v, QLocale::system().toDouble(m_edit->text().trimmed()));
            QVERIFY(rec.texts.isEmpty());
        } else {
            QCOMPARE(v, -1.0);
            QCOMPARE(rec.texts, QStringList{ "提示|特价输入有误,请重新输入!|64" });
            QCOMPARE(m_form->focusWidget(), m_edit);
        }
    }

    void textEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("blanks around") << "  苹果 a "
                                       << "苹果 a";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Nothing printable remains, so this counts as empty just like blanks.
        QTest::newRow("control characters") << "\t\x01"
                                            << "";
        QTest::newRow("apostrophe kept") << "it's"
                                         << "it's";
    }
    void textEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        MsgRecorder rec;
        m_edit->setText(text);
        QCOMPARE(CheckTextEdit(m_edit, "用户名"), result);
        // This check returns the cleaned text instead of a bool, so an empty result is the
        // refusal.
        if (result.isEmpty()) {
            QCOMPARE(rec.texts, QStringList{ "提示|用户名不能为空,请重新输入!|64" });
            QCOMPARE(m_form->focusWidget(), m_edit);
        } else {
            QVERIFY(rec.texts.isEmpty());
        }
    }

    void comboItem_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index"); // -1: refused
        QTest::newRow("nothing chosen") << false << -1 << "" << -1;
        QTest::newRow("chosen item") << false << 2 << "" << 2;
        // Matching ignores case: "ean13" finds "EAN13" at index 1 although no item was chosen.
        QTest::newRow("typed in other letter case") << true << -1 << "ean13" << 1;
        QTest::newRow("typed exactly") << true << -1 << "录入" << 0;
        // Unlike the edit checks, typed combo text is not trimmed before it is matched.
        QTest::newRow("typed with a blank") << true << -1 << "EAN13 " << -1;
        QTest::newRow("typed part of an item") << true << -1 << "EAN" << -1;
    }
    void comboItem()
    {
        QFETCH(bool, editable);
        QFETCH(int, chosen);
        QFETCH(QString, typed);
        QFETCH(int, index);
        MsgRecorder rec;
        m_combo->setEditable(editable);
        m_combo->addItems({ "录入", "EAN13", "回收" });
        // Adding items to an empty combo makes the first one current, so -1 must be set afterwards
        // to have nothing chosen.
        m_combo->setCurrentIndex(chosen);
        // Typed text goes in last, because changing the current index rewrites the edit field.
        if (editable)
            m_combo->setEditText(typed);
        int v = 99;
        QCOMPARE(CheckComboItem(m_combo, v, "数据来源"), index >= 0);
        if (index >= 0) {
            QCOMPARE(v, index);
            QVERIFY(rec.texts.isEmpty());
        } else {
            QCOMPARE(v, 99);
            QCOMPARE(rec.texts, QStringList{ "提示|数据来源选择有误,请重新选择!|64" });
            QCOMPARE(m_form->focusWidget(), m_combo);
        }
    }

    void joinDateTime()
    {
        const QDateTime date(QDate(2021, 6, 24), QTime(18, 0));
        // Only 07:08:09 may survive from here: the 1899 date and the 500 milliseconds are dropped,
        // as is the 18:00 of the other argument.
        const QDateTime time(QDate(1899, 12, 30), QTime(7, 8, 9, 500));
        QCOMPARE(JoinDateTime(date, time), QDateTime(QDate(2021, 6, 24), QTime(7, 8, 9, 0)));
    }

private:
    std::unique_ptr<QWidget> m_form;
    // Plain pointers to children that m_form owns; never delete them separately.
    QLineEdit *m_other = nullptr;
    QLineEdit *m_edit = nullptr;
    QComboBox *m_combo = nullptr;
};

QTEST_MAIN(tst_InputChecks)
#include "tst_inputchecks.moc"
