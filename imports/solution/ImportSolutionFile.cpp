/*
 * Gives typed access to a solution record that is kept as its raw file bytes, so loading and
 * saving are plain copies and no separate parsed state can drift from them. An accessor first
 * finds an absolute file offset, from the tables or by a formula, and then goes through the small
 * integer and text helpers, which do the byte order, padding and trimming. The offset tables, the
 * Field order and the widths in the header together form the stored format; changing one alone
 * makes existing files read wrongly.
 */
#include "imports/solution/ImportSolutionFile.h"

#include "core/text/Gbk.h"

#include "transfer/frame/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace imports::solution {

// Indexed by Field, so the order must follow the enum; the captions below depend on the same
// order.
const std::array<const char *, FieldCount> FieldKeys = {
    "plunr",
    "ean",
    "name1",
    "name2",
    "plutype",
    "unitprice1",
    "weightunitflag",
    "fixweight",
    "barcodenr",
    "tarenr",
    "extracttextnr",
    "nfnr",
    "departmentnr",
    "groupnr",
    "labelnr1",
    "labelnr2",
    "labelnr3",
    "graphic1",
    "graphic2",
    "graphic3",
    "printsellbydateoffset",
    "printusebydateoffset",
    "countunit",
    "specialpricestartdate",
    "specialpriceenddate",
    "specialprice",
    "changepriceflag",
    "discountflag",
    "specialpriceflag",
    "traceablityprintflag",
    "et1",
    "et2",
    "et3",
    "et4",
    "et5",
    "et6",
    "et7",
    "et8",
};

const std::array<const char *, FieldCount> FieldCaptions = {
    "商品编号或附加信息号",
    "货号",
    "品名",
    "第二品名",
    "商品类型",
    "单价",
    "计重单价单位",
    "固定重量",
    "条码号",
    "皮重号",
    "附加信息号",
    "成份编号",
    "部门号",
    "组号",
    "第一标签号",
    "第二标签号",
    "第三标签号",
    "第一图片号",
    "第二图片号",
    "第三图片号",
    "保质天数",
    "推荐天数",
    "计数商品单位",
    "特价开始时间",
    "特价结束时间",
    "特价价格",
    "是否允许改价",
    "是否允许打折",
    "是否允许特价",
    "是否允许打印追溯码",
    "附加信息1",
    "附加信息2",
    "附加信息3",
    "附加信息4",
    "附加信息5",
    "附加信息6",
    "附加信息7",
    "附加信息8",
};

namespace {

// Offsets of the 30 product fields in each block; the eight extra texts follow at the end.
constexpr std::array<std::uint16_t, 30> ColumnOffsets = {
    3624, 3626, 3628, 3630, 3632, 3762, 3766, 3864, 3866, 3868, 3870, 3872, 3874, 3876, 3878,
    3880, 3882, 3884, 3886, 3888, 3890, 3892, 3894, 3896, 3898, 3900, 3904, 3938, 3972, 4006,
};
// An entry takes four bytes here (start and end) against two in the column block. The jumps are
// where value texts sit between the fields: plutype at 4072 ends at 4076, the 128 bytes of count
// words follow, and unitprice1 starts at 4204.
constexpr std::array<std::uint16_t, 30> PositionOffsets = {
    4056, 4060, 4064, 4068, 4072, 4204, 4210, 4310, 4314, 4318, 4322, 4326, 4330, 4334, 4338,
    4342, 4346, 4350, 4354, 4358, 4362, 4366, 4370, 4374, 4378, 4382, 4388, 4424, 4460, 4496,
};

// Absolute file offsets of the values stored between the field entries. weightUnit is indexed by
// the unit number 0..2 and flags by the Flag enum, so their order must match those.
struct BlockTexts
{
    std::size_t countWords, unitRate, weightUnit[3], specialRate, flags[4];
};
constexpr BlockTexts ColumnTexts = {
    3634, 3764, { 3768, 3800, 3832 }, 3902, { 3906, 3940, 3974, 4008 }
};
constexpr BlockTexts PositionTexts = {
    4076, 4208, { 4214, 4246, 4278 }, 4386, { 4392, 4428, 4464, 4500 }
};

const BlockTexts &texts(Block b)
{
    return b == Block::Column ? ColumnTexts : PositionTexts;
}

} // namespace

// The casts to unsigned matter: where char is signed, GBK bytes from 0x81 up would be negative,
// pass the <= 0x20 test and be stripped as blanks. The result is a view into the caller's text and
// must not outlive it.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
        s.remove_suffix(1);
    return s;
}

std::optional<ImportSolutionFile> ImportSolutionFile::fromBytes(std::string_view bytes)
{
    // The size is the only check made; kind, format and row values come through as stored, so a
    // caller has to handle unexpected ones.
    if (bytes.size() != FileSize)
        return std::nullopt;
    ImportSolutionFile f;
    std::memcpy(f.m_bytes.data(), bytes.data(), FileSize);
    return f;
}

std::string_view ImportSolutionFile::view() const
{
    return { reinterpret_cast<const char *>(m_bytes.data()), FileSize };
}

// The extra texts are evenly spaced, so they are computed: et3 is 4040 + 2 * 2 = 4044. FieldCount
// is not a valid argument; it would give 4056, the first byte of the position block.
std::size_t ImportSolutionFile::columnOffset(Field f)
{
    return f < et1 ? ColumnOffsets[static_cast<std::size_t>(f)]
                   : 4040 + 2 * static_cast<std::size_t>(f - et1);
}

// Same scheme with four bytes per field: et8 is 4532 + 4 * 7 = 4560, and its end position fills
// the last two bytes of the file.
std::size_t ImportSolutionFile::positionOffset(Field f)
{
    return f < et1 ? PositionOffsets[static_cast<std::size_t>(f)]
                   : 4532 + 4 * static_cast<std::size_t>(f - et1);
}

std::int32_t ImportSolutionFile::i32(std::size_t off) const
{
    return transfer::frame::getLeI32(m_bytes, off);
}

void ImportSolutionFile::setI32(std::size_t off, std::int32_t v)
{
    transfer::frame::putLeI32(m_bytes, off, v);
}

std::uint16_t ImportSolutionFile::u16(std::size_t off) const
{
    return transfer::frame::getLe16(m_bytes, off);
}

void ImportSolutionFile::setU16(std::size_t off, std::uint16_t v)
{
    transfer::frame::putLe16(m_bytes, off, v);
}

// strnlen stops at the first zero byte or at the width, so a text that fills its field without a
// terminator does not run on into the next field.
std::string ImportSolutionFile::rawText(std::size_t off, std::size_t width) const
{
    const auto *p = reinterpret_cast<const char *>(m_bytes.data() + off);
    return std::string(p, strnlen(p, width));
}

std::string ImportSolutionFile::trimmedText(std::size_t off, std::size_t width) const
{
    // The view points into the temporary returned by rawText, which lives until the end of this
    // expression; the copy into a std::string has to happen here.
    return std::string(trimBlanks(rawText(off, width)));
}

void ImportSolutionFile::setText(std::size_t off, std::size_t width, std::string_view gbk)
{
    // A longer text is cut to the field, never inside a double-byte character.
    const std::size_t n = text::gbkFitLength(gbk, width);
    // The whole field is cleared first, otherwise a short text written over a longer one would
    // keep the old tail.
    std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(off), width, std::uint8_t(0));
    std::memcpy(m_bytes.data() + off, gbk.data(), n);
}

std::string ImportSolutionFile::exampleLine(int line) const
{
    if (line < 1 || line > 3)
        return {};
    return rawText(24 + ExampleWidth * static_cast<std::size_t>(line - 1), ExampleWidth);
}

void ImportSolutionFile::setExampleLine(int line, std::string_view gbk)
{
    if (line >= 1 && line <= 3)
        setText(24 + ExampleWidth * static_cast<std::size_t>(line - 1), ExampleWidth, gbk);
}

// The cast back to signed restores "not mapped": -1 is stored as 0xFFFF. Zero is a real column, so
// in an all-zero record the fields read as mapped to column 0 until a negative value is set.
std::int16_t ImportSolutionFile::column(Field f) const
{
    return static_cast<std::int16_t>(u16(columnOffset(f)));
}

void ImportSolutionFile::setColumn(Field f, std::int16_t column)
{
    setU16(columnOffset(f), static_cast<std::uint16_t>(column));
}

std::pair<std::uint16_t, std::uint16_t> ImportSolutionFile::position(Field f) const
{
    const std::size_t off = positionOffset(f);
    return { u16(off), u16(off + 2) };
}

void ImportSolutionFile::setPosition(Field f, std::uint16_t start, std::uint16_t end)
{
    const std::size_t off = positionOffset(f);
    setU16(off, start);
    setU16(off + 2, end);
}

std::string ImportSolutionFile::countWords(Block b) const
{
    return trimmedText(texts(b).countWords, CountWordsWidth);
}

void ImportSolutionFile::setCountWords(Block b, std::string_view gbk)
{
    setText(texts(b).countWords, CountWordsWidth, gbk);
}

int ImportSolutionFile::rate(Block b, Rate r) const
{
    const std::size_t off = r == Rate::UnitPrice ? texts(b).unitRate : texts(b).specialRate;
    const std::uint16_t v = u16(off);
    // The same stored bits differ by block: 0xFFFF reads as -1 from the column block and as 65535
    // from the position block.
    return b == Block::Column ? int(static_cast<std::int16_t>(v)) : int(v);
}

void ImportSolutionFile::setRate(Block b, Rate r, int index)
{
    const std::size_t off = r == Rate::UnitPrice ? texts(b).unitRate : texts(b).specialRate;
    // Only the low 16 bits of the index are kept.
    setU16(off, static_cast<std::uint16_t>(index));
}

std::string ImportSolutionFile::weightUnitValue(Block b, int which) const
{
    if (which < 0 || which > 2)
        return {};
    return trimmedText(texts(b).weightUnit[which], ValueWidth);
}

void ImportSolutionFile::setWeightUnitValue(Block b, int which, std::string_view gbk)
{
    if (which >= 0 && which <= 2)
        setText(texts(b).weightUnit[which], ValueWidth, gbk);
}

std::string ImportSolutionFile::flagValue(Block b, Flag f) const
{
    return trimmedText(texts(b).flags[static_cast<int>(f)], ValueWidth);
}

void ImportSolutionFile::setFlagValue(Block b, Flag f, std::string_view gbk)
{
    setText(texts(b).flags[static_cast<int>(f)], ValueWidth, gbk);
}

} // namespace imports::solution
