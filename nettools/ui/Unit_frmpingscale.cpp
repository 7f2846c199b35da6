/*
 * Shows the registered scales in a sortable grid and pings the ticked ones, each in its own
 * thread. Rows are loaded from scaleinfo into PingScaleModel, a proxy sorts them, and ticks are
 * written straight back to the table. Check results arrive as queued signals and are stored in
 * StatusSlots under the scale number, not the row, so sorting cannot mix them up. A one-second
 * timer then makes the grid read the status column again. Loading must come before checking,
 * because the check works from the rows in memory.
 */
#include "nettools/ui/Unit_frmpingscale.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "nettools/check/Unit_pingscalethread.h"
#include "transfer/net/MyPing.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the valid scale numbers 0 to 256, since the number itself is the index into StatusSlots.
constexpr int kSlots = 257;

// Holds the ICMP test in one function-level static, so a replacement applies to every frame in the
// process. The default only tries to open a transport and drops it again at once.
std::function<bool()> &icmpCheck()
{
    static std::function<bool()> check = [] {
        return transfer::net::IcmpTransport::openDefault() != nullptr;
    };
    return check;
}

} // namespace

PingScaleModel::PingScaleModel(TDM &dm, const QVector<QString> &statusSlots, QObject *parent)
    : QAbstractTableModel(parent),
      m_dm(dm),
      m_slots(statusSlots)
{
}

// Rebuilds the rows inside a model reset, which also makes views drop their current index. If the
// query fails, the list ends up empty and the result is false.
bool PingScaleModel::load()
{
    beginResetModel();
    m_rows.clear();
    QSqlQuery q(m_dm.conn);
    const bool ok = q.exec(
            QStringLiteral("select id, selflag, scaleno, scaleip from scaleinfo order by scaleno"));
    while (ok && q.next())
        m_rows.push_back({ q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                           q.value(3).toString() });
    endResetModel();
    return ok;
}

void PingScaleModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void PingScaleModel::statusChanged()
{
    // With no rows the last index would be row -1, so nothing is emitted.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ColStatus), index(rowCount() - 1, ColStatus));
}

int PingScaleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PingScaleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The scale number is returned as an int, so the proxy sorts 2 before 10. The address is text, so
// an address ending in .10 sorts before the same one ending in .9. A scale number outside the
// slots gets an empty status instead of an out-of-range read.
QVariant PingScaleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &r = m_rows[index.row()];
    if (role == Qt::TextAlignmentRole && index.column() != ColStatus)
        return int(Qt::AlignCenter);
    if (index.column() == ColSel)
        return role == Qt::CheckStateRole ? QVariant(r.selFlag == 1 ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case ColScaleNo:
        return r.scaleNo;
    case ColScaleIp:
        return r.scaleIp;
    case ColStatus:
        return r.scaleNo >= 0 && r.scaleNo < m_slots.size() ? m_slots[r.scaleNo] : QString();
    default:
        return {};
    }
}

bool PingScaleModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColSel || role != Qt::CheckStateRole)
        return false;
    Row &r = m_rows[index.row()];
    // A check box edit delivers Qt::Checked, which is 2, while the table stores 1 for a tick.
    const int flag = value.toInt() == Qt::Checked ? 1 : 0;
    // The tick is the registry's own, shared with the scale chooser: it is stored at once.
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update scaleinfo set selflag = ? where id = ?"));
    q.addBindValue(flag);
    q.addBindValue(r.id);
    // The row in memory changes only after the update succeeded, so a failed write leaves the old
    // tick showing.
    if (!q.exec())
        return false;
    r.selFlag = flag;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PingScaleModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColSel)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PingScaleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *titles[] = { "选中", "秤号", "秤IP", "在线状态" };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

TFrmPingScale::TFrmPingScale(TDM &dm, QWidget *parent)
    : QWidget(parent),
      StatusSlots(kSlots),
      m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPingScale"));
    chkSelAll = form::check(this, "chkSelAll", QStringLiteral("全选"));
    btnRefresh = form::button(this, "btnRefresh", QStringLiteral("刷新秤列表"));
    btnPingAll = form::button(this, "btnPingAll", QStringLiteral("检测"));
    grid1 = form::named(new QTableView(this), "grid1");
    m_model = new PingScaleModel(dm, StatusSlots, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);
    grid1->setModel(m_proxy);
    grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    grid1->verticalHeader()->hide();
    grid1->horizontalHeader()->setSectionsClickable(true);
    const int widths[] = { 55, 51, 97, 371 };
    // The widths can only be set once the model is attached, because the header has no sections
    // before that.
    for (int c = 0; c < PingScaleModel::ColumnCount; ++c)
        grid1->setColumnWidth(c, widths[c]);
    Timer1 = form::named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);

    auto *top = new QHBoxLayout;
    top->addWidget(chkSelAll);
    top->addWidget(btnRefresh);
    top->addWidget(btnPingAll);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid1, 1);

    connect(btnRefresh, &QPushButton::clicked, this, &TFrmPingScale::btnRefreshClick);
    connect(chkSelAll, &QCheckBox::clicked, this, &TFrmPingScale::chkSelAllClick);
    connect(btnPingAll, &QPushButton::clicked, this, &TFrmPingScale::btnPingAllClick);
    connect(grid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmPingScale::grid1TitleBtnClick);
    // ReportStatus stores text without notifying the view, so this tick is what brings a result on
    // screen, up to about a second later.
    connect(Timer1, &QTimer::timeout, m_model, &PingScaleModel::statusChanged);
    Timer1->start();

    // The first load goes through the refresh, so creating the frame also clears the ticks stored
    // in the registry.
    btnRefreshClick();
}

// Checks still running end within the ping's one second; the frame waits for them.
TFrmPingScale::~TFrmPingScale()
{
    for (TPingScaleThread *t : findChildren<TPingScaleThread *>(Qt::FindDirectChildrenOnly)) {
        // Cuts the thread's signals to this frame before waiting, so no further result is
        // delivered to it. The wait is needed because the threads are children of the frame, and
        // destroying a QThread that still runs aborts the program.
        disconnect(t, nullptr, this, nullptr);
        t->wait();
    }
}

// An empty function restores the default test.
void TFrmPingScale::SetIcmpCheck(std::function<bool()> check)
{
    icmpCheck() = check ? std::move(check)
                        : [] { return transfer::net::IcmpTransport::openDefault() != nullptr; };
}

// Finished threads remain children until their deferred deletion runs, so they are skipped by
// state and not just counted.
int TFrmPingScale::RunningChecks() const
{
    int n = 0;
    for (TPingScaleThread *t : findChildren<TPingScaleThread *>(Qt::FindDirectChildrenOnly))
        n += t->isFinished() ? 0 : 1;
    return n;
}

void TFrmPingScale::clearSlots()
{
    for (int i = 0; i < kSlots - 1; ++i)
        StatusSlots[i].clear();
}

// Translates the grid's sorted position into a model row, or -1 when nothing is current.
int TFrmPingScale::currentSourceRow() const
{
    const QModelIndex i = m_proxy->mapToSource(grid1->currentIndex());
    return i.isValid() ? i.row() : -1;
}

void TFrmPingScale::selectSourceRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    grid1->setCurrentIndex(m_proxy->mapFromSource(m_model->index(row, PingScaleModel::ColScaleNo)));
}

void TFrmPingScale::btnRefreshClick()
{
    // setChecked does not emit clicked, so chkSelAllClick does not run from here.
    chkSelAll->setChecked(false);
    QSqlQuery q(m_dm.conn);
    q.exec(QStringLiteral("update scaleinfo set selflag = 0"));
    // A list that cannot be read stays empty; the check then has nothing to do.
    if (!m_model->load())
        m_model->clear();
    clearSlots();
    m_model->statusChanged();
}

void TFrmPingScale::chkSelAllClick()
{
    // The reload resets the model and loses the current cell, so its row is remembered first. It
    // is a source row, which the grid's sort order does not affect.
    const int row = currentSourceRow();
    const int v = chkSelAll->isChecked() ? 1 : 0;
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update scaleinfo set selflag = ? where selflag <> ?"));
    q.addBindValue(v);
    q.addBindValue(v);
    q.exec();
    m_model->load();
    if (row > 0)
        selectSourceRow(row);
}

void TFrmPingScale::btnPingAllClick()
{
    if (m_model->rows().isEmpty())
        return;
    if (!icmpCheck()()) {
        msg::show(NoIcmpText, msg::Caption, msg::WarningBox);
        return;
    }
    btnPingAll->setEnabled(false);
    clearSlots();
    // Uses the ticks held in memory. A tick changed elsewhere in the table counts only after the
    // next load.
    for (const PingScaleModel::Row &r : m_model->rows()) {
        if (r.selFlag != 1)
            continue;
        // The frame must be the direct parent, as RunningChecks and the destructor find the
        // threads among its direct children.
        auto *t = new TPingScaleThread(m_dm, r.scaleIp, r.scaleNo, this);
        // Queued delivery runs ReportStatus in the frame's thread, so the workers never write
        // StatusSlots themselves.
        connect(t, &TPingScaleThread::ReportStatus, this, &TFrmPingScale::ReportStatus,
                Qt::QueuedConnection);
        connect(t, &QThread::finished, t, &QObject::deleteLater);
        t->start();
    }
    m_model->statusChanged();
    // The button returns once the threads are started, without waiting for their results.
    btnPingAll->setEnabled(true);
}

void TFrmPingScale::ReportStatus(int scaleNo, const QString &text)
{
    if (scaleNo >= 0 && scaleNo < kSlots)
        StatusSlots[scaleNo] = text;
}

void TFrmPingScale::grid1TitleBtnClick(int column)
{
    if (column == PingScaleModel::ColSel)
        return;
    // The first click sorts descending, further clicks alternate. The status column is no
    // table column: the proxy sorts it like the others.
    const Qt::SortOrder order = m_markers.value(column, Qt::AscendingOrder) == Qt::DescendingOrder
            ? Qt::AscendingOrder
            : Qt::DescendingOrder;
    m_markers[column] = order;
    m_proxy->sort(column, order);
    grid1->horizontalHeader()->setSortIndicatorShown(true);
    grid1->horizontalHeader()->setSortIndicator(column, order);
}
