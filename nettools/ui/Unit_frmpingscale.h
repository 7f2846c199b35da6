#pragma once
// TFrmPingScale, the online check tab: the registered scales with their shared tick
// (SelFlag), and for each ticked one whether it answers a ping and what its MAC address says
// about it. Statuses live in memory only, one per scale number, and the grid shows them once
// a second.

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TDM;

// The registry rows of the tab: tick, number, address and the computed status column.
class PingScaleModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColSel, ColScaleNo, ColScaleIp, ColStatus, ColumnCount };
    struct Row
    {
        int id = 0;
        int selFlag = 0;
        int scaleNo = 0;
        QString scaleIp;
    };

    PingScaleModel(TDM &dm, const QVector<QString> &statusSlots, QObject *parent);

    bool load(); // false (and no rows) on a database error
    void clear();
    const QVector<Row> &rows() const { return m_rows; }
    void statusChanged(); // repaints the status column

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TDM &m_dm;
    const QVector<QString> &m_slots;
    QVector<Row> m_rows;
};

class TFrmPingScale : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPingScale(TDM &dm, QWidget *parent = nullptr);
    ~TFrmPingScale() override;

    // Whether this process may send ICMP echoes (tests replace it).
    static void SetIcmpCheck(std::function<bool()> check);
    static inline const QString NoIcmpText =
            QStringLiteral("本程序没有发送ICMP(ping)的权限，无法检测在线状态！");

    QCheckBox *chkSelAll;
    QPushButton *btnRefresh;
    QPushButton *btnPingAll;
    QTableView *grid1;
    QTimer *Timer1;
    QVector<QString> StatusSlots;

    PingScaleModel *Model() const { return m_model; }
    int RunningChecks() const;

private:
    void btnRefreshClick();
    void chkSelAllClick();
    void btnPingAllClick();
    void grid1TitleBtnClick(int column);
    void ReportStatus(int scaleNo, const QString &text);
    void clearSlots();
    int currentSourceRow() const;
    void selectSourceRow(int row);

    TDM &m_dm;
    PingScaleModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QHash<int, Qt::SortOrder> m_markers;
};
