/*
 * Sends layouts, clearing files and pictures to the scales the user picks; an empty choice ends
 * each command before anything is written. Layout data is queried into temporary work files,
 * passed to sendstep::toScale and then deleted. Pictures go over FTP instead: SendToScales drives
 * the upload scale by scale, while the panel shows the log and progress and its stop request is
 * polled through dm.CancelFlag.
 */
#include "layouts/ui/LayoutSend.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"
#include "core/ui/SendStep.h"
#include "layouts/data/LayoutFiles.h"
#include "layouts/data/ScaleSend.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/ftp/FtpAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QWidget>

namespace layouts::ui {

namespace {

// Writes one data file from a query of the file's rows; the writer's result.
int writeRows(TDM &dm, const QString &sql, qint64 fileNr, const QString &file,
              int (*writer)(RowSource &, const QString &, QString *))
{
    // The query runs inside the writer callback, so a failed query and a failed write reach the
    // caller the same way: as a result other than 0, on which nothing is sent.
    return dm.RunWriter([&](QString *error) {
        QSqlQuery q(dm.conn);
        q.prepare(sql);
        q.addBindValue(fileNr);
        q.addBindValue(fileNr);
        if (!q.exec()) {
            ShowDbError(q.lastError());
            return -1;
        }
        QueryRowSource rows(q);
        return writer(rows, file, error);
    });
}

// Both placeholders take the same file number, which is why writeRows binds it twice. Keys of
// groups whose useflag is not 1 are left out.
const QString KeyRows = QStringLiteral(
        "select position, groupno, subgroupno, rectype, plunr, plunameorsubgroupname"
        " from layout_subgroup_plu where filenr = ? and groupno in (select groupno from"
        " layout_group where filenr = ? and useflag = 1)"
        " order by groupno, subgroupno, position, id");

// The addresses of the scales of a comma list, in the list's order.
QStringList addressesOf(TDM &dm, const QString &scaleNos)
{
    // The result can be shorter than the list: a number without a row in scaleinfo adds no
    // address. Spaces around a number are trimmed, so "1, 3" looks up 1 and 3.
    QStringList addresses;
    for (const QString &no : scaleNos.split(u',', Qt::SkipEmptyParts)) {
        QSqlQuery q(dm.conn);
        q.prepare(QStringLiteral("select scaleip from scaleinfo where scaleno = ?"));
        q.addBindValue(no.trimmed().toInt());
        if (q.exec() && q.next())
            addresses << q.value(0).toString().trimmed();
    }
    return addresses;
}

} // namespace

void SendLayout(TDM &dm, QWidget *screen, qint64 fileNr, bool withGroups)
{
    const QString scales = choose::scales(screen);
    if (scales.isEmpty())
        return;
    // Without groups the keys take this name themselves; with groups they need a second file
    // beside it, named with a leading L.
    const QString groupFile = dm.NewWorkFile(QStringLiteral(".bin"));
    QString keyFile = groupFile;
    if (withGroups) {
        const QFileInfo info(groupFile);
        keyFile = info.path() + QStringLiteral("/L") + info.fileName();
        const int groups = dm.RunWriter([&](QString *error) {
            QSqlQuery q(dm.conn);
            q.prepare(QStringLiteral("select groupno, position, groupname from layout_group"
                                     " where filenr = ? and useflag = 1"
                                     " order by groupno, position, id"));
            q.addBindValue(fileNr);
            if (!q.exec()) {
                ShowDbError(q.lastError());
                return -1;
            }
            QueryRowSource rows(q);
            return WriteLayoutGroupFile(rows, groupFile, error);
        });
        const int keys = writeRows(dm, KeyRows, fileNr, keyFile, &WriteLayoutSubgroupFile);
        // Both files are written before either is sent, so a failure in one keeps the scales from
        // getting groups without their keys, or the reverse. Groups go first, as 1217, then the
        // keys as 1218 after a pause of 500 ms.
        if (groups == 0 && keys == 0) {
            sendstep::toScale(dm, scales, 1217, groupFile, 1);
            dm.WaitPumping(500);
            sendstep::toScale(dm, scales, 1218, keyFile, 1);
        }
    } else if (writeRows(dm, KeyRows, fileNr, keyFile, &WriteLayoutSubgroupFile) == 0) {
        sendstep::toScale(dm, scales, 1218, keyFile, 1);
    }
    // Runs after failures too. Without groups both names are the same file, and the second remove
    // merely returns false.
    QFile::remove(groupFile);
    QFile::remove(keyFile);
}

void ClearLayout(TDM &dm, QWidget *screen)
{
    const QString scales = choose::scales(screen);
    if (scales.isEmpty())
        return;
    // The two codes are independent: each gets its own file, and a failed write for 1217 does not
    // keep 1218 from being sent.
    for (int code : { 1217, 1218 }) {
        const QString file = dm.NewWorkFile(QStringLiteral(".bin"));
        if (dm.RunWriter([&](QString *error) { return WriteLayoutClearFile(file, code, error); })
            == 0)
            sendstep::toScale(dm, scales, code, file, 1);
        QFile::remove(file);
    }
}

void UploadPictures(TDM &dm, QWidget *screen, const QString &folder, const UploadPanel &panel)
{
    const QString scales = choose::scales(screen);
    if (scales.isEmpty())
        return;
    const QStringList addresses = addressesOf(dm, scales);
    // An empty folder name must not reach the listing, since QDir takes an empty path as the
    // working directory. It ends in the same message as a folder without pictures.
    const QStringList pictures = folder.isEmpty()
            ? QStringList()
            : data::ListPictures(
                    folder,
                    { QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp") });
    dm.WaitPumping(100);
    if (pictures.isEmpty()) {
        msg::show(QStringLiteral("系统中未检测到图片!"), msg::Caption, msg::InfoBox);
        return;
    }
    // The list has to be written before the upload starts, because pic.lst is sent to each scale
    // after its pictures.
    if (!data::WritePicList(folder, pictures)) {
        msg::show(QStringLiteral("图片列表文件生成失败，请在检查后重试！"), msg::Caption,
                  msg::WarningBox);
        return;
    }
    // Asked without an address, as only the user name is wanted for the label; put asks again for
    // each scale.
    const QString user = dm.SmartScaleFtpAccount(QString()).user;
    panel.account->setText(QStringLiteral("FTP用户：%1  密码：******").arg(user));
    // Centres the panel in its parent. The top is held at 0 when the parent is lower than the
    // panel: heights of 200 and 260 would give -30.
    if (QWidget *host = panel.panel->parentWidget())
        panel.panel->move((host->width() - panel.panel->width()) / 2,
                          std::max(0, (host->height() - panel.panel->height()) / 2));
    panel.panel->raise();
    panel.panel->show();
    panel.log->clear();
    // Cleared before each run, or a stop left from an earlier upload would end this one too.
    dm.CancelFlag = false;
    panel.gauge->setRange(0, 100);
    panel.gauge->setValue(0);
    // Lets the panel be painted before the transfers begin.
    QCoreApplication::processEvents();

    const QString local = QDir(folder).absolutePath();
    const auto put = [&](const QString &address, const QStringList &files) {
        return dm.FtpPutFiles(dm.SmartScaleFtpAccount(address), QStringLiteral("PLUPics"), files,
                              local, [&](int done, int total) {
                                  // A maximum of 0 would turn the QProgressBar into a busy
                                  // indicator, so the range is at least 1.
                                  panel.gauge->setRange(0, std::max(total, 1));
                                  panel.gauge->setValue(done);
                              });
    };
    // Declared outside the block so that the input hold has ended by the time the summary's
    // message box needs input.
    data::SendReport report;
    {
        // Only the panel (its stop button) takes input while the upload keeps the window alive.
        listcmd::InputHold hold(dm, panel.panel);
        report = data::SendToScales(
                addresses, pictures, QStringLiteral("pic.lst"), put, [&] { return dm.CancelFlag; },
                [&](const QString &line) { panel.log->appendPlainText(line); });
    }
    msg::show(report.summary, msg::Caption, msg::InfoBox);
    panel.panel->hide();
}

} // namespace layouts::ui
