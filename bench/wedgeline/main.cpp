// Wedgeline's delay from the last byte a scale writes to the first key event, through the
// window's reader (QSerialPort on a pseudo-terminal) and the typing, for a text ended by CR and
// for one ended by silence (20 ms after its last byte). The reference is a bare poll() and
// read() of the same kind of line in the same thread, the floor of the terminal hop.
// Usage: bench_wedgeline [texts]
#include "core/base/ShowMsg.h"
#include "tools/wedgeline/Unit_frmmain.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the keyboard and keeps the time of the first key event only. The seen flag is
// cleared before each text, so the events that follow for the same text leave the stamp alone and
// the measured delay excludes typing the rest.
class StampSink : public tools::wedgeline::KeySink
{
public:
    Clock::time_point first;
    bool seen = false;
    bool capsLockOn() override { return false; }
    void keyEvent(std::uint8_t, bool) override
    {
        if (!seen) {
            first = Clock::now();
            seen = true;
        }
    }
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy of the delays because it sorts them. The percentiles are then plain indexes:
// with 300 texts the median is v[150] and p99 is v[297], two places before the maximum.
void report(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-34s median %.3f ms, p99 %.3f ms, max %.3f ms (%zu texts)\n", what,
                v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back(),
                v.size());
}

// Sends each text into the master end and runs the event loop until the form reports it typed. A
// failed write or a text that yields no key event ends the run, and the delays gathered so far are
// returned.
std::vector<double> throughWedgeline(const QByteArray &text, int count)
{
    int master = -1, slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return {};
    ::close(slave);
    StampSink sink;
    tools::wedgeline::TFrmMain form(QString::fromLocal8Bit(name), &sink);
    form.TimerTimer();
    std::vector<double> out;
    QEventLoop loop;
    QObject::connect(&form, &tools::wedgeline::TFrmMain::textTyped, &loop, &QEventLoop::quit);
    // One timer serves twice, as the 2 s limit on a text and as the short pause after it. Both it
    // and textTyped quit the same loop, so only sink.seen tells a typed text from a timeout.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < count; ++i) {
        sink.seen = false;
        if (::write(master, text.constData(), std::size_t(text.size())) != text.size())
            break;
        const Clock::time_point sent = Clock::now();
        limit.start(2000);
        loop.exec();
        if (!sink.seen)
            break;
        out.push_back(ms(sink.first - sent));
        // Restarting the timer drops what is left of the 2 s limit; the loop keeps handling events
        // for up to 5 ms before the next text.
        limit.start(5);
        loop.exec();
    }
    ::close(master);
    return out;
}

std::vector<double> bareRead(const QByteArray &text, int count)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    // Raw mode passes bytes on as they arrive, without line buffering, echo or translation of CR.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    std::vector<double> out;
    char buf[256];
    for (int i = 0; i < count; ++i) {
        if (::write(master, text.constData(), std::size_t(text.size())) != text.size())
            break;
        const Clock::time_point sent = Clock::now();
        pollfd p{ slave, POLLIN, 0 };
        // poll() gives 1 when the line is ready and 0 after 2 s of nothing, which ends the run.
        if (::poll(&p, 1, 2000) != 1 || ::read(slave, buf, sizeof buf) <= 0)
            break;
        out.push_back(ms(Clock::now() - sent));
        ::usleep(5000);
    }
    ::close(slave);
    ::close(master);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen while QApplication is constructed, so this must come first; a value
    // set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    msg::setSink([](const QString &text, const QString &, int) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(msg::IDOK);
    });
    // An argument of 3, or one that is no number, gives 10 texts.
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    report("bare read of the line", bareRead("1234567\r", count));
    report("Wedgeline, text ended by CR", throughWedgeline("1234567\r", count));
    report("Wedgeline, text ended by silence", throughWedgeline("12345678", count));
    return 0;
}
