#pragma once
// A pseudo-terminal pair standing in for the scale's serial line: the program opens the slave
// by its name, the test writes the scale's bytes into the master.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

class PtyPair
{
public:
    PtyPair()
    {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_slaveName = QString::fromLocal8Bit(name);
            ::close(slave); // the program opens it by name
        }
    }
    ~PtyPair()
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_master >= 0)
            ::close(m_master);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    const QString &slaveName() const { return m_slaveName; }

    struct Piece
    {
        int delayMs; // silence before the piece
        QByteArray bytes;
    };
    // Writes the pieces from a thread of their own, so that the caller's event loop runs
    // while the gaps pass.
    void send(std::vector<Piece> pieces)
    {
        if (m_writer.joinable())
            m_writer.join();
        m_sent = false;
        m_writer = std::thread([this, fd = m_master, pieces = std::move(pieces)] {
            for (const Piece &p : pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(p.delayMs));
                qsizetype done = 0;
                while (done < p.bytes.size()) {
                    const ssize_t n = ::write(fd, p.bytes.constData() + done,
                                              std::size_t(p.bytes.size() - done));
                    if (n <= 0)
                        break;
                    done += n;
                }
            }
            m_sent = true;
        });
    }
    // Writes chunk over and over, as fast as the line takes it, until stop is set (a device
    // streaming without pause). Returns at once; the stream runs on the writer thread.
    void stream(QByteArray chunk, const std::atomic<bool> &stop, std::atomic<qint64> &written)
    {
        if (m_writer.joinable())
            m_writer.join();
        m_sent = false;
        m_writer = std::thread([this, fd = m_master, chunk, &stop, &written] {
            while (!stop.load()) {
                pollfd p{ fd, POLLOUT, 0 };
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::write(fd, chunk.constData(), std::size_t(chunk.size()));
                if (n < 0)
                    break;
                written += n;
            }
            m_sent = true;
        });
    }

    // Whether the last send has written everything (the caller keeps its event loop running
    // meanwhile, e.g. in QTRY_VERIFY).
    bool sent() const { return m_sent; }

private:
    int m_master = -1;
    QString m_slaveName;
    std::thread m_writer;
    std::atomic<bool> m_sent{ false };
};
