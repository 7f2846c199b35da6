#include "core/ui/ListScreen.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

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

int ListModel::columnOf(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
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
    if (role == Qt::TextAlignmentRole && m_alignment)
        return int(m_alignment);
    const int src = sourceColumn(index.column());
    if (src < 0)
        return QVariant();
    const QModelIndex source = createIndex(index.row(), src);
    if (role != Qt::DisplayRole)
        return QSqlQueryModel::data(source, role);
    const QVariant v = QSqlQueryModel::data(source, Qt::EditRole);
    const Column &c = m_columns[size_t(index.column())];
    if (c.text)
        return c.text(v);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v;
}

QVariant ListModel::fieldValue(int row, const QString &field) const
{
    const int src = record().indexOf(field);
    if (src < 0 || row < 0 || row >= totalRows())
        return QVariant();
    return QSqlQueryModel::data(createIndex(row, src), Qt::EditRole);
}

int ListModel::rowOf(const QString &field, const QVariant &value) const
{
    const int src = record().indexOf(field);
    if (src < 0 || !value.isValid())
        return -1;
    // Rows not fetched yet are read as the search goes.
    const int rows = totalRows();
    for (int row = 0; row < rows; ++row) {
        if (QSqlQueryModel::data(createIndex(row, src), Qt::EditRole) == value)
            return row;
    }
    return -1;
}

bool ListModel::canFetchMore(const QModelIndex &parent) const
{
    return query().isActive() && QSqlQueryModel::canFetchMore(parent);
}

int ListModel::totalRows() const
{
    const int size = query().size();
    return size >= 0 ? size : rowCount();
}

void ListModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_columns.empty() || section < 0
        || section >= int(m_columns.size()))
        return QSqlQueryModel::headerData(section, orientation, role);
    const Column &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString(c.caption).replace(u'|', u'\n');
    case FieldNameRole:
        return c.field;
    case TagRole:
        return c.hidden ? 1 : c.tag;
    default:
        return QSqlQueryModel::headerData(section, orientation, role);
    }
}

QLabel *addCountFooter(QBoxLayout *layout, QWidget *parent)
{
    auto *footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("小计"), parent));
    auto *count = form::named(new QLabel(parent), "lblCount");
    footer->addWidget(count);
    footer->addStretch();
    layout->addLayout(footer);
    return count;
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
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_titleSort)
            sortByColumn(column);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListScreen::hideColumns);
}

void ListScreen::setColumns(std::vector<Column> columns)
{
    m_model->setColumns(std::move(columns));
}

void ListScreen::hideColumns()
{
    // Only the columns that are never shown: the column chooser decides on the others.
    const std::vector<Column> &columns = m_model->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].hidden)
            m_view->setColumnHidden(int(i), true);
    }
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
    return run(Select::KeyOrFirst, currentKey());
}

bool ListScreen::reload(const QVariant &key)
{
    return run(Select::KeyOrFirst, key);
}

bool ListScreen::open(const QVariant &key)
{
    return run(Select::Key, key);
}

bool ListScreen::reloadToLast()
{
    return run(Select::Last, QVariant());
}

bool ListScreen::reloadToRow(int row)
{
    const bool ok = run(Select::Key, QVariant());
    selectRow(std::min(std::max(row, 0), rowCount() - 1));
    return ok;
}

void ListScreen::close()
{
    m_model->clear();
    m_model->setColumns(m_model->columns());
    m_open = false;
}

bool ListScreen::run(Select how, const QVariant &key)
{
    QString sql = m_select;
    QString order = m_defaultOrder;
    if (m_sortColumn >= 0 && m_sortColumn < int(m_model->columns().size())) {
        // Ties keep the tie order so that equal values list the same way each time.
        const QString &field = m_model->columns()[size_t(m_sortColumn)].field;
        const QString ties = m_tieOrder.isEmpty() ? m_defaultOrder : m_tieOrder;
        order = field
                + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" desc")
                                                      : QStringLiteral(" asc"));
        if (!ties.isEmpty() && ties != field)
            order += QStringLiteral(", ") + ties;
    }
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
    if (ok) {
        m_error = QSqlError();
        m_model->setQuery(std::move(q));
        m_open = true;
    } else {
        m_error = q.lastError();
        close();
        m_model->setLastError(m_error);
        qWarning().noquote() << "list read failed:" << m_error.text();
        if (m_databaseMessage)
            msg::show(QStringLiteral("系统数据库访问失败，请在检查后重试！！"), msg::Caption,
                      msg::MB_ICONWARNING);
    }
    if (m_countLabel)
        m_countLabel->setText(QString::number(rowCount()));
    if (!ok)
        return false;
    if (how == Select::Last)
        selectRow(rowCount() - 1);
    else if (!selectKey(key) && how == Select::KeyOrFirst)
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
    return m_model->fieldValue(currentRow(), field);
}

bool ListScreen::selectKey(const QVariant &key)
{
    const int row = m_model->rowOf(m_keyField, key);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void ListScreen::selectRow(int row)
{
    if (row < 0 || row >= rowCount() || m_model->columnCount() == 0) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    while (row >= m_model->rowCount() && m_model->canFetchMore())
        m_model->fetchMore();
    // The first column shown (a key column may come first, hidden).
    int column = 0;
    while (column + 1 < m_model->columnCount() && m_view->isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, column);
    m_view->setCurrentIndex(index);
    m_view->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

QList<int> ListScreen::selectedRows() const
{
    QList<int> rows;
    if (!m_view->selectionModel())
        return rows;
    const QModelIndexList list = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &i : list)
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariantList ListScreen::selectedKeys() const
{
    QVariantList keys;
    for (int row : selectedRows())
        keys << m_model->fieldValue(row, m_keyField);
    return keys;
}

void ListScreen::sortByColumn(int column)
{
    if (column < 0 || column >= int(m_model->columns().size())
        || !m_model->columns()[size_t(column)].sortable)
        return;
    // Each column keeps its marker: a column shown descending turns ascending, any other
    // starts descending.
    m_sortOrder = m_markers.value(column, Qt::AscendingOrder) == Qt::DescendingOrder
            ? Qt::AscendingOrder
            : Qt::DescendingOrder;
    m_markers[column] = m_sortOrder;
    m_sortColumn = column;
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(column, m_sortOrder);
    reload();
}

} // namespace grid
