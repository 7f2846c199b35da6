#include "core/ui/ListScreen.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

namespace grid {

void ListModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    queryChange();
    endResetModel();
}

void ListModel::queryChange()
{
    m_source.clear();
    const QSqlRecord rec = record();
    for (const Column &c : m_columns)
        m_source.push_back(rec.indexOf(c.field));
}

int ListModel::sourceColumn(int column) const
{
    if (m_columns.empty())
        return column;
    if (column < 0 || column >= int(m_source.size()))
        return -1;
    return m_source[size_t(column)];
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.empty() ? QSqlQueryModel::columnCount(parent) : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || m_columns.empty())
        return QSqlQueryModel::data(index, role);
    const int src = sourceColumn(index.column());
    if (src < 0)
        return QVariant();
    return QSqlQueryModel::data(createIndex(index.row(), src), role);
}

QVariant ListModel::fieldValue(int row, const QString &field) const
{
    const int src = record().indexOf(field);
    if (src < 0 || row < 0 || row >= rowCount())
        return QVariant();
    return QSqlQueryModel::data(createIndex(row, src), Qt::EditRole);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_columns.empty() || section < 0
        || section >= int(m_columns.size()))
        return QSqlQueryModel::headerData(section, orientation, role);
    const Column &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case FieldNameRole:
        return c.field;
    case TagRole:
        return c.tag;
    default:
        return QSqlQueryModel::headerData(section, orientation, role);
    }
}

ListScreen::ListScreen(QTableView *view, QSqlDatabase db, QObject *parent)
    : QObject(parent),
      m_view(view),
      m_model(new ListModel(this)),
      m_db(db)
{
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setSectionsClickable(true);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ListScreen::sortByColumn);
}

void ListScreen::setColumns(std::vector<Column> columns)
{
    m_model->setColumns(std::move(columns));
}

void ListScreen::setQuery(const QString &select, const QVariantHash &values,
                          const QString &defaultOrder, const QString &keyField)
{
    m_select = select;
    m_values = values;
    m_defaultOrder = defaultOrder;
    m_keyField = keyField;
}

bool ListScreen::reload()
{
    return run(currentKey(), false);
}

bool ListScreen::reloadToLast()
{
    return run(QVariant(), true);
}

void ListScreen::close()
{
    m_model->clear();
    m_model->setColumns(m_model->columns());
    m_open = false;
}

bool ListScreen::run(const QVariant &keyToSelect, bool toLast)
{
    QString sql = m_select;
    QString order;
    if (m_sortColumn >= 0 && m_sortColumn < int(m_model->columns().size()))
        order = m_model->columns()[size_t(m_sortColumn)].field
                + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" desc")
                                                      : QStringLiteral(" asc"));
    if (!m_defaultOrder.isEmpty())
        order += (order.isEmpty() ? QString() : QStringLiteral(", ")) + m_defaultOrder;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;

    QSqlQuery q(m_db);
    q.setForwardOnly(false);
    bool ok = q.prepare(sql);
    if (ok) {
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            q.bindValue(it.key(), it.value());
        ok = q.exec();
    }
    if (!ok) {
        m_error = q.lastError();
        close();
        return false;
    }
    m_error = QSqlError();
    m_model->setQuery(std::move(q));
    while (m_model->canFetchMore())
        m_model->fetchMore();
    m_open = true;
    if (toLast)
        selectRow(m_model->rowCount() - 1);
    else if (!keyToSelect.isValid() || !selectKey(keyToSelect))
        selectRow(0);
    return true;
}

int ListScreen::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

QVariant ListScreen::currentKey() const
{
    return currentValue(m_keyField);
}

QVariant ListScreen::currentValue(const QString &field) const
{
    const int row = currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return QVariant();
    return m_model->fieldValue(row, field);
}

bool ListScreen::selectKey(const QVariant &key)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->fieldValue(row, m_keyField) == key) {
            selectRow(row);
            return true;
        }
    }
    return false;
}

void ListScreen::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, 0));
    m_view->selectRow(row);
}

QVariantList ListScreen::selectedKeys() const
{
    QVariantList keys;
    if (!m_view->selectionModel())
        return keys;
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : rows)
        keys << m_model->fieldValue(i.row(), m_keyField);
    return keys;
}

void ListScreen::sortByColumn(int column)
{
    if (column < 0 || column >= int(m_model->columns().size())
        || !m_model->columns()[size_t(column)].sortable)
        return;
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    else
        m_sortOrder = Qt::DescendingOrder;
    m_sortColumn = column;
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(column, m_sortOrder);
    reload();
}

} // namespace grid
