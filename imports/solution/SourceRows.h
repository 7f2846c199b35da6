#pragma once
// The rows of a product file as an import solution maps them, for every converter that reads
// one: a delimited or fixed-width text, or a spreadsheet. Each row gives the texts of the fields
// the converter asked for, as views into the line read (a sheet's cells are converted to GBK
// once per row); what a converter does with a row stays with the converter.
//
//   SourceRows rows(solution, options, fields);
//   if (error = rows.prepare(source); !error.isEmpty()) -> fail
//   open the work files                                  -> fail with msgs::workFileFailed()
//   if (error = rows.open(); !error.isEmpty())           -> close the work files, fail
//   while (rows.next()) ... rows.texts()[plunr] ...
//
// A text source skips the lines before the start row (counted from 1), then every line shorter
// than 5 bytes (line end included); a delimited line is split into at most
// ConvertOptions::maxColumns columns, each field its column trimmed of blanks; a fixed-width
// line counts only when it is exactly the solution's row length. A sheet is read from the row
// index start row - 1 up to 65535: start row 1 is the top row, start row 0 gives one empty row
// before it. A solution that maps no PLU number gives no row.

#include "imports/solution/ConvertSupport.h"
#include "imports/solution/ImportSolutionFile.h"

#include "core/text/ImportCoding.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class SheetRows;

namespace imports::solution {

// The 64 column texts of a delimited line as the solution's converters take them: the line
// (line end removed) split at the separator.
using Columns = std::array<std::string_view, 64>;

// The separator of a delimited text solution: the stored bytes trimmed, a TAB when only a
// leading byte 9 was there; empty when there is none.
std::string solutionSeparator(const ImportSolutionFile &solution);

// The field texts of one row, by Field; a field not asked for or not mapped is empty.
using RowTexts = std::array<std::string_view, FieldCount>;

class SourceRows
{
public:
    // fields: the fields whose texts next() fills (plunr is always among them).
    SourceRows(const ImportSolutionFile &solution, const ConvertOptions &options,
               std::span<const Field> fields);
    ~SourceRows();
    SourceRows(const SourceRows &) = delete;
    SourceRows &operator=(const SourceRows &) = delete;

    // The checks of the solution (start row; separator of a delimited text; whether sheets can
    // be read) and, for a text, the opening of the source: empty when they pass, else the
    // failure text (one of msgs::).
    QString prepare(const QString &source);
    // The opening of a sheet, due after the work files are open: empty, or
    // msgs::sheetOpenFailed(). Nothing for a text.
    QString open();

    // Reads the next row; false when there is none left, or when the sheet turned out damaged
    // on the way (error() then says so).
    bool next();
    // Empty, or the failure text (msgs::sheetOpenFailed()) of a sheet found damaged by next().
    const QString &error() const { return m_error; }
    const RowTexts &texts() const { return m_texts; }
    // Whether the solution maps the field (a column, or a position with start and end).
    bool mapped(Field f) const { return m_mapped[static_cast<std::size_t>(f)]; }
    // The value block of the solution that applies to this source.
    Block block() const { return m_fixed ? Block::Position : Block::Column; }

    void close();

    // A text file that is UTF-8 (see core/text/ImportCoding.h) is read as UTF-8 and handed on
    // as GBK like any other; a line of it that does not decode, or holds a character GBK lacks,
    // is left out and reported here with its line number.
    void setLog(LogSink log) { m_log = std::move(log); }
    int badLines() const { return m_badLines; }

private:
    bool nextLine();
    bool nextSheetRow();

    struct Slot
    {
        std::size_t field;
        int column;
        int start, end;
    };

    const ImportSolutionFile &m_solution;
    bool m_sheet = false;
    bool m_fixed = false;
    bool m_sheetReady = true;
    std::size_t m_maxColumns = 0;
    std::size_t m_rowLength = 0;
    std::string m_separator;
    std::array<bool, FieldCount> m_mapped{};
    std::vector<Slot> m_slots; // the fields asked for that are mapped
    RowTexts m_texts;

    QString m_source;
    QFile m_file;
    std::unique_ptr<LineReader> m_lines;
    std::string m_raw;
    std::string m_decoded; // the line in GBK when the file is UTF-8
    Columns m_columns;
    text::ImportCodingChoice m_coding;
    int m_lineNo = 0;
    bool m_pendingFirst = false; // the first line, read to drop the byte-order mark
    int m_badLines = 0;
    LogSink m_log;

    std::unique_ptr<SheetRows> m_book;
    QString m_error;
    int m_row = 0;
    std::array<std::string, FieldCount> m_cells;
};

} // namespace imports::solution
