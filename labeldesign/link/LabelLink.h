#pragma once
// Download of label packets to classic scales (one worker per scale, status per scale) and the
// retrieval of the labels a scale holds, over the scale frame of table 1262.

#include "labeldesign/convert/LabelPacket.h"
#include "labeldesign/convert/PacketToLabel.h"
#include "labeldesign/link/LabelSocket.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace labeldesign::link {

// One target scale of the label editor's scale list.
struct TScaleInfo
{
    int ScaleNo = 0;
    QString Address;
    int Port = 3001;
    QString Depart;
};

// The scales of AppPath/ScaleAddress.ini that the download and retrieval offer: sections 1..256
// whose IP passes the IPv4 check and whose PORT lies in 80..65535.
std::vector<TScaleInfo> loadScaleList(const QString &iniPath);

// The scale frame of one packet: d + 41 bytes (d = the packet's data length).
std::vector<std::uint8_t> packetFrame(const convert::LabelPacket &packet);
// The 41-byte read request for the packet with the given key.
std::vector<std::uint8_t> readRequestFrame(std::uint32_t key);

// Status texts a scale's row shows.
namespace status {
inline const QString Preparing = QStringLiteral("准备连接发送...");
inline const QString ConnectFailed = QStringLiteral("连接失败");
inline const QString Connected = QStringLiteral("连接成功,准备发送...");
inline const QString Succeeded = QStringLiteral("发送成功");
inline const QString Failed = QStringLiteral("发送失败");
QString sending(int index, int count); // "正在下发[i/n]..."
} // namespace status

// Sends one set of packets to several scales at once, one thread per scale. The packets are
// copied at start and only read by the threads. The object waits for its threads when it is
// destroyed, so whoever shows the statuses can never outlive them.
class LabelDownload : public QObject
{
    Q_OBJECT
public:
    explicit LabelDownload(QObject *parent = nullptr);
    ~LabelDownload() override;

    void setTimes(const LinkTimes &times) { m_times = times; }
    // Starts the workers; false (nothing started) while a download still runs or without packets.
    [[nodiscard]] bool start(const std::vector<convert::LabelPacket> &packets,
                             const std::vector<TScaleInfo> &scales);
    bool isRunning() const { return m_running.load() > 0; }
    // Waits until every worker has ended; false when msecs passed first.
    bool waitForDone(int msecs);
    // The current status text of each row (thread-safe).
    QStringList statuses() const;

signals:
    // Emitted from the workers; receivers in another thread get it queued.
    void statusChanged(int row, const QString &text);
    void finished();

private:
    void run(int row, TScaleInfo scale);
    void setStatus(int row, const QString &text);
    void joinAll();

    LinkTimes m_times;
    std::vector<convert::LabelPacket> m_packets;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    QStringList m_statuses;
    std::atomic<int> m_running{ 0 };
};

// The outcome of asking one scale for its labels.
struct [[nodiscard]] RetrieveResult
{
    bool connected = false;
    bool ok = false;
    QString message; // "无法连接到所选秤！" or "标签回收失败！" when not ok
    QString detail; // why the exchange failed, for the log
    convert::LabelRebuilder labels;
    int packets = 0;
};

// Asks the scale for every label packet, packet by packet, and rebuilds the labels. Answers
// that the scale repeats without progress are asked again at most maxRepeats times in a row.
RetrieveResult retrieveLabels(const QString &address, int port,
                              const LinkTimes &times = LinkTimes(), int maxRepeats = 3);

// Writes the rebuilt labels into labelPath/group as "<yymmddhhnnss>_<key text>.Label"; returns
// the names written (without folder and extension), or an empty list and *error on failure.
QStringList writeRetrievedLabels(const convert::LabelRebuilder &labels, const QString &labelPath,
                                 const QString &group, const QString &timeText,
                                 QString *error = nullptr);

} // namespace labeldesign::link
