/*
 * Keeps the local picture folder of one advertisement set and works on the scales' copy over FTP,
 * either sending the folder's pictures or deleting what the scales hold. The set number must be
 * assigned before the dialog is shown, because the show event reads the stored folder with it.
 * Sending and clearing both ask for scales, turn the chosen numbers into addresses and cover the
 * dialog with the progress panel, which logs each step and supplies the stop request. The folder
 * reaches the send command through m_picPath, which is filled on show or by a new choice and may
 * be empty.
 */
#include "smartscale/ui/Unit_frmadvpic.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "layouts/data/LayoutFiles.h"
#include "smartscale/data/PictureExchange.h"
#include "smartscale/ui/PictureProgress.h"
#include "transfer/ftp/FtpAccount.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <optional>

namespace {

using msg::InfoBox;
using msg::WarningBox;
// Folder name on the scale, shared by sending, listing and deleting, so that clearing empties the
// same folder that sending fills.
const QString Remote = QStringLiteral("ADPics");
const QString Stopped = QStringLiteral("广告图片下发已被人为中止！");
constexpr int StateHeight = 320;

} // namespace

TFrmAdvPic::TFrmAdvPic(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmAdvPic"));
    setWindowTitle(QStringLiteral("广告图片"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("广告图片目录"), this), 0, 0, 1, 4);
    edtAdvPath = form::named(new QLineEdit(this), "edtAdvPath");
    edtAdvPath->setReadOnly(true);
    layout->addWidget(edtAdvPath, 1, 0, 1, 3);
    btnSelPath = form::button(this, "btnSelPath", QStringLiteral("..."));
    layout->addWidget(btnSelPath, 1, 3);
    btnClear = form::button(this, "btnClear", QStringLiteral("清空"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));
    layout->addWidget(btnClear, 2, 1);
    layout->addWidget(btnDown, 2, 2);
    layout->addWidget(btnReturn, 2, 3);
    layout->setColumnStretch(0, 1);
    // The panel is not part of the layout: showState places it over the whole dialog by hand while
    // a run is on.
    pnlState = new PictureProgress(m_dm, this);
    setFixedSize(460, 130);

    connect(btnSelPath, &QPushButton::clicked, this, &TFrmAdvPic::btnSelPathClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmAdvPic::btnDownClick);
    connect(btnClear, &QPushButton::clicked, this, &TFrmAdvPic::btnClearClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAdvPic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Only a show made by the program loads the folder.
    if (!event->spontaneous())
        FormShow();
}

void TFrmAdvPic::FormShow()
{
    // Remembered before a run enlarges the dialog; showState(false) goes back to this height.
    m_normalHeight = height();
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select rootdir from adpiclist where id = ?"));
    q.addBindValue(SetID);
    const QString dir = q.exec() && q.next() ? q.value(0).toString() : QString();
    // A failed query, a missing row, an empty value and a stored folder that does not exist on
    // this computer all end as an empty path, which btnDownClick refuses.
    m_picPath = !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
    edtAdvPath->setText(m_picPath);
}

void TFrmAdvPic::btnSelPathClick()
{
    choose::FileRequest request = choose::FileRequest::folder(edtAdvPath->text().trimmed());
    request.name = QStringLiteral("SelectFolder");
    QString chosen = choose::file(this, request);
    if (chosen.isEmpty())
        return;
    chosen = QDir::cleanPath(chosen);
    m_picPath = chosen;
    edtAdvPath->setText(chosen);
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update adpiclist set rootdir = ? where id = ?"));
    q.addBindValue(chosen);
    q.addBindValue(SetID);
    // The folder serves this dialog either way; the user hears when the set does not keep it.
    ExecRowUpdate(q, smartscale::data::FolderNotStoredText());
    // The pointer is null until the opener sets it, so the dialog also works with no list behind
    // it.
    if (ListData)
        ListData->reload(SetID);
}

void TFrmAdvPic::showState(bool on)
{
    if (on) {
        // The dialog's height is fixed, so it is enlarged first; the panel then takes the full
        // area and is raised above the controls it covers.
        setFixedHeight(StateHeight);
        pnlState->setGeometry(0, 0, width(), StateHeight);
        pnlState->show();
        pnlState->raise();
    } else {
        pnlState->hide();
        setFixedHeight(m_normalHeight > 0 ? m_normalHeight : 130);
    }
}

QStringList TFrmAdvPic::chosenAddresses()
{
    // An empty choice and numbers that yield no address both give an empty list, on which the
    // callers end without a message.
    const QString nos = choose::scales(this).trimmed();
    return nos.isEmpty() ? QStringList() : smartscale::data::ScaleAddresses(m_dm.conn, nos);
}

void TFrmAdvPic::btnDownClick()
{
    if (m_picPath.isEmpty()) {
        msg::show(QStringLiteral("还没有指定广告图片本地存放目录，请在指定后重试！"), msg::Caption,
                  WarningBox);
        return;
    }
    // Tested again here because the folder can be removed or renamed after it was chosen.
    if (!QFileInfo(m_picPath).isDir()) {
        msg::show(QStringLiteral("当前指定的广告图片本地存放目录不存在，请在检查后重试！"),
                  msg::Caption, WarningBox);
        return;
    }
    const QStringList addresses = chosenAddresses();
    if (addresses.isEmpty())
        return;
    const QStringList pictures = layouts::data::ListPictures(
            m_picPath, { QStringLiteral("*.jpg"), QStringLiteral("*.png") });
    if (pictures.isEmpty()) {
        msg::show(QStringLiteral("系统中未检测到图片!"), msg::Caption, InfoBox);
        return;
    }
    // The index is written before any transfer: if that fails, no scale is contacted and none gets
    // pictures without a matching list.
    if (!layouts::data::WritePicList(m_picPath, pictures)) {
        msg::show(smartscale::data::PicListFailedText(), msg::Caption, WarningBox);
        return;
    }
    const QStringList sendList = QStringList(pictures) << QStringLiteral("pic.lst");
    // The index is a file to send but not a picture: 5 pictures give n = 6 files, and n - 1 = 5 is
    // passed beside it as the picture count.
    const int n = static_cast<int>(sendList.size());

    showState(true);
    pnlState->start();
    pnlState->gauge(0, n);
    m_dm.ProcessMessages();
    QString summary;
    smartscale::data::SendEnd end = smartscale::data::SendEnd::AllTried;
    {
        // The inner block ends the hold before the closing message box opens; summary and end live
        // outside it because they are read afterwards.
        listcmd::InputHold hold(m_dm, pnlState);
        end = smartscale::data::SendToScales(
                addresses, n, n - 1,
                [&](const QString &address) {
                    return m_dm.FtpPutFiles(
                            m_dm.SmartScaleFtpAccount(address), Remote, sendList, m_picPath,
                            [this](int done, int total) { pnlState->gauge(done, total); });
                },
                [this] { return pnlState->stopRequested(); },
                [this](const QString &line) { pnlState->log(line); },
                smartscale::data::AdvertisementTexts(), &summary,
                [&] { return smartscale::data::MissingFilesText(m_picPath, sendList); });
    }
    // A stop replaces the lines collected so far, so the box does not present a partial run as a
    // finished one.
    if (end == smartscale::data::SendEnd::Stopped)
        summary = Stopped;
    msg::show(summary, msg::Caption, InfoBox);
    showState(false);
}

void TFrmAdvPic::btnClearClick()
{
    const QStringList addresses = chosenAddresses();
    if (addresses.isEmpty())
        return;
    showState(true);
    pnlState->start();
    m_dm.ProcessMessages();
    btnClear->setEnabled(false);
    btnDown->setEnabled(false);
    btnReturn->setEnabled(false);
    QString summary;
    bool completed = true;
    // Held in an optional so that a failure branch can end the hold before its own message box;
    // the reset after the loop then has nothing left to do.
    std::optional<listcmd::InputHold> hold(std::in_place, m_dm, pnlState);
    for (const QString &address : addresses) {
        // Asked before each scale. Scales handled earlier stay cleared.
        if (pnlState->stopRequested())
            break;
        pnlState->log(QStringLiteral("清空秤[%1]数据...").arg(address));
        if (!summary.isEmpty())
            summary += u'\n';
        summary += QStringLiteral("秤[%1]").arg(address);
        const transfer::ftp::FtpAccount account = m_dm.SmartScaleFtpAccount(address);
        QStringList names;
        // A folder that is empty already is cleared: only a listing that failed (false with an
        // error) stops.
        if (!m_dm.FtpListDir(account, Remote, names, QStringLiteral("*.*"), QString())
            && !m_dm.FtpError().isEmpty()) {
            pnlState->gauge(0, 100);
            hold.reset();
            msg::show(QStringLiteral("广告图片文件列表读取失败,请在检查后重试！"), msg::Caption,
                      WarningBox);
            completed = false;
            break;
        }
        pnlState->log(QStringLiteral("广告读取图片文件列表成功,共%1个文件.").arg(names.size()));
        pnlState->log(QStringLiteral("开始删除广告图片,请稍候..."));
        pnlState->gauge(0, static_cast<int>(names.size()));
        // An empty listing skips the delete call and still logs completion, so a scale without
        // pictures counts as cleared.
        if (!names.isEmpty()
            && !m_dm.FtpDeleteFiles(account, Remote, names, [this](int done, int total) {
                   pnlState->gauge(done, total);
               })) {
            pnlState->gauge(0, 100);
            pnlState->log(QStringLiteral("广告图片文件删除失败！"));
            hold.reset();
            msg::show(QStringLiteral("广告图片文件删除失败！"), msg::Caption, WarningBox);
            completed = false;
            break;
        }
        pnlState->log(QStringLiteral("广告图片文件删除完成！"));
    }
    hold.reset();
    // After a failure the warning has already been shown, so no summary follows; the scales after
    // the failed one are left untouched.
    if (completed) {
        if (pnlState->stopRequested())
            summary = Stopped;
        msg::show(summary, msg::Caption, InfoBox);
    }
    showState(false);
    btnClear->setEnabled(true);
    btnDown->setEnabled(true);
    btnReturn->setEnabled(true);
}
