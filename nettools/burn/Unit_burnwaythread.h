#pragma once
// TBurnwayThread, the firmware update of one scale: the firmware-mode frame on the scale's data
// port, a pause for the scale to start its loader, then the file in numbered UDP blocks, each
// sent until acknowledged (five tries). Progress and status texts go to the window by queued
// signal; the window's stop flag is shared, read before every block and try.

#include "nettools/remote/FirmwareBlocks.h"
#include "nettools/smart/SmartScripts.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace nettools::burn {

// One address check for every network tool: "192.168.001.010" gives "192.168.1.10", anything
// but four parts of 0..254 gives empty text.
using smart::NormalizeIPv4;

inline const QString Preparing = QStringLiteral("准备更新中...");
inline const QString Updating = QStringLiteral("秤内程序更新中...");
inline const QString Succeeded = QStringLiteral("秤内程序更新成功！");
inline const QString Failed = QStringLiteral("更新秤内程序失败！");

// The waits and ports of an update; tests shorten them and point the ports at simulated scales.
struct Timing
{
    int tcpPort = 3001;
    int udpPort = 5001;
    int connectMs = 800;
    int modeFrameMs = 100;
    int wifiWaitMs = 15000; // a scale on WiFi takes longer to come back in firmware mode
    int settleMs = 2000;
    int tries = 5;
    int tryMs = 2000;
};

// The firmware file of one upload: its size when opened and a reader of its bytes, which keeps
// the file open while a copy of it lives. ok false when the file cannot be opened.
struct FirmwareFile
{
    bool ok = false;
    std::uint64_t size = 0;
    remote::ReadAt read;
};
using FileOpener = std::function<FirmwareFile(const QString &path)>;
// The file on disk.
FirmwareFile OpenFirmwareFile(const QString &path);

} // namespace nettools::burn

class TBurnwayThread : public QThread
{
    Q_OBJECT

public:
    TBurnwayThread(const QString &fileName, bool wifiMode, const QString &targetIp, int row,
                   std::shared_ptr<const std::atomic<bool>> stop,
                   const nettools::burn::Timing &timing,
                   nettools::burn::FileOpener open = nettools::burn::OpenFirmwareFile,
                   QObject *parent = nullptr);

signals:
    void ShowRowProgress(int row, int progress, const QString &text);
    // The row's last report: gauge 100 when progress reached 100, else 0.
    void FinishRow(int row, int progress, const QString &text);
    // The row ended without a last report (stopped, or no upload started): it keeps what it shows.
    void RowEnded(int row);

protected:
    void run() override;

private:
    enum class Outcome { Finished, Ended };
    Outcome upload();
    bool pause(int ms) const; // false when stopped meanwhile
    bool stopped() const { return m_stop->load(); }

    QString m_fileName;
    bool m_wifiMode;
    QString m_targetIp;
    int m_row;
    std::shared_ptr<const std::atomic<bool>> m_stop;
    nettools::burn::Timing m_timing;
    nettools::burn::FileOpener m_open;
};
