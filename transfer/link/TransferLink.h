#pragma once
// The transfer layer to classic scales: whole tables and memory images to and from scales over
// the protocol of transfer/PROTOCOL.md.
//
// The calls block their caller until every scale is done. Scales are served in parallel by
// worker threads; meanwhile the calling thread keeps its event loop alive (when it runs a Qt
// application) and passes progress to the transfer dialog hook, if one is installed and shown.
// Results are those of PROTOCOL.md: 0 success, 1 bad call, 2 unknown scale, 3 data file,
// 4 connection, 5 refused, 6 no answer in time, 7 bad answers, 8 stopped by the user.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace transfer::link {

enum TransferResult : int {
    TransferOk = 0,
    TransferBadCall = 1,
    TransferUnknownScale = 2,
    TransferFileError = 3,
    TransferConnectFailed = 4,
    TransferRefused = 5,
    TransferTimeout = 6,
    TransferBadAnswer = 7,
    TransferStopped = 8,
};

struct TransferSettings
{
    // Folder of ScaleAddress.ini; empty: the current folder.
    QString addressFolder;
    int connectTimeoutMs = 3000;
    int answerTimeoutMs = 5000;
    int retries = 2; // further attempts of a step that failed for a transient reason
    int maxParallel = 16; // scales served at the same time
    int unitPriceDotNum = 2; // decimals of prices in the PLU texts (config.ini UnitPriceDotNum)
    int window = 256; // frames of a send that may await their acknowledgement at once (1: none)
};

void SetTransferSettings(const TransferSettings &settings);
TransferSettings transferSettings();

// What the transfer dialog is told. Events arrive on the calling thread.
struct TransferEvent
{
    // ScaleListed: once per scale after Begin, before any progress, with its address.
    enum Kind { Begin, Progress, ScaleDone, End, ScaleListed } kind = Begin;
    int tableCode = 0;
    int scaleNo = 0; // Progress, ScaleDone
    qint64 done = 0; // Progress: frames done for this scale
    qint64 total = 0; // Progress: frames of the transfer (0 when not known, as on receives)
    int result = 0; // ScaleDone, End
    int scaleCount = 0; // Begin
    QString address; // ScaleListed: "ip:port", empty when the scale is not in ScaleAddress.ini
};
using TransferDialogHook = std::function<void(const TransferEvent &)>;

// Installs the dialog a UI offers (empty: none). Headless by default.
void SetTransferDialogHook(TransferDialogHook hook);

// Asks the running transfer to end: connections are closed within a fraction of a second, the
// scales not yet done get TransferStopped, and the call returns. Safe from any thread; a call
// made while nothing runs is forgotten when the next transfer starts.
void StopTransfer();

// While a transfer runs on the GUI thread, user input (mouse, keys, wheel, the close box) to
// every widget outside `window` and its children is dropped rather than queued, so nothing the
// user clicked during the wait runs after it; the window (the progress window with its stop
// button) still takes input. Empty: no window is exempt.
void SetTransferInputWindow(QObject *window);

// The result of each scale of the last send, by scale number, for callers that want detail.
QString describeResult(int result);

// Why the data file of the last send was refused (result 3 for every scale): for a text of
// flag 0 the line and its fault ("line 12: field 1 (PluNr): ..."); empty when the file was
// used or no reason is known.
QString lastDataFileError();

// One scale's result of a send.
struct ScaleResult
{
    int scaleNo = 0;
    int result = -1;
};

// SendDataToScale, except that the scales' results are handed to the caller in the order of the
// list instead of being stored in ScaleAddress.ini: for a caller that makes several sends and
// stores their outcome once.
[[nodiscard]] int SendToScales(const char *scaleList, int tableCode, const char *file, int flag,
                               std::vector<ScaleResult> &results);

} // namespace transfer::link

// The calls of the maker's library, with its argument order. Texts are 8-bit: the scale list is
// ASCII, paths are local 8-bit paths (QFile::encodeName).
[[nodiscard]] int SendDataToScale(const char *scaleList, int tableCode, const char *file, int flag);
[[nodiscard]] int RecvDataFromScale(int scaleNo, int tableCode, int reserved1, int reserved2,
                                    const char *file);
// Whether the transfer dialog hook gets events; the default is not to show it.
void ShowTransferDialog();
void DoNotShowTransferDialog();
