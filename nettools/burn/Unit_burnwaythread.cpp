#include "nettools/burn/Unit_burnwaythread.h"

#include "nettools/remote/FirmwareBlocks.h"
#include "transfer/net/MySocket.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

TBurnwayThread::TBurnwayThread(const QString &fileName, bool wifiMode, const QString &targetIp,
                               int row, std::shared_ptr<const std::atomic<bool>> stop,
                               const burnway::Timing &timing, QObject *parent)
    : QThread(parent),
      m_fileName(fileName),
      m_wifiMode(wifiMode),
      m_targetIp(targetIp),
      m_row(row),
      m_stop(std::move(stop)),
      m_timing(timing)
{
}

bool TBurnwayThread::pause(int ms) const
{
    // In slices, so that a closing window does not wait out the WiFi pause.
    constexpr int kSliceMs = 50;
    for (int left = ms; left > 0; left -= kSliceMs) {
        if (stopped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
    return !stopped();
}

void TBurnwayThread::run()
{
    const QByteArray ip = m_targetIp.toLatin1();
    {
        // A scale that refuses the frame may be in firmware mode already: the upload is tried
        // all the same.
        TMyTcpSocket tcp;
        if (tcp.ConnectTo(ip.constData(), m_timing.tcpPort, m_timing.connectMs) == SOCK_OK) {
            const auto frame = firmware::FirmwareModeFrame();
            const int rc = tcp.SendAndReceive(frame.data(), int(frame.size()), nullptr, 0,
                                              std::uint32_t(m_timing.modeFrameMs));
            tcp.Close();
            if (rc != 0) {
                emit RowEnded(m_row);
                return;
            }
        }
    }
    if (!pause((m_wifiMode ? m_timing.wifiWaitMs : 0) + m_timing.settleMs)
        || upload() == Outcome::Ended)
        emit RowEnded(m_row);
}

TBurnwayThread::Outcome TBurnwayThread::upload()
{
    if (stopped() || !QFile::exists(m_fileName))
        return Outcome::Ended;
    const QByteArray ip = m_targetIp.toLatin1();
    TMyUdpSocket udp;
    // Only the scale's own answers count as acknowledgements.
    udp.SetPeerOnly(true);
    if (udp.Open(ip.constData(), m_timing.udpPort, 0) != SOCK_OK)
        return Outcome::Ended;
    emit ShowRowProgress(m_row, 0, burnway::Preparing);

    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        emit FinishRow(m_row, 0, burnway::Preparing);
        return Outcome::Finished;
    }
    const auto size = static_cast<std::uint64_t>(file.size());
    // Block numbers are 16 bits: a larger file would wrap round onto its own start.
    if (!firmware::FileFits(size)) {
        emit FinishRow(m_row, 0, burnway::Failed);
        return Outcome::Finished;
    }

    std::array<std::uint8_t, 2 + firmware::kBlockSize> block{};
    std::array<std::uint8_t, firmware::kAckMaxSize> reply{};
    std::uint32_t n = 0;
    int shown = -1;
    for (;;) {
        if (stopped())
            return Outcome::Ended;
        const std::uint64_t offset = std::uint64_t(n) * firmware::kBlockSize;
        if (offset >= size)
            break;
        if (!file.seek(qint64(offset))) {
            emit FinishRow(m_row, 0, burnway::Failed);
            return Outcome::Finished;
        }
        const qint64 got =
                file.read(reinterpret_cast<char *>(block.data() + 2), qint64(firmware::kBlockSize));
        if (got <= 0)
            break;
        block[0] = static_cast<std::uint8_t>(n & 0xFF);
        block[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
        const int progress = firmware::Progress(n, size);

        std::optional<std::uint32_t> next;
        for (int t = 0; t < m_timing.tries && !next; ++t) {
            if (stopped())
                return Outcome::Ended;
            const int r = udp.SendAndReceive(block.data(), int(2 + got), reply.data(),
                                             int(reply.size()), std::uint32_t(m_timing.tryMs));
            if (r > 0)
                next = firmware::NextBlock(std::span(reply.data(), std::size_t(r)), n);
        }
        if (!next) {
            emit FinishRow(m_row, 0, burnway::Failed);
            return Outcome::Finished;
        }
        if (progress != shown) {
            shown = progress;
            emit ShowRowProgress(m_row, progress, burnway::Updating);
        }
        n = *next;
    }
    emit FinishRow(m_row, 100, burnway::Succeeded);
    return Outcome::Finished;
}
