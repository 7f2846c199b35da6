/*
 * Lets the user tick labels and scales, converts the labels into packets and sends them to the
 * scales in the background. Scale rows come from an ini file and are matched to their records by
 * position, so the list and m_scales have to be rebuilt together. A press of the send button
 * checks the choice, converts label by label into one packet set, prepares the status grid and
 * starts m_download. Progress returns through queued signals that update the grid and re-enable
 * the buttons. While the download runs, a second start and closing are both refused.
 */
#include "labeldesign/ui/Unit_frmtrans.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormWidgets.h"
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/Unit_frmeditscalelist.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace labeldesign::ui {

using namespace link;

namespace {

// setItem hands the new items to the table, which deletes the ones they replace, so a row can be
// rewritten without cleanup.
void setRow(QTableWidget *grid, int row, const QString &a, const QString &b)
{
    grid->setItem(row, 0, new QTableWidgetItem(a));
    grid->setItem(row, 1, new QTableWidgetItem(b));
}

void info(const QString &text)
{
    msg::show(text, msg::Caption, msg::InfoBox);
}

void warn(const QString &text)
{
    msg::show(text, msg::Caption, msg::WarningBox);
}

} // namespace

TFrmTrans::TFrmTrans(model::TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmTrans"));
    setWindowTitle(QStringLiteral("下发"));
    PageControl1 = form::named(new QTabWidget(this), "PageControl1");
    auto *TabSheet1 = form::named(new QWidget, "TabSheet1");
    auto *TabSheet2 = form::named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet1, QStringLiteral("选择标签和秤"));
    PageControl1->addTab(TabSheet2, QStringLiteral("传输状态"));

    chkLstFileName = form::named(new QListWidget(TabSheet1), "chkLstFileName");
    chkOnlyOpenFile =
            form::check(TabSheet1, "chkOnlyOpenFile", QStringLiteral("仅下发已打开的文件"));
    // Disabling the list leaves its ticks in place, so they apply again once the box is cleared.
    connect(chkOnlyOpenFile, &QCheckBox::toggled, this,
            [this](bool on) { chkLstFileName->setEnabled(!on); });
    chkScaleIP = form::named(new QListWidget(TabSheet1), "chkScaleIP");
    auto *sel1 = form::button(TabSheet1, "btnSelAll1", QStringLiteral("全选"));
    auto *none1 = form::button(TabSheet1, "btnSelNone1", QStringLiteral("全清"));
    auto *sel2 = form::button(TabSheet1, "btnSelAll2", QStringLiteral("全选"));
    auto *none2 = form::button(TabSheet1, "btnSelNone2", QStringLiteral("全清"));
    connect(sel1, &QPushButton::clicked, this, [this] { tickAll(chkLstFileName, true); });
    connect(none1, &QPushButton::clicked, this, [this] { tickAll(chkLstFileName, false); });
    connect(sel2, &QPushButton::clicked, this, [this] { tickAll(chkScaleIP, true); });
    connect(none2, &QPushButton::clicked, this, [this] { tickAll(chkScaleIP, false); });
    auto *columns = new QHBoxLayout(TabSheet1);
    auto *labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("可选标签列表"), TabSheet1));
    labels->addWidget(chkLstFileName);
    labels->addWidget(chkOnlyOpenFile);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(sel1);
    r1->addWidget(none1);
    labels->addLayout(r1);
    auto *scales = new QVBoxLayout;
    scales->addWidget(new QLabel(QStringLiteral("可选秤列表"), TabSheet1));
    scales->addWidget(chkScaleIP);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(sel2);
    r2->addWidget(none2);
    scales->addLayout(r2);
    columns->addLayout(labels);
    columns->addLayout(scales);

    grid = form::named(new QTableWidget(11, 2, TabSheet2), "grid");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 310);
    setRow(grid, 0, QStringLiteral("IP地址"), QStringLiteral("下发状态"));
    // Row 0 holds the headings and the other ten are placeholders; btnDownClick resizes the grid
    // to the number of chosen scales.
    for (int r = 1; r < 11; ++r)
        setRow(grid, r, QStringLiteral("-"), QStringLiteral("-"));
    auto *statusLayout = new QVBoxLayout(TabSheet2);
    statusLayout->addWidget(grid);

    btnEditScaleList = form::button(this, "btnEditScaleList", QStringLiteral("编辑秤列表"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));
    // The list is reloaded however the editor was closed, which also clears the scale ticks.
    connect(btnEditScaleList, &QPushButton::clicked, this, [this] {
        TFrmEditScaleList editor(m_dm, this);
        editor.exec();
        LoadScaleList();
    });
    connect(btnDown, &QPushButton::clicked, this, &TFrmTrans::btnDownClick);
    connect(btnReturn, &QPushButton::clicked, this, &TFrmTrans::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEditScaleList);
    buttons->addStretch();
    buttons->addWidget(btnDown);
    buttons->addWidget(btnReturn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);
    resize(520, 400);

    // The workers report from their threads; the rows change on this one.
    connect(&m_download, &LabelDownload::statusChanged, this, &TFrmTrans::setStatus,
            Qt::QueuedConnection);
    connect(&m_download, &LabelDownload::finished, this, &TFrmTrans::downloadFinished,
            Qt::QueuedConnection);
    LoadScaleList();
    PageControl1->setCurrentIndex(0);
}

// The file name is appended directly to AppPath, which therefore has to end in a separator. If the
// file does not exist, remove just returns false.
TFrmTrans::~TFrmTrans()
{
    // The download member waits for its workers before the grid they report to goes.
    QFile::remove(m_dm.AppPath + QStringLiteral("tmplbl.~~"));
}

// The entry text doubles as the file name passed to the converter, so it must not be decorated for
// display.
void TFrmTrans::addLabelEntry(const QString &entry)
{
    auto *item = new QListWidgetItem(entry, chkLstFileName);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void TFrmTrans::setOnlyOpenFileEnabled(bool enabled)
{
    chkOnlyOpenFile->setEnabled(enabled);
}

// Ticks all labels each time the dialog is shown, so the label choice from an earlier showing is
// not kept; scale ticks are left alone.
void TFrmTrans::showEvent(QShowEvent *event)
{
    tickAll(chkLstFileName, true);
    QDialog::showEvent(event);
}

void TFrmTrans::tickAll(QListWidget *list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Row i of chkScaleIP must stay the address of m_scales[i], because btnDownClick looks up the full
// record by row. Sorting or filtering only the visible list would send to the wrong scales.
void TFrmTrans::LoadScaleList()
{
    m_scales = loadScaleList(m_dm.AppPath + QStringLiteral("ScaleAddress.ini"));
    chkScaleIP->clear();
    for (const TScaleInfo &s : m_scales) {
        auto *item = new QListWidgetItem(s.Address, chkScaleIP);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TFrmTrans::btnDownClick()
{
    if (m_download.isRunning())
        return;
    QStringList entries;
    for (int i = 0; i < chkLstFileName->count(); ++i)
        if (chkLstFileName->item(i)->checkState() == Qt::Checked)
            entries << chkLstFileName->item(i)->text();
    std::vector<TScaleInfo> chosen;
    for (int i = 0; i < chkScaleIP->count(); ++i)
        if (chkScaleIP->item(i)->checkState() == Qt::Checked)
            chosen.push_back(m_scales.at(static_cast<std::size_t>(i)));
    const bool onlyOpen = chkOnlyOpenFile->isChecked();
    // In open-file mode the ticked labels do not matter; the file at OpenFilePath has to exist
    // instead.
    if (!onlyOpen && entries.isEmpty())
        return info(QStringLiteral("请先选择准备下发的标签！"));
    if (onlyOpen && !QFile::exists(OpenFilePath))
        return info(QStringLiteral("请先打开 或 选择准备下发的标签！"));
    if (chosen.empty())
        return info(QStringLiteral("请先选择准备下发的秤！"));

    std::vector<std::string> files;
    for (const QString &e : entries)
        files.push_back(e.toStdString());
    // Both converters below are set up through this one function, so index i means the same label
    // in each.
    auto make = [&](convert::TXMLLabelToScaleFmt &c) {
        if (onlyOpen)
            c.SetSingleLabelFile(OpenFilePath.toStdString());
        else
            c.SetLabelFiles(m_dm.AppPath.toStdString(), files);
    };
    auto converter = std::make_unique<convert::TXMLLabelToScaleFmt>();
    make(*converter);
    // Labels that do not fit into the 48 packets of one download are named before sending.
    QStringList notWhole;
    // One converter gathers the packets of all labels, so each label starts where the previous one
    // ended.
    for (int i = 0; i < converter->LabelFileCount(); ++i) {
        const QString title = QString::fromStdString(converter->FileTitle(i));
        // Once the packet limit is reached, the remaining labels are only listed, without being
        // loaded.
        if (converter->PacketCount() >= convert::kMaxPackets) {
            notWhole << title;
            continue;
        }
        if (!converter->LoadLabelText(i))
            return warn(QStringLiteral("标签加载失败！\r\n") + title);
        const int before = converter->PacketCount();
        if (!converter->ConvertToScaleFormat()) {
            // A failed conversion below the limit is a real error and stops the whole download
            // before anything is sent. At the limit it is taken as lack of room, and the label
            // goes on to the comparison below.
            if (converter->PacketCount() < convert::kMaxPackets) {
                QString text = QStringLiteral("标签解析失败！\r\n") + title;
                if (!converter->LastError().empty())
                    text += QStringLiteral("\r\n") + QString::fromStdString(converter->LastError());
                return warn(text);
            }
        }
        // The same label alone shows how many packets it needs.
        auto alone = std::make_unique<convert::TXMLLabelToScaleFmt>();
        make(*alone);
        // With 45 packets before and 48 after, the label added 3; if it needs 5 alone, 5 > 3 and
        // it is named as incomplete. A label that fitted gives equal counts.
        if (alone->LoadLabelText(i) && alone->ConvertToScaleFormat()
            && alone->PacketCount() > converter->PacketCount() - before)
            notWhole << title;
    }
    if (converter->PacketCount() <= 0)
        return;
    // This only informs: the packets that did fit are still sent after the message is closed.
    if (!notWhole.isEmpty())
        warn(QStringLiteral("一次最多下发48个标签数据包，下列标签未能完整下发：\r\n")
             + notWhole.join(QStringLiteral("\r\n")));

    std::vector<convert::LabelPacket> packets;
    for (int i = 0; i < converter->PacketCount(); ++i)
        packets.push_back(converter->Packet(i));
    // Scale r is shown in row r + 1, below the headings; three scales need four rows.
    grid->setRowCount(static_cast<int>(chosen.size()) + 1);
    setRow(grid, 0, QStringLiteral("IP地址"), QStringLiteral("下发状态"));
    for (std::size_t r = 0; r < chosen.size(); ++r)
        setRow(grid, static_cast<int>(r) + 1, chosen[r].Address, QStringLiteral("-"));
    PageControl1->setCurrentIndex(1);
    // The buttons are locked before the start. As finished is queued, even a very short download
    // unlocks them only after this handler.
    btnDown->setEnabled(false);
    btnReturn->setEnabled(false);
    // If the start fails, the buttons are unlocked here rather than left waiting for a finished
    // signal.
    if (!m_download.start(packets, chosen)) {
        btnDown->setEnabled(true);
        btnReturn->setEnabled(true);
    }
}

// row counts scales from 0, so row 0 writes to grid row 1. Reports for rows beyond the grid are
// dropped.
void TFrmTrans::setStatus(int row, const QString &text)
{
    if (row + 1 < grid->rowCount())
        grid->setItem(row + 1, 1, new QTableWidgetItem(text));
}

// The signal is queued and may arrive when another download is already running; the buttons then
// stay locked.
void TFrmTrans::downloadFinished()
{
    if (m_download.isRunning())
        return;
    btnDown->setEnabled(true);
    btnReturn->setEnabled(true);
}

// The return button and the Escape key both end up here.
void TFrmTrans::reject()
{
    // The workers write into this dialog: it stays until they have ended.
    if (m_download.isRunning())
        return;
    QDialog::reject();
}

// Close events arrive accepted, so ignore is needed to keep the window open.
void TFrmTrans::closeEvent(QCloseEvent *event)
{
    if (m_download.isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace labeldesign::ui
