/*
 * Checks the helpers that the forms are built with: Chinese texts and fonts, file filter
 * conversion, the scale chooser calls and the layout of entry dialogs. The chooser's window is
 * replaced by a hook that answers in its place, so the test decides what was marked and whether it
 * was accepted. Real widgets are created, which is why the program runs with a QApplication.
 */
#include "core/ui/ChineseUi.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The toolkit's own rules: the filter conversion, what the scale calls make of the chooser's
// answer, and the entry dialog's button row.
class tst_FormKit : public QObject
{
    Q_OBJECT

private slots:
    // Qt's own dialogs speak Chinese, and the families the forms name are drawn with the one
    // installed sans family.
    void chineseUi()
    {
        // Comes before the button box is made, because standard buttons take their text from the
        // translations loaded at that time.
        QVERIFY2(chineseui::install(),
                 "Qt's Chinese translations are not installed (scripts/deps.sh)");
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
        const QString sans = chineseui::sansFamily();
        QVERIFY(!sans.isEmpty());
        // Qt keeps substitute names in lower case, hence toLower() here but not for the
        // application font.
        for (const char *named : { "宋体", "微软雅黑", "Arial" })
            QCOMPARE(QFont::substitute(QString::fromUtf8(named)), sans.toLower());
        QCOMPARE(QApplication::font().family(), sans);
    }

    // Qt Test calls this after each test, failed ones included. The hook refers to local variables
    // of its test and must not outlive them.
    void cleanup() { choose::setScaleHook({}); }

    void qtFilter_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("qt");
        QTest::newRow("one pair") << "SRAM|*.SRAM"
                                  << "SRAM (*.SRAM)";
        // Captions and patterns alternate between bars. Semicolons inside the patterns become
        // spaces, and pairs are joined by two semicolons.
        QTest::newRow("patterns and pairs") << "文本格式|*.txt;*.csv|Excel格式|*.xls"
                                            << "文本格式 (*.txt *.csv);;Excel格式 (*.xls)";
        // A last caption without patterns is dropped, since it would make no usable filter.
        QTest::newRow("caption without patterns") << "文本格式|*.txt|孤"
                                                  << "文本格式 (*.txt)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void qtFilter()
    {
        QFETCH(QString, screen);
        QFETCH(QString, qt);
        QCOMPARE(choose::qtFilter(screen), qt);
    }

    void scaleCallsReadTheChoice()
    {
        // Without a chooser nothing is chosen.
        QCOMPARE(choose::scales(nullptr), QString());
        QCOMPARE(choose::oneScale(nullptr), 0);

        QList<bool> modes;
        bool accept = false;
        // accept is captured by reference, so this one hook plays first the closed and then the
        // accepted chooser.
        choose::setScaleHook([&](QWidget *, bool single) {
            modes << single;
            return choose::ScaleChoice{ accept, QStringLiteral(" 1,3 "), 3 };
        });
        // A closed chooser gives nothing, whatever was marked.
        QCOMPARE(choose::scales(nullptr), QString());
        QCOMPARE(choose::oneScale(nullptr), 0);
        accept = true;
        // The blanks around the answer are trimmed off.
        QCOMPARE(choose::scales(nullptr), QString("1,3"));
        QCOMPARE(choose::oneScale(nullptr), 3);
        // The list form asks for several scales and oneScale for a single one. The two calls made
        // before the hook was set are not in the list.
        QCOMPARE(modes, QList<bool>({ false, true, false, true }));
    }

    void entryButtons()
    {
        // With false, both buttons must lose autoDefault, which Qt turns on for buttons in a
        // dialog; otherwise Enter in a field would press one.
        for (const bool enterSaves : { true, false }) {
            QDialog dialog;
            auto *fields = new QFormLayout;
            fields->addRow(QStringLiteral("名称"), form::edit(&dialog, "edtName", 8, "[0-9]*"));
            const form::EntryButtons b = form::layOutEntryDialog(&dialog, fields, enterSaves);
            QCOMPARE(dialog.findChild<QPushButton *>("btnSave"), b.save);
            QCOMPARE(dialog.findChild<QPushButton *>("btnCancel"), b.cancel);
            QCOMPARE(b.save->text(), QString("保存"));
            QCOMPARE(b.cancel->text(), QString("返回"));
            QCOMPARE(b.save->autoDefault(), enterSaves);
            QCOMPARE(b.cancel->autoDefault(), enterSaves);

            auto *edit = dialog.findChild<QLineEdit *>("edtName");
            QCOMPARE(edit->maxLength(), 8);
            QTest::keyClicks(edit, "12a3");
            QCOMPARE(edit->text(), QString("123")); // the pattern keeps letters out

            dialog.show();
            b.cancel->click();
            // A new dialog's result is already 0, the value of Rejected, so it takes the
            // visibility check below to prove that the button closed it.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.isVisible());
        }
    }
};

QTEST_MAIN(tst_FormKit)
#include "tst_formkit.moc"
