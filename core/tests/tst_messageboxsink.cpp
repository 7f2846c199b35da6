/*
 * Calls msg::show as a screen would and answers the real box from a timer callback while that call
 * is still waiting. Each data row gives the flags to pass, the look expected and the button or key
 * to press; the callback copies what it sees into locals, and the checks run once the box has
 * closed. The sink is shared by the whole process, so it is swapped once before the rows and put
 * back after them.
 */
#include "core/base/ShowMsg.h"
#include "core/ui/MessageBoxSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

// What a person sees for each kind of box the screens show (icon, caption, text, the buttons
// with their Chinese texts) and the answer the caller gets for the button pressed or for Esc.
class tst_MessageBoxSink : public QObject
{
    Q_OBJECT

    msg::Sink m_old;

private slots:
    void initTestCase()
    {
        // setSink hands back the sink it replaces, so this has to run before the message box sink
        // goes in, or the former one could not be restored.
        m_old = msg::setSink({});
        msg::installMessageBoxSink();
    }
    void cleanupTestCase() { msg::setSink(m_old); }

    void boxes_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press"); // a button's text, or "Esc"
        QTest::addColumn<int>("answer");

        const QStringList ok{ "确定" };
        const QStringList yesNo{ "否(&N)", "是(&Y)" };
        QTest::newRow("information") << int(msg::InfoBox) << int(QMessageBox::Information) << ok
                                     << "确定" << int(msg::IDOK);
        QTest::newRow("warning") << int(msg::WarningBox) << int(QMessageBox::Warning) << ok
                                 << "确定" << int(msg::IDOK);
        QTest::newRow("error") << int(msg::ErrorBox) << int(QMessageBox::Critical) << ok << "Esc"
                               << int(msg::IDOK);
        QTest::newRow("plain") << int(msg::PlainBox) << int(QMessageBox::NoIcon) << ok << "确定"
                               << int(msg::IDOK);
        QTest::newRow("question, yes") << int(msg::QuestionBox) << int(QMessageBox::Question)
                                       << yesNo << "是(&Y)" << int(msg::IDYES);
        QTest::newRow("question, no") << int(msg::QuestionBox) << int(QMessageBox::Question)
                                      << yesNo << "否(&N)" << int(msg::IDNO);
        // Esc counts as the refusing answer: IDNO here, IDCANCEL where the box has a cancel
        // button, and IDOK where OK is the sole button.
        QTest::newRow("question, Esc") << int(msg::QuestionBox) << int(QMessageBox::Question)
                                       << yesNo << "Esc" << int(msg::IDNO);
        QTest::newRow("yes/no/cancel, Esc")
                << int(msg::MB_YESNOCANCEL | msg::MB_ICONQUESTION) << int(QMessageBox::Question)
                << QStringList{ "取消", "否(&N)", "是(&Y)" } << "Esc" << int(msg::IDCANCEL);
    }
    void boxes()
    {
        QFETCH(int, flags);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(int, answer);

        // Read what the box shows and press, then compare outside: a failed comparison inside
        // would leave the box open.
        bool seen = false;
        QString title, text;
        int shownIcon = -1;
        QStringList texts;
        // Queued before msg::show because that call blocks; the box's own event loop then runs the
        // callback. Without an active message box the callback returns early and seen stays false.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            shownIcon = int(box->icon());
            QAbstractButton *target = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                texts << b->text();
                if (b->text() == press)
                    target = b;
            }
            // No button is labelled "Esc", so such rows leave target null and send the key. A
            // missing button ends here too, which still closes the box, and the comparison of
            // texts then reports it.
            if (target)
                target->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const int got = msg::show(QStringLiteral("文本"), msg::Caption, flags);
        QVERIFY(seen);
        QCOMPARE(title, msg::Caption);
        QCOMPARE(text, QStringLiteral("文本"));
        QCOMPARE(shownIcon, icon);
        // Both lists are sorted since the order of the buttons is not part of what is tested.
        std::sort(texts.begin(), texts.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(texts, buttons);
        QCOMPARE(got, answer);
    }
};

QTEST_MAIN(tst_MessageBoxSink)
#include "tst_messageboxsink.moc"
