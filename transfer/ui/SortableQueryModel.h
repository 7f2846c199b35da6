#pragma once
// A read-only list over one SELECT, as the list screens show it: the rows come from a prepared
// query, a click on a column title re-runs it with an ORDER BY taken from the model's own column
// list (never from header text), and the current row is found again by its id after a reload.

#include <QAbstractItemView>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QLabel;
class QTableView;
class QWidget;

class SortableQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString name; // column of the SELECT, lower case
        QString title;
    };

    // select: the statement without ORDER BY; its first column must be the row's id.
    // defaultOrder: the name of the column that orders the list until a title is clicked.
    SortableQueryModel(QSqlDatabase db, QString select, QList<Column> columns, QString defaultOrder,
                       QObject *parent = nullptr);

    // Display text of a cell; the raw value stays available under Qt::EditRole.
    using Display = std::function<QVariant(int column, const QVariant &value)>;
    void setDisplay(Display display) { m_display = std::move(display); }

    // Re-runs the query with the current order. False (and an empty list) on a database error,
    // whose text lastErrorText() keeps.
    bool reload();
    // Orders by a column (an index into the column list) and re-runs the query.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int columnOf(const QString &name) const;
    QVariant rawValue(int row, const QString &name) const;
    int idAt(int row) const;
    int rowOfId(int id) const;
    QString lastErrorText() const { return m_error; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QSqlDatabase m_db;
    QString m_select;
    QList<Column> m_columns;
    QString m_defaultOrder;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    Display m_display;
    QString m_error;
};

// What the list screens over a SortableQueryModel share: the read-only grid, its "小计" footer,
// the current row after a reload and the title-click order.
namespace listgrid {

// A read-only grid over the model that selects whole rows.
void setupGrid(QTableView *grid, SortableQueryModel *model,
               QAbstractItemView::SelectionMode mode);
// Adds the footer "小计" with the row count label (lblCount) to layout; returns the label.
QLabel *addCountFooter(QBoxLayout *layout, QWidget *parent);
// After a reload: keeps the id column hidden, makes `row` current (the last row when it is past
// the end, the first when it is negative) and writes the row count into `count`.
void showRow(QTableView *grid, SortableQueryModel *model, int row, QLabel *count);
// A title click: the first click on a column sorts descending, the next ascending, and so on;
// the markers of the other columns stay. The caller reloads and reselects.
void sortByTitle(QTableView *grid, SortableQueryModel *model, QHash<int, Qt::SortOrder> &markers,
                 int column);

} // namespace listgrid
