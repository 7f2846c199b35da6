#pragma once
// One stored import solution: exactly 4564 bytes, three blocks without gaps. The header block
// (0..3623) says what the source is and keeps three example lines; the column block
// (3624..4055) maps the 38 fields to columns of a delimited text or a spreadsheet; the position
// block (4056..4563) maps them to byte positions of a fixed-width text. Only the block of the
// solution's kind is filled, the other stays zero. No signature: the size alone identifies the
// file. Integers little-endian; texts GBK, zero-padded, without a terminator when they fill
// their field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace imports::solution {

// The 38 mapped fields in the order both blocks hold them.
enum Field : int {
    plunr,
    ean,
    name1,
    name2,
    plutype,
    unitprice1,
    weightunitflag,
    fixweight,
    barcodenr,
    tarenr,
    extracttextnr,
    nfnr,
    departmentnr,
    groupnr,
    labelnr1,
    labelnr2,
    labelnr3,
    graphic1,
    graphic2,
    graphic3,
    printsellbydateoffset,
    printusebydateoffset,
    countunit,
    specialpricestartdate,
    specialpriceenddate,
    specialprice,
    changepriceflag,
    discountflag,
    specialpriceflag,
    traceablityprintflag,
    et1,
    et2,
    et3,
    et4,
    et5,
    et6,
    et7,
    et8,
    FieldCount
};

// Keys of the fields ("plunr", ...) and the wizard's captions (UTF-8).
extern const std::array<const char *, FieldCount> FieldKeys;
extern const std::array<const char *, FieldCount> FieldCaptions;

enum class Block { Column, Position };
enum class Rate { UnitPrice, SpecialPrice };
// The four permission flags that carry a "yes" value text.
enum class Flag { ChangePrice, Discount, SpecialPrice, TraceablityPrint };

class ImportSolutionFile
{
public:
    static constexpr std::size_t FileSize = 4564;
    static constexpr std::size_t HeaderSize = 3624;
    static constexpr std::size_t ColumnBlockSize = 432;
    static constexpr std::size_t PositionBlockSize = 508;
    static_assert(HeaderSize + ColumnBlockSize + PositionBlockSize == FileSize);

    static constexpr std::int32_t KindDelimited = 240;
    static constexpr std::int32_t KindFixed = 241;
    static constexpr std::int32_t FormatText = 0;
    static constexpr std::int32_t FormatSheet = 1;

    static constexpr std::size_t SeparatorWidth = 8;
    static constexpr std::size_t ExampleWidth = 1200;
    static constexpr std::size_t CountWordsWidth = 128;
    static constexpr std::size_t ValueWidth = 32;

    // An all-zero record.
    ImportSolutionFile() { m_bytes.fill(0); }

    // The record of a file's content; nothing unless it holds exactly FileSize bytes.
    [[nodiscard]] static std::optional<ImportSolutionFile> fromBytes(std::string_view bytes);
    const std::array<std::uint8_t, FileSize> &bytes() const { return m_bytes; }
    std::string_view view() const;

    std::int32_t kind() const { return i32(0); }
    void setKind(std::int32_t v) { setI32(0, v); }
    std::int32_t fileFormat() const { return i32(4); }
    void setFileFormat(std::int32_t v) { setI32(4, v); }
    std::int32_t startRow() const { return i32(8); }
    void setStartRow(std::int32_t v) { setI32(8, v); }
    std::int32_t rowLength() const { return i32(20); }
    void setRowLength(std::int32_t v) { setI32(20, v); }

    // The separator bytes up to the first zero byte (at most 8); a tab is the single byte 9.
    std::string separator() const { return rawText(12, SeparatorWidth); }
    void setSeparator(std::string_view gbk) { setText(12, SeparatorWidth, gbk); }

    // Example line 1..3 (bytes up to the first zero, at most 1200).
    std::string exampleLine(int line) const;
    void setExampleLine(int line, std::string_view gbk);

    // Column block: the column of a field counted from 0, negative when not mapped.
    std::int16_t column(Field f) const;
    void setColumn(Field f, std::int16_t column);
    // Position block: start and end byte positions counted from 1; 0, 0 when not mapped.
    std::pair<std::uint16_t, std::uint16_t> position(Field f) const;
    void setPosition(Field f, std::uint16_t start, std::uint16_t end);

    // The value texts and scalings, read from either block. Texts are trimmed of zero bytes,
    // blanks and control characters at both ends. A scaling is the stored index (0..6 in use;
    // the column block holds it signed, the position block unsigned).
    std::string countWords(Block b) const;
    void setCountWords(Block b, std::string_view gbk);
    int rate(Block b, Rate r) const;
    void setRate(Block b, Rate r, int index);
    std::string weightUnitValue(Block b, int which) const; // 0 per g, 1 per 100 g, 2 per 500 g
    void setWeightUnitValue(Block b, int which, std::string_view gbk);
    std::string flagValue(Block b, Flag f) const;
    void setFlagValue(Block b, Flag f, std::string_view gbk);

    // Offsets in the file (for tests and the layout table).
    static std::size_t columnOffset(Field f);
    static std::size_t positionOffset(Field f);

    bool operator==(const ImportSolutionFile &) const = default;

private:
    std::int32_t i32(std::size_t off) const;
    void setI32(std::size_t off, std::int32_t v);
    std::uint16_t u16(std::size_t off) const;
    void setU16(std::size_t off, std::uint16_t v);
    std::string rawText(std::size_t off, std::size_t width) const;
    std::string trimmedText(std::size_t off, std::size_t width) const;
    void setText(std::size_t off, std::size_t width, std::string_view gbk);

    std::array<std::uint8_t, FileSize> m_bytes;
};

// Bytes <= 0x20 removed at both ends (the trim of every text the importers compare).
std::string_view trimBlanks(std::string_view s);

} // namespace imports::solution
