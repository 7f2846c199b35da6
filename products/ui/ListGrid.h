#pragma once
// The grid model of the PLU data files and PLU records screens: a read-only query model fed a
// prepared query, sorted by a title click that re-runs the query with an ORDER BY taken from the
// model's own column table. Beside core's grid::ListModel it shows coded and formatted values as
// display texts (also in print and find), keeps a sort marker per column, lets a filter return to
// the default order, and fetches rows as the grid scrolls (a data file may hold 100 000 PLUs).
// The column chooser and the print preview of core/ui read it through grid::FieldNameRole,
// grid::TagRole and the display role.

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTableView;

namespace products {

struct GridColumn
{
    GridColumn(QString f, QString t, bool s = true, std::function<QString(const QVariant &)> x = {})
        : field(std::move(f)),
          title(std::move(t)),
          sortable(s),
          text(std::move(x))
    {
    }
    QString field; // column of the SELECT (lower case); also the ORDER BY column
    QString title; // "upper|lower" shows in two title rows
    bool sortable = true;
    QString key; // the name in the column file ("Name2"); empty: the field
    int tag = 0; // 1: always shown, not offered by the column chooser
    // Display text of a coded or formatted value; empty: the value as it is.
    std::function<QString(const QVariant &)> text;
};

class ListQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    // select: the statement without ORDER BY; its columns are `columns` in order (plus any
    // hidden columns after them, such as id). defaultOrder: the ORDER BY of a fresh read.
    ListQueryModel(QSqlDatabase db, QList<GridColumn> columns, QObject *parent = nullptr);

    // Reads the rows: `where` is appended to the select, `binds` are its values; the order is
    // the one of the last title sort unless resetOrder. False when the read failed (the grid is
    // then empty); lastError() tells why.
    bool open(const QString &select, const QString &defaultOrder, const QString &where = {},
              const QVariantList &binds = {}, bool resetOrder = true);
    // Runs the last read again with its order.
    bool reload();
    void close()
    {
        clear();
        m_open = false;
    }
    bool isOpen() const { return m_open; }
    // Rows of the read; the model fetches them in batches as the grid scrolls.
    int totalRows() const;

    QVariant value(int row, const QString &field) const;
    int rowOfValue(const QString &field, const QVariant &value);

    const QList<GridColumn> &gridColumns() const { return m_columns; }

    // Title click: sorts by the column. Ascending when the column's marker shows descending,
    // else descending; markers of the other columns stay.
    void sort(int column, Qt::SortOrder order = Qt::DescendingOrder) override;
    // The marker of a column: -1 none, else the Qt::SortOrder shown.
    int marker(int column) const { return m_markers.value(column, -1); }
    QString orderBy() const { return m_order; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool run();

    QSqlDatabase m_db;
    QList<GridColumn> m_columns;
    QString m_select, m_where, m_defaultOrder, m_order;
    QVariantList m_binds;
    QHash<int, int> m_markers;
    bool m_open = false;
};

// A read-only grid: whole-row selection, title clicks sort through the model.
void setupGrid(QTableView *grid, ListQueryModel *model, bool multiSelect);

// The key value of the current row, or an invalid value.
QVariant currentValue(const QTableView *grid, const QString &field);
// Makes the row whose field holds value current (fetching further rows as needed); false when
// there is none.
bool selectValue(QTableView *grid, const QString &field, const QVariant &value);
// Rows of the grid's selection, in ascending order.
QList<int> selectedRowList(const QTableView *grid);

// Reads the rest of the rows (before printing or walking all of them).
void fetchAllRows(QAbstractItemModel *model);

} // namespace products
