#pragma once
// The grid of a list screen: a read-only query model fed by one prepared select, with column
// captions and field names kept apart from the query so that they survive every reload.
//
//   ListScreen list(view, m_dm.conn);
//   list.setColumns({ { "usrname", "用户名" }, { "usrnote", "备注" } });
//   list.setQuery("select id, usrname, usrnote from userinfo where usrname <> :admin",
//                 { { ":admin", name } }, "usrname");
//   list.reload();                       // keeps the current row's key (column "id")
//
// A title click sorts by that column when the column is marked sortable: descending first,
// then alternating; each column keeps its own marker. The ORDER BY comes from the column
// table, never from header text. Rows are read as the grid needs them (a list may hold
// 100 000 rows); rowCount() is the whole read.
//
// A list of a million rows is read page by page instead (setPageRows): the first page shows at
// once, the row count comes from a count of the same select, and any other page is read when
// the grid reaches it, continuing from a page already read (keyset on the order's fields and
// the key) or, after a jump, skipping rows from the nearer end. Selections, keys, find and
// print reach rows that were never shown.

#include <QAbstractItemView>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QTableView;
class QWidget;

namespace grid {

// Roles under which the model reports a column's field name and tag: columns with tag 1
// stay as designed (the column chooser neither offers nor stores them).
constexpr int FieldNameRole = Qt::UserRole + 1;
constexpr int TagRole = Qt::UserRole + 2;

struct Column
{
    QString field; // the result column shown, also the key in the column file and the sort key
    QString caption; // title of the grid column; "upper|lower" shows in two title rows
    bool sortable = false; // title click sorts by it
    int tag = 0;
    // Display text of a coded or formatted value (the raw value stays under Qt::EditRole);
    // empty: the value as it is, dates as "yyyy-MM-dd hh:mm:ss".
    std::function<QString(const QVariant &)> text = {};
    bool hidden = false; // in the model but never shown (tag 1)
};

// The query model of a list: shows the columns of its table in their order (any other
// selected column stays readable through fieldValue()). record(row) reads through the grid
// columns: it holds the query's values only when the columns list the select's fields in order.
// A stretch of rows, first and last included.
using RowRange = std::pair<int, int>;

// One field of a list's order.
struct OrderTerm
{
    QString field;
    bool descending = false;
    bool notNull = false; // the field never holds NULL (the key, the default order's fields)
};

class ListModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit ListModel(QObject *parent = nullptr);
    ~ListModel() override;

    void setColumns(std::vector<Column> columns);
    const std::vector<Column> &columns() const { return m_columns; }
    // The grid column of a field (-1 when the table lacks it).
    int columnOf(const QString &field) const;
    // Alignment of every cell's text; none: the view's default.
    void setTextAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Nothing to fetch until a read is open: Qt's model answers "more" before its first read
    // and after a cleared one, and fetching then adds nothing, so a read-to-the-end never ends.
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The query's column behind a grid column (-1 when the query lacks it).
    int sourceColumn(int column) const;
    // A value of a row by the query's field name, shown or not; rows not fetched yet are read.
    QVariant fieldValue(int row, const QString &field) const;
    // The first row whose field holds value (-1 when there is none).
    int rowOf(const QString &field, const QVariant &value) const;
    // Rows of the read, fetched or not (0 when no read is open).
    int totalRows() const;
    void fetchAll();
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    void clear() override;

    // Reads select page by page in this order (which must end in a field that is unique, the
    // key): the first page now, the count when it is first needed. False with lastError() when
    // the read failed (the model is then empty).
    bool openPaged(QSqlDatabase db, const QString &select, const QVariantHash &values,
                   const std::vector<OrderTerm> &order, int pageRows);
    bool isPaged() const { return m_pages != nullptr; }
    // Whether rowCount() is the whole read: a paged read shows its first page before counting.
    bool isCounted() const;
    // A field of every row of the ranges, in row order (rows not read yet are read, a paged
    // read asks only for this field).
    QVariantList fieldValues(const QList<RowRange> &ranges, const QString &field) const;

    using QSqlQueryModel::setLastError;

signals:
    // A paged read has counted its rows (rowCount() is now the whole read).
    void counted();

private:
    struct Pages;
    static QVariant displayText(const Column &c, const QVariant &v);
    void queryChange() override;
    QSqlRecord fields() const;
    // The values of a row of a paged read, in the select's order (nullptr when the read lacks it).
    const QVariantList *pagedRow(int row) const;
    void loadPage(int page) const;
    void countPaged();
    int pagedRowOf(const QString &field, const QVariant &value) const;

    std::unique_ptr<Pages> m_pages;
    std::vector<Column> m_columns;
    std::vector<int> m_source;
    Qt::Alignment m_alignment;
};

// Adds the footer "小计" with the row count label (lblCount) to layout; returns the label.
QLabel *addCountFooter(QBoxLayout *layout, QWidget *parent);

class ListScreen;

// One item of a list screen's rows: a control, or a layout of the screen's own (filter fields
// stacked in the button row, a footer of several labels). nullptr adds nothing.
class ScreenPiece
{
public:
    ScreenPiece(QWidget *widget) : m_widget(widget) { }
    ScreenPiece(QLayout *layout) : m_layout(layout) { }
    ScreenPiece(std::nullptr_t) { }

    void addTo(QBoxLayout *layout) const;

private:
    QWidget *m_widget = nullptr;
    QLayout *m_layout = nullptr;
};

// The layout of a list screen: a row of its buttons (and any other controls of the row) at the
// left, the list's grid, then the footer "小计" with the count, which follows the list's reads.
// Returns the count label.
QLabel *layOutListScreen(QWidget *screen, std::initializer_list<ScreenPiece> bar, ListScreen *list);
// The same for a body that is not one list's grid (a picture table, tabs of lists) and a footer
// of the screen's own (totals), or none (nullptr). Returns the button row, for controls added
// later before its stretch.
QHBoxLayout *layOutListScreen(QWidget *screen, std::initializer_list<ScreenPiece> bar,
                              QWidget *body, ScreenPiece footer);
// The layout of a list that is part of a screen (a tab page, a side pane, a chooser dialog):
// rows of the whole width above the grid (a file chooser, a search row), the list's grid, the
// footer "小计" with the count, then rows below it (buttons). Returns the count label.
QLabel *layOutListPage(QWidget *page, std::initializer_list<ScreenPiece> above, ListScreen *list,
                       std::initializer_list<ScreenPiece> below = {});
// The same for a grid whose footer is the page's own (a selection count with its buttons).
void layOutListPage(QWidget *page, std::initializer_list<ScreenPiece> above, QWidget *body,
                    std::initializer_list<ScreenPiece> below);

class ListScreen : public QObject
{
    Q_OBJECT

public:
    // Makes the view a read-only grid over the model that selects whole rows.
    ListScreen(QTableView *view, QSqlDatabase db, QObject *parent = nullptr);

    void setColumns(std::vector<Column> columns);
    // select without ORDER BY; values bound by name; the default order is an ORDER BY list
    // written by the screen (never user text). A title sort orders by its column, then by the
    // tie order (by default the default order).
    void setQuery(const QString &select, const QVariantHash &values, const QString &defaultOrder,
                  const QString &keyField = QStringLiteral("id"));
    void setTieOrder(const QString &order) { m_tieOrder = order; }
    void setDatabase(QSqlDatabase db) { m_db = db; }
    // Title clicks sort (the default); off, the screen sorts through sortByColumn().
    void setTitleSort(bool on) { m_titleSort = on; }
    // Reads the list in pages of this many rows (0, the default: the whole read at once). The
    // fields of the default order and the key must never be NULL then.
    void setPageRows(int rows) { m_pageRows = rows; }
    // A label that shows the row count after every read.
    void setCountLabel(QLabel *label) { m_countLabel = label; }
    // Whether a read that fails tells the user with the database message (the driver's own
    // words go to the log) instead of leaving an empty list that passes for a table without
    // rows. Off by default: screens whose callers report failures themselves keep quiet.
    void setDatabaseMessage(bool on) { m_databaseMessage = on; }

    // Re-runs the query and selects the row whose key was current (the first row when it is
    // gone). False with lastError() when the query failed: the grid is then empty and marked
    // as a failed read ("数据读取失败" over the grid, "读取失败" as the count), so that it
    // does not pass for a table without rows; the next read that works takes the mark away.
    bool reload();
    // The same, selecting the row with this key (the first row when there is none).
    bool reload(const QVariant &key);
    // Re-runs the query and selects the row with this key; no row is current when there is none.
    bool open(const QVariant &key = QVariant());
    // Re-runs the query and selects the last row (after an append).
    bool reloadToLast();
    // Re-runs the query and selects this row, the last one when it is past the end.
    bool reloadToRow(int row);
    // After an entry dialog saved a row (its key): reads the list again at the last row when the
    // row was added, at the row itself when it was modified.
    void showSaved(int id, bool added);
    // Empties the grid (a closed dataset, not a failed one).
    void close();

    bool isOpen() const { return m_open; }
    // Whether the last read failed (the list is then closed and marked as failed).
    bool readFailed() const { return m_failed; }
    int rowCount() const { return m_model->totalRows(); }
    int currentRow() const;
    QVariant currentKey() const;
    // A value of the current row by field name (also fields not shown).
    QVariant currentValue(const QString &field) const;
    // Selects the row with this key; false when there is none.
    bool selectKey(const QVariant &key);
    void selectRow(int row);
    // The selected rows and their keys, in row order.
    QList<int> selectedRows() const;
    QVariantList selectedKeys() const;
    // The selected rows as stretches in row order, and how many rows they hold: neither needs
    // the rows read.
    QList<RowRange> selectedRanges() const;
    int selectedCount() const;
    // The ORDER BY list of the current read (without "order by").
    QString orderBy() const;

    // Sorts by a grid column as a title click does (ignored for unsortable columns).
    void sortByColumn(int column);
    // The next read is in the default order again; the markers stay.
    void resetOrder() { m_sortColumn = -1; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QSqlError lastError() const { return m_error; }
    ListModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

private:
    enum class Select { Key, KeyOrFirst, Last };
    bool run(Select how, const QVariant &key);
    std::vector<OrderTerm> orderTerms() const;
    void hideColumns();
    void setFailed(bool failed);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QTableView *m_view;
    ListModel *m_model;
    QSqlDatabase m_db;
    QString m_select;
    QVariantHash m_values;
    QString m_defaultOrder;
    QString m_tieOrder;
    QString m_keyField;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    QHash<int, Qt::SortOrder> m_markers;
    bool m_titleSort = true;
    bool m_open = false;
    bool m_failed = false;
    QLabel *m_failLabel = nullptr; // over the grid while the last read failed
    QLabel *m_countLabel = nullptr;
    bool m_databaseMessage = false;
    int m_pageRows = 0;
    bool m_wholeSelected = false;
    QSqlError m_error;
};

} // namespace grid
