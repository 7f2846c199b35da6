#pragma once
// The simulated classic scale: speaks transfer/PROTOCOL.md on a TCP port. It checks every frame
// (start byte, length, CRC, type byte, table code, record size, operation), keeps every table by
// key, answers reads frame by frame, keeps a memory image, hands label packets (table 1262) to
// the label store, and misbehaves on purpose when a fault is set.
//
// Answers the information query (1990) with its identity.
//
// Usable in-process (handle() without a socket, or start() on 127.0.0.x with port 0 for a free
// port) and as the program simscale.

#include "transfer/frame/HugePages.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/sim/labelstore/LabelStore.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace transfer::sim {

enum class Fault {
    None,
    Silent, // reads frames, never answers
    Status1, // answers every frame with status 1
    BadCrc, // spoils the CRC of every answer
    Slow, // answers after slowMs
    Drop, // closes the connection instead of answering
    Garbage, // answers with bytes that are no frame
};

const char *faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);

// How the scale keeps one table (see the table list of PROTOCOL.md).
struct TableRule
{
    uint16_t code = 0;
    uint16_t recordSize = 0;
    uint16_t keyOffset = 0;
    uint16_t keyLength = 0; // 0: the table is one record
    bool intKey = true; // compare the key as little-endian signed 32-bit numbers
    uint16_t perFrame = 1; // records in one read answer
    bool deleteList = false; // takes operation 1
};

// The rule of a table code; nullopt for codes the scale does not keep (1262 and 1999 have their
// own handling).
std::optional<TableRule> tableRule(uint16_t code);

// What the scale tells about itself in its answer to the information query (table code 1990).
struct ScaleIdentity
{
    int scaleNumber = 0; // 0: the last number of the address the scale listens on
    std::string type = "5211"; // the model text of the scale finder's model map
    std::string firmware = "SIMSCALE 1.0";
    std::string mask = "255.255.255.0";
    std::string mac; // empty: 02:00 and the four numbers of the address, in hexadecimal
};

class SimScale
{
public:
    SimScale();
    ~SimScale();
    SimScale(const SimScale &) = delete;
    SimScale &operator=(const SimScale &) = delete;

    // Per-connection state of a memory image upload.
    struct Session
    {
        bool imageOpen = false;
        uint32_t imageSize = 0;
        std::vector<uint8_t> image;
        uint32_t frames = 0; // frames handled on this connection
        uint32_t current = 0; // number of the frame being answered, from 0

        void endImage()
        {
            imageOpen = false;
            imageSize = 0;
            image = {};
        }
    };

    // One whole frame in (as read from the wire), the answer out: 0x66 + frame, or empty for no
    // answer. closeAfter is set when the connection should end after the answer.
    std::vector<uint8_t> handle(std::span<const uint8_t> frame, Session &session, bool &closeAfter);

    // Faults start after `after` frames have been answered normally (counted from setFault) and
    // hit `times` frames (0: every frame from then on), after which the scale behaves again.
    void setFault(Fault fault, int after = 0, int times = 0);
    void setSlowMs(int ms) { m_slowMs = ms; }
    Fault fault() const { return m_fault; }

    // The records of a table in key order (each recordSize bytes).
    std::vector<std::vector<uint8_t>> records(uint16_t code) const;
    void putRecord(uint16_t code, std::span<const uint8_t> record);
    void clearTables();
    std::optional<std::vector<uint8_t>> image() const;
    void setImage(std::vector<uint8_t> image);

    void setIdentity(ScaleIdentity identity);
    // The text of the information answer: "SCALENUMBER:", "SCALETYPE:", "APPLSW:", "MASK:" and
    // "MAC:" lines, CR LF between them.
    std::string infoText() const;

    int framesAccepted() const { return m_accepted; }
    int framesRejected() const { return m_rejected; }
    LabelStore &labels() { return m_labels; }

    // Listens on address:port (port 0 picks a free one); each connection has its own thread.
    bool start(const std::string &address, int port = 0);
    void stop();
    int port() const { return m_port; }
    const std::string &address() const { return m_address; }

private:
    // One table: its records back to back in the order they came, and their places in key
    // order. Records that come in key order (as a sender writes them) are appended in place;
    // others are sorted in when the table is next read. Clearing keeps the memory for the
    // records that follow, so a resend does not give it back and fault it in again.
    class Table
    {
    public:
        explicit Table(const TableRule &rule) : m_rule(rule) { }
        void put(std::span<const uint8_t> record);
        void erase(std::span<const uint8_t> record); // the record with this record's key
        void clear();
        std::size_t size() const;
        std::span<const uint8_t> at(std::size_t i) const; // the i-th record in key order

    private:
        int compare(const uint8_t *a, const uint8_t *b) const; // the keys of two records
        const uint8_t *record(uint32_t place) const
        {
            return m_bytes.data() + std::size_t(place) * m_rule.recordSize;
        }
        void settle() const;

        TableRule m_rule;
        mutable frame::ByteBuffer m_bytes; // records back to back
        mutable std::vector<uint32_t> m_order; // places in m_bytes, in key order once settled
        mutable bool m_sorted = true;
    };

    // As handle(), the answer appended to out.
    void handleInto(std::span<const uint8_t> frame, Session &session, bool &closeAfter,
                    std::vector<uint8_t> &out);
    void answerFor(std::span<const uint8_t> frame, Session &session, bool &closeAfter,
                   std::vector<uint8_t> &out);
    void handleImage(const ::FrameView &f, Session &session, std::vector<uint8_t> &out);
    void readAnswer(uint16_t code, uint32_t index, std::vector<uint8_t> &out);
    Table &table(const TableRule &rule);

    void acceptLoop();
    void serve(int fd);

    mutable std::mutex m_mutex;
    std::map<uint16_t, Table> m_tables;
    std::optional<std::vector<uint8_t>> m_image;
    ScaleIdentity m_identity;
    LabelStore m_labels;

    std::atomic<Fault> m_fault{ Fault::None };
    std::atomic<int> m_faultAfter{ 0 };
    std::atomic<int> m_faultTimes{ 0 };
    std::atomic<int> m_slowMs{ 300 };
    std::atomic<int> m_accepted{ 0 };
    std::atomic<int> m_rejected{ 0 };

    std::string m_address;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_acceptor;
    // A connection's thread; done once it has closed its connection.
    struct Worker
    {
        std::thread thread;
        std::atomic<bool> done{ false };
    };
    // Joins the threads of ended connections.
    void reapWorkers();

    std::mutex m_connMutex;
    std::list<Worker> m_workers;
    std::vector<int> m_clients;
};

} // namespace transfer::sim
