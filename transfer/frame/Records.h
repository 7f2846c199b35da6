#pragma once
// Record layouts of the data files sent to classic and smart scales, one struct per layout.
//
// Every struct carries its table code (Code) and record size (Size), encode() writing exactly
// Size bytes (the whole record, reserved bytes zero) and decode() reading them back; decode()
// gives nullopt only for a span of the wrong size. Texts are UTF-16 (QString::toStdU16String()
// on the Qt side) and become UTF-16LE or GBK as the layout says, cut at the field's end (see
// TextFields.h). Integers are little-endian; a narrower field keeps the value's low bytes.
//
// The structs hold what goes on the wire: prices already through PriceToScaled, tare values
// already times ten, the preset-key layer already counted from 0. Where the layout maps a column
// to a flag byte (PLU date and option flags, layout key kind), encode() applies the rule, so a
// decoded record holds the normalised value.

#include "transfer/frame/ScaleFrame.h"
#include "transfer/frame/ScaleValues.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One printed date of a PLU: packing, shelf-life (sell by) or recommended (use by) date.
struct PluDateField
{
    int32_t flag = 0; // print the date: sent as 1 only when 1
    int32_t type = 0; // 1 an absolute date, else days from packing: sent as 1 only when 1
    int32_t offsetDays = 0; // low 16 bits are sent
    ScaleDateTime date;
    bool operator==(const PluDateField &) const = default;
};

// Code 1207, two records a block. The PLU record as the scale takes it.
struct PluDownloadRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Plu;
    static constexpr uint16_t Size = 480;
    static constexpr uint16_t PerBlock = 2;

    int32_t pluNr = 0;
    std::u16string ean; // ANSI, 16 bytes
    int32_t departmentNr = 0;
    int32_t groupNr = 0;
    std::u16string name1; // 28 code units
    int32_t unitPrice1 = 0; // scaled
    int32_t unitPrice2 = 0; // scaled
    std::array<int32_t, 3> labelNr{}; // low byte each
    std::array<int32_t, 3> graphic{}; // low byte each
    int32_t pluType = 0; // low byte: 0 weighed, 1 counted
    int32_t fixWeight = 0;
    int32_t barcodeNr = 0;
    int32_t tareNr = 0;
    std::u16string countUnit; // 4 code units
    PluDateField packetDate;
    PluDateField sellByDate;
    PluDateField useByDate;
    int32_t extractTextNr = 0;
    int32_t nfNr = 0;
    ScaleDateTime specialPriceStartDate;
    ScaleDateTime specialPriceEndDate;
    int32_t specialPrice = 0; // scaled
    int32_t changePriceFlag = 0; // each of the four flags is set only by the value 1
    int32_t discountFlag = 0;
    int32_t specialPriceFlag = 0;
    int32_t traceabilityPrintFlag = 0;
    int32_t weightUnitFlag = 0; // its low 4 bits when they are 0..3, else 0
    std::u16string name2; // 150 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PluDownloadRecord> decode(std::span<const uint8_t> record);
    bool operator==(const PluDownloadRecord &) const = default;
};

// Code 1207 with the control word 0x0DE1: the PLU to delete, two records a block.
struct PluDeleteRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Plu;
    static constexpr uint16_t Size = 480;
    static constexpr uint16_t PerBlock = 2;

    int32_t pluNr = 0;

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PluDeleteRecord> decode(std::span<const uint8_t> record);
    bool operator==(const PluDeleteRecord &) const = default;
};

// Code 1208, one record a block: a recognition record of a smart scale.
struct AiPluRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::AiPlu;
    static constexpr uint16_t Size = 868;
    static constexpr uint16_t PerBlock = 1;
    static constexpr int EntryCount = 10;

    struct Entry
    {
        int32_t priority = 0; // 0 low, 1 high
        int32_t key = 0; // recognition index
        std::u16string keyName; // 32 code units
        int32_t frequency = 0;
        bool operator==(const Entry &) const = default;
    };

    int32_t pluNr = 0;
    std::u16string name1; // 28 code units
    int32_t unitPrice = 0; // scaled
    int32_t pluType = 0; // low byte
    std::array<Entry, EntryCount> entries;
    std::u16string kvGroup; // 10 code units
    std::u16string category; // 10 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<AiPluRecord> decode(std::span<const uint8_t> record);
    bool operator==(const AiPluRecord &) const = default;
};

// Code 1209, one record a block.
struct ExtraTextRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::ExtraText;
    static constexpr uint16_t Size = 1004;
    static constexpr uint16_t PerBlock = 1;
    static constexpr char16_t SegmentSeparator = u'\x1A';

    int32_t etNr = 0;
    std::u16string text; // the joined segments, 500 code units

    // The eight segments (already trimmed) joined as the scale takes them: separated by U+001A,
    // trailing empty segments left out, every CR LF turned into LF.
    static std::u16string joinSegments(const std::array<std::u16string, 8> &segments);
    // The reverse: a text of more than eight pieces keeps the rest in the eighth.
    static std::array<std::u16string, 8> splitSegments(std::u16string_view text);

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<ExtraTextRecord> decode(std::span<const uint8_t> record);
    bool operator==(const ExtraTextRecord &) const = default;
};

// Code 1214, one record a block.
struct BarcodeFormatRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Barcode;
    static constexpr uint16_t Size = 1012;
    static constexpr uint16_t PerBlock = 1;

    int32_t nr = 0;
    int32_t type = 0; // low byte each, from here to priceShift
    int32_t articleShift = 0;
    int32_t totalPriceShift = 0; // stands before the quantity shift
    int32_t qtyShift = 0;
    int32_t netShift = 0;
    int32_t priceShift = 0;
    std::u16string format; // 500 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<BarcodeFormatRecord> decode(std::span<const uint8_t> record);
    bool operator==(const BarcodeFormatRecord &) const = default;
};

// Code 1215: all tares in one block, at most MaxCount of them.
struct TareRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Tare;
    static constexpr uint16_t Size = 8;
    static constexpr uint16_t PerBlock = 160;

    int32_t tareNr = 0;
    int32_t tareValue = 0; // as sent: the stored value times ten

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<TareRecord> decode(std::span<const uint8_t> record);
    bool operator==(const TareRecord &) const = default;
};

// Codes 1832 (public, 176 bytes) and 1837 (private, 184 bytes), one record a block.
struct TraceCodeFields
{
    std::u16string traceIndex; // ANSI: 8 bytes public (batch number), 24 bytes private
    std::u16string traceCode; // 44 code units public, 40 private
    std::u16string traceDesc; // 40 code units
    bool operator==(const TraceCodeFields &) const = default;
};

struct PublicTraceCodeRecord : TraceCodeFields
{
    static constexpr ScaleTableCode Code = ScaleTableCode::PublicTraceCode;
    static constexpr uint16_t Size = 176;
    static constexpr uint16_t PerBlock = 1;
    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PublicTraceCodeRecord>
    decode(std::span<const uint8_t> record);
    bool operator==(const PublicTraceCodeRecord &) const = default;
};

struct PrivateTraceCodeRecord : TraceCodeFields
{
    static constexpr ScaleTableCode Code = ScaleTableCode::PrivateTraceCode;
    static constexpr uint16_t Size = 184;
    static constexpr uint16_t PerBlock = 1;
    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PrivateTraceCodeRecord>
    decode(std::span<const uint8_t> record);
    bool operator==(const PrivateTraceCodeRecord &) const = default;
};

// Code 1204, one record a block.
struct OperatorRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Operators;
    static constexpr uint16_t Size = 52;
    static constexpr uint16_t PerBlock = 1;

    int32_t vendorNr = 0;
    std::u16string password; // ANSI, 6 bytes: the scale needs it in clear
    std::u16string name; // 20 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<OperatorRecord> decode(std::span<const uint8_t> record);
    bool operator==(const OperatorRecord &) const = default;
};

// Code 1211: the ticket header (index 0) or footer (index 1).
struct TicketTextRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::TicketText;
    static constexpr uint16_t Size = 404;
    static constexpr uint16_t PerBlock = 1;

    int32_t index = 0;
    std::u16string text; // 200 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<TicketTextRecord> decode(std::span<const uint8_t> record);
    bool operator==(const TicketTextRecord &) const = default;
};

// Code 1212: the shop name with the store and logo numbers.
struct ShopNameRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::ShopName;
    static constexpr uint16_t Size = 408;
    static constexpr uint16_t PerBlock = 1;

    int32_t storeNr = 0;
    int32_t logoNr = 0;
    std::u16string name; // 200 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<ShopNameRecord> decode(std::span<const uint8_t> record);
    bool operator==(const ShopNameRecord &) const = default;
};

// Code 1213.
struct RunningMessageRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::RunningMessage;
    static constexpr uint16_t Size = 200;
    static constexpr uint16_t PerBlock = 1;

    std::u16string text; // 100 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<RunningMessageRecord>
    decode(std::span<const uint8_t> record);
    bool operator==(const RunningMessageRecord &) const = default;
};

// Code 1861, one record a block.
struct ShopExtTextRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::ShopExtText;
    static constexpr uint16_t Size = 84;
    static constexpr uint16_t PerBlock = 1;

    int32_t shopExtNr = 0;
    std::u16string text; // 40 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<ShopExtTextRecord> decode(std::span<const uint8_t> record);
    bool operator==(const ShopExtTextRecord &) const = default;
};

// Code 1238: the scale's clock, day first (DateToBytes6 with swap).
struct ClockRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Clock;
    static constexpr uint16_t Size = 6;
    static constexpr uint16_t PerBlock = 1;

    ScaleDateTime now;

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<ClockRecord> decode(std::span<const uint8_t> record);
    bool operator==(const ClockRecord &) const = default;
};

// Code 1817, one record a block: 1000 bytes of a picture raster (see PictureRaster.h).
struct PictureChunkRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Picture;
    static constexpr uint16_t Size = 1008;
    static constexpr uint16_t PerBlock = 1;
    static constexpr std::size_t ChunkBytes = 1000;

    int32_t picNr = 0;
    int32_t chunkIndex = 0;
    std::array<uint8_t, ChunkBytes> bytes{}; // the last chunk of a raster is zero-filled

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PictureChunkRecord> decode(std::span<const uint8_t> record);
    bool operator==(const PictureChunkRecord &) const = default;
};

// Code 1216, eight records a block.
struct PresetKeyRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::PresetKey;
    static constexpr uint16_t Size = 112;
    static constexpr uint16_t PerBlock = 8;

    int32_t layer = 0; // counted from 0 (the table counts from 1)
    int32_t row = 0; // counted from 1
    int32_t col = 0; // counted from 1
    int32_t keyType = 0;
    std::u16string keyValue; // ANSI, 40 bytes
    std::u16string keyText; // 28 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PresetKeyRecord> decode(std::span<const uint8_t> record);
    bool operator==(const PresetKeyRecord &) const = default;
};

// Code 1217: one block of at most 24 groups.
struct LayoutGroupRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::LayoutGroup;
    static constexpr uint16_t Size = 32;
    static constexpr uint16_t PerBlock = 24;

    int32_t groupNo = 0;
    int32_t position = 0;
    std::u16string name; // 12 code units, not trimmed

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<LayoutGroupRecord> decode(std::span<const uint8_t> record);
    bool operator==(const LayoutGroupRecord &) const = default;
};

// Code 1218, twelve records a block.
struct LayoutKeyRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::LayoutKey;
    static constexpr uint16_t Size = 72;
    static constexpr uint16_t PerBlock = 12;

    int32_t runningNr = 0; // 1 for the file's first key
    int32_t groupNo = 0;
    int32_t subgroupNo = 0;
    int32_t position = 0;
    int32_t keyKind = 2; // sent as 1 for a PLU key (RecType 1), else 2
    int32_t pluNr = 0;
    std::u16string text; // 24 code units, not trimmed

    // The key kind byte for a RecType column value.
    static constexpr int32_t kindOfRecType(int32_t recType) { return recType == 1 ? 1 : 2; }

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<LayoutKeyRecord> decode(std::span<const uint8_t> record);
    bool operator==(const LayoutKeyRecord &) const = default;
};

// Code 1991, ten records a block: one scale setting as its key and its value text.
struct ParameterRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::ScaleParameter;
    static constexpr uint16_t Size = 100;
    static constexpr uint16_t PerBlock = 10;

    std::u16string key; // ANSI, 60 bytes
    std::u16string value; // 20 code units

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<ParameterRecord> decode(std::span<const uint8_t> record);
    bool operator==(const ParameterRecord &) const = default;
};

// Code 1818: all the scale's passwords in one block.
struct PasswordItemRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::Permission;
    static constexpr uint16_t Size = 7;
    static constexpr uint16_t PerBlock = 183; // (1300 - 15 - 2) / 7

    int32_t subItemNo = 0; // low byte
    std::u16string pin; // ANSI, 6 bytes

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<PasswordItemRecord> decode(std::span<const uint8_t> record);
    bool operator==(const PasswordItemRecord &) const = default;
};

// Code 1243: all general label numbers in one block.
struct LabelNumberRecord
{
    static constexpr ScaleTableCode Code = ScaleTableCode::LabelNumber;
    static constexpr uint16_t Size = 8;
    static constexpr uint16_t PerBlock = 160; // (1300 - 15 - 2) / 8

    int32_t subItemNo = 0;
    int32_t labelNo = 0; // low byte

    void encode(std::span<uint8_t> record) const;
    [[nodiscard]] static std::optional<LabelNumberRecord> decode(std::span<const uint8_t> record);
    bool operator==(const LabelNumberRecord &) const = default;
};

// The records of a record type carried by a run of frames (a data block file, or frames
// received one by one). Clearing blocks are skipped. False when a frame has another table code
// or record size, or when a record does not decode.
template <class Record>
[[nodiscard]] bool DecodeRecords(std::span<const ScaleFrame> frames, std::vector<Record> &out)
{
    out.clear();
    for (const ScaleFrame &f : frames) {
        if (f.tableCode != tableCodeValue(Record::Code) || f.recordSize != Record::Size)
            return false;
        if (f.control().operation == static_cast<uint8_t>(FrameOperation::Clear))
            continue;
        for (std::size_t i = 0; i < f.recordCount; ++i) {
            auto r = Record::decode(f.record(i));
            if (!r)
                return false;
            out.push_back(std::move(*r));
        }
    }
    return true;
}
