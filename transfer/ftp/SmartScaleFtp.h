#pragma once
// File exchange with the smart scales' FTP server (pictures, recognition data, logs).
//
// Each call is one whole FTP session: connect, log in, change into the remote folder, work
// through the list, disconnect. Passive mode without EPSV, binary, MLSD listings. File and
// folder names go on the wire as GBK bytes, the code page of the scales and of the lists sent to
// them (pic.lst), and names of a listing are read back as GBK; a name with a character GBK
// lacks is refused. A session whose error text contains "TIMEOUT" (any case) is tried again and goes
// on with the name that failed (the names before it are done); after three attempts in a row
// that get no further the call fails. Any other error ends the call at once.
//
// The calls show nothing: they return results and an error text, and the caller tells the user.
// The account is the smart scales' FTP account setting; it is never logged, and error texts
// never contain the password.

#include "transfer/ftp/FtpAccount.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace transfer::ftp {

// The time limits every new FtpTarget starts with. The programs keep the defaults; tests on a
// loaded machine give their test servers more room (and silent ones less) for the sessions the
// screens open through the data module.
struct FtpLimits
{
    int connectTimeoutMs = 1000;
    int responseTimeoutMs = 15000;
};
void SetFtpLimits(const FtpLimits &limits);
FtpLimits CurrentFtpLimits();

// One session's account and the folder it works in.
struct FtpTarget : FtpAccount
{
    QString remoteFolder; // relative to the login folder; empty: stay there
    int connectTimeoutMs = CurrentFtpLimits().connectTimeoutMs;
    // A server that stops answering commands, or a transfer that moves no byte for this long,
    // ends the attempt with a time-out (and so leads to another attempt).
    int responseTimeoutMs = CurrentFtpLimits().responseTimeoutMs;
};

struct FtpControl
{
    // Cleared at the start of a put, get or delete, tested before each name; a stop button
    // (or anything the progress callback runs) sets it.
    std::atomic_bool *cancelFlag = nullptr;
    // (done, total): before the first name of every attempt (the names done so far), then after
    // each name.
    // The GUI lets its event loop run in here, so the stop button works during a transfer.
    std::function<void(int, int)> progress;
};

// The number of names handled (equal to names.size() when all were done, fewer after a stop),
// or -1 when the session failed or a name was refused. A name whose local file is missing is
// skipped and still counts as handled.
[[nodiscard]] int FtpPutFiles(const FtpTarget &target, const QStringList &names,
                              const QString &localFolder, const FtpControl &control = {},
                              QString *error = nullptr);

// True when the loop ended (all done, or stopped); false when the session failed or a name was
// refused. Each file is written to a temporary file beside its target and replaces an existing
// local file only once it is complete: a failed download keeps the old file.
[[nodiscard]] bool FtpGetFiles(const FtpTarget &target, const QStringList &names,
                               const QString &localFolder, const FtpControl &control = {},
                               QString *error = nullptr);

[[nodiscard]] bool FtpDeleteFiles(const FtpTarget &target, const QStringList &names,
                                  const FtpControl &control = {}, QString *error = nullptr);

// Lists the remote folder: the files matching the first pattern, then those matching the second
// (may be empty), as bare names. Patterns are wildcards without regard to case; "*.*" is every
// file. Folders and names that could leave a local folder are left out (named in error). True
// when at least one name was found; false for an empty folder and a failed session alike.
[[nodiscard]] bool FtpListDir(const FtpTarget &target, QStringList &result,
                              const QString &firstPattern, const QString &secondPattern,
                              QString *error = nullptr);

// The folder chooser's logic; the dialog itself is the caller's (chooser gets the folder to open
// on, empty for its default place, and returns the choice or an empty text on cancel). Returns
// the chosen folder's absolute path, or an empty text after a cancel.
QString SelectFolder(const QString &initialFolder,
                     const std::function<QString(const QString &)> &chooser);

// A bare file name that stays inside the folder it is joined to: not empty, not "." or "..", no
// "/" or "\", no control characters, at most 255 bytes in UTF-8 (the local file's name).
bool IsSafeFileName(const QString &name);

// The entries of an MLSD listing (names in GBK): the files' names in listing order. Folders
// are skipped; unsafe or undecodable names go to refused.
QStringList ParseMlsdListing(const QByteArray &listing, QStringList *refused = nullptr);

// Whether a name matches a listing pattern ("*" and "?" wildcards, case ignored, "*.*" = all).
bool MatchesPattern(const QString &name, const QString &pattern);

} // namespace transfer::ftp
