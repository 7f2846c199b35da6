#pragma once
// Reads the first worksheet of a spreadsheet file row by row, for a caller that walks it once
// from the top (an import): an .xlsx sheet is parsed as its rows are asked for and only the row
// at hand is kept, so memory stays flat in the row count. Cells read as SheetReader reads them
// (rows and columns from 0, an empty or missing cell as an empty text, "12", never "12.0"). A
// workbook that is not .xlsx, or an .xlsx sheet whose rows do not come in order, is read whole
// through SheetReader.

#include "core/base/SheetReader.h"

#include <QString>

#include <memory>
#include <vector>

class XlsxSheetCells;

class SheetRows
{
public:
    SheetRows();
    ~SheetRows();
    SheetRows(const SheetRows &) = delete;
    SheetRows &operator=(const SheetRows &) = delete;

    // Opens a file, closing the one that was open. False with errorString() when the file
    // cannot be read as a spreadsheet.
    [[nodiscard]] bool open(const QString &path);
    bool isOpen() const { return m_open; }
    // Makes the cells of `row` readable by cell(): rows are asked for in increasing order (a row
    // asked for again reads the sheet whole). False when the sheet turns out damaged on the way,
    // with errorString(); the reader is closed then.
    [[nodiscard]] bool seekRow(int row);
    // The cells of the row made readable last; an empty text for any other row.
    QString cell(int row, int column) const;
    // Reads the sheet to its end without keeping anything, so that damage below the last row
    // asked for is found as SheetReader::open() finds it. False as seekRow().
    [[nodiscard]] bool finishRows();
    void close();

    const QString &errorString() const { return m_error; }
    // Rows of the sheet read so far: one past the last row named or holding a cell.
    int rowCount() const;

private:
    [[nodiscard]] bool readWholeInstead();
    [[nodiscard]] bool outOfOrder(int row);
    [[nodiscard]] bool streamFailed();

    std::unique_ptr<XlsxSheetCells> m_stream;
    SheetReader m_whole; // when read whole
    QString m_path;
    QString m_error;
    bool m_open = false;
    std::vector<QString> m_rowCells; // the cells of row m_rowAt, by column
    int m_rowAt = -1;
    int m_delivered = -1; // the last row seekRow() made readable
    int m_rows = 0;
    bool m_pending = false; // a cell read beyond m_rowAt
    int m_pendingRow = 0;
    int m_pendingColumn = 0;
    QString m_pendingValue;
};
