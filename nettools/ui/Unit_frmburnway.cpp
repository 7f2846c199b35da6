/*
 * Runs a firmware update window for scales: a prefix and a range of last numbers become a list of
 * rows, and each ticked row with a valid address gets its own worker thread. The workers report
 * back through queued signals, which update that row's gauge and text and mark it in RowDone.
 * Timer1 polls RowDone and gives the buttons back once no row is open. The workers of one run
 * share the stop flag m_stop, and the window keeps the thread objects until the next run or its
 * own end. The inputs are loaded from config.ini on show and written back on close.
 */
#include "nettools/ui/Unit_frmburnway.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/remote/FirmwareBlocks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

namespace {

const QString kBadAddress = QStringLiteral("当前秤地址有误，请重新输入！");
// The 64 is plain text, while the check that shows it compares with kRows. The two must be changed
// together.
const QString kTooMany = QStringLiteral("列表最多支持64台秤的地址信息！");
const QString kNoFile = QStringLiteral("当前选择的秤内程序文件不存在，请重新选择！");
// The limit itself comes from FileFits; the number in this text has to agree with it.
const QString kTooLarge = QStringLiteral("秤内程序文件超过64MB，无法更新！");
const QString kEmptyFile = QStringLiteral("当前选择的秤内程序文件为空，请重新选择！");
const QString kUi = QStringLiteral("ui");

// The range leaves out 0 and 255, the network and broadcast numbers of a 24-bit subnet. The start
// value is replaced by the saved one when the window is shown.
QSpinBox *octetSpin(QWidget *parent, const char *name)
{
    auto *s = form::named(new QSpinBox(parent), name);
    s->setRange(1, 254);
    s->setValue(183);
    return s;
}

} // namespace

// Sets up the fixed controls and the signal connections. The list rows are left to the first
// showEvent, so rowControl finds nothing before then.
TFrmBurnway::TFrmBurnway(nettools::dm::TDM_SearchScale &dm, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_stop(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("FrmBurnway"));
    setWindowTitle(QStringLiteral("Korvane电子秤固件及字库更新"));
    setModal(false);
    setFixedSize(620, 560);

    auto *hint = form::blueNote(
            this, "lblHint",
            QStringLiteral("为了更新过程的稳定，强烈建议使用有线网络，直接与电脑对连最佳。"));
    hint->setGeometry(20, 8, 580, 20);

    form::label(this, "lblFile", QStringLiteral("秤内程序文件："))->setGeometry(20, 36, 100, 22);
    edtFileName = form::edit(this, "edtFileName");
    edtFileName->setGeometry(120, 36, 420, 22);
    btnSelFile = form::button(this, "btnSelFile", QStringLiteral("..."));
    btnSelFile->setGeometry(546, 36, 40, 22);

    form::label(this, "lblIp", QStringLiteral("秤地址："))->setGeometry(20, 66, 100, 22);
    cboIp = form::combo(this, "cboIp",
                        { QStringLiteral("192.168.0."), QStringLiteral("192.168.1."),
                          QStringLiteral("192.168.2."), QStringLiteral("172.30.0."),
                          QStringLiteral("172.30.1."), QStringLiteral("172.30.2."),
                          QStringLiteral("172.30.3."), QStringLiteral("10.10.10.") });
    // Other prefixes may be typed. The text must end with a dot, because the last number is
    // appended to it directly.
    cboIp->setEditable(true);
    cboIp->setGeometry(120, 66, 130, 22);
    spinIpA = octetSpin(this, "spinIpA");
    spinIpA->setGeometry(256, 66, 60, 22);
    spinIpB = octetSpin(this, "spinIpB");
    spinIpB->setGeometry(322, 66, 60, 22);
    chkWifiMode = form::check(this, "chkWifiMode", QStringLiteral("WIFI刷秤模式"));
    chkWifiMode->setGeometry(400, 66, 150, 22);

    const char *titles[] = { "选择", "秤地址", "更新进度", "更新状态" };
    const int titleX[] = { 20, 70, 240, 400 };
    for (int i = 0; i < 4; ++i)
        form::label(this, qPrintable(QStringLiteral("lblTitle%1").arg(i + 1)),
                    QString::fromUtf8(titles[i]))
                ->setGeometry(titleX[i], 96, 100, 20);

    ScrollBox1 = form::named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setGeometry(10, 118, 600, 380);
    auto *rows = form::named(new QWidget, "ScrollBox1Rows");
    // The height leaves 30 pixels for each row below a 10 pixel margin, matching the positions
    // used in buildRows.
    rows->setFixedSize(570, 10 + 30 * kRows);
    // The scroll area takes ownership of the row container, which was made without a parent.
    ScrollBox1->setWidget(rows);

    btnMakeList = form::button(this, "btnMakeList", QStringLiteral("生成列表"));
    btnUpdate = form::button(this, "btnUpdate", QStringLiteral("立即更新"));
    btnStop = form::button(this, "btnStop", QStringLiteral("强制终止"));
    btnClose = form::button(this, "btnClose", QStringLiteral("退出"));
    int x = 130;
    for (QPushButton *b : { btnMakeList, btnUpdate, btnStop, btnClose }) {
        b->setGeometry(x, 512, 90, 30);
        x += 100;
    }
    btnStop->setEnabled(false);

    Timer1 = form::named(new QTimer(this), "Timer1");
    Timer1->setInterval(500);

    // True means that nothing is pending, so an idle window has all its rows marked done.
    RowDone.fill(true);

    connect(btnSelFile, &QPushButton::clicked, this, &TFrmBurnway::btnSelFileClick);
    connect(btnMakeList, &QPushButton::clicked, this, &TFrmBurnway::btnMakeListClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TFrmBurnway::btnUpdateClick);
    connect(btnStop, &QPushButton::clicked, this, &TFrmBurnway::btnStopClick);
    // QDialog turns a close into reject and then done, so this button also saves the settings
    // through FormClose.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(Timer1, &QTimer::timeout, this, &TFrmBurnway::Timer1Timer);
}

TFrmBurnway::~TFrmBurnway()
{
    // Workers still running end at their next block or try; nobody waits for them here. Their
    // reports to this window are dropped with it, and each deletes itself when it ends.
    m_stop->store(true);
    for (TBurnwayThread *t : std::as_const(m_workers)) {
        if (t->isFinished()) {
            delete t;
        } else {
            disconnect(t, nullptr, this, nullptr);
            // The thread object belongs to the GUI thread, so the deletion waits for that thread's
            // event loop. A second deleteLater on the same object does no harm.
            connect(t, &QThread::finished, t, &QObject::deleteLater);
            // It may have ended between the two checks: finished was then already sent.
            if (t->isFinished())
                t->deleteLater();
        }
    }
}

// The name is joined without a separator, so AppPath must already end with one.
QString TFrmBurnway::configPath() const
{
    return m_dm.AppPath + QStringLiteral("config.ini");
}

// Finds a row's control by its object name, such as "chkSel" and 7 giving "chkSel7". The prefixes
// must match those in buildRows, and the result is null if the name or type does not match.
template <class W>
W *TFrmBurnway::rowControl(const char *prefix, int row) const
{
    return ScrollBox1->widget()->findChild<W *>(QLatin1String(prefix) + QString::number(row));
}

// Finished threads stay in m_workers until the next run, so the size of the list is not the number
// still at work. One that has not yet started running counts as running.
int TFrmBurnway::RunningWorkers() const
{
    int n = 0;
    for (const TBurnwayThread *t : m_workers)
        n += t->isFinished() ? 0 : 1;
    return n;
}

// Rows are numbered from 1, and row i starts at 10 + 30 * (i - 1): row 1 at 10, row 3 at 70. A
// second call would create duplicate names, which RowsBuilt prevents.
void TFrmBurnway::buildRows()
{
    QWidget *box = ScrollBox1->widget();
    for (int i = 1; i <= kRows; ++i) {
        const int y = 10 + 30 * (i - 1);
        const QString n = QString::number(i);
        auto *sel = form::named(new QCheckBox(box), QStringLiteral("chkSel") + n);
        sel->setGeometry(20, y, 30, 20);
        auto *ip = form::named(new QLabel(QStringLiteral("-"), box), QStringLiteral("lblIP") + n);
        ip->setAlignment(Qt::AlignCenter);
        ip->setGeometry(50, y + 2, 120, 18);
        auto *gauge = form::named(new QProgressBar(box), QStringLiteral("pbIP") + n);
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: lime; }"));
        gauge->setGeometry(180, y - 5, 200, 30);
        auto *status =
                form::named(new QLabel(QStringLiteral("-"), box), QStringLiteral("lblStatus") + n);
        status->setGeometry(390, y + 2, 150, 18);
        // Made after the window was shown: children made then stay hidden until shown.
        for (QWidget *w : std::initializer_list<QWidget *>{ sel, ip, gauge, status })
            w->show();
    }
    RowsBuilt = true;
}

void TFrmBurnway::showEvent(QShowEvent *event)
{
    // config.ini is shared by every program: read and written through the profile code, which
    // leaves every other line of it as it was.
    const ProfileIni ini(configPath());
    cboIp->setEditText(ini.readString(kUi, QStringLiteral("ip_st"), QStringLiteral("192.168.1.")));
    spinIpA->setValue(ini.readInteger(kUi, QStringLiteral("ip_a"), 183));
    spinIpB->setValue(ini.readInteger(kUi, QStringLiteral("ip_b"), 183));
    edtFileName->setText(ini.readString(kUi, QStringLiteral("FileName"), QString()));
    chkWifiMode->setChecked(ini.readBool(kUi, QStringLiteral("WiFiMode"), false));

    const QString target = nettools::burn::NormalizeIPv4(TargetAddress);
    if (!target.isEmpty()) {
        const QStringList parts = target.split(QLatin1Char('.'));
        cboIp->setEditText(parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.'));
        spinIpA->setValue(parts[3].toInt());
        spinIpB->setValue(parts[3].toInt());
    }
    if (!RowsBuilt)
        buildRows();
    QDialog::showEvent(event);
}

// Accepting, rejecting and closing the dialog all pass through here, so the inputs are saved on
// each of these ways out.
void TFrmBurnway::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFrmBurnway::FormClose()
{
    // The workers go on while the window is closed; they end by themselves or when it goes.
    ProfileIni ini(configPath());
    ini.writeString(kUi, QStringLiteral("ip_st"), cboIp->currentText().trimmed());
    ini.writeInteger(kUi, QStringLiteral("ip_a"), spinIpA->value());
    ini.writeInteger(kUi, QStringLiteral("ip_b"), spinIpB->value());
    ini.writeString(kUi, QStringLiteral("FileName"), edtFileName->text().trimmed());
    ini.writeBool(kUi, QStringLiteral("WiFiMode"), chkWifiMode->isChecked());
    // An unchanged file is not rewritten. A failed save is only logged, and the window closes all
    // the same.
    if (ini.isModified() && !ini.save())
        qWarning().noquote() << "config.ini:" << ini.errorString();
}

// Deleting a QThread that is still running aborts the program, hence the wait first. The wait
// blocks the GUI thread, so this is meant for a moment when the workers have ended.
void TFrmBurnway::dropWorkers()
{
    for (TBurnwayThread *t : std::as_const(m_workers))
        t->wait();
    qDeleteAll(m_workers);
    m_workers.clear();
}

void TFrmBurnway::btnSelFileClick()
{
    auto request = choose::FileRequest::open(
            QStringLiteral("秤内程序文件格式(*.Dat)|*.dat|所有文件(*.*)|*.*"));
    request.defaultSuffix = QStringLiteral("dat");
    request.name = QStringLiteral("OpenDialog1");
    // The path is empty when the choice is cancelled, and the earlier file name then stays.
    const QString path = choose::file(this, request);
    if (!path.isEmpty())
        edtFileName->setText(path);
}

void TFrmBurnway::btnMakeListClick()
{
    int a = spinIpA->value();
    int b = spinIpB->value();
    // A range entered backwards is turned round and shown that way, so the code below can rely on
    // a <= b.
    if (b < a) {
        std::swap(a, b);
        spinIpA->setValue(a);
        spinIpB->setValue(b);
    }
    const QString prefix = cboIp->currentText();
    // Checking the first address is enough: the last shares its prefix, and its number is also
    // held within 1 to 254 by the spin box.
    if (nettools::burn::NormalizeIPv4(prefix + QString::number(a)).isEmpty()) {
        msg::show(kBadAddress, msg::Caption, msg::InfoBox);
        cboIp->setFocus();
        return;
    }
    if (b - a + 1 > kRows) {
        msg::show(kTooMany, msg::Caption, msg::InfoBox);
        spinIpB->setFocus();
        return;
    }
    for (int i = 1; i <= kRows; ++i) {
        const int number = a + i - 1;
        // With a = 10 and b = 12, rows 1 to 3 get the numbers 10, 11 and 12. Row 4 would be 13, so
        // it and the rows after it are unticked and show "-".
        const bool used = number <= b;
        if (auto *sel = rowControl<QCheckBox>("chkSel", i))
            sel->setChecked(used);
        if (auto *ip = rowControl<QLabel>("lblIP", i))
            ip->setText(used ? prefix + QString::number(number) : QStringLiteral("-"));
        if (auto *gauge = rowControl<QProgressBar>("pbIP", i))
            gauge->setValue(0);
        if (auto *status = rowControl<QLabel>("lblStatus", i))
            status->setText(QStringLiteral("-"));
    }
}

// Stop is enabled exactly when the other controls are not. The row checkboxes stay usable during a
// run, but they are read only when it starts.
void TFrmBurnway::setInputsEnabled(bool on)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{ btnMakeList, btnUpdate, btnClose, cboIp, spinIpA,
                                           spinIpB, edtFileName, btnSelFile, chkWifiMode })
        w->setEnabled(on);
    btnStop->setEnabled(!on);
}

void TFrmBurnway::btnUpdateClick()
{
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        msg::show(kNoFile, QStringLiteral("提示！"), msg::InfoBox);
        edtFileName->setFocus();
        return;
    }
    if (QFileInfo(path).size() == 0) {
        msg::show(kEmptyFile, QStringLiteral("提示！"), msg::InfoBox);
        edtFileName->setFocus();
        return;
    }
    // Block numbers are 16 bits: a larger file cannot be sent whole.
    if (!nettools::remote::FileFits(std::uint64_t(QFileInfo(path).size()))) {
        msg::show(kTooLarge, QStringLiteral("提示！"), msg::InfoBox);
        edtFileName->setFocus();
        return;
    }
    // Earlier workers have all ended (the window was idle): their objects go now.
    dropWorkers();
    // A fresh flag: a worker of an earlier run can never see this run's state.
    m_stop = std::make_shared<std::atomic<bool>>(false);

    for (int i = 1; i <= kRows; ++i) {
        // Rows skipped below keep this mark; otherwise Timer1 would wait for a worker that was
        // never started.
        RowDone[std::size_t(i - 1)] = true;
        auto *sel = rowControl<QCheckBox>("chkSel", i);
        auto *ip = rowControl<QLabel>("lblIP", i);
        if (!sel || !ip || !sel->isChecked() || !rowControl<QProgressBar>("pbIP", i)
            || !rowControl<QLabel>("lblStatus", i))
            continue;
        // An unused row shows "-", which is no address, so ticking it by hand starts nothing.
        const QString address = nettools::burn::NormalizeIPv4(ip->text());
        if (address.isEmpty())
            continue;
        // Opened before the worker starts, so its end report comes after this and closes the row
        // again.
        RowDone[std::size_t(i - 1)] = false;
        auto *t = new TBurnwayThread(path, chkWifiMode->isChecked(), address, i, m_stop, Timing,
                                     OpenFile);
        // Queued delivery runs the slots in the GUI thread, the one thread where widgets may be
        // touched.
        connect(t, &TBurnwayThread::ShowRowProgress, this, &TFrmBurnway::ShowRowProgress,
                Qt::QueuedConnection);
        connect(t, &TBurnwayThread::FinishRow, this, &TFrmBurnway::FinishRow, Qt::QueuedConnection);
        connect(t, &TBurnwayThread::RowEnded, this, &TFrmBurnway::RowEnded, Qt::QueuedConnection);
        m_workers.push_back(t);
        t->start();
    }
    setInputsEnabled(false);
    // If no row qualified, the first tick finds all rows done and enables the inputs again after
    // about half a second.
    Timer1->start();
}

// Only raises the flag and does not wait. The buttons change back once the workers have reported
// their rows as ended.
void TFrmBurnway::btnStopClick()
{
    m_stop->store(true);
}

// The timer works as a repeated single shot: it is stopped first and started again only if some
// row is still open.
void TFrmBurnway::Timer1Timer()
{
    Timer1->stop();
    for (bool done : RowDone)
        if (!done) {
            Timer1->start();
            return;
        }
    setInputsEnabled(true);
}

void TFrmBurnway::ShowRowProgress(int row, int progress, const QString &text)
{
    if (auto *gauge = rowControl<QProgressBar>("pbIP", row))
        gauge->setValue(progress);
    if (auto *status = rowControl<QLabel>("lblStatus", row))
        status->setText(text);
}

// A result below 100 empties the gauge: a worker that ended at 73 shows 0 with its final text,
// while 100 stays full.
void TFrmBurnway::FinishRow(int row, int progress, const QString &text)
{
    ShowRowProgress(row, progress >= 100 ? 100 : 0, text);
    RowEnded(row);
}

// May be called more than once for the same row, since setting the mark again changes nothing.
// Rows count from 1 and RowDone from 0, and the range check keeps the index inside the array.
void TFrmBurnway::RowEnded(int row)
{
    if (row >= 1 && row <= kRows)
        RowDone[std::size_t(row - 1)] = true;
}
