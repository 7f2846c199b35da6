// Any datagram through the sale-line handler, over a store that keeps rows in memory. The
// first two bytes of the input choose whether it is first made a well-formed frame (so the
// decoder behind the checks is reached) and whether the store fails.
#include "servers/receiver/FlowStore.h"

#include "transfer/frame/ScaleFrame.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class MemoryStore : public servers::receiver::FlowStore
{
public:
    bool fail = false;
    QSet<QString> rows;
    bool isConnected() override { return !fail; }
    void reopen() override { }
    bool ConnectDatabase() override { return !fail; }
    int SaveFlowRecord(const servers::receiver::FlowRow &row, const QDateTime &) override
    {
        if (row.FlowNr.trimmed().isEmpty())
            return -1;
        if (fail) {
            LastErrorText = QStringLiteral("server closed the connection unexpectedly");
            return -9;
        }
        rows.insert(row.FlowNr);
        return 0;
    }
    bool lastFailureLostConnection() override { return fail; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 2050)
        return 0;
    std::vector<uint8_t> d(data + 2, data + size);
    if ((data[0] & 1) && d.size() == servers::receiver::FlowDatagramSize) {
        d[0] = 0x02;
        d[1] = 232;
        d[2] = 0;
        d[3] = 1;
        d[4] = 0;
        d[5] = 224;
        d[6] = 0;
        d[8] = 192;
        d[9] = 0;
        SealFrame(std::span<uint8_t>(d));
    }
    MemoryStore store;
    store.fail = data[1] & 1;
    servers::receiver::FlowHandlerEnv env;
    env.store = &store;
    env.log = [](const QString &) {};
    env.now = [] { return QDateTime(QDate(2021, 8, 6), QTime(10, 0)); };
    env.send = [](std::span<const uint8_t> a) {
        return a.size() == servers::receiver::FlowAckSize ? 0 : 1;
    };
    servers::receiver::HandleFlowDatagram(d, QStringLiteral("127.0.0.1"), env);
    return 0;
}
