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
                               const nettools::burn::Timing &timing,
                               nettools::burn::FileOpener open, QObject *parent)
    : QThread(parent),
      m_fileName(fileName),
      m_wifiMode(wifiMode),
      m_targetIp(targetIp),
      m_row(row),
      m_stop(std::move(stop)),
      m_timing(timing),
      m_open(std::move(open))
{
}

namespace nettools::burn {

FirmwareFile OpenFirmwareFile(const QString &path)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return {};
    FirmwareFile f;
    f.ok = true;
    f.size = static_cast<std::uint64_t>(std::max<qint64>(file->size(), 0));
    f.read = [file](std::uint64_t offset, std::span<std::uint8_t> into) -> std::int64_t {
        if (!file->seek(qint64(offset)))
            return -1;
        return file->read(reinterpret_cast<char *>(into.data()), qint64(into.size()));
    };
    return f;
}

} // namespace nettools::burn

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
            const auto frame = nettools::remote::FirmwareModeFrame();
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
    if (stopped())
        return Outcome::Ended;
    const QByteArray ip = m_targetIp.toLatin1();
    TMyUdpSocket udp;
    // Only the scale's own answers count as acknowledgements.
    udp.SetPeerOnly(true);
    if (udp.Open(ip.constData(), m_timing.udpPort, 0) != SOCK_OK)
        return Outcome::Ended;
    emit ShowRowProgress(m_row, 0, nettools::burn::Preparing);

    // A file that cannot be read, is empty or is past what 16-bit block numbers carry is never
    // reported as sent.
    const nettools::burn::FirmwareFile file = m_open(m_fileName);
    if (!file.ok || !nettools::remote::FileFits(file.size)) {
        emit FinishRow(m_row, 0, nettools::burn::Failed);
        return Outcome::Finished;
    }

    std::array<std::uint8_t, nettools::remote::kAckMaxSize> reply{};
    std::uint32_t n = 0;
    int shown = -1;
    for (;;) {
        if (stopped())
            return Outcome::Ended;
        // The end is the size the file had when the upload began; a read error or a file that
        // shrank since fails the row.
        const auto block = nettools::remote::FirmwareBlock(n, file.size, file.read);
        if (!block) {
            emit FinishRow(m_row, 0, nettools::burn::Failed);
            return Outcome::Finished;
        }
        if (block->empty())
            break;
        const int progress = nettools::remote::Progress(n, file.size);

        std::optional<std::uint32_t> next;
        for (int t = 0; t < m_timing.tries && !next; ++t) {
            if (stopped())
                return Outcome::Ended;
            const int r = udp.SendAndReceive(block->data(), int(block->size()), reply.data(),
                                             int(reply.size()), std::uint32_t(m_timing.tryMs));
            if (r > 0)
                next = nettools::remote::NextBlock(std::span(reply.data(), std::size_t(r)), n);
        }
        if (!next) {
            emit FinishRow(m_row, 0, nettools::burn::Failed);
            return Outcome::Finished;
        }
        if (progress != shown) {
            shown = progress;
            emit ShowRowProgress(m_row, progress, nettools::burn::Updating);
        }
        n = *next;
    }
    emit FinishRow(m_row, 100, nettools::burn::Succeeded);
    return Outcome::Finished;
}
