#pragma once
// Where a data-file writer reads its rows: an executed query, the rows of a query model (the
// grid's model, with the selected rows passed beside it), or plain records built in code. The
// screens, the transfer layer and the automatic download program all hand one of these to the
// same writers.

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <span>

class QSqlQueryModel;

class RowSource
{
public:
    virtual ~RowSource() = default;

    // False when there is nothing to read: a query that is not active, or no rows.
    virtual bool isUsable() const { return rowCount() > 0; }
    virtual int rowCount() const = 0;
    // The current row (0-based), -1 before the first.
    virtual int at() const = 0;
    virtual bool seek(int row) = 0;
    // Column number of a name, compared without regard to case; -1 when there is none.
    virtual int column(QStringView name) const = 0;
    // The current row's value; an unknown column gives an invalid value (read as 0 or empty).
    virtual QVariant value(int column) const = 0;
    // The current row's value where the source keeps it, without a copy: valid until the next
    // seek. nullptr when the source makes its values on request; read value() then.
    virtual const QVariant *valueRef(int column) const
    {
        Q_UNUSED(column);
        return nullptr;
    }

    // The current row's values in column order where the source keeps them side by side: valid
    // until the next seek. Empty when it does not (read valueRef() or value() then); a column
    // past its end has no value.
    virtual std::span<const QVariant> rowRef() const { return {}; }

    QVariant value(QStringView name) const { return value(column(name)); }
};

// An executed SELECT. The query must be scrollable (the default) so that the writer can set it
// back on the row where it was.
class QueryRowSource : public RowSource
{
public:
    explicit QueryRowSource(QSqlQuery &query);
    bool isUsable() const override;
    int rowCount() const override;
    int at() const override;
    bool seek(int row) override;
    int column(QStringView name) const override;
    QVariant value(int column) const override;

private:
    QSqlQuery &m_query;
    mutable int m_rows = -1;
};

// The rows of a query model, as a grid shows them.
class QueryModelRowSource : public RowSource
{
public:
    explicit QueryModelRowSource(const QSqlQueryModel &model);
    int rowCount() const override;
    int at() const override { return m_row; }
    bool seek(int row) override;
    int column(QStringView name) const override;
    QVariant value(int column) const override;
    const QVariant *valueRef(int column) const override;
    std::span<const QVariant> rowRef() const override;

private:
    // The current row's values, taken from the model once per row at the first read.
    const QVariantList &rowValues() const;

    const QSqlQueryModel &m_model;
    int m_row = -1;
    mutable QVariantList m_values;
    mutable int m_valuesRow = -1;
};

// Plain records: one list of values a row, in the order of the column names.
class RecordRowSource : public RowSource
{
public:
    RecordRowSource(QStringList columns, QList<QVariantList> rows);
    void append(QVariantList row) { m_rows.append(std::move(row)); }
    int rowCount() const override { return int(m_rows.size()); }
    int at() const override { return m_row; }
    bool seek(int row) override;
    int column(QStringView name) const override;
    QVariant value(int column) const override;
    const QVariant *valueRef(int column) const override;
    std::span<const QVariant> rowRef() const override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_row = -1;
};
