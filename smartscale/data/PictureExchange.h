#pragma once
// The picture files exchanged with smart scales: the scales' addresses, the loop that sends one
// list of files to several scales with its log and summary lines, and the product photos of a
// folder (the photo of PLU n is n.jpg or n.png, names compared without regard to case).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace smartscale::data {

// The addresses of the scales in a comma list of scale numbers ("1,3,7"), in the list's order;
// numbers the registry does not hold are left out.
QStringList ScaleAddresses(QSqlDatabase db, const QString &scaleNos);

// The wording of one send; %1, %2, %3 as noted.
struct SendTexts
{
    QString announce; // count of files without the index, address
    QString scaleLine; // address; a summary line before the result, empty for none
    QString done; // address; summary and log
    QString failed; // address, result; summary
    QString failedLog; // address, result
    QString partial; // address, handled, files; summary
    QString partialLog; // handled, files
};
// "智能秤广告图片管理", "智能秤AI数据收发" (pictures and model files) and the photo screen.
SendTexts AdvertisementTexts();
SendTexts ExchangePictureTexts();
SendTexts ExchangeModelTexts();
SendTexts PhotoTexts();

// Sends one list of `files` names to each address in turn: put(address) returns the number of
// names handled, below 1 when the scale was not served. stopRequested is asked before each
// scale. check, when given, is asked before each scale's upload: a text it returns fails that
// scale (result -1, nothing put) and follows its failure line in the summary and the log.
// Summary lines are appended to *summary (LF between lines), log lines go to log.
// The result says whether every scale was tried or a stop ended the loop (also one asked for
// during the last scale); how each scale fared is in the summary.
enum class SendEnd { AllTried, Stopped };
[[nodiscard]] SendEnd SendToScales(const QStringList &addresses, int files, int announced,
                                   const std::function<int(const QString &)> &put,
                                   const std::function<bool()> &stopRequested,
                                   const std::function<void(const QString &)> &log,
                                   const SendTexts &texts, QString *summary,
                                   const std::function<QString()> &check = {});

// The message of a send whose files are not all in dir ("缺少图片文件：a.jpg,b.png"); empty when
// every name is a plain file there.
QString MissingFilesText(const QString &dir, const QStringList &names);
// The message when pic.lst cannot be written.
QString PicListFailedText();
// The message when a chosen picture folder was not stored with its row (the row is gone).
QString FolderNotStoredText();

// The name of the file in dir that is `name` without regard to letter case (the exact name
// first); empty when there is none.
QString FindFile(const QString &dir, const QString &name);
// The photo of PLU n: n.jpg, else n.png, as the files are named; empty when there is neither.
QString FindPhoto(const QString &dir, qint64 pluNr);
// The names of the photos of these PLUs in this order, each PLU's .jpg before its .png; a PLU
// with neither gives nothing. A photo whose name differs from "n.jpg" or "n.png" only in letter
// case is renamed to that name first, so the name sent is the name on the disk.
QStringList PhotoNames(const QString &dir, const QList<qint64> &pluNrs);
// Deletes n.png where n.jpg is there as well, for each PLU. Returns how many were deleted.
int RemovePngTwins(const QString &dir, const QList<qint64> &pluNrs);
// Deletes every n.jpg and n.png of PLU n except the file named keep (a bare name, may be empty).
void RemovePhotos(const QString &dir, qint64 pluNr, const QString &keep = {});
// Copies source onto target, replacing it; copying a file onto itself leaves it as it is.
// With `synced` the copy is on the disk when the call returns; a run of many copies passes false
// and ends with SyncFolder once.
[[nodiscard]] bool CopyPicture(const QString &source, const QString &target, bool synced = true);
// Puts what was written to the file system of dir on the disk. False when that failed.
[[nodiscard]] bool SyncFolder(const QString &dir);
// Makes picFile the photo of PLU n in dir: the file is copied under n with picFile's extension
// as written, and only then do the photos of the other extension go. False when the copy
// failed; the old photos then stay as they were.
[[nodiscard]] bool SetPhoto(const QString &dir, qint64 pluNr, const QString &picFile);

// A folder path ending with one "/" (empty stays empty); "\" is read as "/".
QString WithSeparator(const QString &path);

} // namespace smartscale::data
