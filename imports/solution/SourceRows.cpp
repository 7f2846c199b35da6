/*
 * Turns the lines of a text or the rows of a sheet into field texts, row after row, as an import
 * solution maps them. The constructor reduces the mapping to slots, prepare() checks the solution
 * and opens a text, open() opens a sheet or moves a text to its start row, and next() then refills
 * the row's texts. Those texts are views into buffers the reader reuses, so they must be used or
 * copied before the following next(). Lines that do not fit are passed over, while a damaged sheet
 * ends the rows with an error.
 */
#include "imports/solution/SourceRows.h"

#include "core/base/SheetRows.h"
#include "imports/solution/CutFixedField.h"

#include <algorithm>

namespace imports::solution {

std::string solutionSeparator(const ImportSolutionFile &solution)
{
    const std::string raw = solution.separator();
    const std::string_view trimmed = trimBlanks(raw);
    if (!trimmed.empty())
        return std::string(trimmed);
    // Trimming takes a TAB away too, so a separator of one TAB arrives here as empty; the raw
    // bytes still tell it from plain blanks, which prepare() refuses.
    if (!raw.empty() && raw[0] == '\t')
        return "\t";
    return {};
}

// The solution is kept by reference and must outlive the reader. m_fixed is computed from m_sheet,
// which therefore has to stay declared before it.
SourceRows::SourceRows(const ImportSolutionFile &solution, const ConvertOptions &options,
                       std::span<const Field> fields)
    : m_solution(solution),
      m_sheet(solution.fileFormat() == ImportSolutionFile::FormatSheet),
      m_fixed(!m_sheet && solution.kind() != ImportSolutionFile::KindDelimited),
      m_sheetReady(options.sheetReady),
      m_maxColumns(static_cast<std::size_t>(std::clamp(options.maxColumns, 0, 64))),
      m_rowLength(static_cast<std::size_t>(std::max(0, solution.rowLength())))
{
    // Filled for fields nobody asked for as well, so mapped() can answer for them. Start 0 means
    // unmapped in a fixed-width text, a negative column elsewhere.
    for (int f = 0; f < FieldCount; ++f) {
        const auto [start, end] = solution.position(Field(f));
        m_mapped[static_cast<std::size_t>(f)] =
                m_fixed ? (start != 0 && end >= start) : solution.column(Field(f)) >= 0;
    }
    std::array<bool, FieldCount> wanted{};
    wanted[plunr] = true;
    for (const Field f : fields)
        wanted[static_cast<std::size_t>(f)] = true;
    for (std::size_t f = 0; f < FieldCount; ++f) {
        if (!wanted[f] || !m_mapped[f])
            continue;
        const auto [start, end] = solution.position(Field(f));
        m_slots.push_back({ f, solution.column(Field(f)), start, end });
    }
    // Columns past the last one asked for are never looked at: the line is split only that far.
    std::size_t needed = 0;
    // Slots at columns 0, 1 and 3 need 4 columns; a limit of 3 then leaves column 3 empty. A
    // fixed-width slot with column -1 wraps round to 0 here and adds nothing.
    for (const Slot &s : m_slots)
        if (s.column < 64)
            needed = std::max(needed, static_cast<std::size_t>(s.column) + 1);
    m_maxColumns = std::min(m_maxColumns, needed);
}

SourceRows::~SourceRows()
{
    close();
}

QString SourceRows::prepare(const QString &source)
{
    const int startRow = m_solution.startRow();
    if (startRow < (m_sheet ? 0 : 1) || startRow > 65535)
        return msgs::badStartRow();
    m_source = source;
    if (m_sheet)
        return m_sheetReady ? QString() : msgs::sheetNotReady();
    if (!m_fixed) {
        m_separator = solutionSeparator(m_solution);
        if (m_separator.empty())
            return msgs::emptySeparator();
    }
    m_file.setFileName(source);
    if (!m_file.open(QIODevice::ReadOnly))
        return msgs::sourceFailed();
    // Chosen once for the whole text; open() takes the mark's length from it and nextLine() the
    // coding.
    m_coding = text::chooseImportCodingOfFile(QFile::encodeName(source).toStdString());
    return {};
}

QString SourceRows::open()
{
    const int startRow = m_solution.startRow();
    if (m_sheet) {
        m_book = std::make_unique<SheetRows>();
        m_error.clear();
        // Row by row: each row is converted as the sheet is parsed, none is kept.
        if (!m_book->open(m_source)) {
            m_book.reset();
            return msgs::sheetOpenFailed();
        }
        // Sheet rows count from 0: start row 1 becomes index 0, and start row 0 becomes -1, which
        // nextSheetRow() does not seek.
        m_row = startRow - 1;
        return {};
    }
    m_lines = std::make_unique<LineReader>(m_file);
    m_lineNo = 0;
    m_badLines = 0;
    if (m_coding.bomLength > 0 && m_lines->next(m_raw)) {
        // The byte-order mark is no part of the first line.
        m_raw.erase(0, std::min(m_raw.size(), m_coding.bomLength));
        ++m_lineNo;
        if (startRow <= 1) {
            m_pendingFirst = true;
            return {};
        }
        for (int i = 2; i < startRow && m_lines->next(m_raw); ++i)
            ++m_lineNo;
        return {};
    }
    for (int i = 1; i < startRow && m_lines->next(m_raw); ++i)
        ++m_lineNo;
    return {};
}

bool SourceRows::next()
{
    // Every row is keyed by its PLU number: without one there is nothing to read.
    if (!m_mapped[plunr])
        return false;
    return m_sheet ? nextSheetRow() : nextLine();
}

bool SourceRows::nextLine()
{
    if (!m_lines)
        return false;
    for (;;) {
        if (m_pendingFirst)
            m_pendingFirst = false;
        else if (m_lines->next(m_raw))
            ++m_lineNo;
        else
            break;
        if (m_raw.size() < 5)
            continue;
        std::string_view line = stripLineEnd(m_raw);
        // GBK lines go on as bytes: the standard text's import fails a line that is not GBK.
        if (m_coding.coding == text::ImportCoding::Utf8) {
            bool decodes = true;
            // Converted before the length check because positions and row length count GBK bytes.
            // The result lives in a member since the row's texts point into it.
            m_decoded = text::importLineToGbk(line, m_coding.coding, &decodes);
            if (!decodes) {
                ++m_badLines;
                if (m_log)
                    m_log(QStringLiteral(
                                  "第%1行的文字不是有效的UTF-8或含有GBK没有的字符，该行未导入")
                                  .arg(m_lineNo));
                continue;
            }
            line = m_decoded;
        }
        if (m_fixed) {
            if (line.size() != m_rowLength)
                continue;
            for (const Slot &s : m_slots)
                m_texts[s.field] = CutFixedField(line, s.start, s.end);
        } else {
            splitColumns(line, m_separator, m_columns, m_maxColumns);
            for (const Slot &s : m_slots)
                m_texts[s.field] = s.column < 64
                        ? trimBlanks(m_columns[static_cast<std::size_t>(s.column)])
                        : std::string_view();
        }
        return true;
    }
    return false;
}

bool SourceRows::nextSheetRow()
{
    if (!m_book)
        return false;
    // Past the last row read, the rest of the sheet is still read through: damage anywhere in
    // it fails the conversion, whichever rows it took.
    const bool last = m_row > 65535;
    if (!(last ? m_book->finishRows() : m_row < 0 || m_book->seekRow(m_row))) {
        m_error = msgs::sheetOpenFailed();
        m_book.reset();
        return false;
    }
    if (last) {
        m_book.reset();
        return false;
    }
    for (const Slot &s : m_slots) {
        const QString cell = m_book->cell(m_row, s.column);
        std::string &gbk = m_cells[s.field];
        // Most cells are numbers and Latin text: their GBK bytes are their characters.
        if (std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
            gbk.resize(static_cast<std::size_t>(cell.size()));
            std::transform(cell.cbegin(), cell.cend(), gbk.begin(),
                           [](QChar c) { return static_cast<char>(c.unicode()); });
        } else {
            gbk = toGbk(cell);
        }
        m_texts[s.field] = gbk;
    }
    // Index 65535 is the last row given; the call after it takes the finishing branch above.
    ++m_row;
    return true;
}

void SourceRows::close()
{
    // The line reader works on m_file, so it goes first. Error text and bad line count stay
    // readable after closing.
    m_lines.reset();
    if (m_file.isOpen())
        m_file.close();
    if (m_book) {
        m_book->close();
        m_book.reset();
    }
}

} // namespace imports::solution
