// The filter that holds the user off during long jobs: which events it drops, and that the
// holder's choice of receivers decides for exactly those.
#include "core/base/InputDrop.h"

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// The filter as the application calls it, without delivering the bare test events.
class Probe : public inputdrop::Filter
{
public:
    using inputdrop::Filter::eventFilter;
    using inputdrop::Filter::Filter;
};

class tst_InputDrop : public QObject
{
    Q_OBJECT

private slots:
    void dropsUserInputOutsideThePassingReceivers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("receiver"); // "open", "other", "object" (no widget)
        QTest::addColumn<bool>("spontaneous");
        QTest::addColumn<bool>("dropped");

        const struct
        {
            QEvent::Type type;
            const char *name;
        } input[] = {
            { QEvent::MouseButtonPress, "press" },     { QEvent::MouseButtonRelease, "release" },
            { QEvent::MouseButtonDblClick, "double" }, { QEvent::KeyPress, "key press" },
            { QEvent::KeyRelease, "key release" },     { QEvent::Wheel, "wheel" },
            { QEvent::ContextMenu, "context menu" },   { QEvent::TouchBegin, "touch begin" },
            { QEvent::TouchUpdate, "touch update" },   { QEvent::TouchEnd, "touch end" },
        };
        for (const auto &e : input) {
            QTest::addRow("%s to another widget", e.name) << int(e.type) << "other" << true << true;
            QTest::addRow("%s to the open window", e.name)
                    << int(e.type) << "open" << true << false;
            // Input to objects that are no widgets is left to Qt's own delivery.
            QTest::addRow("%s to an object", e.name) << int(e.type) << "object" << true << false;
        }
        QTest::newRow("shortcut of another window's action")
                << int(QEvent::Shortcut) << "object" << false << true;
        QTest::newRow("shortcut to another widget")
                << int(QEvent::Shortcut) << "other" << false << true;
        QTest::newRow("shortcut in the open window")
                << int(QEvent::Shortcut) << "open" << false << false;
        QTest::newRow("close box of another window")
                << int(QEvent::Close) << "other" << true << true;
        QTest::newRow("close box of the open window")
                << int(QEvent::Close) << "open" << true << false;
        QTest::newRow("a window the program closes")
                << int(QEvent::Close) << "other" << false << false;
        QTest::newRow("paint") << int(QEvent::Paint) << "other" << true << false;
        QTest::newRow("timer") << int(QEvent::Timer) << "object" << false << false;
        QTest::newRow("show") << int(QEvent::Show) << "other" << false << false;
    }

    void dropsUserInputOutsideThePassingReceivers()
    {
        QFETCH(int, type);
        QFETCH(QString, receiver);
        QFETCH(bool, spontaneous);
        QFETCH(bool, dropped);

        QWidget open;
        auto *openChild = new QWidget(&open);
        auto *openObject = new QObject(openChild);
        QWidget other;
        QObject object;
        QObject *target = receiver == "open" ? static_cast<QObject *>(openChild)
                : receiver == "other"        ? static_cast<QObject *>(&other)
                                             : &object;
        if (receiver == "open" && type == QEvent::Shortcut)
            target = openObject;

        // Passes what belongs to the open window, as the transfer's own window does.
        Probe filter([&](const QObject *r) {
            for (const QObject *o = r; o; o = o->parent())
                if (o == &open)
                    return true;
            return false;
        });
        QEvent event(static_cast<QEvent::Type>(type));
        if (spontaneous)
            QSpontaneKeyEvent::setSpontaneous(&event);
        event.accept();
        const bool filtered = filter.eventFilter(target, &event);

        // A dropped event is kept from its receiver and marked as not taken.
        QCOMPARE(filtered, dropped);
        QCOMPARE(event.isAccepted(), !dropped);
    }
};

QTEST_MAIN(tst_InputDrop)
#include "tst_inputdrop.moc"
