/*
 * Implements three row cursors behind one interface: a caller looks up column numbers by name,
 * seeks to a row, then reads values of that row. The query cursor has no position of its own and
 * moves the caller's query, while the other two keep a row index that starts before the first row.
 * The model cursor also holds a copy of the current row, which every seek that succeeds discards.
 * A seek outside the rows of a model or record list fails and leaves the position as it was.
 */
#include "transfer/data/RowSource.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

QueryRowSource::QueryRowSource(QSqlQuery &query) : m_query(query) { }

bool QueryRowSource::isUsable() const
{
    return m_query.isActive() && m_query.isSelect() && rowCount() > 0;
}

int QueryRowSource::rowCount() const
{
    // Checked before the cached count, so an inactive query gives 0 even after an earlier count.
    if (!m_query.isActive())
        return 0;
    if (m_rows < 0) {
        int n = m_query.size();
        if (n < 0) {
            // A driver that does not report the size: count by walking, then go back.
            const int where = m_query.at();
            // With five rows, last() stands on row 4, so n is 5; with no rows last() fails and n
            // is 0.
            n = m_query.last() ? m_query.at() + 1 : 0;
            if (where >= 0)
                m_query.seek(where);
            else if (m_query.first())
                m_query.previous();
        }
        m_rows = n;
    }
    return m_rows;
}

int QueryRowSource::at() const
{
    // Qt uses different negative values for before the first and after the last row; both become
    // -1 here.
    return m_query.at() >= 0 ? m_query.at() : -1;
}

bool QueryRowSource::seek(int row)
{
    return m_query.seek(row);
}

int QueryRowSource::column(QStringView name) const
{
    return m_query.record().indexOf(name.toString());
}

QVariant QueryRowSource::value(int column) const
{
    return column < 0 ? QVariant() : m_query.value(column);
}

QueryModelRowSource::QueryModelRowSource(const QSqlQueryModel &model) : m_model(model) { }

int QueryModelRowSource::rowCount() const
{
    // Counts only the rows the model has fetched so far; seek() refuses those beyond.
    return m_model.rowCount();
}

bool QueryModelRowSource::seek(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return false;
    m_row = row;
    m_valuesRow = -1; // read the row afresh: the model may have changed in between
    return true;
}

int QueryModelRowSource::column(QStringView name) const
{
    return m_model.record().indexOf(name.toString());
}

const QVariantList &QueryModelRowSource::rowValues() const
{
    if (m_valuesRow != m_row) {
        // One record a row: the model builds a whole record for each call.
        const QSqlRecord record = m_model.record(m_row);
        m_values.resize(record.count());
        for (int i = 0; i < record.count(); ++i)
            m_values[i] = record.value(i);
        m_valuesRow = m_row;
    }
    return m_values;
}

QVariant QueryModelRowSource::value(int column) const
{
    const QVariant *v = valueRef(column);
    return v ? *v : QVariant();
}

const QVariant *QueryModelRowSource::valueRef(int column) const
{
    // A shared invalid value stands in for a missing column or row, so the pointer is never null.
    static const QVariant none;
    if (column < 0 || m_row < 0)
        return &none;
    const QVariantList &values = rowValues();
    return column < values.size() ? &values[column] : &none;
}

std::span<const QVariant> QueryModelRowSource::rowRef() const
{
    if (m_row < 0)
        return {};
    const QVariantList &values = rowValues();
    return { values.constData(), std::size_t(values.size()) };
}

RecordRowSource::RecordRowSource(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)),
      m_rows(std::move(rows))
{
}

bool RecordRowSource::seek(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    m_row = row;
    return true;
}

int RecordRowSource::column(QStringView name) const
{
    // If names differ only in case, the first one wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (name.compare(m_columns[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordRowSource::value(int column) const
{
    return *valueRef(column);
}

const QVariant *RecordRowSource::valueRef(int column) const
{
    static const QVariant none;
    // The row's own length is tested, not the number of column names, so a short row reads as
    // invalid values at its end.
    if (m_row < 0 || column < 0 || column >= m_rows[m_row].size())
        return &none;
    return &m_rows[m_row][column];
}

std::span<const QVariant> RecordRowSource::rowRef() const
{
    if (m_row < 0)
        return {};
    const QVariantList &values = m_rows[m_row];
    return { values.constData(), std::size_t(values.size()) };
}
