// A scale's text from the serial line typed into a real text field: Wedgeline's window and
// XTest on an Xvfb server that the test starts for itself. Num Lock starts off on the server
// and Caps Lock is switched on first, as a till's keyboard may be left.
#include "core/base/ShowMsg.h"
#include "tools/tests/PtyPair.h"
#include "tools/wedgeline/Unit_frmmain.h"
#include "tools/wedgeline/XTestKeySink.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>

namespace {

pid_t xvfbPid = -1;

// Starts Xvfb on a display it picks itself (-displayfd); the display name, or empty text.
std::string startXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    xvfbPid = ::fork();
    if (xvfbPid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                 "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

void stopXvfb()
{
    if (xvfbPid > 0) {
        ::kill(xvfbPid, SIGTERM);
        ::waitpid(xvfbPid, nullptr, 0);
    }
}

} // namespace

class tst_WedgelineX11 : public QObject
{
    Q_OBJECT
    std::string m_display;
    QStringList m_messages;

public:
    explicit tst_WedgelineX11(std::string display) : m_display(std::move(display)) { }

private slots:
    void initTestCase()
    {
        msg::setSink([this](const QString &text, const QString &, int) {
            m_messages << text;
            return int(msg::IDOK);
        });
    }

    void typedIntoTextField()
    {
        const std::unique_ptr<tools::wedgeline::XTestKeySink> keys =
                tools::wedgeline::XTestKeySink::open(m_display.c_str());
        QVERIFY(keys);
        Display *dpy = XOpenDisplay(m_display.c_str());
        QVERIFY(dpy);
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Caps_Lock), True, CurrentTime);
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Caps_Lock), False, CurrentTime);
        XSync(dpy, False);
        QVERIFY(keys->capsLockOn());

        QLineEdit till;
        till.setObjectName(QStringLiteral("till"));
        till.resize(400, 40);
        till.show();
        QVERIFY(QTest::qWaitForWindowExposed(&till));

        PtyPair pty;
        QVERIFY(pty.isValid());
        tools::wedgeline::TFrmMain form(pty.slaveName(), keys.get());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window goes out of the way 200 ms after the start and reading begins.
        QTRY_VERIFY(form.reading());

        till.activateWindow();
        till.setFocus();
        QTRY_VERIFY(till.hasFocus());

        const QByteArray text = "Net 1.25kg A-12/3 +7 [x]=\"ok\"; {a:b}\r\n";
        pty.send({ { 0, text } });
        QTRY_COMPARE_WITH_TIMEOUT(till.text(),
                                  QStringLiteral("Net 1.25kg A-12/3 +7 [x]=\"ok\"; {a:b}"), 10000);
        XSync(dpy, False);
        QVERIFY(!keys->capsLockOn());
        XCloseDisplay(dpy);
    }
};

int main(int argc, char **argv)
{
    const std::string display = startXvfb();
    if (display.empty()) {
        std::fprintf(stderr, "FAIL: Xvfb could not be started (is it installed?)\n");
        stopXvfb();
        return 1;
    }
    qputenv("DISPLAY", display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 1;
    {
        QApplication app(argc, argv);
        tst_WedgelineX11 test(display);
        rc = QTest::qExec(&test, argc, argv);
    }
    stopXvfb();
    return rc;
}

#include "tst_wedgelinex11.moc"
