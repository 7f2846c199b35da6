#pragma once
// Reads the first worksheet of a spreadsheet file: .xlsx (Office Open XML, through QuaZip and
// QXmlStreamReader, shared and inline strings) or .xls (BIFF, through freexl in the child
// process kvxlsread, so that a workbook that trips freexl cannot harm the caller). Rows and
// columns count from 0; an empty or missing cell reads as an empty text; a number that is
// whole reads without a fraction ("12", never "12.0"). One file is open at a time.
//
// open() reads the whole sheet, for callers that pick cells anywhere. openRows() is for a caller
// that walks the sheet once from the top (an import): an .xlsx sheet is then parsed as its rows
// are asked for and only the row at hand is kept, so memory stays flat in the row count.

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class SheetReader
{
public:
    SheetReader();
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    // Opens a file, closing the one that was open. False with errorString() when the file
    // cannot be read as a spreadsheet.
    [[nodiscard]] bool open(const QString &path);
    bool isOpen() const { return m_open; }
    QString cell(int row, int column) const;
    void close();

    // Opens a file for reading row by row: seekRow(r) before the cells of row r, rows in
    // increasing order; cell() then gives the cells of that row only. A workbook that is not
    // .xlsx, or an .xlsx sheet whose rows do not come in order, is read whole as by open().
    // Damage to the sheet is found as the rows are read: seekRow() or finishRows() return false
    // with errorString() and close the reader.
    [[nodiscard]] bool openRows(const QString &path);
    [[nodiscard]] bool seekRow(int row);
    // Reads the sheet to its end without keeping anything, so that damage below the last row
    // asked for is found as open() would find it.
    [[nodiscard]] bool finishRows();

    const QString &errorString() const { return m_error; }
    // After open(): rows of the sheet; read row by row: those read so far.
    int rowCount() const { return m_rows; }

    // Text of a numeric cell value: whole numbers without fraction, others with up to 15
    // significant digits.
    static QString numberText(double value);

    // Takes the cells of an .xls workbook as kvxlsread writes them (see XlsCellStream.h), as
    // open() does with the program's answer. False with errorString() when the answer is not
    // well formed; nothing of it is kept then.
    [[nodiscard]] bool openXlsAnswer(QByteArrayView answer);

    // The reader of .xls files is kvxlsread in the program folder (for a program run from the
    // build tree, the build's bin folder), given 30 s and 256 MiB of answer. Tests put another
    // program or smaller limits in place; an empty program and zero limits restore the defaults.
    // Whether that reader program is there and can be run.
    static bool xlsReaderAvailable();
    static void setXlsReaderForTesting(const QString &program, int timeLimitMs = 0,
                                       qint64 answerLimit = 0);

private:
    [[nodiscard]] bool openXlsx(const QString &path);
    [[nodiscard]] bool openXls(const QString &path);
    [[nodiscard]] bool parseXlsAnswer(QByteArrayView answer, QString *why);
    [[nodiscard]] bool readWholeInstead();
    [[nodiscard]] bool outOfOrder(int row);
    [[nodiscard]] bool streamFailed();

    class XlsxCells;

    QHash<quint64, QString> m_cells;
    // Reading row by row.
    std::unique_ptr<XlsxCells> m_stream;
    QString m_streamPath;
    std::vector<QString> m_rowCells; // the cells of row m_rowAt, by column
    int m_rowAt = -1;
    int m_delivered = -1; // the last row seekRow() made readable
    bool m_pending = false; // a cell read beyond m_rowAt
    int m_pendingRow = 0;
    int m_pendingColumn = 0;
    QString m_pendingValue;
    int m_rows = 0;
    bool m_open = false;
    QString m_error;
};
