/*
 * Shows the progress of a long command and takes the user's wish to stop it. The command calls
 * start first, then writes through log and gauge and asks stopRequested between its steps. A click
 * merely sets two flags, so work ends when the command next asks.
 */
#include "smartscale/ui/PictureProgress.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "transfer/ftp/FtpAccount.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

PictureProgress::PictureProgress(TDM &dm, QWidget *parent) : QFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("pnlState"));
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    memLog = form::named(new QPlainTextEdit(this), "memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memLog, 1);
    CGauge1 = form::named(new QProgressBar(this), "CGauge1");
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);
    layout->addWidget(CGauge1);
    auto *row = new QHBoxLayout;
    auto *hints = new QVBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("秤上FTP端口为2121，开启PASV"), this));
    // The password is a secret: the panel names the account and masks the password.
    const transfer::ftp::FtpAccount account = m_dm.SmartScaleFtpAccount(QString());
    lblAccount = form::label(this, "lblAccount",
                             QStringLiteral("FTP用户名：%1  密码：%2")
                                     .arg(account.user, QString(account.password.size(), u'*')));
    hints->addWidget(lblAccount);
    hints->addWidget(new QLabel(QStringLiteral("注意默认目录和防火墙设置！"), this));
    row->addLayout(hints, 1);
    btnExit = form::button(this, "btnExit", QStringLiteral("终止"));
    row->addWidget(btnExit);
    layout->addLayout(row);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        m_stop = true;
        m_dm.CancelFlag = true;
    });
    // The panel starts hidden, and start does not show it; the owner has to.
    hide();
}

void PictureProgress::start()
{
    memLog->clear();
    // Both marks are cleared together, since either one left set would stop the new command at
    // once.
    m_stop = false;
    m_dm.CancelFlag = false;
    gauge(0, 100);
}

bool PictureProgress::stopRequested() const
{
    return m_stop || m_dm.CancelFlag;
}

void PictureProgress::log(const QString &line)
{
    memLog->appendPlainText(line);
}

void PictureProgress::gauge(int value, int maximum)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // QProgressBar ignores values above its range, hence the cap: 7 of 5 shows as full.
    CGauge1->setRange(0, std::max(maximum, 1));
    CGauge1->setValue(std::min(value, std::max(maximum, 1)));
}
