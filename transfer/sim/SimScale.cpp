/*
 * Simulates a scale on TCP: it keeps tables, an image and labels in memory and answers the frames
 * that clients send. acceptLoop() gives each connection a thread running serve(), which cuts whole
 * frames out of the byte stream. handleInto() applies a set fault, then answerFor() checks the
 * frame and passes it to a table, the image, the labels or the information text. Answers are
 * appended to one buffer per connection, which serve() sends. m_mutex guards the tables, the image
 * and the identity, m_connMutex the lists of clients and workers; an unfinished image upload
 * belongs to its connection's Session.
 */
#include "transfer/sim/SimScale.h"

#include "transfer/frame/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transfer::sim {
namespace {

constexpr uint16_t LabelCode = 1262;
constexpr uint16_t ImageCode = 1999;
constexpr uint16_t InfoCode = 1990;
// The scale finder reads the answer into 2400 bytes: 16 before the text, 2 of CRC after it.
constexpr std::size_t MaxInfoText = 2382;
// Used both ways: the most an upload frame may carry, and the size into which a stored image is
// cut for reading.
constexpr std::size_t ImageChunk = 1024;
constexpr uint32_t MaxImageBytes = 64u << 20;
// No table frame comes near this; a header promising more is garbage.
constexpr std::size_t MaxFrameBytes = 70000;
// Well above MaxFrameBytes, so that the receive buffer of a connection holds several frames sent
// in one go.
constexpr std::size_t InBufferBytes = 1 << 18;

// The tables of PROTOCOL.md: code, record size, key offset, key length, integer key, records
// per read answer, takes delete lists.
constexpr std::array<TableRule, 20> Rules = { {
        { 1204, 52, 0, 4, true, 1, false },   { 1207, 480, 0, 4, true, 2, true },
        { 1208, 868, 0, 4, true, 1, false },  { 1209, 1004, 0, 4, true, 1, false },
        { 1211, 404, 0, 4, true, 1, false },  { 1212, 408, 0, 0, true, 1, false },
        { 1213, 200, 0, 0, true, 1, false },  { 1214, 1012, 0, 4, true, 1, false },
        { 1215, 8, 0, 4, true, 160, false },  { 1216, 112, 0, 12, true, 8, false },
        { 1217, 32, 4, 4, true, 24, false },  { 1218, 72, 4, 12, true, 12, false },
        { 1238, 6, 0, 0, true, 1, false },    { 1243, 8, 0, 4, true, 1, false },
        { 1817, 1008, 0, 8, true, 1, false }, { 1818, 7, 0, 7, false, 1, false },
        { 1832, 176, 0, 8, false, 1, false }, { 1837, 184, 0, 24, false, 1, false },
        { 1861, 84, 0, 4, true, 1, false },   { 1991, 100, 0, 60, false, 1, false },
} };

// Appends 0x66 and the frame of an answer to out, built in place.
void appendReply(std::vector<uint8_t> &out, uint16_t code, uint8_t operation, uint8_t status,
                 uint16_t recordSize = 0, std::span<const uint8_t> records = {})
{
    const FrameControlWord cw{ operation, FrameControlWord::SuiteType, status };
    // Without a record size the answer is a bare header with count 0.
    const uint16_t count = recordSize ? uint16_t(records.size() / recordSize) : uint16_t(0);
    const std::size_t at = out.size();
    // The buffer grows before the span is taken, as growing can move its storage. For the same
    // reason records must not point into out.
    out.resize(at + 1 + records.size() + FrameOverhead);
    out[at] = ScaleReplyPrefix;
    const std::span<uint8_t> frame = std::span<uint8_t>(out).subspan(at + 1);
    frame[0] = FrameStartByte;
    // An acknowledgement of 4 bytes has length 12, count 1 and record size 4. The largest answer
    // built here is an information text of 2382 bytes, so the 16-bit fields do not overflow.
    frame::putLe16(frame, 1, uint16_t(records.size() + 8));
    frame::putLe16(frame, 3, count);
    frame::putLe16(frame, 5, recordSize);
    frame[7] = 0;
    frame::putLe16(frame, 8, code);
    frame::putLe16(frame, 10, cw.value());
    frame[12] = frame[13] = frame[14] = 0;
    std::copy(records.begin(), records.end(), frame.begin() + FrameHeaderSize);
    SealFrame(frame);
}

// The acknowledgement of a frame that is no read: one 4-byte record, the frame's number on the
// connection, so that a client with several frames in flight knows which frame it answers.
void appendAck(std::vector<uint8_t> &out, uint16_t code, uint8_t operation, uint8_t status,
               uint32_t number)
{
    uint8_t n[4];
    frame::putLe32(n, number);
    appendReply(out, code, operation, status, 4, n);
}

bool writeAll(int fd, std::span<const uint8_t> bytes)
{
    // send() may take only part of the bytes, so the loop goes on from where it stopped. False
    // means the connection is of no more use.
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // could end the whole process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Silent:
        return "silent";
    case Fault::Status1:
        return "status1";
    case Fault::BadCrc:
        return "badcrc";
    case Fault::Slow:
        return "slow";
    case Fault::Drop:
        return "drop";
    case Fault::Garbage:
        return "garbage";
    }
    return "none";
}

std::optional<Fault> faultFromName(std::string_view name)
{
    // Comparing against faultName() keeps the spellings in one place. A new fault has to join this
    // list as well, or its name will not be found.
    for (Fault f : { Fault::None, Fault::Silent, Fault::Status1, Fault::BadCrc, Fault::Slow,
                     Fault::Drop, Fault::Garbage })
        if (name == faultName(f))
            return f;
    return std::nullopt;
}

// The label, image and information codes are not in Rules, so answerFor() has to deal with them
// before it asks here.
std::optional<TableRule> tableRule(uint16_t code)
{
    for (const TableRule &r : Rules)
        if (r.code == code)
            return r;
    return std::nullopt;
}

int SimScale::Table::compare(const uint8_t *a, const uint8_t *b) const
{
    a += m_rule.keyOffset;
    b += m_rule.keyOffset;
    const std::size_t n = m_rule.keyLength;
    // Integer keys compare as signed little-endian words, the first word deciding first. Bytewise,
    // 256 (00 01 00 00) would come before 2 (02 00 00 00). With key length 0 the loop does not run
    // and all records count as equal, so such a table holds a single record.
    if (m_rule.intKey && n % 4 == 0) {
        for (std::size_t i = 0; i < n; i += 4) {
            const auto u = static_cast<int32_t>(frame::getLe32(a + i));
            const auto v = static_cast<int32_t>(frame::getLe32(b + i));
            if (u != v)
                return u < v ? -1 : 1;
        }
        return 0;
    }
    return n ? std::memcmp(a, b, n) : 0;
}

// Appends without searching, so that records arriving in key order cost one comparison each. While
// m_sorted holds, m_order lists the records by rising key with no key twice. For keys 1, 2, 2, 5,
// 3 the second 2 overwrites the first, and the 3 clears m_sorted, which leaves the sorting to
// settle(). The record must have the table's record size.
void SimScale::Table::put(std::span<const uint8_t> record)
{
    if (!m_order.empty()) {
        const int c = compare(record.data(), this->record(m_order.back()));
        if (c == 0 && m_sorted) {
            std::memcpy(m_bytes.data() + std::size_t(m_order.back()) * m_rule.recordSize,
                        record.data(), record.size());
            return;
        }
        if (c < 0)
            m_sorted = false;
    }
    // The index comes from the bytes and not from m_order.size(), because erased records leave
    // their bytes behind and the two can differ.
    m_order.push_back(uint32_t(m_bytes.size() / m_rule.recordSize));
    m_bytes.append(record.data(), record.size());
}

// Restores the order that put() may have broken. Even the const methods size() and at() can get
// here and rewrite the table, so readers need m_mutex just as writers do.
void SimScale::Table::settle() const
{
    if (m_sorted)
        return;
    // Among records of one key the one that came last holds.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](uint32_t x, uint32_t y) { return compare(record(x), record(y)) < 0; });
    frame::ByteBuffer bytes;
    bytes.reserve(m_bytes.capacity());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        // The sort is stable, so equal keys stand in order of arrival and all but the last are
        // skipped. If 5, 3, 5 arrive, the order becomes 1, 0, 2; the first 5 is dropped, and the 3
        // and the later 5 remain.
        if (i + 1 < m_order.size() && compare(record(m_order[i]), record(m_order[i + 1])) == 0)
            continue;
        const uint8_t *r = record(m_order[i]);
        bytes.append(r, m_rule.recordSize);
        // kept never exceeds i, so entries of m_order still to be read are not overwritten. The
        // new index is simply the position, as the records now lie in key order.
        m_order[kept] = uint32_t(kept);
        ++kept;
    }
    m_order.resize(kept);
    m_bytes.swap(bytes);
    m_sorted = true;
}

void SimScale::Table::erase(std::span<const uint8_t> record)
{
    // The binary search needs sorted, unique keys. Only the key part of the given record is looked
    // at, and a key that is not there changes nothing.
    settle();
    const auto it = std::lower_bound(
            m_order.begin(), m_order.end(), record.data(),
            [this](uint32_t x, const uint8_t *key) { return compare(this->record(x), key) < 0; });
    if (it != m_order.end() && compare(this->record(*it), record.data()) == 0)
        m_order.erase(it); // its bytes stay unused until the table is cleared or sorted
}

void SimScale::Table::clear()
{
    m_bytes.clear();
    m_order.clear();
    // An empty table counts as sorted, so filling it in key order afterwards needs no sort.
    m_sorted = true;
}

std::size_t SimScale::Table::size() const
{
    // Duplicates have to go first, or they would be counted.
    settle();
    return m_order.size();
}

std::span<const uint8_t> SimScale::Table::at(std::size_t i) const
{
    settle();
    // i must be below size(). The span points into the table's own bytes, so it is to be used or
    // copied before the table changes.
    return { record(m_order[i]), m_rule.recordSize };
}

SimScale::SimScale() = default;

SimScale::~SimScale()
{
    stop();
}

void SimScale::setFault(Fault fault, int after, int times)
{
    // The counts go in before the fault, as handleInto() looks at them once it finds a fault set.
    // With times at 0 or less the fault stays until it is set anew.
    m_faultAfter = after;
    m_faultTimes = times;
    m_fault = fault;
}

// Creates the table empty on first use, so a read of a known but unfilled table also succeeds. The
// callers hold m_mutex.
SimScale::Table &SimScale::table(const TableRule &rule)
{
    auto it = m_tables.find(rule.code);
    if (it == m_tables.end())
        it = m_tables.emplace(rule.code, Table(rule)).first;
    return it->second;
}

std::vector<std::vector<uint8_t>> SimScale::records(uint16_t code) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::vector<uint8_t>> out;
    auto it = m_tables.find(code);
    if (it != m_tables.end())
        for (std::size_t i = 0, n = it->second.size(); i < n; ++i) {
            const auto r = it->second.at(i);
            out.emplace_back(r.begin(), r.end());
        }
    return out;
}

void SimScale::putRecord(uint16_t code, std::span<const uint8_t> record)
{
    // An unknown code or a record of the wrong size is ignored without a sign to the caller.
    const auto rule = tableRule(code);
    if (!rule || record.size() != rule->recordSize)
        return;
    std::lock_guard lock(m_mutex);
    table(*rule).put(record);
}

void SimScale::clearTables()
{
    std::lock_guard lock(m_mutex);
    // Identity and labels stay as they are.
    m_tables.clear();
    m_image.reset();
}

std::optional<std::vector<uint8_t>> SimScale::image() const
{
    std::lock_guard lock(m_mutex);
    // No value means that no image is stored, which a read request meets with status 1; a stored
    // image of zero bytes is readable.
    return m_image;
}

void SimScale::setImage(std::vector<uint8_t> image)
{
    std::lock_guard lock(m_mutex);
    m_image = std::move(image);
}

void SimScale::setIdentity(ScaleIdentity identity)
{
    std::lock_guard lock(m_mutex);
    m_identity = std::move(identity);
}

std::string SimScale::infoText() const
{
    std::lock_guard lock(m_mutex);
    std::array<unsigned, 4> ip{ 0, 0, 0, 1 };
    in_addr a{};
    if (::inet_pton(AF_INET, m_address.c_str(), &a) == 1) {
        const uint32_t h = ntohl(a.s_addr);
        ip = { h >> 24, (h >> 16) & 0xFF, (h >> 8) & 0xFF, h & 0xFF };
    }
    // Without a configured number the last part of the address serves: a last part of 20 gives
    // number 20 and a made-up MAC ending in 14 (hex). An address that does not parse counts as
    // 0.0.0.1.
    const int number = m_identity.scaleNumber > 0 ? m_identity.scaleNumber : int(ip[3]);
    std::string mac = m_identity.mac;
    if (mac.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "02:00:%02X:%02X:%02X:%02X", ip[0], ip[1], ip[2], ip[3]);
        mac = buf;
    }
    std::string text = "SCALENUMBER:" + std::to_string(number) + "\r\nSCALETYPE:" + m_identity.type
            + "\r\nAPPLSW:" + m_identity.firmware + "\r\nMASK:" + m_identity.mask
            + "\r\nMAC:" + mac;
    if (text.size() > MaxInfoText)
        text.resize(MaxInfoText);
    return text;
}

std::vector<uint8_t> SimScale::handle(std::span<const uint8_t> frame, Session &session,
                                      bool &closeAfter)
{
    std::vector<uint8_t> out;
    handleInto(frame, session, closeAfter, out);
    return out;
}

void SimScale::handleInto(std::span<const uint8_t> frame, Session &session, bool &closeAfter,
                          std::vector<uint8_t> &out)
{
    closeAfter = false;
    // Numbers are given before any fault applies, so frames that get no answer use up a number too
    // and later acknowledgements still match the client's own count.
    session.current = session.frames++;
    Fault fault = m_fault;
    // First m_faultAfter frames pass unharmed, then the fault hits m_faultTimes frames. With 2 and
    // 1, two frames pass, the third is hit and m_fault is cleared; the local copy still applies to
    // that third frame.
    if (fault != Fault::None && m_faultAfter > 0) {
        --m_faultAfter;
        fault = Fault::None;
    } else if (fault != Fault::None && m_faultTimes > 0 && --m_faultTimes == 0) {
        m_fault = Fault::None; // this was the last frame the fault hits
    }
    // The faults handled in this switch return before answerFor(), so the frame changes no table.
    // Slow and BadCrc let it take effect and spoil only the answer.
    switch (fault) {
    case Fault::Silent:
        return;
    case Fault::Drop:
        closeAfter = true;
        return;
    case Fault::Garbage: {
        static const char text[] = "HELLO, THIS IS NO FRAME";
        out.insert(out.end(), text, text + sizeof text - 1);
        return;
    }
    case Fault::Status1: {
        // The frame has not been checked at this point, so its fields are read only as far as its
        // length allows, and 0 stands in for the rest.
        const uint16_t code = frame.size() >= 10 ? frame::getLe16(frame, 8) : 0;
        const uint8_t op = frame.size() >= 12 ? uint8_t(frame[10] & 0x0F) : 0;
        ++m_rejected;
        if (op == uint8_t(FrameOperation::ReadRequest))
            appendReply(out, code, op, 1);
        else
            appendAck(out, code, op, 1, session.current);
        return;
    }
    default:
        break;
    }
    // out may still hold answers to earlier frames. Remembering its length makes sure that the
    // byte spoiled below belongs to this answer.
    const std::size_t before = out.size();
    answerFor(frame, session, closeAfter, out);
    // m_mutex is free again here, so the delay holds up this connection and no other.
    if (fault == Fault::Slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_slowMs.load()));
    if (fault == Fault::BadCrc && out.size() >= before + 3)
        out.back() ^= 0x5A;
}

void SimScale::answerFor(std::span<const uint8_t> bytes, Session &session, bool &closeAfter,
                         std::vector<uint8_t> &out)
{
    FrameView f;
    const FrameError err = checkScaleFrame(bytes, f);
    if (err != FrameError::None) {
        ++m_rejected;
        // Without a sound length the stream cannot be followed any further.
        closeAfter = err != FrameError::BadCrc;
        const uint16_t code = bytes.size() >= 10 ? frame::getLe16(bytes, 8) : 0;
        return appendAck(out, code, 0, 1, session.current);
    }
    const FrameControlWord cw = f.control();
    auto refuse = [&] {
        ++m_rejected;
        return appendAck(out, f.tableCode, cw.operation, 1, session.current);
    };
    if (cw.typeByte != FrameControlWord::SuiteType)
        return refuse();

    // The label part gets the frame as raw bytes and builds the whole answer itself. The frame
    // counts as accepted whatever that answer says.
    if (f.tableCode == LabelCode) {
        const std::vector<uint8_t> a = m_labels.handle(bytes.data(), bytes.size());
        out.insert(out.end(), a.begin(), a.end());
        ++m_accepted;
        return;
    }
    if (f.tableCode == ImageCode)
        return handleImage(f, session, out);
    if (f.tableCode == InfoCode) {
        // The information query: a read request with one record of one byte.
        if (cw.operation != uint8_t(FrameOperation::ReadRequest) || cw.status != 0
            || f.recordCount != 1 || f.recordSize != 1)
            return refuse();
        ++m_accepted;
        const std::string text = infoText();
        return appendReply(out, InfoCode, cw.operation, 0, uint16_t(text.size()),
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()),
                                                    text.size()));
    }

    const auto rule = tableRule(f.tableCode);
    if (!rule)
        return refuse();

    // The single 4-byte record is the number of the wanted answer frame, from 0. readAnswer()
    // takes m_mutex itself, so this branch returns before the lock below.
    if (cw.operation == uint8_t(FrameOperation::ReadRequest)) {
        if (cw.status != 0 || f.recordCount != 1 || f.recordSize != 4)
            return refuse();
        ++m_accepted;
        return readAnswer(f.tableCode, frame::getLe32(f.records(), 0), out);
    }
    // This holds for Clear and delete lists too: they must state the table's record size even
    // though they store nothing.
    if (cw.status != 0 || f.recordSize != rule->recordSize)
        return refuse();

    // Held for the whole frame, so that a reader sees either none or all of its records.
    std::lock_guard lock(m_mutex);
    Table &t = table(*rule);
    switch (cw.operation) {
    case uint8_t(FrameOperation::Clear):
        t.clear();
        break;
    case uint8_t(FrameOperation::Data):
        for (std::size_t i = 0; i < f.recordCount; ++i)
            t.put(f.record(i));
        break;
    case uint8_t(FrameOperation::DeleteList):
        if (!rule->deleteList)
            return refuse();
        for (std::size_t i = 0; i < f.recordCount; ++i)
            t.erase(f.record(i));
        break;
    default:
        return refuse();
    }
    ++m_accepted;
    return appendAck(out, f.tableCode, cw.operation, 0, session.current);
}

// An upload is a Clear frame with the total size, data frames of up to 1024 bytes and an empty
// data frame with status EndOfData. For 2500 bytes the data frames may be 1024, 1024 and 452. The
// bytes gather in the session and reach m_image only at the end, so until then other clients read
// the previous image.
void SimScale::handleImage(const FrameView &f, Session &s, std::vector<uint8_t> &out)
{
    const FrameControlWord cw = f.control();
    auto answer = [&](bool ok) {
        ok ? ++m_accepted : ++m_rejected;
        return appendAck(out, f.tableCode, cw.operation, ok ? 0 : 1, s.current);
    };
    if (cw.operation == uint8_t(FrameOperation::ReadRequest)) {
        if (cw.status != 0 || f.recordCount != 1 || f.recordSize != 4)
            return answer(false);
        ++m_accepted;
        return readAnswer(ImageCode, frame::getLe32(f.records(), 0), out);
    }
    if (cw.operation == uint8_t(FrameOperation::Clear)) {
        // Comes before the checks, so even a refused Clear drops an upload that was under way.
        s.endImage();
        if (cw.status != 0 || f.recordCount != 1 || f.recordSize != 4)
            return answer(false);
        const uint32_t size = frame::getLe32(f.records(), 0);
        if (size > MaxImageBytes)
            return answer(false);
        s.imageOpen = true;
        s.imageSize = size;
        s.image.reserve(size);
        return answer(true);
    }
    if (cw.operation != uint8_t(FrameOperation::Data) || !s.imageOpen)
        return answer(false);
    if (cw.status == uint8_t(FrameStatus::EndOfData)) {
        // Fewer bytes than announced make the upload fail, and the stored image stays as it was.
        // Too many are caught at the data frame that brings them.
        const bool complete = f.recordCount == 0 && s.image.size() == s.imageSize;
        if (complete) {
            std::lock_guard lock(m_mutex);
            m_image = std::move(s.image);
        }
        s.endImage();
        return answer(complete);
    }
    // One bad data frame ends the upload: later data is refused until a new Clear opens another.
    if (cw.status != 0 || f.recordSize != 1 || f.recordCount > ImageChunk
        || s.image.size() + f.records().size() > s.imageSize) {
        s.endImage();
        return answer(false);
    }
    s.image.insert(s.image.end(), f.records().begin(), f.records().end());
    return answer(true);
}

// Builds answer frame number index of the image or a table; status 4 marks the last frame, 0 says
// that more follow. Any code other than ImageCode must be one of Rules, which the callers ensure,
// as the rule is used without a check.
void SimScale::readAnswer(uint16_t code, uint32_t index, std::vector<uint8_t> &out)
{
    const uint8_t op = uint8_t(FrameOperation::ReadRequest);
    std::lock_guard lock(m_mutex);
    if (code == ImageCode) {
        if (!m_image)
            return appendReply(out, code, op, 1);
        // Rounds up: 2500 bytes make (2500 + 1023) / 1024 = 3 frames, the last with 452 bytes. At
        // least one frame exists, so an empty image is answered by an empty last frame and not by
        // a refusal.
        const std::size_t frames =
                std::max<std::size_t>(1, (m_image->size() + ImageChunk - 1) / ImageChunk);
        if (index >= frames)
            return appendReply(out, code, op, 1);
        const std::size_t from = std::size_t(index) * ImageChunk;
        const std::size_t n = std::min(ImageChunk, m_image->size() - from);
        const bool last = index + 1 == frames;
        return appendReply(out, code, op, last ? 4 : 0, 1,
                           std::span<const uint8_t>(m_image->data() + from, n));
    }
    const auto rule = tableRule(code);
    const Table &t = table(*rule);
    // The same rounding in records: 50 records at 24 per frame make 3 frames of 24, 24 and 2, and
    // index 3 is refused.
    const std::size_t frames =
            std::max<std::size_t>(1, (t.size() + rule->perFrame - 1) / rule->perFrame);
    if (index >= frames)
        return appendReply(out, code, op, 1);
    std::vector<uint8_t> recs;
    for (std::size_t i = std::size_t(index) * rule->perFrame, n = 0;
         i < t.size() && n < rule->perFrame; ++i, ++n) {
        const auto r = t.at(i);
        recs.insert(recs.end(), r.begin(), r.end());
    }
    const bool last = index + 1 == frames;
    return appendReply(out, code, op, last ? 4 : 0, rule->recordSize, recs);
}

bool SimScale::start(const std::string &address, int port)
{
    stop();
    m_stop = false;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1
        || ::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0
        || ::listen(m_listen, 64) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
    // With port 0 the system picks a free one, so the real number is read back from the socket.
    m_port = ntohs(sa.sin_port);
    m_address = address;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

// The acceptor ends first, so that no connection is added while the others are being closed. Only
// then are the clients shut down and their threads joined.
void SimScale::stop()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_connMutex);
        // shutdown() wakes a worker that is blocked in sending or receiving. The descriptors stay
        // open here; each worker closes its own.
        for (int fd : m_clients)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(m_workers);
    }
    // Joined without m_connMutex, because serve() takes it on its way out and would otherwise wait
    // for this thread while this thread waits for it. Swapping the list keeps its elements in
    // place, so the workers' references to them stay valid.
    for (Worker &w : workers)
        if (w.thread.joinable())
            w.thread.join();
    std::lock_guard lock(m_connMutex);
    m_clients.clear();
}

void SimScale::reapWorkers()
{
    std::list<Worker> ended;
    {
        std::lock_guard lock(m_connMutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            // Taken before the splice, which moves the element into the other list; from there its
            // successor would be a different one.
            const auto next = std::next(it);
            if (it->done)
                ended.splice(ended.end(), m_workers, it);
            it = next;
        }
    }
    for (Worker &w : ended)
        w.thread.join();
}

void SimScale::acceptLoop()
{
    while (!m_stop) {
        reapWorkers();
        pollfd p{ m_listen, POLLIN, 0 };
        // The short timeout lets the loop notice m_stop and collect ended workers even when no
        // client comes.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Reads wait at most this long, so that the worker notices stop().
        const timeval wake{ 0, 50000 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
        std::lock_guard lock(m_connMutex);
        // Listed before its thread starts, so that stop() can reach the connection and serve()
        // finds the entry to remove.
        m_clients.push_back(fd);
        Worker &w = m_workers.emplace_back();
        w.thread = std::thread([this, fd, &w] {
            serve(fd);
            w.done = true;
        });
    }
}

void SimScale::serve(int fd)
{
    // Frames are taken in order as they arrive; a client may send several before it reads the
    // answers. Every frame gets its answer in order. Answers to frames that arrived together go
    // out together, when the scale has no further whole frame in hand; while a fault is set they
    // go out one by one, so the client meets the fault at the frame where it happens.
    std::vector<uint8_t> in(InBufferBytes);
    // The bytes from head to tail have arrived but are not yet handled.
    std::size_t head = 0, tail = 0;
    std::vector<uint8_t> out;
    auto flush = [&] {
        const bool ok = out.empty() || writeAll(fd, out);
        out.clear();
        return ok;
    };
    // Makes n bytes available at head; false at stop, on an error or at the end of the stream.
    // Answers still held go out before the scale waits for more.
    auto need = [&](std::size_t n) {
        while (tail - head < n) {
            if (m_stop || !flush())
                return false;
            if (head > 0) {
                // Moving the rest to the front leaves the most room for the next recv(). It also
                // shifts the data, so pointers into the buffer do not outlive a call of need().
                std::memmove(in.data(), in.data() + head, tail - head);
                tail -= head;
                head = 0;
            }
            if (in.size() < n)
                in.resize(n);
            // There is always room here: head is 0 and fewer than n bytes are held. That matters
            // because a read of zero bytes would return 0 and look like the end of the stream.
            const ssize_t k = ::recv(fd, in.data() + tail, in.size() - tail, 0);
            if (k > 0)
                tail += std::size_t(k);
            else if (k == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
        }
        return true;
    };

    Session session;
    for (;;) {
        if (!need(1))
            break;
        bool closeAfter = false;
        // Nothing tells where the next frame would begin, so the scale does not search for it but
        // answers with status 1 and closes.
        if (in[head] != FrameStartByte) {
            ++m_rejected;
            appendReply(out, 0, 0, 1);
            closeAfter = true;
        } else {
            // Seven bytes are enough to work out the frame's size, which is checked against the
            // limit before any more is awaited.
            if (!need(7))
                break;
            const auto size = frameSizeFromHeader(std::span<const uint8_t>(in.data() + head, 7));
            if (!size || *size > MaxFrameBytes) {
                ++m_rejected;
                appendReply(out, 0, 0, 1);
                closeAfter = true;
            } else {
                if (!need(*size))
                    break;
                handleInto(std::span<const uint8_t>(in.data() + head, *size), session, closeAfter,
                           out);
                // Advanced only after the frame is handled, since the span passed on points into
                // the buffer.
                head += *size;
            }
        }
        if ((closeAfter || m_fault != Fault::None) && !flush())
            break;
        if (closeAfter)
            break;
    }
    flush();
    {
        std::lock_guard lock(m_connMutex);
        // The entry goes before the descriptor is closed. The system may reuse the number at once,
        // and stop() could then shut down a connection that is not this one.
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
    }
    ::close(fd);
}

} // namespace transfer::sim
