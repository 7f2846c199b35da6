/*
 * Keeps a SELECT and a chosen order, and builds the full statement anew on each reload. Sorting
 * stores the order and reloads, so later reloads keep it. Raw values are read past the display
 * function, which lets callers find rows by id whatever the cells show. The listgrid functions
 * connect such a model to a view, its title clicks and its row count.
 */
#include "transfer/ui/SortableQueryModel.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

SortableQueryModel::SortableQueryModel(QSqlDatabase db, QString select, QList<Column> columns,
                                       QString defaultOrder, QObject *parent)
    : QSqlQueryModel(parent),
      m_db(std::move(db)),
      m_select(std::move(select)),
      m_columns(std::move(columns)),
      m_defaultOrder(std::move(defaultOrder))
{
}

bool SortableQueryModel::reload()
{
    // The order comes from the model's own column list; a second key keeps equal values in a
    // stable order between reloads.
    QString order = m_defaultOrder;
    // Until a title is chosen the column is -1 and the default order stands. A column named
    // scaleno, descending, gives "order by scaleno desc, id".
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
        order = m_columns[m_sortColumn].name
                + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" desc") : QString());
    QSqlQuery q(m_db);
    m_error.clear();
    if (!q.exec(m_select + QStringLiteral(" order by ") + order + QStringLiteral(", id"))) {
        // The model never received this failed query, so its own lastError would not show the
        // reason.
        m_error = q.lastError().text();
        clear();
        return false;
    }
    setQuery(std::move(q));
    // The base model loads rows in portions; without this loop rowCount and rowOfId would miss the
    // rows not yet loaded.
    while (canFetchMore())
        fetchMore();
    // Titles can be set only on columns that exist, so this follows the query; clear() after a
    // failure also drops them.
    for (int i = 0; i < m_columns.size(); ++i)
        setHeaderData(i, Qt::Horizontal, m_columns[i].title);
    return !lastError().isValid();
}

void SortableQueryModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the list changes nothing and runs no query.
    if (column < 0 || column >= m_columns.size())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    reload();
}

int SortableQueryModel::columnOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant SortableQueryModel::rawValue(int row, const QString &name) const
{
    // Searches the query's own fields, so a field without an entry in the column list is found
    // too.
    const int c = record().indexOf(name.toLower());
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    return QSqlQueryModel::data(index(row, c), Qt::EditRole);
}

// Returns 0 when the row is out of range or has no id, so 0 cannot be told from a real id of 0.
int SortableQueryModel::idAt(int row) const
{
    const QVariant v = rawValue(row, QStringLiteral("id"));
    return v.isValid() ? v.toInt() : 0;
}

int SortableQueryModel::rowOfId(int id) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (idAt(r) == id)
            return r;
    }
    return -1;
}

QVariant SortableQueryModel::data(const QModelIndex &index, int role) const
{
    // The display role is fetched as the edit role, so the display function receives the raw value
    // and not a formatted text.
    const QVariant v = QSqlQueryModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && m_display)
        return m_display(index.column(), v);
    return v;
}

namespace listgrid {

void setupGrid(QTableView *grid, SortableQueryModel *model, QAbstractItemView::SelectionMode mode)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(mode);
}

QLabel *addCountFooter(QBoxLayout *layout, QWidget *parent)
{
    auto *footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("小计"), parent));
    auto *count = new QLabel(parent);
    count->setObjectName(QStringLiteral("lblCount"));
    footer->addWidget(count);
    footer->addStretch();
    layout->addLayout(footer);
    return count;
}

void showRow(QTableView *grid, SortableQueryModel *model, int row, QLabel *count)
{
    // Hiding works only on a column that exists, so it is done here, after the load.
    grid->setColumnHidden(0, true);
    const int rows = model->rowCount();
    // With 5 rows, row 7 becomes 4 and row -2 becomes 0. With no rows the result is -1, and no row
    // is made current.
    row = std::min(std::max(row, 0), rows - 1);
    if (row >= 0)
        grid->setCurrentIndex(model->index(row, 1));
    count->setText(QString::number(rows));
}

void sortByTitle(QTableView *grid, SortableQueryModel *model, QHash<int, Qt::SortOrder> &markers,
                 int column)
{
    // A column without a marker counts as ascending, so its first click turns to descending.
    const Qt::SortOrder order = markers.value(column, Qt::AscendingOrder) == Qt::DescendingOrder
            ? Qt::AscendingOrder
            : Qt::DescendingOrder;
    markers[column] = order;
    // This runs the query again and resets the model, so the view loses its current row.
    model->sort(column, order);
    grid->horizontalHeader()->setSortIndicator(column, order);
    grid->horizontalHeader()->setSortIndicatorShown(true);
}

} // namespace listgrid
