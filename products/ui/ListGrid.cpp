/*
 * Keeps the parts of a select statement, joins them into one SQL text and serves the result to a
 * table view. open() stores the parts, and reload() and sort() go through the same run(), so the
 * filter, its bound values and the order survive a re-read. A new result resets the model, and the
 * grid hides the extra columns again on that signal. Rows arrive in batches, so code that searches
 * or walks them all has to fetch further ones first.
 */
#include "products/ui/ListGrid.h"

#include "core/ui/ListScreen.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

namespace products {

ListQueryModel::ListQueryModel(QSqlDatabase db, QList<GridColumn> columns, QObject *parent)
    : QSqlQueryModel(parent),
      m_db(std::move(db)),
      m_columns(std::move(columns))
{
}

bool ListQueryModel::open(const QString &select, const QString &defaultOrder, const QString &where,
                          const QVariantList &binds, bool resetOrder)
{
    m_select = select;
    m_defaultOrder = defaultOrder;
    m_where = where;
    m_binds = binds;
    // With resetOrder false the order of the last title click stays; the default still steps in
    // when no order has been set yet.
    if (resetOrder || m_order.isEmpty())
        m_order = defaultOrder;
    return run();
}

bool ListQueryModel::reload()
{
    // Before the first open() there is no statement to run, so the answer is false. close() keeps
    // the statement, so a reload after it reads the rows again.
    return m_select.isEmpty() ? false : run();
}

bool ListQueryModel::run()
{
    QSqlQuery q(m_db);
    QString sql = m_select;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" where ") + m_where;
    if (!m_order.isEmpty())
        sql += QStringLiteral(" order by ") + m_order;
    bool ok = q.prepare(sql);
    // Values bind by position, so m_binds must follow the order of the question marks in the whole
    // statement, any in the select before those in the where part.
    for (const QVariant &v : std::as_const(m_binds))
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        clear();
        m_open = false;
        return false;
    }
    setQuery(std::move(q));
    m_open = !lastError().isValid();
    return m_open;
}

int ListQueryModel::totalRows() const
{
    if (!m_open)
        return 0;
    // A driver that can't tell the size of a result gives -1; the count then covers just the rows
    // fetched so far and grows as the grid scrolls.
    const int size = query().size();
    return size >= 0 ? size : rowCount();
}

QVariant ListQueryModel::value(int row, const QString &field) const
{
    return record(row).value(field);
}

int ListQueryModel::rowOfValue(const QString &field, const QVariant &value)
{
    const int column = record().indexOf(field);
    if (column < 0 || !value.isValid())
        return -1;
    for (int row = 0;; ++row) {
        // rowCount() covers loaded rows only, so the next batch is pulled in when the search
        // reaches the end of the current one. A match near the top costs no further fetching,
        // while a missing value loads the whole result.
        while (row >= rowCount() && canFetchMore())
            fetchMore();
        if (row >= rowCount())
            return -1;
        if (QSqlQueryModel::data(index(row, column)) == value)
            return row;
    }
}

void ListQueryModel::sort(int column, Qt::SortOrder)
{
    if (column < 0 || column >= m_columns.size() || !m_columns[column].sortable)
        return;
    // A column without a marker counts as not descending, so its first click sorts descending, the
    // second ascending, and so on. The order argument plays no part.
    const bool ascending = marker(column) == Qt::DescendingOrder;
    m_markers[column] = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The field comes from the column table, never from the header text; ties keep the
    // default order so equal values list the same way each time.
    m_order = m_columns[column].field
            + (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    // With field price and default order id this gives "price desc, id". A default that is just
    // the clicked field is left out, as it would name the same column twice.
    if (!m_defaultOrder.isEmpty() && m_defaultOrder != m_columns[column].field)
        m_order += QStringLiteral(", ") + m_defaultOrder;
    run();
}

QVariant ListQueryModel::data(const QModelIndex &index, int role) const
{
    const QVariant v =
            QSqlQueryModel::data(index, role == Qt::DisplayRole ? Qt::DisplayRole : role);
    // A column's own text function wins over the date format below and receives the raw value.
    // Hidden columns lie past the column table, so the range check has to come before the look-up.
    if (role == Qt::DisplayRole && index.column() < m_columns.size()
        && m_columns[index.column()].text)
        return m_columns[index.column()].text(QSqlQueryModel::data(index, Qt::EditRole));
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v;
}

QVariant ListQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        const GridColumn &c = m_columns[section];
        switch (role) {
        case Qt::DisplayRole:
            return QString(c.title).replace(u'|', u'\n');
        case grid::FieldNameRole:
            return c.key.isEmpty() ? c.field : c.key;
        case grid::TagRole:
            return c.tag;
        default:
            break;
        }
    }
    // The key columns after the grid's own (id, filenr) stay hidden: never offered for choice.
    if (orientation == Qt::Horizontal && section >= m_columns.size() && role == grid::TagRole)
        return 1;
    return QSqlQueryModel::headerData(section, orientation, role);
}

void setupGrid(QTableView *grid, ListQueryModel *model, bool multiSelect)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, model, [grid, model](int section) {
        model->sort(section);
        const int m = model->marker(section);
        // A column that can't be sorted has no marker, so a click on it leaves the sort arrow
        // where it was.
        if (m >= 0) {
            grid->horizontalHeader()->setSortIndicatorShown(true);
            grid->horizontalHeader()->setSortIndicator(section, Qt::SortOrder(m));
        }
    });
    for (int c = int(model->gridColumns().size()); c < model->columnCount(); ++c)
        grid->setColumnHidden(c, true);
    // A grid set up before the first open() has no columns to hide yet, so the hiding is repeated
    // after each reset, when the columns of the new result are known.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid, model] {
        for (int c = int(model->gridColumns().size()); c < model->columnCount(); ++c)
            grid->setColumnHidden(c, true);
    });
}

QVariant currentValue(const QTableView *grid, const QString &field)
{
    auto *model = qobject_cast<ListQueryModel *>(grid->model());
    const QModelIndex current = grid->currentIndex();
    if (!model || !current.isValid())
        return {};
    return model->value(current.row(), field);
}

bool selectValue(QTableView *grid, const QString &field, const QVariant &value)
{
    auto *model = qobject_cast<ListQueryModel *>(grid->model());
    if (!model)
        return false;
    const int row = model->rowOfValue(field, value);
    if (row < 0)
        return false;
    grid->setCurrentIndex(model->index(row, 0));
    // Replaces whatever was selected with this one whole row, also in a multi-select grid.
    grid->selectionModel()->select(model->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(model->index(row, 0));
    return true;
}

QList<int> selectedRowList(const QTableView *grid)
{
    QList<int> rows;
    if (!grid->selectionModel())
        return rows;
    const QModelIndexList list = grid->selectionModel()->selectedRows();
    for (const QModelIndex &i : list)
        rows << i.row();
    // The selection model promises no row order, so the ascending order is made here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void fetchAllRows(QAbstractItemModel *model)
{
    while (model->canFetchMore({}))
        model->fetchMore({});
}

} // namespace products
