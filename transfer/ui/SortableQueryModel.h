#pragma once
// A read-only list over one SELECT, as the list screens show it: the rows come from a prepared
// query, a click on a column title re-runs it with an ORDER BY taken from the model's own column
// list (never from header text), and the current row is found again by its id after a reload.

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>

#include <functional>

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
