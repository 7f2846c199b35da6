#include "transfer/link/TransferLink.h"
#include "core/base/SafeSave.h"

#include "core/base/InputDrop.h"
#include "core/base/ProfileIni.h"
#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/HugePages.h"
#include "transfer/link/ExchangeText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace transfer::link {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t ImageCode = 1999;
constexpr std::size_t ImageChunk = 1024;
constexpr qint64 MaxImageBytes = 64 << 20;
constexpr std::size_t MaxAnswerBytes = 70000;
constexpr std::size_t MaxReceiveFrames = 1'000'000;
constexpr int RetryPauseMs = 100;
constexpr int ProgressEvery = 64; // frames between two progress events of one scale
constexpr int StopSliceMs = 50; // longest wait on a socket before a stop request is seen

std::mutex g_mutex;
TransferSettings g_settings;
QString g_lastFileError; // why the data file of the last send was refused
TransferDialogHook g_hook;
std::atomic<bool> g_showDialog{ false };
std::atomic<bool> g_stop{ false };
QPointer<QObject> g_inputWindow; // GUI thread only

enum class Step { Ok, Refused, Timeout, BadAnswer, Dropped };

int resultOf(Step s)
{
    switch (s) {
    case Step::Ok:
        return TransferOk;
    case Step::Refused:
        return TransferRefused;
    case Step::Timeout:
        return TransferTimeout;
    case Step::BadAnswer:
        return TransferBadAnswer;
    case Step::Dropped:
        return TransferConnectFailed;
    }
    return TransferBadAnswer;
}

// One TCP connection to a scale, every wait bounded.
class Connection
{
public:
    ~Connection() { close(); }

    bool open(const std::string &ip, int port, int timeoutMs)
    {
        close();
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        if (::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1)
            return false;
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return false;
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0)
            return true;
        if (errno != EINPROGRESS) {
            close();
            return false;
        }
        pollfd p{ m_fd, POLLOUT, 0 };
        int err = 0;
        socklen_t len = sizeof err;
        if (pollRetry(p, timeoutMs) <= 0
            || ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close();
            return false;
        }
        return true;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_head = m_tail = 0;
    }

    // Sends one frame and reads the answer: 0x66 and a sound frame of the same table code.
    Step exchange(std::span<const uint8_t> frame, uint16_t code, ScaleFrame &answer, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const std::span<const uint8_t> one[1] = { frame };
        if (!sendBatch(one, deadline))
            return Step::Dropped;
        return readAnswer(code, answer, deadline);
    }

    // Sends frames[acked..] keeping at most `window` of them unacknowledged and reads their
    // answers in order; `acked` counts the frames acknowledged so far. Writing and reading
    // overlap: one wake-up takes whatever answers have come and tops the window up again, so the
    // frames stream as long as the answers keep pace. Every answer must come within timeoutMs of
    // the moment the client starts waiting for it (the previous answer, or the frame's write when
    // nothing was in flight). Ok when every frame was taken; otherwise the step that failed
    // (Refused for status 1).
    Step sendWindowed(std::span<const std::span<const uint8_t>> frames, std::size_t &acked,
                      std::size_t window, uint16_t code, int timeoutMs,
                      const std::function<void(std::size_t)> &onAck)
    {
        window = std::clamp<std::size_t>(window, 1, MaxWindow);
        const std::size_t first = acked; // the frame numbered 0 on this connection
        std::size_t sent = acked; // frames written whole
        std::size_t partial = 0; // bytes of frames[sent] written so far
        const auto wait = std::chrono::milliseconds(timeoutMs);
        auto waitingSince = Clock::now();
        // Whether the socket may take bytes or hold answers: false once a call found it full or
        // empty, until poll says otherwise, so that no system call is made only to be refused.
        bool writable = true;
        bool readable = true;
        while (acked < frames.size()) {
            if (g_stop)
                return Step::Timeout;
            bool moved = false;
            if (writable && sent < frames.size() && sent - acked < window) {
                const std::size_t upTo = std::min(frames.size(), acked + window);
                const std::size_t before = sent;
                const std::size_t beforePartial = partial;
                bool full = false;
                if (!writeSome(frames.first(upTo), sent, partial, &full))
                    return Step::Dropped;
                writable = !full;
                if (sent != before || partial != beforePartial) {
                    moved = true;
                    if (before == acked && beforePartial == 0)
                        waitingSince = Clock::now(); // the oldest frame awaits its answer now
                }
            }
            // Answers that came before the scale closed the connection still count.
            Step received = Step::Ok;
            if (readable) {
                bool drained = false;
                received = receiveSome(&drained);
                readable = !drained;
            }
            const std::size_t ackedBefore = acked;
            while (acked < sent && answerBuffered()) {
                FrameView answer;
                const Step s = takeAnswerInPlace(code, answer);
                if (s != Step::Ok)
                    return s;
                // The answer names the frame it acknowledges: an answer that went missing must
                // not make the next one count for a frame the scale never took.
                if (answer.recordCount != 1 || answer.recordSize != 4
                    || frame::getLe32(answer.records(), 0) != uint32_t(acked - first))
                    return Step::BadAnswer;
                const FrameControlWord cw = answer.control();
                if (cw.status == uint8_t(FrameStatus::Failure))
                    return Step::Refused;
                if (cw.status != 0 || cw.operation != (frames[acked][10] & 0x0F))
                    return Step::BadAnswer;
                onAck(++acked);
            }
            if (acked != ackedBefore) {
                moved = true;
                waitingSince = Clock::now();
                writable = true; // the scale has read: there is likely room again
            }
            if (acked == frames.size())
                break;
            if (received != Step::Ok)
                return received;
            if (moved)
                continue;
            // Nothing to do until the scale answers or takes more bytes.
            const auto now = Clock::now();
            if (now - waitingSince >= wait)
                return acked < sent ? Step::Timeout : Step::Dropped;
            const bool wantWrite = sent < frames.size() && sent - acked < window;
            pollfd p{ m_fd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0 };
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(waitingSince
                                                                                       + wait - now)
                                         .count())
                    + 1;
            if (pollRetry(p, left) < 0)
                return Step::Dropped;
            // A closed or failed connection reads as readable: the read then tells why.
            readable = readable || (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            writable = writable || (p.revents & (POLLOUT | POLLERR)) != 0;
        }
        return Step::Ok;
    }

private:
    static constexpr std::size_t MaxWindow = 1024;
    static constexpr std::size_t MaxIov = 64; // frames handed to one sendmsg call

    // Waits in short slices so that a stop request ends the wait; a stop reads as a time-out,
    // which the callers turn into TransferStopped.
    static int pollRetry(pollfd &p, int timeoutMs)
    {
        for (;;) {
            if (g_stop)
                return 0;
            const int slice = std::min(timeoutMs, StopSliceMs);
            const int r = ::poll(&p, 1, slice);
            if (r < 0 && errno == EINTR)
                continue;
            if (r != 0 || timeoutMs <= slice)
                return r;
            timeoutMs -= slice;
        }
    }

    static int remainingMs(Clock::time_point deadline)
    {
        const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count();
        return ms > 0 ? int(ms) : 0;
    }

    // Writes the frames back to back with as few calls as the socket allows; waits for room.
    bool sendBatch(std::span<const std::span<const uint8_t>> frames, Clock::time_point deadline)
    {
        std::size_t sent = 0, partial = 0;
        while (sent < frames.size()) {
            if (!writeSome(frames, sent, partial))
                return false;
            if (sent == frames.size())
                break;
            pollfd p{ m_fd, POLLOUT, 0 };
            if (pollRetry(p, remainingMs(deadline)) <= 0)
                return false;
        }
        return true;
    }

    // Writes as much of frames[sent..] as the socket takes now, starting `partial` bytes into
    // frames[sent]; advances both past what went out. False when the connection failed.
    // *full (when given) is set when the socket took less than offered.
    bool writeSome(std::span<const std::span<const uint8_t>> frames, std::size_t &sent,
                   std::size_t &partial, bool *full = nullptr)
    {
        const std::size_t base = sent;
        while (sent < frames.size()) {
            iovec iov[MaxIov];
            std::size_t count = 0;
            std::size_t want = 0;
            for (std::size_t i = sent; i < frames.size() && count < MaxIov; ++i, ++count) {
                const std::size_t skip = i == sent ? partial : 0;
                iov[count] = { const_cast<uint8_t *>(frames[i].data()) + skip,
                               frames[i].size() - skip };
                want += iov[count].iov_len;
            }
            msghdr msg{};
            msg.msg_iov = iov;
            msg.msg_iovlen = count;
            ssize_t n = ::sendmsg(m_fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (full)
                    *full = true;
                return true;
            }
            if (n <= 0)
                return false;
            // Steps over what went out, possibly ending inside one frame.
            auto left = std::size_t(n);
            while (left > 0) {
                const std::size_t rest = frames[sent].size() - partial;
                if (left < rest) {
                    partial += left;
                    break;
                }
                left -= rest;
                partial = 0;
                ++sent;
            }
            // A write cut short found the socket full: asking again now would only be refused.
            if (std::size_t(n) < want) {
                if (full)
                    *full = true;
                return true;
            }
            if (sent - base >= MaxIov * 4)
                return true; // let the caller look at the answers now and then
        }
        return true;
    }

    // Reads whatever the socket holds now, without waiting; *drained when it was emptied.
    Step receiveSome(bool *drained)
    {
        for (;;) {
            if (m_in.size() < InBufferBytes)
                m_in.resize(InBufferBytes);
            if (m_head == m_tail) {
                m_head = m_tail = 0;
            } else if (m_head > 0 && m_in.size() - m_tail < InBufferBytes / 4) {
                std::memmove(m_in.data(), m_in.data() + m_head, m_tail - m_head);
                m_tail -= m_head;
                m_head = 0;
            }
            if (m_in.size() == m_tail)
                return Step::Ok; // full: the answers in hand are taken first
            const std::size_t room = m_in.size() - m_tail;
            const ssize_t k = ::recv(m_fd, m_in.data() + m_tail, room, MSG_DONTWAIT);
            if (k > 0) {
                m_tail += std::size_t(k);
                // Less than there was room for: the socket held no more just now, and a second
                // call would only say so.
                if (std::size_t(k) < room) {
                    *drained = true;
                    return Step::Ok;
                }
                continue;
            }
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                *drained = true;
                return Step::Ok;
            }
            return Step::Dropped;
        }
    }

    // Reads one answer: 0x66 and a sound frame of the table code.
    Step readAnswer(uint16_t code, ScaleFrame &answer, Clock::time_point deadline)
    {
        Step s = fill(8, deadline);
        if (s != Step::Ok)
            return s;
        const auto size = answerSizeAtHead();
        if (!size)
            return Step::BadAnswer;
        s = fill(*size + 1, deadline);
        if (s != Step::Ok)
            return s;
        return takeAnswer(code, answer);
    }

    // Takes the answer at the head of the buffer, which answerBuffered() found whole, without
    // copying it: the view holds until the buffer is next filled.
    Step takeAnswerInPlace(uint16_t code, FrameView &answer)
    {
        const auto size = answerSizeAtHead();
        if (!size)
            return Step::BadAnswer;
        const uint8_t *head = m_in.data() + m_head;
        m_head += *size + 1;
        if (checkScaleFrame(std::span<const uint8_t>(head + 1, *size), answer, code)
            != FrameError::None)
            return Step::BadAnswer;
        return Step::Ok;
    }

    // The same, copied into a frame of its own.
    Step takeAnswer(uint16_t code, ScaleFrame &answer)
    {
        const auto size = answerSizeAtHead();
        if (!size)
            return Step::BadAnswer;
        const uint8_t *head = m_in.data() + m_head;
        const std::span<const uint8_t> bytes(head, *size + 1);
        m_head += bytes.size();
        if (parseScaleReply(bytes, answer, nullptr, code) != FrameError::None)
            return Step::BadAnswer;
        return Step::Ok;
    }

    // Whether a whole answer (as far as its header tells) is already in the buffer.
    bool answerBuffered() const
    {
        const std::size_t have = m_tail - m_head;
        if (have < 8)
            return false;
        const auto size = answerSizeAtHead();
        // A bad header is "here" too: it fails at once.
        return !size || have >= *size + 1;
    }

    // The size of the answer frame at the head of the buffer, whose first 8 bytes are there (the
    // reply prefix not counted); none when the prefix or the length is wrong.
    std::optional<std::size_t> answerSizeAtHead() const
    {
        const uint8_t *head = m_in.data() + m_head;
        if (head[0] != ScaleReplyPrefix)
            return std::nullopt;
        const auto size = frameSizeFromHeader(std::span<const uint8_t>(head + 1, 7));
        if (!size || *size > MaxAnswerBytes)
            return std::nullopt;
        return size;
    }

    // Makes at least n bytes available at m_head. Waits for the socket before reading it: the
    // answers are usually still on their way when the client gets here.
    Step fill(std::size_t n, Clock::time_point deadline)
    {
        while (m_tail - m_head < n) {
            if (m_head > 0) {
                std::memmove(m_in.data(), m_in.data() + m_head, m_tail - m_head);
                m_tail -= m_head;
                m_head = 0;
            }
            if (m_in.size() < std::max<std::size_t>(n, InBufferBytes))
                m_in.resize(std::max<std::size_t>(n, InBufferBytes));
            pollfd p{ m_fd, POLLIN, 0 };
            const int r = pollRetry(p, remainingMs(deadline));
            if (r == 0)
                return Step::Timeout;
            if (r < 0)
                return Step::Dropped;
            const ssize_t k = ::recv(m_fd, m_in.data() + m_tail, m_in.size() - m_tail, 0);
            if (k > 0)
                m_tail += std::size_t(k);
            else if (k == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                return Step::Dropped;
        }
        return Step::Ok;
    }

    static constexpr std::size_t InBufferBytes = 1 << 17; // beyond the largest answer
    Bytes m_in;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    int m_fd = -1;
};

struct Target
{
    int scaleNo = 0;
    std::string ip;
    int port = 0;
    int result = -1;
};

// Progress from the workers to the calling thread.
class EventQueue
{
public:
    // Progress waits for the caller's next look (at most its wait of 20 ms): waking it for every
    // step would cost each worker a system call and the caller a wake-up many times a second.
    void push(const TransferEvent &e)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(e);
        if (e.kind != TransferEvent::Progress)
            m_cv.notify_one();
    }
    void finishOne()
    {
        std::lock_guard lock(m_mutex);
        ++m_finished;
        m_cv.notify_one();
    }
    // Waits a little for news; returns the events so far and whether `count` jobs finished.
    bool wait(int count, std::vector<TransferEvent> &out)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(20),
                      [&] { return !m_events.empty() || m_finished >= count; });
        out.swap(m_events);
        m_events.clear();
        return m_finished >= count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<TransferEvent> m_events;
    int m_finished = 0;
};

void deliver(const TransferEvent &e)
{
    TransferDialogHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (hook && g_showDialog)
        hook(e);
}

// Runs job(i) for i in [0, count) on up to maxParallel threads and blocks until all are done,
// keeping the caller's event loop alive and passing progress to the dialog.
void runParallel(int count, int maxParallel, EventQueue &queue, const std::function<void(int)> &job)
{
    std::atomic<int> next{ 0 };
    const int threads = std::clamp(maxParallel, 1, std::max(count, 1));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads && t < count; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;) {
                job(i);
                queue.finishOne();
            }
        });
    QCoreApplication *app = QCoreApplication::instance();
    const bool pump = app && app->thread() == QThread::currentThread();
    // Input is taken and dropped while the transfer runs, not left queued for afterwards: it
    // would run once the transfer returns, opening dialogs the user clicked on long ago. Only
    // the transfer's own window (and what it owns) takes input.
    inputdrop::Filter guard([](const QObject *receiver) {
        for (const QObject *o = receiver; o; o = o->parent())
            if (o == g_inputWindow)
                return true;
        return false;
    });
    if (pump)
        app->installEventFilter(&guard);
    std::vector<TransferEvent> events;
    for (;;) {
        const bool done = queue.wait(count, events);
        for (const TransferEvent &e : events)
            deliver(e);
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done)
            break;
    }
    if (pump)
        app->removeEventFilter(&guard);
    for (std::thread &t : pool)
        t.join();
}

// Sends the frames to one scale, several in flight (settings.window). A step that fails for a
// transient reason is tried again on a new connection from the first frame not acknowledged;
// for a memory image (restartAll) the whole image is sent again.
int sendFrames(const Target &target, const std::vector<std::span<const uint8_t>> &frames,
               uint16_t code, bool restartAll, const TransferSettings &s, EventQueue &queue,
               qint64 total)
{
    Connection c;
    int attemptsLeft = s.retries;
    std::size_t acked = 0;
    const auto onAck = [&](std::size_t done) {
        if (done % ProgressEvery == 0 || done == frames.size())
            queue.push({ TransferEvent::Progress,
                         code,
                         target.scaleNo,
                         qint64(done),
                         total,
                         0,
                         0,
                         {} });
    };
    while (acked < frames.size()) {
        const std::size_t before = acked;
        Step step = Step::Dropped;
        if (c.open(target.ip, target.port, s.connectTimeoutMs))
            step = c.sendWindowed(frames, acked, std::size_t(std::max(s.window, 1)), code,
                                  s.answerTimeoutMs, onAck);
        if (step == Step::Ok)
            break;
        if (g_stop)
            return TransferStopped;
        if (step == Step::Refused)
            return TransferRefused;
        c.close();
        if (acked > before && !restartAll)
            attemptsLeft = s.retries; // progress was made: the retries count afresh
        if (attemptsLeft-- <= 0)
            return resultOf(step);
        if (restartAll)
            acked = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryPauseMs));
    }
    return TransferOk;
}

// Reads a table (or the memory image) from one scale, frame by frame until end of data.
int receiveFrames(const Target &target, uint16_t code, uint16_t recordSize,
                  const TransferSettings &s, EventQueue &queue, std::vector<ScaleFrame> &frames)
{
    Connection c;
    bool connected = false;
    int attemptsLeft = s.retries;
    frames.clear();
    for (uint32_t k = 0;;) {
        if (g_stop)
            return TransferStopped;
        if (k >= MaxReceiveFrames)
            return TransferBadAnswer;
        Step step = Step::Ok;
        if (!connected) {
            connected = c.open(target.ip, target.port, s.connectTimeoutMs);
            if (!connected)
                step = Step::Dropped;
        }
        ScaleFrame answer;
        bool last = false;
        if (connected) {
            uint8_t index[4];
            frame::putLe32(index, k);
            const Bytes request =
                    ScaleFrame::make(code, FrameControlWord::ReadRequest, 4, index).encode();
            step = c.exchange(request, code, answer, s.answerTimeoutMs);
            if (step == Step::Ok) {
                const FrameControlWord cw = answer.control();
                if (cw.status == uint8_t(FrameStatus::Failure))
                    return TransferRefused;
                last = cw.status == uint8_t(FrameStatus::EndOfData);
                const bool sizeOk =
                        answer.recordSize == recordSize || (answer.recordCount == 0 && last);
                if ((cw.status != 0 && !last)
                    || cw.operation != uint8_t(FrameOperation::ReadRequest) || !sizeOk)
                    step = Step::BadAnswer;
            }
        }
        if (step == Step::Ok) {
            // A frame without records adds nothing; the end answer of an empty table may even
            // carry record size 0, which the decoding of the records would take for a bad frame.
            if (answer.recordCount > 0)
                frames.push_back(std::move(answer));
            attemptsLeft = s.retries;
            ++k;
            if (k % ProgressEvery == 0 || last)
                queue.push(
                        { TransferEvent::Progress, code, target.scaleNo, qint64(k), 0, 0, 0, {} });
            if (last)
                return TransferOk;
            continue;
        }
        c.close();
        connected = false;
        if (g_stop)
            return TransferStopped;
        if (attemptsLeft-- <= 0)
            return resultOf(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryPauseMs));
    }
}

QString addressFile(const TransferSettings &s)
{
    const QString folder = s.addressFolder.isEmpty() ? QDir::currentPath() : s.addressFolder;
    return QDir(folder).filePath(QStringLiteral("ScaleAddress.ini"));
}

void lookUp(const ProfileIni &ini, Target &t)
{
    const QString section = QString::number(t.scaleNo);
    const QString ip = ini.readString(section, QStringLiteral("IP"), QString());
    const int port = ini.readInteger(section, QStringLiteral("Port"), 3001);
    in_addr a{};
    if (ip.isEmpty() || ::inet_pton(AF_INET, ip.toLatin1().constData(), &a) != 1 || port < 1
        || port > 65535) {
        t.result = TransferUnknownScale;
        return;
    }
    t.ip = ip.toStdString();
    t.port = port;
}

TransferEvent listed(uint16_t code, const Target &t)
{
    TransferEvent e{ TransferEvent::ScaleListed, code, t.scaleNo, 0, 0, 0, 0, {} };
    if (!t.ip.empty())
        e.address = QStringLiteral("%1:%2").arg(QString::fromStdString(t.ip)).arg(t.port);
    return e;
}

// Writes each scale's Result into the sections that exist; the file is read again first so
// that what others wrote meanwhile stays.
void storeResults(const TransferSettings &s, const std::vector<Target> &targets)
{
    ProfileIni ini(addressFile(s));
    if (!ini.loaded())
        return;
    for (const Target &t : targets) {
        const QString section = QString::number(t.scaleNo);
        if (ini.hasKey(section, QStringLiteral("IP"))
            || ini.hasKey(section, QStringLiteral("Result")))
            ini.writeInteger(section, QStringLiteral("Result"), t.result);
    }
    if (ini.isModified() && !ini.save())
        qWarning().noquote() << "results not stored in" << addressFile(s);
}

// "1,3,12" -> {1, 3, 12}; empty on a malformed list (an empty item, a non-number, a number
// outside 0..255). Duplicates are dropped.
std::vector<int> parseScaleList(const QByteArray &list)
{
    std::vector<int> out;
    if (list.trimmed().isEmpty())
        return out;
    for (const QByteArray &item : list.split(',')) {
        bool ok = false;
        const QByteArray t = item.trimmed();
        const int n = t.toInt(&ok);
        if (t.isEmpty() || !ok || n < 0 || n > 255)
            return {};
        if (std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    }
    return out;
}

// Memory for a data file's bytes (see transfer/frame/HugePages.h), kept from one send to the
// next: in pages that are already in place a send costs only the copy of the file, where
// checking a mapped file touched 16 000 small pages of it afresh each time. The kept region stays
// as large as the largest file sent; it is lent to one send at a time (a send meanwhile gets a
// region of its own).
class FileRegion
{
public:
    FileRegion() = default;
    FileRegion(const FileRegion &) = delete;
    FileRegion &operator=(const FileRegion &) = delete;
    ~FileRegion() { release(); }

    // Room for `size` bytes; nullptr when it cannot be had.
    uint8_t *take(std::size_t size)
    {
        release();
        // A flag rather than a mutex: a send started from the event loop that an earlier send
        // pumps runs on the same thread, and simply gets a region of its own.
        m_lent = !s_lent.exchange(true, std::memory_order_acquire);
        if (m_lent && s_kept.size >= size) {
            m_region = s_kept;
            return m_region.at;
        }
        m_region = { static_cast<uint8_t *>(frame::allocate(size)), frame::rounded(size) };
        if (!m_region.at)
            return nullptr; // the kept region, if lent, is given back with release()
        return m_region.at; // if lent, becomes the kept region when this send is done
    }

private:
    struct Region
    {
        uint8_t *at;
        std::size_t size;
    };

    void release()
    {
        if (m_lent) {
            if (m_region.at && m_region.at != s_kept.at) {
                frame::release(s_kept.at, s_kept.size);
                s_kept = m_region;
            }
            m_lent = false;
            s_lent.store(false, std::memory_order_release);
        } else {
            frame::release(m_region.at, m_region.size);
        }
        m_region = { nullptr, 0 };
    }

    static inline std::atomic<bool> s_lent{ false };
    static inline Region s_kept{ nullptr, 0 };
    Region m_region{ nullptr, 0 };
    bool m_lent = false;
};

// The blocks built from a flag-0 text, in a buffer kept from one send to the next: a buffer
// allocated afresh for each send is mapped afresh (large ones come straight from the kernel), and
// touching its new pages cost more than building the blocks. Lent to one send at a time, as
// FileRegion; a send meanwhile gets a buffer of its own.
class KeptBlocks
{
public:
    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks &) = delete;
    KeptBlocks &operator=(const KeptBlocks &) = delete;
    ~KeptBlocks()
    {
        if (m_lent)
            s_lent.store(false, std::memory_order_release);
    }

    Bytes &take()
    {
        if (!m_lent)
            m_lent = !s_lent.exchange(true, std::memory_order_acquire);
        return m_lent ? s_kept : m_own;
    }

private:
    static inline std::atomic<bool> s_lent{ false };
    static inline Bytes s_kept;
    Bytes m_own;
    bool m_lent = false;
};

// The bytes a send's frames are slices of: a data file read into a FileRegion, the blocks of a
// text in KeptBlocks, anything else held in `owned`.
struct SendBytes
{
    Bytes owned;
    QFile file;
    FileRegion region;
    KeptBlocks blocks;
    std::span<const uint8_t> bytes;
};

// Reads n bytes of the file from offset `from` into `to`; false on an error or a file that
// ended before.
bool readAt(int fd, uint8_t *to, std::size_t from, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = ::pread(fd, to + got, n - got, off_t(from + got));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        got += std::size_t(k);
    }
    return true;
}

// The processors this process may run on.
std::size_t usableCores()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::size_t(std::max(CPU_COUNT(&set), 1));
    return std::max(1U, std::thread::hardware_concurrency());
}

// ScanDataBlockFile of a large file in pieces on several threads, with the same verdict: the
// whole file is checked before anything is sent, and its check (mostly the CRC of every block)
// is most of the time a send to one scale takes beside the stream itself. Each piece's bytes
// are first brought in by fill(offset, length) on the piece's thread, so that reading the file
// runs in parallel too; false from fill fails the scan (`readFailed`).
BlockFileError scanInPieces(std::span<const uint8_t> bytes,
                            const std::function<bool(std::size_t, std::size_t)> &fill,
                            std::vector<FrameView> &frames, bool &readFailed)
{
    constexpr std::size_t PieceBlocks = 4096; // not worth a thread below about 5 MB
    readFailed = false;
    const std::size_t blocks = bytes.size() / DataBlockSize;
    const std::size_t pieces = std::clamp<std::size_t>(blocks / PieceBlocks, 1,
                                                       std::min<std::size_t>(usableCores(), 8));
    if (pieces == 1 || bytes.size() % DataBlockSize != 0) {
        if (!fill(0, bytes.size())) {
            readFailed = true;
            return BlockFileError::None;
        }
        return ScanDataBlockFile(bytes, frames);
    }
    const std::size_t per = (blocks + pieces - 1) / pieces;
    std::vector<std::vector<FrameView>> parts(pieces);
    std::vector<BlockFileError> errors(pieces, BlockFileError::None);
    std::atomic<bool> failed{ false };
    auto scan = [&](std::size_t i) {
        const std::size_t from = i * per * DataBlockSize;
        const std::size_t n = std::min(per, blocks - i * per) * DataBlockSize;
        if (!fill(from, n)) {
            failed = true;
            return;
        }
        errors[i] = ScanDataBlockFile(bytes.subspan(from, n), parts[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < pieces; ++i)
        helpers.emplace_back(scan, i);
    scan(0);
    for (std::thread &t : helpers)
        t.join();
    frames.clear();
    if (failed) {
        readFailed = true;
        return BlockFileError::None;
    }
    for (std::size_t i = 0; i < pieces; ++i) {
        if (errors[i] != BlockFileError::None)
            return errors[i];
        // Each piece's blocks agree among themselves; the pieces must agree with the first.
        if (parts[i].empty() || parts[i].front().tableCode != parts[0].front().tableCode
            || parts[i].front().recordSize != parts[0].front().recordSize)
            return BlockFileError::MixedTables;
    }
    frames.reserve(blocks);
    for (const auto &part : parts)
        frames.insert(frames.end(), part.begin(), part.end());
    return BlockFileError::None;
}

// The frames of a send, as slices of `source`.
int prepareFrames(uint16_t code, const QString &path, int flag, const TransferSettings &s,
                  SendBytes &source, std::vector<std::span<const uint8_t>> &frames, QString *error)
{
    frames.clear();
    Bytes &storage = source.owned;
    // Brings bytes [from, from + n) of source.bytes in; a file is read as it is checked.
    std::function<bool(std::size_t, std::size_t)> fill = [](std::size_t, std::size_t) {
        return true;
    };
    if (flag == 0) {
        Bytes &blocks = source.blocks.take();
        const int r = TextFileToBlocks(code, path, s.unitPriceDotNum, blocks, error);
        if (r != 0)
            return r;
        source.bytes = blocks;
    } else {
        QFile &f = source.file;
        f.setFileName(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > MaxImageBytes * 4)
            return TransferFileError;
        if (f.size() == 0)
            return TransferFileError;
        const auto size = std::size_t(f.size());
        uint8_t *at = source.region.take(size);
        if (!at) {
            storage.resize(size);
            at = storage.data();
        }
        source.bytes = std::span<const uint8_t>(at, size);
        fill = [fd = f.handle(), at](std::size_t from, std::size_t n) {
            return readAt(fd, at + from, from, n);
        };
    }

    if (code == ImageCode) {
        const std::span<const uint8_t> image = source.bytes;
        if (image.empty() || qint64(image.size()) > MaxImageBytes || !fill(0, image.size()))
            return TransferFileError;
        // start frame, the image in chunks, end frame: kept in one buffer, sliced below.
        Bytes wire;
        std::vector<std::pair<std::size_t, std::size_t>> at;
        auto add = [&](const ScaleFrame &fr) {
            const Bytes e = fr.encode();
            at.emplace_back(wire.size(), e.size());
            wire.insert(wire.end(), e.begin(), e.end());
        };
        const auto n = uint32_t(image.size());
        uint8_t size[4];
        frame::putLe32(size, n);
        add(ScaleFrame::make(code, FrameControlWord::Clear, 4, size));
        for (std::size_t off = 0; off < image.size(); off += ImageChunk)
            add(ScaleFrame::make(code, FrameControlWord::Data, 1,
                                 image.subspan(off, std::min(ImageChunk, image.size() - off))));
        add(ScaleFrame::make(
                code, FrameControlWord::make(FrameOperation::Data, FrameStatus::EndOfData).value(),
                1, {}));
        storage.swap(wire);
        source.bytes = storage;
        for (const auto &[off, len] : at)
            frames.emplace_back(storage.data() + off, len);
        return TransferOk;
    }

    // A data block file goes out as it is: each block's frame without the zero padding.
    std::vector<FrameView> parsed;
    bool readFailed = false;
    if (scanInPieces(source.bytes, fill, parsed, readFailed) != BlockFileError::None || readFailed
        || parsed.empty() || parsed.front().tableCode != code)
        return TransferFileError;
    for (const FrameView &v : parsed)
        frames.push_back(v.bytes);
    return TransferOk;
}

} // namespace

void SetTransferSettings(const TransferSettings &settings)
{
    std::lock_guard lock(g_mutex);
    g_settings = settings;
}

TransferSettings transferSettings()
{
    std::lock_guard lock(g_mutex);
    return g_settings;
}

QString lastDataFileError()
{
    std::lock_guard lock(g_mutex);
    return g_lastFileError;
}

void SetTransferDialogHook(TransferDialogHook hook)
{
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

void StopTransfer()
{
    g_stop = true;
}

void SetTransferInputWindow(QObject *window)
{
    g_inputWindow = window;
}

QString describeResult(int result)
{
    switch (result) {
    case TransferOk:
        return QStringLiteral("success");
    case TransferBadCall:
        return QStringLiteral("bad call");
    case TransferUnknownScale:
        return QStringLiteral("scale not in ScaleAddress.ini");
    case TransferFileError:
        return QStringLiteral("data file error");
    case TransferConnectFailed:
        return QStringLiteral("connection failed");
    case TransferRefused:
        return QStringLiteral("refused by the scale");
    case TransferTimeout:
        return QStringLiteral("no answer in time");
    case TransferBadAnswer:
        return QStringLiteral("bad answer");
    case TransferStopped:
        return QStringLiteral("stopped");
    default:
        return QStringLiteral("failure %1").arg(result);
    }
}

} // namespace transfer::link

using namespace transfer::frame;
using namespace transfer::link;

namespace {

int sendToScales(const char *scaleList, int tableCode, const char *file, int flag,
                 std::vector<ScaleResult> *results)
{
    const TransferSettings s = transferSettings();
    const std::vector<int> numbers = parseScaleList(QByteArray(scaleList ? scaleList : ""));
    if (numbers.empty() || !file || !*file || tableCode <= 0 || tableCode > 0xFFFF
        || (flag != 0 && flag != 1) || (flag == 0 && tableCode != 1207 && tableCode != 1209))
        return TransferBadCall;
    const auto code = uint16_t(tableCode);

    std::vector<Target> targets;
    {
        const ProfileIni ini(addressFile(s));
        for (int n : numbers) {
            Target t;
            t.scaleNo = n;
            lookUp(ini, t);
            targets.push_back(t);
        }
    }

    SendBytes source;
    std::vector<std::span<const uint8_t>> frames;
    QString fileError;
    const int prepared =
            prepareFrames(code, QFile::decodeName(file), flag, s, source, frames, &fileError);
    {
        std::lock_guard lock(g_mutex);
        g_lastFileError = prepared == TransferOk ? QString() : fileError;
    }
    if (prepared == TransferBadCall)
        return TransferBadCall;
    if (prepared != TransferOk)
        for (Target &t : targets)
            if (t.result < 0)
                t.result = prepared;

    EventQueue queue;
    g_stop = false;
    deliver({ TransferEvent::Begin, code, 0, 0, 0, 0, int(targets.size()), {} });
    for (const Target &t : targets)
        deliver(listed(code, t));
    runParallel(int(targets.size()), s.maxParallel, queue, [&](int i) {
        Target &t = targets[std::size_t(i)];
        if (t.result < 0 && g_stop)
            t.result = TransferStopped;
        if (t.result < 0)
            t.result =
                    sendFrames(t, frames, code, code == ImageCode, s, queue, qint64(frames.size()));
        queue.push({ TransferEvent::ScaleDone, code, t.scaleNo, 0, 0, t.result, 0, {} });
    });
    if (results) {
        results->clear();
        for (const Target &t : targets)
            results->push_back({ t.scaleNo, t.result });
    } else {
        storeResults(s, targets);
    }
    int result = TransferOk;
    for (const Target &t : targets)
        if (t.result != TransferOk) {
            result = t.result;
            break;
        }
    deliver({ TransferEvent::End, code, 0, 0, 0, result, 0, {} });
    return result;
}

} // namespace

int transfer::link::SendToScales(const char *scaleList, int tableCode, const char *file, int flag,
                                 std::vector<ScaleResult> &results)
{
    results.clear();
    return sendToScales(scaleList, tableCode, file, flag, &results);
}

int SendDataToScale(const char *scaleList, int tableCode, const char *file, int flag)
{
    return sendToScales(scaleList, tableCode, file, flag, nullptr);
}

int RecvDataFromScale(int scaleNo, int tableCode, int, int, const char *file)
{
    const TransferSettings s = transferSettings();
    const auto recordSize = tableCode > 0 && tableCode <= 0xFFFF
            ? receivedRecordSize(uint16_t(tableCode))
            : std::nullopt;
    if (!recordSize || !file || !*file)
        return TransferBadCall;
    const auto code = uint16_t(tableCode);

    Target t;
    t.scaleNo = scaleNo;
    if (scaleNo < 0 || scaleNo > 255)
        t.result = TransferUnknownScale;
    else
        lookUp(ProfileIni(addressFile(s)), t);

    std::vector<ScaleFrame> frames;
    EventQueue queue;
    g_stop = false;
    deliver({ TransferEvent::Begin, code, 0, 0, 0, 0, 1, {} });
    deliver(listed(code, t));
    runParallel(1, 1, queue, [&](int) {
        if (t.result < 0)
            t.result = receiveFrames(t, code, *recordSize, s, queue, frames);
    });

    if (t.result == TransferOk) {
        QByteArray text;
        QString error;
        if (!FramesToText(code, frames, s.unitPriceDotNum, text, &error)) {
            t.result = TransferBadAnswer;
        } else {
            // Written under a temporary name and renamed: the file is whole or untouched.
            if (!safesave::replaceFile(QFile::decodeName(file), text))
                t.result = TransferFileError;
        }
    }
    if (t.result != TransferUnknownScale)
        storeResults(s, { t });
    deliver({ TransferEvent::ScaleDone, code, scaleNo, 0, 0, t.result, 0, {} });
    deliver({ TransferEvent::End, code, 0, 0, 0, t.result, 0, {} });
    return t.result;
}

void ShowTransferDialog()
{
    g_showDialog = true;
}

void DoNotShowTransferDialog()
{
    g_showDialog = false;
}
