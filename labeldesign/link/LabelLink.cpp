/*
 * Sends label packets to scales over TCP and reads the labels of one scale back. A download gives
 * each scale its own thread, which sends the packets one by one and waits for the answer to each.
 * The threads share the packet list read-only, the status texts under m_mutex and an atomic count
 * of running workers, whose last decrement announces the end. Retrieval runs on the caller's
 * thread instead: it asks for packet after packet by key until the scale reports the end, and then
 * rebuilds the labels, which writeRetrievedLabels stores as files.
 */
#include "labeldesign/link/LabelLink.h"
#include "core/base/SafeSave.h"

#include "core/base/ProfileIni.h"
#include "labeldesign/convert/LabelText.h"
#include "transfer/frame/ScaleFrame.h"

#include <QDir>

#include <chrono>
#include <condition_variable>
#include <cstring>

namespace labeldesign::link {

using convert::LabelPacket;

std::vector<TScaleInfo> loadScaleList(const QString &iniPath)
{
    std::vector<TScaleInfo> list;
    const ProfileIni ini(iniPath);
    for (int n = 1; n <= 256; ++n) {
        const QString section = QString::number(n);
        TScaleInfo s;
        s.ScaleNo = n;
        s.Address = ini.readString(section, QStringLiteral("IP"), QString());
        s.Port = ini.readInteger(section, QStringLiteral("PORT"), 3001);
        s.Depart = ini.readString(section, QStringLiteral("Depart"), QString());
        if (s.Port < 80 || s.Port > 65535)
            continue;
        if (!convert::isValidIPv4(s.Address.toStdString()))
            continue;
        // The check above sees the text as stored; trimming here keeps any blanks it lets through
        // out of the address used for connecting.
        s.Address = s.Address.trimmed();
        list.push_back(s);
    }
    return list;
}

// The record is the header followed by dataLength bytes of data, which must hold at least that
// many. With 100 data bytes the record has 124 bytes and the frame 141. The record size is passed
// on as uint16_t, so it must fit 16 bits.
std::vector<std::uint8_t> packetFrame(const LabelPacket &packet)
{
    std::vector<std::uint8_t> record(convert::kHeaderSize + packet.dataLength);
    std::copy(packet.header.begin(), packet.header.end(), record.begin());
    std::copy_n(packet.data.begin(), packet.dataLength, record.begin() + convert::kHeaderSize);
    return ScaleFrame::make(convert::kLabelTable, FrameControlWord::Data,
                            static_cast<uint16_t>(record.size()), record)
            .encode();
}

// The key goes little-endian into the first four bytes of the record; the other 20 stay zero.
std::vector<std::uint8_t> readRequestFrame(std::uint32_t key)
{
    std::vector<std::uint8_t> record(24, 0);
    convert::putLe32(record.data(), key);
    return ScaleFrame::make(convert::kLabelTable, FrameControlWord::ReadRequest, 24, record)
            .encode();
}

QString status::sending(int index, int count)
{
    return QStringLiteral("正在下发[%1/%2]...").arg(index).arg(count);
}

LabelDownload::LabelDownload(QObject *parent) : QObject(parent) { }

LabelDownload::~LabelDownload()
{
    joinAll();
}

// Destroying a std::thread that is still joinable ends the program, so each one is joined before
// clear() drops it. Must not run on a worker, which would then wait for itself.
void LabelDownload::joinAll()
{
    for (std::thread &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

bool LabelDownload::start(const std::vector<LabelPacket> &packets,
                          const std::vector<TScaleInfo> &scales)
{
    if (isRunning() || packets.empty())
        return false;
    // The previous workers have counted themselves out but may still be emitting their last
    // signal. Joining them first also means that no thread can read m_packets while it is
    // replaced.
    joinAll();
    m_packets = packets;
    {
        std::lock_guard lock(m_mutex);
        m_statuses.clear();
        for (std::size_t i = 0; i < scales.size(); ++i)
            m_statuses << status::Preparing;
    }
    // Set in full before any thread starts. If it were counted up thread by thread, a quick first
    // worker of three could bring it back to 0 and emit finished while the other two had yet to
    // start.
    m_running = static_cast<int>(scales.size());
    // Without scales there is no worker to emit finished, so it is emitted here, before start
    // returns.
    if (scales.empty()) {
        emit finished();
        return true;
    }
    for (std::size_t i = 0; i < scales.size(); ++i)
        m_threads.emplace_back(&LabelDownload::run, this, static_cast<int>(i), scales[i]);
    return true;
}

bool LabelDownload::waitForDone(int msecs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    while (isRunning()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The count reaches 0 while the last worker is still inside run; the join waits for the
    // threads themselves.
    joinAll();
    return true;
}

QStringList LabelDownload::statuses() const
{
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

// The lock ends before the signal goes out: a directly connected slot runs on this thread and may
// call statuses(), which takes the same non-recursive mutex.
void LabelDownload::setStatus(int row, const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_statuses[row] = text;
    }
    emit statusChanged(row, text);
}

void LabelDownload::run(int row, TScaleInfo scale)
{
    setStatus(row, status::Preparing);
    TMyTcpSocket socket;
    const QByteArray address = scale.Address.toLatin1();
    if (socket.ConnectTo(address.constData(), scale.Port, m_times.connectMs) != 0) {
        setStatus(row, status::ConnectFailed);
    } else {
        setStatus(row, status::Connected);
        // Every packet must be acknowledged: a packet without a valid answer makes the scale's
        // result a failure, even though the remaining packets are still sent.
        bool ok = true;
        const int count = static_cast<int>(m_packets.size());
        std::uint8_t reply[1601];
        for (int i = 0; i < count; ++i) {
            setStatus(row, status::sending(i + 1, count));
            const std::vector<std::uint8_t> frame =
                    packetFrame(m_packets[static_cast<std::size_t>(i)]);
            std::memset(reply, 0, sizeof reply);
            const int r = SendAndReceive(socket, frame.data(), static_cast<int>(frame.size()),
                                         m_times.packetMs, sizeof reply, reply, m_times);
            // Also catches -1. With at least 18 bytes present, the header reads below, which reach
            // no further than reply[12], stay within what was received.
            if (r < 18 || reply[0] != ScaleReplyPrefix) {
                ok = false;
                continue;
            }
            // A checksum mismatch ends the sending to this scale, as does a Failure status below.
            // A missing, short or unrelated answer only marks the result as failed and goes on to
            // the next packet.
            if (convert::CalCRC(reply, 2, static_cast<std::size_t>(r)) != 0) {
                ok = false;
                break;
            }
            const std::uint8_t *f = reply + 1;
            const auto control = FrameControlWord::fromValue(convert::getLe16(f + 10));
            if (f[0] != FrameStartByte || convert::getLe16(f + 8) != convert::kLabelTable
                || control.typeByte != FrameControlWord::SuiteType) {
                ok = false;
                continue;
            }
            if (control.status == static_cast<uint8_t>(FrameStatus::Failure)) {
                ok = false;
                break;
            }
        }
        setStatus(row, ok ? status::Succeeded : status::Failed);
    }
    socket.Close();
    // The decrement is atomic, so exactly one worker sees 0 and finished is emitted once, after
    // every row has its final status.
    if (--m_running == 0)
        emit finished();
}

RetrieveResult retrieveLabels(const QString &address, int port, const LinkTimes &times,
                              int maxRepeats)
{
    RetrieveResult res;
    TMyTcpSocket socket;
    const QByteArray addr = address.toLatin1();
    if (socket.ConnectTo(addr.constData(), port, times.connectMs) != 0) {
        res.message = QStringLiteral("无法连接到所选秤！");
        return res;
    }
    res.connected = true;
    std::uint32_t key = 0;
    int repeats = 0;
    std::uint8_t reply[1601];
    std::vector<LabelPacket> packets;
    for (;;) {
        const std::vector<std::uint8_t> request = readRequestFrame(key);
        std::memset(reply, 0, sizeof reply);
        const int r = SendAndReceive(socket, request.data(), static_cast<int>(request.size()),
                                     times.retrieveMs, sizeof reply, reply, times);
        LabelPacket p;
        std::string why;
        const auto step = convert::classifyRetrieveReply(reply, r, p, &why);
        if (step == convert::RetrieveStep::End) {
            res.ok = true;
            break;
        }
        if (step == convert::RetrieveStep::Failure) {
            res.detail = QString::fromStdString(why);
            break;
        }
        if (step == convert::RetrieveStep::Repeat) {
            // The key is unchanged, so the same request goes out again. With maxRepeats 3, the
            // fourth such answer in a row gives up; a packet in between resets the count.
            if (++repeats > maxRepeats) {
                res.detail = QStringLiteral("too many answers without a packet");
                break;
            }
            continue;
        }
        repeats = 0;
        // Tested before storing, so after 256 packets the scale can still answer the next request
        // with End; a 257th packet fails the retrieval. This also bounds the loop should the keys
        // not rise.
        if (static_cast<int>(packets.size()) == convert::kMaxRetrievedPackets) {
            res.detail = QStringLiteral("more than 256 packets");
            break;
        }
        packets.push_back(p);
        // Continues from the key received, not the one requested: if the answer to a request for 3
        // carries key 5, the next request asks for 6.
        key = p.key() + 1;
    }
    socket.Close();
    // Labels are rebuilt only after End was seen, and one packet that does not fit fails the whole
    // retrieval.
    if (res.ok) {
        for (const LabelPacket &p : packets) {
            std::string why;
            if (!res.labels.addPacket(p, &why)) {
                res.ok = false;
                res.detail = QString::fromStdString(why);
                break;
            }
        }
    }
    if (!res.ok) {
        // Drops the labels rebuilt so far, so a failed result never carries a partial set;
        // connected still tells a failed exchange from a failed connection.
        res.labels = convert::LabelRebuilder();
        res.message = QStringLiteral("标签回收失败！");
        return res;
    }
    res.packets = static_cast<int>(packets.size());
    return res;
}

QStringList writeRetrievedLabels(const convert::LabelRebuilder &labels, const QString &labelPath,
                                 const QString &group, const QString &timeText, QString *error)
{
    QStringList names;
    // The group is a folder name of the library: it must not lead anywhere else.
    if (group.isEmpty() || group == QLatin1String(".") || group == QLatin1String("..")
        || group.contains(QLatin1Char('/')) || group.contains(QLatin1Char('\\'))) {
        if (error)
            *error = QStringLiteral("invalid label group name");
        return {};
    }
    const QDir dir(QDir(labelPath).filePath(group));
    for (std::size_t i = 0; i < labels.labels().size(); ++i) {
        const QString name =
                timeText + QLatin1Char('_') + QString::fromStdString(labels.labels()[i].keyText);
        const std::string text = labels.fileText(i);
        // A failure here returns an empty list, but files written in earlier passes stay on disk.
        // An empty labels object gives an empty list too, without touching *error.
        if (!safesave::replaceFile(dir.filePath(name + QStringLiteral(".Label")),
                                   QByteArrayView(text.data(), qsizetype(text.size())), error))
            return {};
        names << name;
    }
    return names;
}

} // namespace labeldesign::link
