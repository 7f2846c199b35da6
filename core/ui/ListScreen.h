#pragma once
// The grid of a list screen: a read-only query model fed by one prepared select, with column
// captions and field names kept apart from the query so that they survive every reload.
//
//   ListScreen list(view, DM->conn);
//   list.setColumns({ { "usrname", "用户名" }, { "usrnote", "备注" } });
//   list.setQuery("select id, usrname, usrnote from userinfo where usrname <> :admin",
//                 { { ":admin", name } }, "usrname");
//   list.reload();                       // keeps the current row's key (column "id")
//
// A title click sorts by that column when the column is marked sortable: descending first,
// then alternating; the ORDER BY comes from the column table, never from header text. After
// add, modify, delete and sort the row with the same key is selected again.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QString>
#include <QVariant>

#include <vector>

class QTableView;

namespace grid {

// Roles under which the model reports a column's field name and tag: columns with tag 1
// stay as designed (the column chooser neither offers nor stores them).
constexpr int FieldNameRole = Qt::UserRole + 1;
constexpr int TagRole = Qt::UserRole + 2;

struct Column
{
    QString field; // the result column shown, also the key in the column file
    QString caption; // title of the grid column
    bool sortable = false; // title click sorts by it
    int tag = 0;
};

// The query model of a list: shows only the columns of its table (the key and any other
// selected columns stay readable through record()).
class ListModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    using QSqlQueryModel::QSqlQueryModel;

    void setColumns(std::vector<Column> columns);
    const std::vector<Column> &columns() const { return m_columns; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The query's column behind a grid column (-1 when the query lacks it).
    int sourceColumn(int column) const;
    // A value of a row by the query's field name, shown or not (record(row) would read
    // through the grid columns).
    QVariant fieldValue(int row, const QString &field) const;

private:
    void queryChange() override;

    std::vector<Column> m_columns;
    std::vector<int> m_source;
};

class ListScreen : public QObject
{
    Q_OBJECT

public:
    ListScreen(QTableView *view, QSqlDatabase db, QObject *parent = nullptr);

    void setColumns(std::vector<Column> columns);
    // select without ORDER BY; values bound by name; the default order is an ORDER BY list
    // written by the screen (never user text).
    void setQuery(const QString &select, const QVariantHash &values, const QString &defaultOrder,
                  const QString &keyField = QStringLiteral("id"));
    void setDatabase(QSqlDatabase db) { m_db = db; }

    // Re-runs the query and selects the row whose key was current. False with lastError()
    // when the query failed (the grid is then empty).
    bool reload();
    // Re-runs the query and selects the last row (after an append).
    bool reloadToLast();
    // Empties the grid (a closed dataset).
    void close();

    bool isOpen() const { return m_open; }
    int rowCount() const { return m_model->rowCount(); }
    int currentRow() const;
    QVariant currentKey() const;
    // A value of the current row by field name (also fields not shown).
    QVariant currentValue(const QString &field) const;
    // Selects the row with this key; false when there is none.
    bool selectKey(const QVariant &key);
    void selectRow(int row);
    // Keys of the selected rows, in row order.
    QVariantList selectedKeys() const;

    // Sorts by a grid column as a title click does (ignored for unsortable columns).
    void sortByColumn(int column);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QSqlError lastError() const { return m_error; }
    ListModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

private:
    bool run(const QVariant &keyToSelect, bool toLast);

    QTableView *m_view;
    ListModel *m_model;
    QSqlDatabase m_db;
    QString m_select;
    QVariantHash m_values;
    QString m_defaultOrder;
    QString m_keyField;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_open = false;
    QSqlError m_error;
};

} // namespace grid
