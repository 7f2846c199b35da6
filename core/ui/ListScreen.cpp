/*
 * Shows the result of a select in a table view, read either as one query or page by page.
 * ListScreen keeps the select, its order and its key; setQuery stores them, and each reload goes
 * through run, which reads the data and then puts the selection back. ListModel holds the rows:
 * while m_pages is set they come from its page cache and the base class stays empty, otherwise
 * from QSqlQueryModel. A paged read starts with the first page, counts the rows later and loads
 * other pages when a row of theirs is asked for, starting from a nearby cached page where that is
 * cheaper. The layout functions stack buttons, list and count label on a page.
 */
#include "core/ui/ListScreen.h"

#include "core/base/ShowMsg.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cstdlib>

namespace grid {

// A paged read: the select, its order and the pages read so far.
struct ListModel::Pages
{
    QSqlDatabase db;
    // The select is wrapped as a derived table, so that conditions, orders and counts can be put
    // around it without touching its text; its fields are then addressed as t.field.
    QString from; // " from (select) t"
    // Bound again for each statement of this read, since each one contains the select.
    QVariantHash values;
    std::vector<OrderTerm> order;
    // Where a cached row holds its order values; loadPage takes the boundary for reading on from
    // these positions.
    std::vector<int> orderColumns; // the order's fields in the select
    // At least 1 once opened. Page p begins at row p * pageRows.
    int pageRows = 0;
    int total = -1; // -1: not counted yet
    int shown = 0; // rows shown until the count comes
    // Keeps repeated painting from queueing the count more than once.
    bool countAsked = false;
    // While set, no rows may be inserted: totalRows leaves the count out and fetchMore puts it
    // off.
    bool resetting = false; // the reset of the first page is being announced
    bool counting = false; // the rows counted are being announced
    // The select's fields, kept here because the base model has no query during a paged read.
    QSqlRecord record;
    // By page number. An empty list marks a page that gave no rows or could not be read.
    QHash<int, QList<QVariantList>> cache;
};

namespace {

// Pages kept in memory; a page far from the one the grid reads gives way.
constexpr int CachedPages = 64;

// A bound value as text PostgreSQL reads back exactly: date-times without a zone, as the
// columns hold them, numbers in their shortest exact form.
QVariant boundText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs);
    default:
        return v.toString();
    }
}

// Reversing flips each term: "a asc, id desc" becomes "t.a desc, t.id asc". PostgreSQL's default
// place for NULL flips along with it, so the reversed read is the exact mirror of the list.
QString orderSql(const std::vector<OrderTerm> &order, bool reversed)
{
    QStringList terms;
    for (const OrderTerm &t : order)
        terms << QStringLiteral("t.") + t.field
                        + (t.descending != reversed ? QStringLiteral(" desc")
                                                    : QStringLiteral(" asc"));
    return terms.join(QStringLiteral(", "));
}

// The condition "comes after the boundary row" in this order (reversed: before it), with the
// boundary's values bound. NULL sorts last ascending and first descending, as PostgreSQL puts it.
QString afterRow(const std::vector<OrderTerm> &order, const QVariantList &boundary, bool reversed,
                 QVariantHash &binds)
{
    // The name comes from the number of values bound so far, the select's own included, so each
    // new one differs: with two values present the next are :grid_v2 and :grid_v3. The select
    // itself must not use such names.
    auto bind = [&binds](const QVariant &v) {
        const QString name = QStringLiteral(":grid_v%1").arg(binds.size());
        binds.insert(name, boundText(v));
        return name;
    };
    // Builds one alternative per order field: all earlier fields equal, this one beyond. For "a
    // asc, id asc" and the boundary (5, 17) that is (t.a > 5) or (t.a = 5 and t.id > 17), with the
    // numbers as bound values.
    QStringList alternatives;
    QStringList equal; // the fields before this one hold the boundary's values
    for (size_t i = 0; i < order.size(); ++i) {
        const OrderTerm &t = order[i];
        const QVariant &v = boundary.value(qsizetype(i));
        const bool descending = t.descending != reversed;
        const QString f = QStringLiteral("t.") + t.field;
        QString beyond;
        // On a NULL boundary a descending order has all the non-null rows still to come.
        // Ascending, nothing lies beyond NULL, so this field gives no alternative and the later
        // fields decide among the NULL rows.
        if (v.isNull()) {
            if (descending)
                beyond = f + QStringLiteral(" is not null");
        } else {
            beyond = f + (descending ? QStringLiteral(" < ") : QStringLiteral(" > ")) + bind(v);
            // Ascending, the NULL rows follow every value and must be let in by name, as a
            // comparison with NULL is not true. A field marked notNull spares the extra test.
            if (!descending && !t.notNull)
                beyond = u'(' + beyond + QStringLiteral(" or ") + f + QStringLiteral(" is null)");
        }
        if (!beyond.isEmpty()) {
            // The "beyond" test joins the list just for this alternative; below, the test for
            // equality takes its place for the fields that follow.
            equal << beyond;
            alternatives << u'(' + equal.join(QStringLiteral(" and ")) + u')';
            equal.removeLast();
        }
        equal << (v.isNull() ? f + QStringLiteral(" is null")
                             : f + QStringLiteral(" = ") + bind(v));
    }
    // No field can go beyond the boundary, so no row follows; the constant keeps the statement
    // valid.
    if (alternatives.isEmpty())
        return QStringLiteral("false");
    QString condition = u'(' + alternatives.join(QStringLiteral(" or ")) + u')';
    // A bound on the first field alone lets an index on it start at the boundary.
    const OrderTerm &first = order.front();
    // Limited to fields without NULL, because the plain bound would throw out NULL rows that
    // belong to the result. It includes equality, since rows tied on the first field can still
    // qualify through a later one.
    if (first.notNull && !boundary.value(0).isNull())
        condition = QStringLiteral("t.") + first.field
                + (first.descending != reversed ? QStringLiteral(" <= ") : QStringLiteral(" >= "))
                + bind(boundary.value(0)) + QStringLiteral(" and ") + condition;
    return condition;
}

bool runQuery(QSqlQuery &q, const QString &sql, const QVariantHash &values)
{
    // Must be set before the query runs. The callers copy the rows out in one pass, so the driver
    // need not keep them for going back.
    q.setForwardOnly(true);
    // On failure the reason stays in q.lastError(), which the callers that report it read.
    if (!q.prepare(sql))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    return q.exec();
}

} // namespace

ListModel::ListModel(QObject *parent) : QSqlQueryModel(parent) { }

ListModel::~ListModel() = default;

void ListModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // The mapping is rebuilt inside the reset, so that a view does not meet the new columns with
    // the old field positions.
    queryChange();
    endResetModel();
}

QSqlRecord ListModel::fields() const
{
    return m_pages ? m_pages->record : record();
}

// Maps each grid column to its field's position in the select, -1 for a field the select lacks.
// QSqlQueryModel calls it for a new query; the paged read sets none there and calls it by hand.
void ListModel::queryChange()
{
    m_source.clear();
    const QSqlRecord rec = fields();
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
    // Without a column list the grid shows the select's fields as they come.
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
    if (!m_columns.empty())
        return int(m_columns.size());
    return m_pages ? m_pages->record.count() : QSqlQueryModel::columnCount(parent);
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Until the count is known the model claims just the first page; countPaged then announces the
    // difference.
    if (m_pages)
        return m_pages->total >= 0 ? m_pages->total : m_pages->shown;
    return QSqlQueryModel::rowCount(parent);
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (m_pages && index.isValid()) {
        if (role == Qt::TextAlignmentRole && m_alignment && !m_columns.empty())
            return int(m_alignment);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // The first cell asked for is the sign that the view has begun to paint.
        if (m_pages->total < 0 && !m_pages->countAsked) {
            // The grid shows its first rows now; the count follows once they are painted.
            m_pages->countAsked = true;
            // Queued, because inserting rows inside data() would change the model under the view
            // that is reading it.
            QMetaObject::invokeMethod(const_cast<ListModel *>(this), &ListModel::countPaged,
                                      Qt::QueuedConnection);
        }
        const int src = m_columns.empty() ? index.column() : sourceColumn(index.column());
        // May run a statement on the spot when the row's page is not cached.
        const QVariantList *row = pagedRow(index.row());
        if (!row || src < 0 || src >= row->size())
            return QVariant();
        const QVariant &v = row->at(src);
        // The edit role hands out the raw value, for comparing and for keys; the display role goes
        // through displayText.
        if (role == Qt::EditRole || m_columns.empty())
            return v;
        return displayText(m_columns[size_t(index.column())], v);
    }
    if (!index.isValid() || m_columns.empty())
        return QSqlQueryModel::data(index, role);
    if (role == Qt::TextAlignmentRole && m_alignment)
        return int(m_alignment);
    const int src = sourceColumn(index.column());
    if (src < 0)
        return QVariant();
    // Made with createIndex, since index() checks against columnCount(), and the select may have
    // more fields than the grid has columns.
    const QModelIndex source = createIndex(index.row(), src);
    if (role != Qt::DisplayRole)
        return QSqlQueryModel::data(source, role);
    return displayText(m_columns[size_t(index.column())],
                       QSqlQueryModel::data(source, Qt::EditRole));
}

QVariant ListModel::displayText(const Column &c, const QVariant &v)
{
    // A column's own converter comes first, before the fixed date-time format.
    if (c.text)
        return c.text(v);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v;
}

QVariant ListModel::fieldValue(int row, const QString &field) const
{
    const int src = fields().indexOf(field);
    // The row is tested against the rows shown first, because totalRows may have to run the count.
    // Reading row 5 of a first page of 100 costs no count.
    if (src < 0 || row < 0 || (row >= rowCount() && row >= totalRows()))
        return QVariant();
    if (m_pages) {
        const QVariantList *values = pagedRow(row);
        return values ? values->value(src) : QVariant();
    }
    return QSqlQueryModel::data(createIndex(row, src), Qt::EditRole);
}

int ListModel::rowOf(const QString &field, const QVariant &value) const
{
    if (m_pages)
        return pagedRowOf(field, value);
    const int src = record().indexOf(field);
    // An invalid value, such as the key of no current row, matches nothing.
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
    // In a paged read "more" means the count: one step announces the remaining rows at once, and
    // their data follows page by page as it is asked for.
    if (m_pages)
        return !parent.isValid() && m_pages->total < 0 && !m_pages->counting;
    return query().isActive() && QSqlQueryModel::canFetchMore(parent);
}

void ListModel::fetchMore(const QModelIndex &parent)
{
    // Rows cannot be inserted while the reset is still being announced: counted right after.
    if (m_pages && m_pages->resetting)
        QMetaObject::invokeMethod(this, &ListModel::countPaged, Qt::QueuedConnection);
    else if (m_pages)
        countPaged();
    else
        QSqlQueryModel::fetchMore(parent);
}

int ListModel::totalRows() const
{
    if (m_pages) {
        // Forces the count when it is still open, so the caller may wait for a statement here.
        // During the reset the rows shown so far have to do.
        if (!m_pages->resetting)
            const_cast<ListModel *>(this)->countPaged();
        return rowCount();
    }
    const int size = query().size();
    // A driver that cannot tell the size gives -1; then the rows fetched so far are the answer.
    return size >= 0 ? size : rowCount();
}

void ListModel::fetchAll()
{
    // Ends after one step in a paged read, as countPaged settles the total even when its statement
    // fails.
    while (canFetchMore())
        fetchMore();
}

void ListModel::clear()
{
    beginResetModel();
    // Dropped first, so that the functions that look at m_pages fall back to the base model.
    // QSqlQueryModel nests resets, and views hear of one.
    m_pages.reset();
    QSqlQueryModel::clear();
    endResetModel();
}

bool ListModel::isCounted() const
{
    return !m_pages || m_pages->total >= 0;
}

bool ListModel::openPaged(QSqlDatabase db, const QString &select, const QVariantHash &values,
                          const std::vector<OrderTerm> &order, int pageRows)
{
    beginResetModel();
    m_pages.reset();
    QSqlQueryModel::clear();
    auto pages = std::make_unique<Pages>();
    pages->db = db;
    pages->from = QStringLiteral(" from (") + select + QStringLiteral(") t");
    pages->values = values;
    pages->order = order;
    // A page of at least one row keeps the divisions by pageRows valid.
    pages->pageRows = std::max(1, pageRows);
    QSqlQuery q(db);
    if (!runQuery(q,
                  QStringLiteral("select *") + pages->from + QStringLiteral(" order by ")
                          + orderSql(order, false) + QStringLiteral(" limit ")
                          + QString::number(pages->pageRows),
                  values)) {
        // m_pages is still null here, so the model is left empty. The reset must be closed on this
        // way out too, and the error is set once it is over.
        const QSqlError error = q.lastError();
        queryChange();
        endResetModel();
        setLastError(error);
        return false;
    }
    pages->record = q.record();
    // Each order field must be among the select's fields, as the boundary values for further pages
    // are taken from these positions.
    for (const OrderTerm &t : order)
        pages->orderColumns.push_back(pages->record.indexOf(t.field));
    QList<QVariantList> rows;
    const int columns = pages->record.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows << row;
    }
    // A first page that is not full is the whole read.
    pages->shown = int(rows.size());
    // With pages of 100, a read of 37 rows gives a total of 37 and needs no count. Exactly 100
    // rows leave the total open, since more may follow.
    if (pages->shown < pages->pageRows)
        pages->total = pages->shown;
    pages->cache.insert(0, rows);
    // Handed over before queryChange, which takes the field positions from m_pages.
    m_pages = std::move(pages);
    queryChange();
    // The listeners of the reset may ask for more rows at once; the flag keeps countPaged from
    // inserting them before the reset is finished.
    m_pages->resetting = true;
    endResetModel();
    m_pages->resetting = false;
    // A short list knows its total already and countPaged will return early, so the signal is sent
    // here.
    if (m_pages->total >= 0)
        emit counted();
    return true;
}

void ListModel::countPaged()
{
    // A view that asks for more while the count's rows are being announced gets them already.
    if (!m_pages || m_pages->total >= 0 || m_pages->counting)
        return;
    Pages &pages = *m_pages;
    pages.counting = true;
    // The fallback when the count fails: the list then ends with its first page and is not counted
    // again until the next open.
    int total = pages.shown;
    QSqlQuery q(pages.db);
    if (runQuery(q, QStringLiteral("select count(*)") + pages.from, pages.values) && q.next()) {
        total = q.value(0).toInt();
    } else {
        if (!NoteIfOutage(q.lastError()))
            qWarning().noquote() << "list count failed:" << q.lastError().text();
        setLastError(q.lastError());
    }
    // Rows added or removed since the first page was read.
    if (total > pages.shown) {
        // With 100 rows shown and 250 counted, rows 100 to 249 are announced without reading them.
        // The total is set between begin and end because rowCount switches to it at once:
        // listeners of the first signal must still see the old count, which ListScreen compares
        // with the first new row.
        beginInsertRows(QModelIndex(), pages.shown, total - 1);
        pages.total = total;
        endInsertRows();
    } else if (total < pages.shown) {
        // Rows have gone since the first page was read: the surplus ones at the end are taken off
        // the view, though their values stay in the cached page.
        beginRemoveRows(QModelIndex(), total, pages.shown - 1);
        pages.total = total;
        endRemoveRows();
    } else {
        pages.total = total;
    }
    pages.counting = false;
    emit counted();
}

// Row 230 with pages of 100 is place 30 of page 2. The pointer leads into the cache and holds
// until the next page is loaded, so the callers copy the value they need.
const QVariantList *ListModel::pagedRow(int row) const
{
    const int n = m_pages->pageRows;
    const int page = row / n;
    auto it = m_pages->cache.constFind(page);
    if (it == m_pages->cache.constEnd()) {
        loadPage(page);
        it = m_pages->cache.constFind(page);
        // loadPage stores nothing for a page beyond the total.
        if (it == m_pages->cache.constEnd())
            return nullptr;
    }
    const int at = row % n;
    // A place past the end of a short page, or in one whose read failed, has no row.
    return at < it->size() ? &it->at(at) : nullptr;
}

void ListModel::loadPage(int page) const
{
    Pages &pages = *m_pages;
    const int n = pages.pageRows;
    const int first = page * n;
    // The last page may be short: of 250 rows in pages of 100, page 2 asks for 50. Before the
    // count a full page is asked for.
    const int count = pages.total >= 0 ? std::min(n, pages.total - first) : n;
    if (first < 0 || count <= 0)
        return;

    // The cheapest way there: skip the fewest rows, from the start, from the end, after the
    // nearest full page read before it, or before the nearest page read after it.
    enum class From { Start, End, After, Before } from = From::Start;
    int skip = first;
    int anchor = -1;
    // Reading from the end skips the rows behind the page. With 10000 rows in pages of 100, page
    // 98 skips 100 rows this way in place of 9800.
    if (pages.total >= 0 && pages.total - first - count < skip) {
        from = From::End;
        skip = pages.total - first - count;
    }
    for (auto it = pages.cache.cbegin(); it != pages.cache.cend(); ++it) {
        const int q = it.key();
        // The page before must be full, so that its last row is the one directly ahead of the next
        // page. From page 47, page 50 skips 200 rows. At equal cost the cached page wins, because
        // its boundary values can lead an index straight to the place.
        if (q < page && it->size() == n && (page - q - 1) * n <= skip) {
            from = From::After;
            skip = (page - q - 1) * n;
            anchor = q;
        } else if (q > page && !it->isEmpty() && q * n - first - count <= skip) {
            from = From::Before;
            skip = q * n - first - count;
            anchor = q;
        }
    }
    // From the end or from a later page the rows are read in the opposite order, nearest first, so
    // that the limit cuts off the right ones.
    const bool reversed = from == From::End || from == From::Before;
    QVariantHash binds = pages.values;
    QString sql = QStringLiteral("select *") + pages.from;
    if (anchor >= 0) {
        // The row next to the gap: the last of the page before or the first of the page after.
        const QVariantList &boundaryRow =
                from == From::After ? pages.cache[anchor].last() : pages.cache[anchor].first();
        QVariantList boundary;
        for (int c : pages.orderColumns)
            boundary << boundaryRow.value(c);
        sql += QStringLiteral(" where ") + afterRow(pages.order, boundary, reversed, binds);
    }
    sql += QStringLiteral(" order by ") + orderSql(pages.order, reversed)
            + QStringLiteral(" limit ") + QString::number(count);
    // Counted from the boundary when there is one, since the condition has already removed the
    // rows up to it.
    if (skip > 0)
        sql += QStringLiteral(" offset ") + QString::number(skip);

    QSqlQuery q(pages.db);
    QList<QVariantList> rows;
    if (runQuery(q, sql, binds)) {
        const int columns = pages.record.count();
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            rows << row;
        }
        // Back into the order of the list.
        if (reversed)
            std::reverse(rows.begin(), rows.end());
    } else {
        // Kept empty until the next read: a grid that paints would ask again and again.
        if (!NoteIfOutage(q.lastError()))
            qWarning().noquote() << "list page read failed:" << q.lastError().text();
        const_cast<ListModel *>(this)->setLastError(q.lastError());
    }
    // Makes room before the insert, so that the cache holds at most CachedPages pages. Distance is
    // counted in pages from the one just read, which keeps the neighbourhood the user scrolls in;
    // the first page can go as well.
    while (pages.cache.size() >= CachedPages) {
        auto farthest = pages.cache.begin();
        for (auto it = pages.cache.begin(); it != pages.cache.end(); ++it) {
            if (std::abs(it.key() - page) > std::abs(farthest.key() - page))
                farthest = it;
        }
        pages.cache.erase(farthest);
    }
    // Stored even when empty, which is what stops a failed page from being asked for at each
    // repaint.
    pages.cache.insert(page, rows);
}

// Finds a row's number without reading the pages before it. First the cached rows are searched, at
// no cost in statements; then one statement fetches the order values of the row and a second
// counts the rows ahead of it. A row not found and a failed statement both give -1.
int ListModel::pagedRowOf(const QString &field, const QVariant &value) const
{
    const Pages &pages = *m_pages;
    const int src = pages.record.indexOf(field);
    if (src < 0 || !value.isValid())
        return -1;
    for (auto it = pages.cache.cbegin(); it != pages.cache.cend(); ++it) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (it->at(i).value(src) == value)
                return it.key() * pages.pageRows + int(i);
        }
    }
    // Not read yet: the row's place is the number of rows before it in the order.
    QStringList orderFields;
    // The fields are selected in the order of the terms, so that column i of the answer is the
    // value of term i, as afterRow expects.
    for (const OrderTerm &t : pages.order)
        orderFields << QStringLiteral("t.") + t.field;
    QVariantHash binds = pages.values;
    binds.insert(QStringLiteral(":grid_key"), boundText(value));
    QSqlQuery q(pages.db);
    if (!runQuery(q,
                  QStringLiteral("select ") + orderFields.join(QStringLiteral(", ")) + pages.from
                          + QStringLiteral(" where t.") + pages.record.fieldName(src)
                          + QStringLiteral(" = :grid_key order by ") + orderSql(pages.order, false)
                          + QStringLiteral(" limit 1"),
                  binds)
        || !q.next())
        return -1;
    QVariantList boundary;
    for (size_t i = 0; i < pages.order.size(); ++i)
        boundary << q.value(int(i));
    binds = pages.values;
    // Reversed, "after the row" means before it in the list.
    const QString before = afterRow(pages.order, boundary, true, binds);
    QSqlQuery count(pages.db);
    if (!runQuery(count,
                  QStringLiteral("select count(*)") + pages.from + QStringLiteral(" where ")
                          + before,
                  binds)
        || !count.next())
        return -1;
    // Row numbers start at 0, so 230 rows ahead make this row 230. It may lie beyond the rows
    // shown so far; selectRow then fetches the rest.
    return count.value(0).toInt();
}

QVariantList ListModel::fieldValues(const QList<RowRange> &ranges, const QString &field) const
{
    QVariantList values;
    const int src = fields().indexOf(field);
    if (src < 0)
        return values;
    for (const RowRange &range : ranges) {
        const int first = std::max(range.first, 0);
        // Both ends are cut to the existing rows; a range wholly outside gives nothing.
        const int last = std::min(range.second, std::max(rowCount(), totalRows()) - 1);
        if (first > last)
            continue;
        bool read = !m_pages;
        if (m_pages) {
            read = true;
            // Stops at the first page that is missing from the cache; one missing page is enough
            // to read the whole range by statement.
            for (int page = first / m_pages->pageRows; read && page <= last / m_pages->pageRows;
                 ++page)
                read = m_pages->cache.contains(page);
        }
        if (read) {
            // Taken from memory. For uncached rows this loop would load page after page with all
            // fields and push the visible ones out of the cache.
            for (int row = first; row <= last; ++row)
                values << fieldValue(row, field);
            continue;
        }
        // Rows never shown (a whole list selected): this field alone, in the grid's order.
        QSqlQuery q(m_pages->db);
        if (!runQuery(q,
                      QStringLiteral("select t.") + m_pages->record.fieldName(src) + m_pages->from
                              + QStringLiteral(" order by ") + orderSql(m_pages->order, false)
                              + QStringLiteral(" limit ") + QString::number(last - first + 1)
                              + QStringLiteral(" offset ") + QString::number(first),
                      m_pages->values)) {
            if (!NoteIfOutage(q.lastError()))
                qWarning().noquote() << "list read failed:" << q.lastError().text();
            const_cast<ListModel *>(this)->setLastError(q.lastError());
            // A failed range adds no values and the next one is still read, so the result can be
            // shorter than the ranges; lastError() tells why.
            continue;
        }
        while (q.next())
            values << q.value(0);
    }
    return values;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_columns.empty() || section < 0
        || section >= int(m_columns.size()))
        return QSqlQueryModel::headerData(section, orientation, role);
    const Column &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        // A bar in the caption marks a line break in the title.
        return QString(c.caption).replace(u'|', u'\n');
    case FieldNameRole:
        return c.field;
    case TagRole:
        // A hidden column reports 1 whatever its own tag is.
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
    // The label is still empty; layOutListPage hands it to the list, which fills it after each
    // read.
    return count;
}

void ScreenPiece::addTo(QBoxLayout *layout) const
{
    // A widget goes before a layout, and an empty piece adds nothing.
    if (m_widget)
        layout->addWidget(m_widget);
    else if (m_layout)
        layout->addLayout(m_layout);
}

namespace {

QHBoxLayout *buttonRow(std::initializer_list<ScreenPiece> bar)
{
    auto *row = new QHBoxLayout;
    for (const ScreenPiece &piece : bar)
        piece.addTo(row);
    // The stretch at the end keeps the buttons together at the left.
    row->addStretch();
    return row;
}

QVBoxLayout *stackAbove(QWidget *page, std::initializer_list<ScreenPiece> above, QWidget *body)
{
    // Becomes the page's layout, so the page must not have one yet. It is returned for the callers
    // to add what belongs under the body.
    auto *layout = new QVBoxLayout(page);
    for (const ScreenPiece &piece : above)
        piece.addTo(layout);
    layout->addWidget(body);
    return layout;
}

} // namespace

QLabel *layOutListScreen(QWidget *screen, std::initializer_list<ScreenPiece> bar, ListScreen *list)
{
    return layOutListPage(screen, { buttonRow(bar) }, list);
}

QHBoxLayout *layOutListScreen(QWidget *screen, std::initializer_list<ScreenPiece> bar,
                              QWidget *body, ScreenPiece footer)
{
    QHBoxLayout *row = buttonRow(bar);
    layOutListPage(screen, { row }, body, { footer });
    // Returned so that the screen can go on filling its button row.
    return row;
}

QLabel *layOutListPage(QWidget *page, std::initializer_list<ScreenPiece> above, ListScreen *list,
                       std::initializer_list<ScreenPiece> below)
{
    QVBoxLayout *layout = stackAbove(page, above, list->view());
    QLabel *count = addCountFooter(layout, page);
    // From here on each read writes the row count, or the note of a failed read, into this label.
    list->setCountLabel(count);
    for (const ScreenPiece &piece : below)
        piece.addTo(layout);
    return count;
}

void layOutListPage(QWidget *page, std::initializer_list<ScreenPiece> above, QWidget *body,
                    std::initializer_list<ScreenPiece> below)
{
    QVBoxLayout *layout = stackAbove(page, above, body);
    for (const ScreenPiece &piece : below)
        piece.addTo(layout);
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
        // Looked up at the click, so that sorting by title can be switched after construction.
        if (m_titleSort)
            sortByColumn(column);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListScreen::hideColumns);
    // A paged list selected whole before its count came (Ctrl+A on the first page) stays
    // selected whole when the count adds the other rows.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &under, int first, int) {
                // The model still has its old row count at this signal, so first == rowCount()
                // means rows added at the end, and a selected count equal to it means that all the
                // old rows are selected. first > 0 leaves out an empty list, where nothing
                // selected would count as everything.
                m_wholeSelected = !under.isValid() && m_model->isPaged() && first > 0
                        && first == m_model->rowCount() && selectedCount() == first;
            });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // Adds one range from the first to the last new row, however many there are, and
                // leaves the existing selection in place.
                if (m_wholeSelected && m_view->selectionModel())
                    m_view->selectionModel()->select(
                            QItemSelection(m_model->index(first, 0),
                                           m_model->index(last, m_model->columnCount() - 1)),
                            QItemSelectionModel::Select);
                m_wholeSelected = false;
            });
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
        if (columns[i].hidden) {
            m_view->setColumnHidden(int(i), true);
        } else if (columns[i].field.compare(QLatin1String("filenr"), Qt::CaseInsensitive) == 0) {
            // A file number is 14 digits: its column is never narrower than they need.
            const int margin =
                    m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
            // Fourteen digits, the cell margin on both sides and 4 pixels to spare. The width is
            // only ever raised, so a wider column keeps its size.
            const int need =
                    m_view->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000"))
                    + 2 * margin + 4;
            if (m_view->columnWidth(int(i)) < need)
                m_view->setColumnWidth(int(i), need);
        }
    }
}

void ListScreen::setQuery(const QString &select, const QVariantHash &values,
                          const QString &defaultOrder, const QString &keyField)
{
    // Only stored: nothing is read and the grid does not change until a reload or open.
    m_select = select;
    m_values = values;
    m_defaultOrder = defaultOrder;
    m_keyField = keyField;
}

bool ListScreen::reload()
{
    // The key is read before run starts, because the reset of the model takes the current row
    // away.
    return run(Select::KeyOrFirst, currentKey());
}

bool ListScreen::reload(const QVariant &key)
{
    return run(Select::KeyOrFirst, key);
}

bool ListScreen::open(const QVariant &key)
{
    // Unlike reload, a key that is not found leaves no row selected.
    return run(Select::Key, key);
}

bool ListScreen::reloadToLast()
{
    return run(Select::Last, QVariant());
}

void ListScreen::showSaved(int id, bool added)
{
    // An added record is looked for at the end of the list, a changed one by its id.
    if (added)
        reloadToLast();
    else
        reload(id);
}

bool ListScreen::reloadToRow(int row)
{
    // The invalid key makes run select nothing; the place is set afterwards. When row 9, the last
    // of ten, was deleted, the limit gives row 8. An empty list gives -1, which selectRow takes as
    // no row.
    const bool ok = run(Select::Key, QVariant());
    selectRow(std::min(std::max(row, 0), rowCount() - 1));
    return ok;
}

void ListScreen::close()
{
    m_model->clear();
    // Setting the same columns again rebuilds the field mapping, which still pointed into the
    // query just cleared.
    m_model->setColumns(m_model->columns());
    m_open = false;
    setFailed(false);
}

// A failed read is not an empty table: the grid says so over its empty rows, until a read works.
void ListScreen::setFailed(bool failed)
{
    m_failed = failed;
    // Made at the first failure and then kept, shown or hidden. It lies over the viewport in no
    // layout, so the event filter has to follow the size, and it lets mouse events through to the
    // grid.
    if (failed && !m_failLabel) {
        QWidget *viewport = m_view->viewport();
        m_failLabel = form::label(viewport, "lblReadFailed", QStringLiteral("数据读取失败"));
        m_failLabel->setAlignment(Qt::AlignCenter);
        m_failLabel->setStyleSheet(QStringLiteral("color: red"));
        m_failLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        viewport->installEventFilter(this);
    }
    if (m_failLabel) {
        m_failLabel->setGeometry(m_view->viewport()->rect());
        m_failLabel->setVisible(failed);
    }
}

bool ListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_failLabel && watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_failLabel->setGeometry(m_view->viewport()->rect());
    // The event is watched, not consumed: the viewport still gets its resize.
    return QObject::eventFilter(watched, event);
}

QString ListScreen::orderBy() const
{
    // A paged read orders by orderTerms, so the text is made from the same terms and cannot differ
    // from the list shown.
    if (m_pageRows > 0) {
        QStringList terms;
        for (const OrderTerm &t : orderTerms())
            terms << t.field + (t.descending ? QStringLiteral(" desc") : QString());
        return terms.join(QStringLiteral(", "));
    }
    QString order = m_defaultOrder;
    if (m_sortColumn >= 0 && m_sortColumn < int(m_model->columns().size())) {
        // Ties keep the tie order so that equal values list the same way each time.
        const QString &field = m_model->columns()[size_t(m_sortColumn)].field;
        const QString ties = m_tieOrder.isEmpty() ? m_defaultOrder : m_tieOrder;
        order = field
                + (m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" desc")
                                                      : QStringLiteral(" asc"));
        // Sorting on name descending with the default order "id" gives "name desc, id". The
        // comparison drops a tie order that is nothing but the sorted field.
        if (!ties.isEmpty() && ties != field)
            order += QStringLiteral(", ") + ties;
    }
    return order;
}

std::vector<OrderTerm> ListScreen::orderTerms() const
{
    // The order lists are the screen's own text: "field [asc|desc], ...".
    auto parse = [](const QString &list) {
        std::vector<OrderTerm> terms;
        for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
            const QStringList words = part.simplified().split(u' ');
            // "id desc" gives field id, descending; any other second word, or none, means
            // ascending. The last value marks the field as never NULL, so the fields in the
            // default and tie orders must not hold NULL: afterRow leaves out the test for it.
            terms.push_back(
                    { words.value(0),
                      words.value(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0,
                      true });
        }
        return terms;
    };
    const std::vector<OrderTerm> defaults = parse(m_defaultOrder);
    auto has = [](const std::vector<OrderTerm> &terms, const QString &field) {
        return std::any_of(terms.begin(), terms.end(), [&field](const OrderTerm &t) {
            return t.field.compare(field, Qt::CaseInsensitive) == 0;
        });
    };
    std::vector<OrderTerm> terms;
    if (m_sortColumn >= 0 && m_sortColumn < int(m_model->columns().size())) {
        const QString &field = m_model->columns()[size_t(m_sortColumn)].field;
        // A column the user sorts by may hold NULL, unless the default order names it too.
        terms.push_back({ field, m_sortOrder == Qt::DescendingOrder, has(defaults, field) });
        for (const OrderTerm &t : parse(m_tieOrder.isEmpty() ? m_defaultOrder : m_tieOrder)) {
            // A field already sorted on decides nothing further as a tie, so the repeat is left
            // out.
            if (!has(terms, t.field))
                terms.push_back(t);
        }
    } else {
        terms = defaults;
    }
    // The key last makes every row's place unique, which reading on from a row needs.
    if (!has(terms, m_keyField))
        terms.push_back({ m_keyField, false, true });
    return terms;
}

// The one place that reads the list. On success it clears an earlier failure and selects as `how`
// says; on failure the grid is emptied and marked, and the error is kept in m_error and in the
// model.
bool ListScreen::run(Select how, const QVariant &key)
{
    bool ok = false;
    if (m_pageRows > 0) {
        ok = m_model->openPaged(m_db, m_select, m_values, orderTerms(), m_pageRows);
        if (!ok)
            m_error = m_model->lastError();
    } else {
        QString sql = m_select;
        const QString order = orderBy();
        if (!order.isEmpty())
            sql += QStringLiteral(" order by ") + order;
        // A screen may have been paged before; with m_pages left in place the model would go on
        // showing the old pages and ignore the new query.
        if (m_model->isPaged())
            m_model->clear();
        QSqlQuery q(m_db);
        // QSqlQueryModel moves back and forth in its query and does not accept a forward-only one.
        q.setForwardOnly(false);
        ok = q.prepare(sql);
        if (ok) {
            for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
                q.bindValue(it.key(), it.value());
            ok = q.exec();
        }
        if (ok)
            m_model->setQuery(std::move(q));
        else
            m_error = q.lastError();
    }
    if (ok) {
        m_error = QSqlError();
        m_open = true;
        setFailed(false);
    } else {
        // close takes the failure mark off and clears the model together with its error, so the
        // mark and the error are set again after it.
        close();
        setFailed(true);
        m_model->setLastError(m_error);
        if (!NoteIfOutage(m_error))
            qWarning().noquote() << "list read failed:" << m_error.text();
        if (m_databaseMessage)
            msg::show(QStringLiteral("系统数据库访问失败，请在检查后重试！！"), msg::Caption,
                      msg::WarningBox);
    }
    if (m_countLabel)
        m_countLabel->setText(ok ? QString::number(rowCount()) : QStringLiteral("读取失败"));
    if (!ok)
        return false;
    // Last ignores the key. KeyOrFirst falls back to the first row when the key is gone, and Key
    // leaves the list without a current row.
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
    // With no current row the number is -1, for which fieldValue returns an invalid value.
    return m_model->fieldValue(currentRow(), field);
}

bool ListScreen::selectKey(const QVariant &key)
{
    const int row = m_model->rowOf(m_keyField, key);
    // The selection is left as it was when the key is not found; the caller chooses the fallback.
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void ListScreen::selectRow(int row)
{
    // A row among those shown needs no count of a paged read.
    if (row < 0 || m_model->columnCount() == 0
        || (row >= m_model->rowCount() && row >= rowCount())) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    // The model makes no index for a row it has not announced, so rows are fetched until this one
    // exists.
    while (row >= m_model->rowCount() && m_model->canFetchMore())
        m_model->fetchMore();
    // The first column shown (a key column may come first, hidden).
    int column = 0;
    // Stops at the last column, even if all of them are hidden.
    while (column + 1 < m_model->columnCount() && m_view->isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, column);
    m_view->setCurrentIndex(index);
    // The current index and the selection are separate things; this selects the whole row and
    // drops any other, so that selectedKeys agrees with the current row.
    m_view->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

QList<RowRange> ListScreen::selectedRanges() const
{
    QList<RowRange> ranges;
    if (!m_view->selectionModel())
        return ranges;
    for (const QItemSelectionRange &r : m_view->selectionModel()->selection())
        ranges << RowRange{ r.top(), r.bottom() };
    // In order of the first row, so that one pass can merge them.
    std::sort(ranges.begin(), ranges.end());
    // Overlapping and touching stretches become one.
    QList<RowRange> merged;
    for (const RowRange &r : std::as_const(ranges)) {
        // The + 1 joins neighbours: 0-4, 5-9 and 8-12 become 0-12. Without merging, a row found in
        // two ranges would be counted and read twice.
        if (!merged.isEmpty() && r.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, r.second);
        else
            merged << r;
    }
    return merged;
}

int ListScreen::selectedCount() const
{
    if (!m_model->isPaged())
        return int(selectedRows().size());
    int count = 0;
    // Adds up lengths, so a whole large list costs no more than a single range.
    for (const RowRange &r : selectedRanges())
        count += r.second - r.first + 1;
    return count;
}

QList<int> ListScreen::selectedRows() const
{
    QList<int> rows;
    if (!m_view->selectionModel())
        return rows;
    if (m_model->isPaged()) {
        // A whole list of a million rows selected: no index per row.
        for (const RowRange &r : selectedRanges()) {
            for (int row = r.first; row <= r.second; ++row)
                rows << row;
        }
        return rows;
    }
    const QModelIndexList list = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &i : list)
        rows << i.row();
    // The selection model lists the rows as they were selected; the callers get them from top to
    // bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariantList ListScreen::selectedKeys() const
{
    // Passed on as ranges, so that keys of rows never shown can be read by one statement per
    // range.
    if (m_model->isPaged())
        return m_model->fieldValues(selectedRanges(), m_keyField);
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
    // Reads the list in the new order and returns to the row that was current, wherever it now
    // stands.
    reload();
}

} // namespace grid
