#pragma once
// Reads the first worksheet of a spreadsheet file: .xlsx (Office Open XML, through QuaZip and
// QXmlStreamReader, shared and inline strings) or .xls (BIFF, through freexl in the child
// process kvxlsread, so that a workbook that trips freexl cannot harm the caller). Rows and
// columns count from 0; an empty or missing cell reads as an empty text; a number that is
// whole reads without a fraction ("12", never "12.0"). One file is open at a time.

#include <QByteArrayView>
#include <QHash>
#include <QString>

class SheetReader
{
public:
    SheetReader() = default;
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    // Opens a file, closing the one that was open. False with errorString() when the file
    // cannot be read as a spreadsheet.
    [[nodiscard]] bool open(const QString &path);
    bool isOpen() const { return m_open; }
    QString cell(int row, int column) const;
    void close();

    const QString &errorString() const { return m_error; }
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

    QHash<quint64, QString> m_cells;
    int m_rows = 0;
    bool m_open = false;
    QString m_error;
};
