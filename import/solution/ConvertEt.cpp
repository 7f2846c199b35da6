/*
 * Converts a source file into extra-text lines, as a stored solution describes. The solution's
 * format picks the pass: textPass reads delimited or fixed-width lines, sheetPass reads
 * spreadsheet cells. Both cut a number and eight texts from each row and give them to EtPass::row,
 * which decides whether to write the row, skip it or end the pass. Settings and files are checked
 * first, and each such failure is logged and returned as the result's error; otherwise finishPass
 * completes the result.
 */
#include "import/solution/ConvertEt.h"

#include "core/base/SheetReader.h"
#include "import/solution/CutFixedField.h"
#include "import/solution/EtText.h"

namespace importsln {

// Surrounding blanks are dropped, so " ; " gives ";". A tab needs its own test because trimming
// may remove it as well; a separator of spaces only gives an empty string, which textPass reports
// as an error.
std::string solutionSeparator(const ImportSolutionFile &solution)
{
    const std::string raw = solution.separator();
    const std::string_view trimmed = trimBlanks(raw);
    if (!trimmed.empty())
        return std::string(trimmed);
    if (!raw.empty() && raw[0] == '\t')
        return "\t";
    return {};
}

namespace {

// The log is optional, but the text is in the returned result in either case.
ConvertResult fail(const LogSink &log, const QString &text)
{
    if (log)
        log(text);
    ConvertResult r;
    r.error = text;
    return r;
}

// Field column (-1 unmapped) / position helpers shared by the passes.
bool positionMapped(const ImportSolutionFile &s, Field f)
{
    // Start 0 marks a field without a position, and an end before the start is no range: 5 to 9 is
    // mapped, 0 to 9 and 5 to 4 are not.
    const auto [start, end] = s.position(f);
    return start != 0 && end >= start;
}

// State of one pass over the rows, shared by both readers so that they skip and stop by the same
// rules. A new object is needed for each file, since the counters run on.
struct EtPass
{
    ConvertResult result;
    int emptyCount = 0;
    std::string out;

    // Applies the number check; returns false when the pass ends here.
    bool row(std::string_view number, const std::array<std::string_view, 8> &texts, OutFile &file)
    {
        switch (checkNumber(number)) {
        case NumberCheck::Empty:
            // Five empty numbers in a row are tolerated and the sixth ends the pass, which keeps a
            // sheet from being read down to its last possible row. A skipped number neither counts
            // nor resets.
            return ++emptyCount <= 5;
        case NumberCheck::Skip:
            return true;
        case NumberCheck::Accept:
            break;
        }
        // An accepted number restarts the count even when its texts turn out empty and no line is
        // written.
        emptyCount = 0;
        bool any = false;
        for (const auto &t : texts)
            any = any || !t.empty();
        if (!any)
            return true;
        appendEtLine(file.buffer(), number, texts);
        // Done after the complete line has been appended, so the buffer is not flushed in the
        // middle of a line.
        file.flushIfFull();
        ++result.etLines;
        return true;
    }
};

ConvertResult textPass(const ImportSolutionFile &s, const QString &source, const QString &output,
                       const ConvertOptions &options, const LogSink &log)
{
    const int startRow = s.startRow();
    if (startRow < 1 || startRow > 65535)
        return fail(log, msgs::badStartRow());
    const bool delimited = s.kind() == ImportSolutionFile::KindDelimited;
    std::string separator;
    if (delimited) {
        separator = solutionSeparator(s);
        if (separator.empty())
            return fail(log, msgs::emptySeparator());
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(log, msgs::sourceFailed());
    // Opened only after the settings and the source have passed, so those failures leave an
    // existing output file alone.
    OutFile out(output);
    if (!out.open())
        return fail(log, msgs::workFileFailed());

    LineReader reader(in);
    std::string raw;
    // Rows count from 1: start row 3 reads and drops two lines, start row 1 none. A shorter file
    // just ends the loop.
    for (int i = 1; i < startRow && reader.next(raw); ++i) { }

    EtPass pass;
    // The limit is held between 0 and 64, the range columnText accepts below; 100 becomes 64 and
    // -1 becomes 0.
    const std::size_t maxColumns = static_cast<std::size_t>(std::clamp(options.maxColumns, 0, 64));
    Columns columns;
    const auto rowLength = static_cast<std::size_t>(std::max(0, s.rowLength()));
    while (reader.next(raw)) {
        // The length is tested before the line end is stripped. Lines dropped here never reach
        // pass.row, so they do not count as empty numbers.
        if (raw.size() < 5)
            continue;
        const std::string_view line = stripLineEnd(raw);
        std::string_view number;
        std::array<std::string_view, 8> texts;
        if (delimited) {
            splitColumns(line, separator, columns, maxColumns);
            const int numberColumn = s.column(plunr);
            if (numberColumn < 0)
                break;
            // An unmapped column (-1) gives an empty text, which lets a solution use fewer than
            // eight texts.
            auto columnText = [&](int c) {
                return c >= 0 && c < 64 ? trimBlanks(columns[static_cast<std::size_t>(c)])
                                        : std::string_view();
            };
            number = columnText(numberColumn);
            for (int i = 0; i < 8; ++i)
                texts[static_cast<std::size_t>(i)] = columnText(s.column(Field(et1 + i)));
        } else {
            // A fixed-width line must have exactly the stated length in bytes, otherwise its
            // positions would not fit; it is passed over without counting as an empty number.
            if (line.size() != rowLength || !positionMapped(s, plunr))
                continue;
            const auto [ns, ne] = s.position(plunr);
            number = CutFixedField(line, ns, ne);
            for (int i = 0; i < 8; ++i) {
                const Field f = Field(et1 + i);
                const auto [ts, te] = s.position(f);
                texts[static_cast<std::size_t>(i)] =
                        positionMapped(s, f) ? CutFixedField(line, ts, te) : std::string_view();
            }
        }
        if (!pass.row(number, texts, out))
            break;
    }
    in.close();
    finishPass(pass.result, nullptr, &out, log);
    return pass.result;
}

ConvertResult sheetPass(const ImportSolutionFile &s, const QString &source, const QString &output,
                        const ConvertOptions &options, const LogSink &log)
{
    const int startRow = s.startRow();
    if (startRow < 0 || startRow > 65535)
        return fail(log, msgs::badStartRow());
    if (!options.sheetReady)
        return fail(log, msgs::sheetNotReady());
    OutFile out(output);
    if (!out.open())
        return fail(log, msgs::workFileFailed());
    SheetReader sheet;
    if (!sheet.open(source)) {
        // The output is already open here, so it is closed before the error is returned.
        out.close();
        return fail(log, msgs::sheetOpenFailed());
    }
    EtPass pass;
    const int numberColumn = s.column(plunr);
    // Owns the converted bytes that the views in texts point to, so it must live until pass.row
    // has used them. Each row overwrites it.
    std::array<std::string, 8> cells;
    // The solution counts rows from 1 and the reader from 0, so start row 2 begins at r = 1. Index
    // 65535 is the last row tried.
    for (int r = startRow - 1; r <= 65535; ++r) {
        if (numberColumn < 0)
            continue;
        const std::string number = toGbk(sheet.cell(r, numberColumn));
        std::array<std::string_view, 8> texts;
        for (int i = 0; i < 8; ++i) {
            const int c = s.column(Field(et1 + i));
            cells[static_cast<std::size_t>(i)] = c >= 0 ? toGbk(sheet.cell(r, c)) : std::string();
            texts[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)];
        }
        if (!pass.row(number, texts, out))
            break;
    }
    sheet.close();
    finishPass(pass.result, nullptr, &out, log);
    return pass.result;
}

} // namespace

ConvertResult ConvertEtFileBySolution(const ImportSolutionFile &solution, const QString &source,
                                      const QString &output, const ConvertOptions &options,
                                      const LogSink &log)
{
    switch (solution.fileFormat()) {
    case ImportSolutionFile::FormatText:
        return textPass(solution, source, output, options, log);
    case ImportSolutionFile::FormatSheet:
        return sheetPass(solution, source, output, options, log);
    default: {
        // Nothing to convert: the pass counts as done and leaves no file.
        ConvertResult r;
        r.ran = true;
        return r;
    }
    }
}

} // namespace importsln
