/*
 * Exchanges picture, model and log files between a local data folder and smart scales over FTP.
 * Reading takes one scale and copies its folders into subfolders of the same names; sending takes
 * several scales and uploads pictures first, then model files. The three radio buttons decide
 * which kinds take part, and both directions report through the same log box and gauge. Each run
 * clears the two stop flags, disables the command buttons and holds off input elsewhere until it
 * ends. A stop is noticed through stopped(), which is asked between the stages and by the send
 * routine.
 */
#include "smartscale/ui/Unit_frmaidatarecvsend.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "layouts/data/LayoutFiles.h"
#include "smartscale/data/PictureExchange.h"
#include "transfer/ftp/FtpAccount.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

using msg::InfoBox;
using msg::WarningBox;
// These three names serve twice, as the folder on the scale and as the subfolder of the local data
// folder, so changing one moves both sides.
const QString Pictures = QStringLiteral("PLUPics");
const QString Models = QStringLiteral("runtime");
const QString Logs = QStringLiteral("logs");

} // namespace

TFrmAIDataRecvSend::TFrmAIDataRecvSend(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmAIDataRecvSend"));
    setWindowTitle(QStringLiteral("智能秤AI数据收发  "));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("本地数据存放目录"), this));
    auto *dirRow = new QHBoxLayout;
    edtPicDir = form::named(new QLineEdit(this), "edtPicDir");
    edtPicDir->setReadOnly(true);
    btnSelPicDir = form::button(this, "btnSelPicDir", QStringLiteral("..."));
    dirRow->addWidget(edtPicDir, 1);
    dirRow->addWidget(btnSelPicDir);
    layout->addLayout(dirRow);
    auto *modeRow = new QHBoxLayout;
    rb01 = form::named(new QRadioButton(QStringLiteral("仅图片"), this), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("仅AI数据"), this), "rb02");
    rb03 = form::named(new QRadioButton(QStringLiteral("图片和AI数据"), this), "rb03");
    // Both kinds are preselected. The radio buttons share one parent, so Qt keeps exactly one of
    // them checked, and the mode tests below rely on that.
    rb03->setChecked(true);
    modeRow->addWidget(rb01);
    modeRow->addWidget(rb02);
    modeRow->addWidget(rb03);
    modeRow->addStretch();
    layout->addLayout(modeRow);
    auto *buttons = new QHBoxLayout;
    btnReadFromScale = form::button(this, "btnReadFromScale", QStringLiteral("读取秤内数据"));
    btnSendToScale = form::button(this, "btnSendToScale", QStringLiteral("下传数据到秤"));
    btnClose = form::button(this, "btnClose", QStringLiteral("返回"));
    buttons->addWidget(btnReadFromScale);
    buttons->addWidget(btnSendToScale);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    memLog = form::named(new QPlainTextEdit(this), "memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memLog, 1);
    auto *gaugeRow = new QHBoxLayout;
    CGauge1 = form::named(new QProgressBar(this), "CGauge1");
    btnExit = form::button(this, "btnExit", QStringLiteral("终止"));
    gaugeRow->addWidget(CGauge1, 1);
    gaugeRow->addWidget(btnExit);
    layout->addLayout(gaugeRow);
    // The account the scales are reached with; the password stays masked.
    const transfer::ftp::FtpAccount account = m_dm.SmartScaleFtpAccount(QString());
    // No scale is chosen yet, so the account is built for an empty address and just its user and
    // password length are used: a password of six characters shows as six asterisks.
    lblAccount = form::label(this, "lblAccount",
                             QStringLiteral("FTP用户名：%1  密码：%2")
                                     .arg(account.user, QString(account.password.size(), u'*')));
    layout->addWidget(lblAccount);
    QLabel *hint = form::label(
            this, "lblHint",
            QStringLiteral(
                    "上面的AI数据收发，也可以通过【IP地址设置\\在线秤扫描、控制及升级】进行管理"
                    "。      2021年7月中旬以后的版本，新秤除需要上面AI数据外，还需要从原秤上"
                    "回收商品的【AI识别信息】。 "));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: blue"));
    layout->addWidget(hint);
    form::resizeWithinScreen(this, QSize(560, 460));

    memLog->clear();
    gauge(0, 100);
    connect(btnSelPicDir, &QPushButton::clicked, this, &TFrmAIDataRecvSend::btnSelPicDirClick);
    connect(btnReadFromScale, &QPushButton::clicked, this,
            &TFrmAIDataRecvSend::btnReadFromScaleClick);
    connect(btnSendToScale, &QPushButton::clicked, this, &TFrmAIDataRecvSend::btnSendToScaleClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both flags are set: m_stop belongs to this dialog, CancelFlag is shared through the data
    // module. The click can arrive during a run only while events are being processed.
    connect(btnExit, &QPushButton::clicked, this, [this] {
        m_stop = true;
        m_dm.CancelFlag = true;
    });
}

void TFrmAIDataRecvSend::log(const QString &line)
{
    memLog->appendPlainText(line);
}

void TFrmAIDataRecvSend::gauge(int value, int maximum)
{
    // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 turns into a
    // busy indicator. The value is capped as well: gauge(3, 0) gives the range 0 to 1 and the
    // value 1.
    CGauge1->setRange(0, std::max(maximum, 1));
    CGauge1->setValue(std::min(value, std::max(maximum, 1)));
}

bool TFrmAIDataRecvSend::stopped() const
{
    // Either flag is enough, so a cancel raised elsewhere through the data module also ends the
    // run here.
    return m_stop || m_dm.CancelFlag;
}

void TFrmAIDataRecvSend::hold(bool on)
{
    // btnExit is left out on purpose of this list: it has to stay usable while the others are
    // disabled.
    for (QPushButton *b : { btnReadFromScale, btnSendToScale, btnClose, btnSelPicDir })
        b->setEnabled(!on);
}

void TFrmAIDataRecvSend::btnSelPicDirClick()
{
    choose::FileRequest request = choose::FileRequest::folder(edtPicDir->text().trimmed());
    request.name = QStringLiteral("SelectFolder");
    const QString chosen = choose::file(this, request);
    if (chosen.isEmpty())
        return;
    // Stored with its trailing separator, which the later joins with a subfolder name depend on.
    edtPicDir->setText(smartscale::data::WithSeparator(chosen));
    btnReadFromScale->setEnabled(true);
    btnSendToScale->setEnabled(true);
}

QString TFrmAIDataRecvSend::dataFolder()
{
    // Both commands call this before anything else and end on an empty result; the user has then
    // already seen the reason.
    const QString folder = edtPicDir->text().trimmed();
    if (folder.isEmpty()) {
        msg::show(QStringLiteral("还没有指定本地数据存放目录，请在指定后重试！"), msg::Caption,
                  WarningBox);
        return {};
    }
    if (!QFileInfo(folder).isDir()) {
        msg::show(QStringLiteral("当前指定的本地数据存放目录不存在，请在检查后重试！"),
                  msg::Caption, WarningBox);
        return {};
    }
    return smartscale::data::WithSeparator(folder);
}

// One folder of the scale into its local twin. False after
// the warning of a failed listing or download has been shown.
bool TFrmAIDataRecvSend::readFolder(const QString &address, const QString &remote,
                                    const QString &first, const QString &second,
                                    const QString &local, const QString &what)
{
    const transfer::ftp::FtpAccount account = m_dm.SmartScaleFtpAccount(address);
    QStringList names;
    // The model files and logs may well be none (false without an error); an empty picture
    // folder is a failed read.
    const bool emptyFails = remote == Pictures;
    // A false result has two meanings, told apart by FtpError(). An empty model folder returns
    // false with no error, passes this test, logs 0 files and counts as read; the same result for
    // the picture folder ends in the warning.
    if (!m_dm.FtpListDir(account, remote, names, first, second)
        && (!m_dm.FtpError().isEmpty() || emptyFails)) {
        gauge(0, 100);
        msg::show(QStringLiteral("%1文件列表读取失败,请在检查后重试！！").arg(what), msg::Caption,
                  WarningBox);
        return false;
    }
    log(QStringLiteral("读取%1文件列表成功,共%2个文件.").arg(what).arg(names.size()));
    log(QStringLiteral("开始读取%1,请稍候...").arg(what));
    // With no names there is nothing to fetch, so the download call is skipped and the folder
    // counts as complete.
    if (!names.isEmpty()
        && !m_dm.FtpGetFiles(account, remote, names, local,
                             [this](int done, int total) { gauge(done, total); })) {
        log(QStringLiteral("%1文件读取失败！").arg(what));
        gauge(0, 100);
        msg::show(QStringLiteral("%1文件读取失败！").arg(what), msg::Caption, WarningBox);
        return false;
    }
    log(QStringLiteral("%1文件读取完成！").arg(what));
    return true;
}

void TFrmAIDataRecvSend::btnReadFromScaleClick()
{
    const QString folder = dataFolder();
    if (folder.isEmpty())
        return;
    const QDir base(folder);
    // The local subfolders are made before the scale is chosen, so they exist even when the
    // chooser is cancelled. mkpath accepts a folder that is already there.
    for (const QString &sub : { Pictures, Models, Logs })
        base.mkpath(sub);
    // Nothing ticked in the single-scale chooser counts as a cancel.
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    // The lookup takes scale numbers as text, so the single number is converted; its first address
    // is the one read from.
    const QStringList addresses =
            smartscale::data::ScaleAddresses(m_dm.conn, QString::number(scaleNo));
    if (addresses.isEmpty())
        return;
    const QString address = addresses.first();
    memLog->clear();
    // Both flags must be cleared before the transfers, or a stop from an earlier run would end
    // this one after its first folder.
    m_stop = false;
    m_dm.CancelFlag = false;
    gauge(0, 100);
    m_dm.ProcessMessages();
    hold(true);
    // The dialog's own controls stay as they are (the commands disabled, the stop and the
    // modes usable); every other window's input is held off while the read runs.
    std::optional<listcmd::InputHold> inputHold(std::in_place, m_dm, this);
    bool ok = true;
    if (rb01->isChecked() || rb03->isChecked()) {
        log(QStringLiteral("准备读取图片文件列表..."));
        // The folder ends with a separator, so appending the name gives the local twin directly,
        // for example "D:/data/" and "PLUPics" give "D:/data/PLUPics".
        ok = readFolder(address, Pictures, QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                        folder + Pictures, QStringLiteral("图片"));
    }
    // A stop ends the whole read: the next folder is not started.
    if (ok && !stopped() && (rb02->isChecked() || rb03->isChecked())) {
        log(QStringLiteral("\n准备读取AI数据文件列表..."));
        // A failed picture read has set ok to false, so this stage is not reached and the user
        // sees one warning, not a series.
        ok = readFolder(address, Models, QStringLiteral("*.npy"), QString(), folder + Models,
                        QStringLiteral("AI数据"));
        if (ok && !stopped()) {
            log(QStringLiteral("\n准备读取日志数据文件列表..."));
            // Logs come along with the model files, not with pictures alone. The result is not
            // needed because no further folder follows, and readFolder has reported a failure
            // itself.
            readFolder(address, Logs, QStringLiteral("*.*"), QString(), folder + Logs,
                       QStringLiteral("日志数据"));
        }
    }
    gauge(0, 100);
    inputHold.reset();
    hold(false);
}

void TFrmAIDataRecvSend::btnSendToScaleClick()
{
    const QString folder = dataFolder();
    if (folder.isEmpty())
        return;
    const QString nos = choose::scales(this).trimmed();
    if (nos.isEmpty())
        return;
    const QStringList addresses = smartscale::data::ScaleAddresses(m_dm.conn, nos);
    QString summary;
    hold(true);
    std::optional<listcmd::InputHold> inputHold(std::in_place, m_dm, this);
    memLog->clear();
    m_stop = false;
    m_dm.CancelFlag = false;
    // Builds the upload function for one kind of file. Folder and names are captured by value, so
    // the returned function does not depend on the arguments still existing; the account is made
    // anew for each address.
    const auto putter = [this](const QString &remote, const QStringList &names,
                               const QString &local) {
        return [this, remote, names, local](const QString &address) {
            return m_dm.FtpPutFiles(m_dm.SmartScaleFtpAccount(address), remote, names, local,
                                    [this](int done, int total) { gauge(done, total); });
        };
    };
    const auto stop = [this] { return stopped(); };
    const auto say = [this](const QString &line) { log(line); };
    bool halted = false; // a stop ended one of the sends

    const QString picDir = folder + Pictures;
    // A local subfolder that does not exist is passed over without a message, so a data folder
    // with models alone can still be sent in the combined mode.
    if (QFileInfo(picDir).isDir() && (rb01->isChecked() || rb03->isChecked())) {
        log(QStringLiteral("准备下发图片..."));
        const QStringList pictures = layouts::data::ListPictures(
                picDir, { QStringLiteral("*.jpg"), QStringLiteral("*.png") });
        // The index is written only when there are pictures to name in it. If writing fails, the
        // pictures are dropped but halted stays false, so the model files are still sent.
        if (!pictures.isEmpty() && !layouts::data::WritePicList(picDir, pictures)) {
            // No scale gets pictures without their list.
            log(smartscale::data::PicListFailedText());
            // The line break goes in only when something is already there, so the summary does not
            // begin with an empty line.
            summary += (summary.isEmpty() ? QString() : QStringLiteral("\n"))
                    + smartscale::data::PicListFailedText();
        } else if (!pictures.isEmpty()) {
            gauge(0, 100);
            m_dm.ProcessMessages();
            const QStringList sendList = QStringList(pictures) << QStringLiteral("pic.lst");
            // With 3 pictures the list holds 4 names, so n = 4 files and n - 1 = 3 pictures.
            const int n = static_cast<int>(sendList.size());
            // Only a stop sets halted. After any other end, failures included, the run goes on to
            // the model files.
            halted = smartscale::data::SendToScales(
                             addresses, n, n - 1, putter(Pictures, sendList, picDir), stop, say,
                             smartscale::data::ExchangePictureTexts(), &summary,
                             [&] { return smartscale::data::MissingFilesText(picDir, sendList); })
                    == smartscale::data::SendEnd::Stopped;
        }
        log(QStringLiteral("\n"));
    }
    const QString modelDir = folder + Models;
    if (!halted && !stopped() && QFileInfo(modelDir).isDir()
        && (rb02->isChecked() || rb03->isChecked())) {
        log(QStringLiteral("准备下发AI数据文件..."));
        // ListPictures filters by the given patterns, so it serves for model files too.
        const QStringList models =
                layouts::data::ListPictures(modelDir, { QStringLiteral("*.npy") });
        const int m = static_cast<int>(models.size());
        if (m > 0) {
            gauge(0, 100);
            m_dm.ProcessMessages();
            // There is no index among the model files, so both counts are the same m.
            halted = smartscale::data::SendToScales(
                             addresses, m, m, putter(Models, models, modelDir), stop, say,
                             smartscale::data::ExchangeModelTexts(), &summary)
                    == smartscale::data::SendEnd::Stopped;
        }
    }
    // Input is released and the buttons are enabled again before the closing box opens.
    inputHold.reset();
    hold(false);
    // Also true for a stop pressed too late to interrupt a send; the collected summary is then
    // replaced all the same.
    if (halted || stopped())
        summary = QStringLiteral("数据下发已被人为中止！");
    // With nothing to send in the chosen mode the summary stays empty and no box appears.
    if (!summary.isEmpty())
        msg::show(summary, msg::Caption, InfoBox);
    gauge(0, 100);
}
