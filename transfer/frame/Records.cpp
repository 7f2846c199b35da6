/*
 * Converts the scale's records between structs and fixed byte layouts. Small field types each know
 * a struct member, an offset and how to put and get it, and a constexpr tuple of them describes a
 * record. RECORD_CODEC turns each tuple into the record's encode() and decode(), which run through
 * putFields() and getFields(). Offsets count from the start of the span a field is given, which
 * lets one table serve inside another record.
 */
#include "transfer/frame/Records.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/TextFields.h"

#include <algorithm>
#include <cassert>
#include <tuple>

// Every record layout is one table of fields: where each field sits, how wide it is and how its
// bytes are made. Encoding and decoding both walk that table, so the two cannot drift apart.

using namespace transfer::frame;

namespace {

using Bytes = std::span<uint8_t>;
using CBytes = std::span<const uint8_t>;

// Any other value, such as 2 or -1, becomes 0, so the result can be shifted and combined as a
// single bit.
uint8_t isOne(int32_t v)
{
    return v == 1 ? 1 : 0;
}

// A little-endian 32-bit number.
template <class C>
struct Int32
{
    // A pointer to member names the field without an object, so the tables can be compile-time
    // constants.
    int32_t C::*member;
    std::size_t off;
    void put(Bytes r, const C &v) const { putLeI32(r, off, v.*member); }
    void get(CBytes r, C &v) const { v.*member = getLeI32(r, off); }
};

// One byte: the number's low byte is sent, the byte read back as it stands.
template <class C>
struct Byte
{
    int32_t C::*member;
    std::size_t off;
    // 300 is sent as 44, and -1 as 255, which get() reads back as 255 and not as -1.
    void put(Bytes r, const C &v) const { r[off] = static_cast<uint8_t>(v.*member & 0xFF); }
    void get(CBytes r, C &v) const { v.*member = r[off]; }
};

// A run of such bytes, one per array element.
template <class C, std::size_t N>
struct Bytes8
{
    std::array<int32_t, N> C::*member;
    std::size_t off;
    void put(Bytes r, const C &v) const
    {
        for (std::size_t i = 0; i < N; ++i)
            r[off + i] = static_cast<uint8_t>((v.*member)[i] & 0xFF);
    }
    void get(CBytes r, C &v) const
    {
        for (std::size_t i = 0; i < N; ++i)
            (v.*member)[i] = r[off + i];
    }
};

// Bytes carried as they are.
template <class C, std::size_t N>
struct Raw
{
    std::array<uint8_t, N> C::*member;
    std::size_t off;
    void put(Bytes r, const C &v) const
    {
        // The length comes from the member's array type, so the record must have N bytes from off
        // onwards.
        std::copy((v.*member).begin(), (v.*member).end(), r.subspan(off).begin());
    }
    void get(CBytes r, C &v) const { std::copy_n(r.subspan(off).begin(), N, (v.*member).begin()); }
};

// Text in UTF-16 code units, `width` bytes.
template <class C>
struct Utf16
{
    std::u16string C::*member;
    std::size_t off;
    std::size_t width;
    // The subspan limits the text to its own field. The width counts bytes, so 56 bytes hold at
    // most 28 code units.
    void put(Bytes r, const C &v) const { putUtf16Field(r.subspan(off, width), v.*member); }
    void get(CBytes r, C &v) const { v.*member = getUtf16Field(r.subspan(off, width)); }
};

// Text in the scale's 8-bit code page, `width` bytes.
template <class C>
struct Ansi
{
    std::u16string C::*member;
    std::size_t off;
    std::size_t width;
    void put(Bytes r, const C &v) const { putAnsiField(r.subspan(off, width), v.*member); }
    void get(CBytes r, C &v) const { v.*member = getAnsiField(r.subspan(off, width)); }
};

// A date and time in six bytes; `swap` puts the day first.
template <class C>
struct Date
{
    ScaleDateTime C::*member;
    std::size_t off;
    // Only the clock record sets this; the dates of the PLU record keep the default order.
    bool swap = false;
    void put(Bytes r, const C &v) const
    {
        DateToBytes6(r.subspan(off).template first<6>(), swap, v.*member);
    }
    void get(CBytes r, C &v) const
    {
        v.*member = Bytes6ToDate(r.subspan(off).template first<6>(), swap);
    }
};

// A print or kind flag: sent as 1 only when it is 1, read back as the byte stands.
template <class C>
struct Flag
{
    int32_t C::*member;
    std::size_t off;
    // The two directions differ for odd values: a received 2 is kept as 2 in the struct but goes
    // out again as 0.
    void put(Bytes r, const C &v) const { r[off] = isOne(v.*member); }
    void get(CBytes r, C &v) const { v.*member = r[off]; }
};

// A little-endian 16-bit number: the low 16 bits are sent.
template <class C>
struct Int16
{
    int32_t C::*member;
    std::size_t off;
    void put(Bytes r, const C &v) const { putLeI16(r, off, v.*member); }
    // Reading is signed, so 40000 put into such a field comes back as -25536.
    void get(CBytes r, C &v) const { v.*member = getLeI16(r, off); }
};

// A field of its own shape at `off`: its two directions written side by side.
template <class C>
struct Special
{
    std::size_t off;
    // Plain function pointers, which lambdas without captures convert to, keep the table a
    // constant. The span passed in starts at off and runs to the end of the record, so the
    // functions must keep to their own bytes.
    void (*encode)(Bytes at, const C &v);
    void (*decode)(CBytes at, C &v);
    void put(Bytes r, const C &v) const { encode(r.subspan(off), v); }
    void get(CBytes r, C &v) const { decode(r.subspan(off), v); }
};

template <class S, class Fields>
void putFields(const Fields &fields, Bytes r, const S &v)
{
    // The fold calls put on the fields in table order. Since each field writes at its own offset,
    // the order of entries matters only if two of them overlap.
    std::apply([&](const auto &...f) { (f.put(r, v), ...); }, fields);
}

template <class S, class Fields>
void getFields(const Fields &fields, CBytes r, S &v)
{
    std::apply([&](const auto &...f) { (f.get(r, v), ...); }, fields);
}

// A sub-record at `off`, laid out by its own table.
template <class C, class S, class Fields>
struct Nested
{
    S C::*member;
    std::size_t off;
    Fields fields;
    // The inner table's offsets are relative to off: the date at 4 inside the PLU's useByDate at
    // 140 lands at byte 144.
    void put(Bytes r, const C &v) const { putFields(fields, r.subspan(off), v.*member); }
    void get(CBytes r, C &v) const { getFields(fields, r.subspan(off), v.*member); }
};

// A fixed number of sub-records, `stride` bytes apart, each laid out by its own table.
template <class C, class E, std::size_t N, class Fields>
struct Repeated
{
    std::array<E, N> C::*member;
    std::size_t off;
    std::size_t stride;
    Fields fields;
    void put(Bytes r, const C &v) const
    {
        // Element k starts at off + stride * k. The stride must be at least the length of the
        // inner table, or neighbouring elements would overwrite each other.
        for (std::size_t k = 0; k < N; ++k)
            putFields(fields, r.subspan(off + stride * k), (v.*member)[k]);
    }
    void get(CBytes r, C &v) const
    {
        for (std::size_t k = 0; k < N; ++k)
            getFields(fields, r.subspan(off + stride * k), (v.*member)[k]);
    }
};

// A whole record from its table: encode clears the record and puts every field, decode checks
// the size and reads every field.
template <class R, class Fields>
void encodeRecord(const Fields &fields, Bytes record, const R &value)
{
    // The caller must pass a span of exactly the record's size; the fields themselves do not check
    // that they fit.
    assert(record.size() == R::Size);
    // Some bytes belong to no field, such as 99 and 177 to 179 of the PLU record. Without this
    // they would carry whatever the buffer held before.
    std::fill(record.begin(), record.end(), uint8_t(0));
    putFields(fields, record, value);
}

template <class R, class Fields>
std::optional<R> decodeRecord(const Fields &fields, CBytes record)
{
    // This one check stands in for a bounds check in every field, so each table must stay within
    // R::Size.
    if (record.size() != R::Size)
        return std::nullopt;
    R out{};
    getFields(fields, record, out);
    return out;
}

} // namespace

// Both directions of a record type from its table.
#define RECORD_CODEC(Record, layout)                                    \
  void Record::encode(std::span<uint8_t> record) const                  \
  {                                                                     \
    encodeRecord(layout, record, *this);                                \
  }                                                                     \
  std::optional<Record> Record::decode(std::span<const uint8_t> record) \
  {                                                                     \
    return decodeRecord<Record>(layout, record);                        \
  }

// PLU -------------------------------------------------------------------------------------------

namespace {

// The fields take 10 bytes (1 + 1 + 2 + 6), which is why the three dates in the PLU table lie at
// 120, 130 and 140.
constexpr std::tuple PluDateLayout{
    Flag<PluDateField>{ &PluDateField::flag, 0 },
    Flag<PluDateField>{ &PluDateField::type, 1 },
    Int16<PluDateField>{ &PluDateField::offsetDays, 2 },
    Date<PluDateField>{ &PluDateField::date, 4 },
};

using Plu = PluDownloadRecord;

// Numbers and widths are in bytes, and the last field ends at 180 + 300 = 480. The gaps at 99, 150
// to 151 and 177 to 179 are sent as zero. When a field is moved or widened, those behind it must
// be moved by hand, as nothing here checks for overlaps.
constexpr std::tuple PluLayout{
    Int32<Plu>{ &Plu::pluNr, 0 },
    Ansi<Plu>{ &Plu::ean, 4, 16 },
    Int32<Plu>{ &Plu::departmentNr, 20 },
    Int32<Plu>{ &Plu::groupNr, 24 },
    Utf16<Plu>{ &Plu::name1, 28, 56 },
    Int32<Plu>{ &Plu::unitPrice1, 84 },
    Int32<Plu>{ &Plu::unitPrice2, 88 },
    Bytes8<Plu, 3>{ &Plu::labelNr, 92 },
    Bytes8<Plu, 3>{ &Plu::graphic, 95 },
    Byte<Plu>{ &Plu::pluType, 98 },
    Int32<Plu>{ &Plu::fixWeight, 100 },
    Int32<Plu>{ &Plu::barcodeNr, 104 },
    Int32<Plu>{ &Plu::tareNr, 108 },
    Utf16<Plu>{ &Plu::countUnit, 112, 8 },
    Nested<Plu, PluDateField, decltype(PluDateLayout)>{ &Plu::packetDate, 120, PluDateLayout },
    Nested<Plu, PluDateField, decltype(PluDateLayout)>{ &Plu::sellByDate, 130, PluDateLayout },
    Nested<Plu, PluDateField, decltype(PluDateLayout)>{ &Plu::useByDate, 140, PluDateLayout },
    Int32<Plu>{ &Plu::extractTextNr, 152 },
    Int32<Plu>{ &Plu::nfNr, 156 },
    Date<Plu>{ &Plu::specialPriceStartDate, 160 },
    Date<Plu>{ &Plu::specialPriceEndDate, 166 },
    Int32<Plu>{ &Plu::specialPrice, 172 },
    // Four flags (each set only by 1) in bits 0-3, the weight unit (0-3, else 0) in bits 4-7.
    Special<Plu>{ 176,
                  [](Bytes at, const Plu &p) {
                      const int32_t unit = p.weightUnitFlag & 0x0F;
                      // The shifts bind tighter than the ORs. With price change and special price
                      // set and unit 2 the byte is 1 | 4 | 0x20 = 0x25; a unit of 5 is sent as 0.
                      at[0] = static_cast<uint8_t>(
                              isOne(p.changePriceFlag) | isOne(p.discountFlag) << 1
                              | isOne(p.specialPriceFlag) << 2 | isOne(p.traceabilityPrintFlag) << 3
                              | (unit <= 3 ? unit : 0) << 4);
                  },
                  [](CBytes at, Plu &p) {
                      const uint8_t flags = at[0];
                      p.changePriceFlag = flags & 1;
                      p.discountFlag = (flags >> 1) & 1;
                      p.specialPriceFlag = (flags >> 2) & 1;
                      p.traceabilityPrintFlag = (flags >> 3) & 1;
                      // All four upper bits are taken as they stand, so a received 0x50 gives unit
                      // 5, which encode would send as 0.
                      p.weightUnitFlag = flags >> 4;
                  } },
    Utf16<Plu>{ &Plu::name2, 180, 300 },
};

constexpr std::tuple PluDeleteLayout{ Int32<PluDeleteRecord>{ &PluDeleteRecord::pluNr, 0 } };

} // namespace

// The codec lines stand outside the unnamed namespace because they define members of the record
// types, and below the tables because they use them.
RECORD_CODEC(PluDownloadRecord, PluLayout)
RECORD_CODEC(PluDeleteRecord, PluDeleteLayout)

// Recognition PLU --------------------------------------------------------------------------------

namespace {

using Ai = AiPluRecord;
using AiEntry = AiPluRecord::Entry;

// The last field ends at 72 + 4 = 76, the stride with which the table below repeats this layout.
constexpr std::tuple AiEntryLayout{
    Int32<AiEntry>{ &AiEntry::priority, 0 },
    Int32<AiEntry>{ &AiEntry::key, 4 },
    Utf16<AiEntry>{ &AiEntry::keyName, 8, 64 },
    Int32<AiEntry>{ &AiEntry::frequency, 72 },
};

// From 68 to 828 there is room for 760 / 76 = 10 entries, so a larger EntryCount would run into
// kvGroup. Bytes 65 to 67 are sent as zero.
constexpr std::tuple AiPluLayout{
    Int32<Ai>{ &Ai::pluNr, 0 },
    Utf16<Ai>{ &Ai::name1, 4, 56 },
    Int32<Ai>{ &Ai::unitPrice, 60 },
    Byte<Ai>{ &Ai::pluType, 64 },
    Repeated<Ai, AiEntry, Ai::EntryCount, decltype(AiEntryLayout)>{ &Ai::entries, 68, 76,
                                                                    AiEntryLayout },
    Utf16<Ai>{ &Ai::kvGroup, 828, 20 },
    Utf16<Ai>{ &Ai::category, 848, 20 },
};

} // namespace

RECORD_CODEC(AiPluRecord, AiPluLayout)

// Extra text -------------------------------------------------------------------------------------

std::u16string ExtraTextRecord::joinSegments(const std::array<std::u16string, 8> &segments)
{
    // Empty segments at the end are cut, but those in between keep their separator so that later
    // ones stay in place. For "A", "", "B" and five empty ones, last is 3 and the text is A, two
    // separators, B. The first segment always stays, so eight empty ones give an empty text.
    std::size_t last = segments.size();
    while (last > 1 && segments[last - 1].empty())
        --last;
    std::u16string joined = segments[0];
    for (std::size_t k = 1; k < last; ++k) {
        joined += SegmentSeparator;
        joined += segments[k];
    }
    std::u16string out;
    out.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        // Only the carriage return of a CR LF pair is dropped; one standing alone is kept.
        if (joined[i] == u'\r' && i + 1 < joined.size() && joined[i + 1] == u'\n')
            continue;
        out += joined[i];
    }
    return out;
}

std::array<std::u16string, 8> ExtraTextRecord::splitSegments(std::u16string_view text)
{
    std::array<std::u16string, 8> out;
    std::size_t k = 0;
    for (const char16_t c : text) {
        // Once the eighth segment is reached, further separators stay in it as text, so no input
        // is lost and k cannot leave the array. Segments the text does not reach are empty, which
        // restores those that joinSegments() cut off.
        if (c == SegmentSeparator && k < out.size() - 1)
            ++k;
        else
            out[k] += c;
    }
    return out;
}

namespace {

using Et = ExtraTextRecord;
// The text field holds up to 500 code units and ends at byte 1004.
constexpr std::tuple ExtraTextLayout{
    Int32<Et>{ &Et::etNr, 0 },
    Utf16<Et>{ &Et::text, 4, 1000 },
};

// Barcode format ---------------------------------------------------------------------------------

using Barcode = BarcodeFormatRecord;
// The six single bytes at 4 to 9 are followed directly by the format text, which ends at 1010.
constexpr std::tuple BarcodeFormatLayout{
    Int32<Barcode>{ &Barcode::nr, 0 },          Byte<Barcode>{ &Barcode::type, 4 },
    Byte<Barcode>{ &Barcode::articleShift, 5 }, Byte<Barcode>{ &Barcode::totalPriceShift, 6 },
    Byte<Barcode>{ &Barcode::qtyShift, 7 },     Byte<Barcode>{ &Barcode::netShift, 8 },
    Byte<Barcode>{ &Barcode::priceShift, 9 },   Utf16<Barcode>{ &Barcode::format, 10, 1000 },
};

// Tare -------------------------------------------------------------------------------------------

constexpr std::tuple TareLayout{
    Int32<TareRecord>{ &TareRecord::tareNr, 0 },
    Int32<TareRecord>{ &TareRecord::tareValue, 4 },
};

// Traceability codes: the same three fields, the private index wider ---------------------------

template <class R>
constexpr auto traceCodeLayout(std::size_t indexWidth, std::size_t codeWidth)
{
    // Each offset is the sum of the widths before it, so changing a width moves the later fields
    // along.
    return std::tuple{
        Ansi<R>{ &R::traceIndex, 0, indexWidth },
        Utf16<R>{ &R::traceCode, indexWidth, codeWidth },
        Utf16<R>{ &R::traceDesc, indexWidth + codeWidth, 80 },
    };
}

// The code starts at 8, the description at 96, and the fields end at 176.
constexpr auto PublicTraceCodeLayout = traceCodeLayout<PublicTraceCodeRecord>(8, 88);
// The code starts at 24, the description at 104, and the fields end at 184.
constexpr auto PrivateTraceCodeLayout = traceCodeLayout<PrivateTraceCodeRecord>(24, 80);

// Operators, texts, clock ------------------------------------------------------------------------

constexpr std::tuple OperatorLayout{
    Int32<OperatorRecord>{ &OperatorRecord::vendorNr, 0 },
    Ansi<OperatorRecord>{ &OperatorRecord::password, 4, 6 },
    Utf16<OperatorRecord>{ &OperatorRecord::name, 10, 40 },
};

constexpr std::tuple TicketTextLayout{
    Int32<TicketTextRecord>{ &TicketTextRecord::index, 0 },
    Utf16<TicketTextRecord>{ &TicketTextRecord::text, 4, 400 },
};

// Two numbers come before the text here, so it starts at 8 and not at 4 as in the ticket text.
constexpr std::tuple ShopNameLayout{
    Int32<ShopNameRecord>{ &ShopNameRecord::storeNr, 0 },
    Int32<ShopNameRecord>{ &ShopNameRecord::logoNr, 4 },
    Utf16<ShopNameRecord>{ &ShopNameRecord::name, 8, 400 },
};

// There is no number in front: the text starts at byte 0.
constexpr std::tuple RunningMessageLayout{
    Utf16<RunningMessageRecord>{ &RunningMessageRecord::text, 0, 200 },
};

constexpr std::tuple ShopExtTextLayout{
    Int32<ShopExtTextRecord>{ &ShopExtTextRecord::shopExtNr, 0 },
    Utf16<ShopExtTextRecord>{ &ShopExtTextRecord::text, 4, 80 },
};

// The true asks for the day-first byte order in both directions.
constexpr std::tuple ClockLayout{ Date<ClockRecord>{ &ClockRecord::now, 0, true } };

// Pictures ---------------------------------------------------------------------------------------

using Chunk = PictureChunkRecord;
// The data begins behind the two numbers, so a chunk of 1000 bytes ends at 1008.
constexpr std::tuple PictureChunkLayout{
    Int32<Chunk>{ &Chunk::picNr, 0 },
    Int32<Chunk>{ &Chunk::chunkIndex, 4 },
    Raw<Chunk, Chunk::ChunkBytes>{ &Chunk::bytes, 8 },
};

// Preset keys and layouts ------------------------------------------------------------------------

using Preset = PresetKeyRecord;
// The key value is 8-bit text and the key text UTF-16, so their 40 and 56 bytes are filled by
// different helpers. The fields end at 112.
constexpr std::tuple PresetKeyLayout{
    Int32<Preset>{ &Preset::layer, 0 },        Int32<Preset>{ &Preset::row, 4 },
    Int32<Preset>{ &Preset::col, 8 },          Int32<Preset>{ &Preset::keyType, 12 },
    Ansi<Preset>{ &Preset::keyValue, 16, 40 }, Utf16<Preset>{ &Preset::keyText, 56, 56 },
};

using Group = LayoutGroupRecord;
constexpr std::tuple LayoutGroupLayout{
    Int32<Group>{ &Group::groupNo, 0 },
    Int32<Group>{ &Group::position, 4 },
    Utf16<Group>{ &Group::name, 8, 24 },
};

using Key = LayoutKeyRecord;
// The kind takes only byte 16, and 17 to 19 are sent as zero. A kind of 0 goes out as 2 and so
// does not survive a round trip.
constexpr std::tuple LayoutKeyLayout{
    Int32<Key>{ &Key::runningNr, 0 },
    Int32<Key>{ &Key::groupNo, 4 },
    Int32<Key>{ &Key::subgroupNo, 8 },
    Int32<Key>{ &Key::position, 12 },
    // 1 for a PLU key, 2 for any other; read back as the byte stands
    Special<Key>{ 16, [](Bytes at, const Key &k) { at[0] = k.keyKind == 1 ? 1 : 2; },
                  [](CBytes at, Key &k) { k.keyKind = at[0]; } },
    Int32<Key>{ &Key::pluNr, 20 },
    Utf16<Key>{ &Key::text, 24, 48 },
};

// Scale parameters, passwords and general label numbers ---------------------------------------

constexpr std::tuple ParameterLayout{
    Ansi<ParameterRecord>{ &ParameterRecord::key, 0, 60 },
    Utf16<ParameterRecord>{ &ParameterRecord::value, 60, 40 },
};

// The pin follows the one-byte number without a gap, so the fields take 7 bytes.
constexpr std::tuple PasswordItemLayout{
    Byte<PasswordItemRecord>{ &PasswordItemRecord::subItemNo, 0 },
    Ansi<PasswordItemRecord>{ &PasswordItemRecord::pin, 1, 6 },
};

// Here the item number takes four bytes, unlike the single byte in the password item, and the
// fields end at 5.
constexpr std::tuple LabelNumberLayout{
    Int32<LabelNumberRecord>{ &LabelNumberRecord::subItemNo, 0 },
    Byte<LabelNumberRecord>{ &LabelNumberRecord::labelNo, 4 },
};

} // namespace

// Each line ties a record type to its table. The member pointers carry the record type, so naming
// the table of an unrelated record does not compile. A new record needs its table above and one
// line here.
RECORD_CODEC(ExtraTextRecord, ExtraTextLayout)
RECORD_CODEC(BarcodeFormatRecord, BarcodeFormatLayout)
RECORD_CODEC(TareRecord, TareLayout)
RECORD_CODEC(PublicTraceCodeRecord, PublicTraceCodeLayout)
RECORD_CODEC(PrivateTraceCodeRecord, PrivateTraceCodeLayout)
RECORD_CODEC(OperatorRecord, OperatorLayout)
RECORD_CODEC(TicketTextRecord, TicketTextLayout)
RECORD_CODEC(ShopNameRecord, ShopNameLayout)
RECORD_CODEC(RunningMessageRecord, RunningMessageLayout)
RECORD_CODEC(ShopExtTextRecord, ShopExtTextLayout)
RECORD_CODEC(ClockRecord, ClockLayout)
RECORD_CODEC(PictureChunkRecord, PictureChunkLayout)
RECORD_CODEC(PresetKeyRecord, PresetKeyLayout)
RECORD_CODEC(LayoutGroupRecord, LayoutGroupLayout)
RECORD_CODEC(LayoutKeyRecord, LayoutKeyLayout)
RECORD_CODEC(ParameterRecord, ParameterLayout)
RECORD_CODEC(PasswordItemRecord, PasswordItemLayout)
RECORD_CODEC(LabelNumberRecord, LabelNumberLayout)
