#include "transfer/frame/Records.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/TextFields.h"

#include <algorithm>
#include <cassert>

using namespace transfer::frame;

namespace {

using Bytes = std::span<uint8_t>;
using CBytes = std::span<const uint8_t>;

Bytes start(Bytes record, std::size_t size)
{
    assert(record.size() == size);
    (void)size;
    std::fill(record.begin(), record.end(), uint8_t(0));
    return record;
}

void putUtf16(Bytes r, std::size_t off, std::size_t width, std::u16string_view text)
{
    putUtf16Field(r.subspan(off, width), text);
}

void putAnsi(Bytes r, std::size_t off, std::size_t width, std::u16string_view text)
{
    putAnsiField(r.subspan(off, width), text);
}

std::u16string utf16(CBytes r, std::size_t off, std::size_t width)
{
    return getUtf16Field(r.subspan(off, width));
}

std::u16string ansi(CBytes r, std::size_t off, std::size_t width)
{
    return getAnsiField(r.subspan(off, width));
}

void putLowByte(Bytes r, std::size_t off, int32_t v)
{
    r[off] = static_cast<uint8_t>(v & 0xFF);
}

void putDate(Bytes r, std::size_t off, const ScaleDateTime &dt, bool swap = false)
{
    DateToBytes6(r.subspan(off).first<6>(), swap, dt);
}

ScaleDateTime getDate(CBytes r, std::size_t off, bool swap = false)
{
    return Bytes6ToDate(r.subspan(off).first<6>(), swap);
}

uint8_t isOne(int32_t v)
{
    return v == 1 ? 1 : 0;
}

void putPluDate(Bytes r, std::size_t off, const PluDateField &d)
{
    r[off] = isOne(d.flag);
    r[off + 1] = isOne(d.type);
    putLeI16(r, off + 2, d.offsetDays);
    putDate(r, off + 4, d.date);
}

PluDateField getPluDate(CBytes r, std::size_t off)
{
    PluDateField d;
    d.flag = r[off];
    d.type = r[off + 1];
    d.offsetDays = getLeI16(r, off + 2);
    d.date = getDate(r, off + 4);
    return d;
}

template <class R>
std::optional<R> sized(CBytes record)
{
    if (record.size() != R::Size)
        return std::nullopt;
    return R{};
}

} // namespace

// PLU -------------------------------------------------------------------------------------------

void PluDownloadRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, pluNr);
    putAnsi(r, 4, 16, ean);
    putLeI32(r, 20, departmentNr);
    putLeI32(r, 24, groupNr);
    putUtf16(r, 28, 56, name1);
    putLeI32(r, 84, unitPrice1);
    putLeI32(r, 88, unitPrice2);
    for (std::size_t i = 0; i < 3; ++i) {
        putLowByte(r, 92 + i, labelNr[i]);
        putLowByte(r, 95 + i, graphic[i]);
    }
    putLowByte(r, 98, pluType);
    putLeI32(r, 100, fixWeight);
    putLeI32(r, 104, barcodeNr);
    putLeI32(r, 108, tareNr);
    putUtf16(r, 112, 8, countUnit);
    putPluDate(r, 120, packetDate);
    putPluDate(r, 130, sellByDate);
    putPluDate(r, 140, useByDate);
    putLeI32(r, 152, extractTextNr);
    putLeI32(r, 156, nfNr);
    putDate(r, 160, specialPriceStartDate);
    putDate(r, 166, specialPriceEndDate);
    putLeI32(r, 172, specialPrice);
    const int32_t unit = weightUnitFlag & 0x0F;
    r[176] = static_cast<uint8_t>(isOne(changePriceFlag) | isOne(discountFlag) << 1
                                  | isOne(specialPriceFlag) << 2 | isOne(traceabilityPrintFlag) << 3
                                  | (unit <= 3 ? unit : 0) << 4);
    putUtf16(r, 180, 300, name2);
}

std::optional<PluDownloadRecord> PluDownloadRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PluDownloadRecord>(r);
    if (!out)
        return out;
    PluDownloadRecord &p = *out;
    p.pluNr = getLeI32(r, 0);
    p.ean = ansi(r, 4, 16);
    p.departmentNr = getLeI32(r, 20);
    p.groupNr = getLeI32(r, 24);
    p.name1 = utf16(r, 28, 56);
    p.unitPrice1 = getLeI32(r, 84);
    p.unitPrice2 = getLeI32(r, 88);
    for (std::size_t i = 0; i < 3; ++i) {
        p.labelNr[i] = r[92 + i];
        p.graphic[i] = r[95 + i];
    }
    p.pluType = r[98];
    p.fixWeight = getLeI32(r, 100);
    p.barcodeNr = getLeI32(r, 104);
    p.tareNr = getLeI32(r, 108);
    p.countUnit = utf16(r, 112, 8);
    p.packetDate = getPluDate(r, 120);
    p.sellByDate = getPluDate(r, 130);
    p.useByDate = getPluDate(r, 140);
    p.extractTextNr = getLeI32(r, 152);
    p.nfNr = getLeI32(r, 156);
    p.specialPriceStartDate = getDate(r, 160);
    p.specialPriceEndDate = getDate(r, 166);
    p.specialPrice = getLeI32(r, 172);
    const uint8_t flags = r[176];
    p.changePriceFlag = flags & 1;
    p.discountFlag = (flags >> 1) & 1;
    p.specialPriceFlag = (flags >> 2) & 1;
    p.traceabilityPrintFlag = (flags >> 3) & 1;
    p.weightUnitFlag = flags >> 4;
    p.name2 = utf16(r, 180, 300);
    return out;
}

void PluDeleteRecord::encode(std::span<uint8_t> record) const
{
    putLeI32(start(record, Size), 0, pluNr);
}

std::optional<PluDeleteRecord> PluDeleteRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PluDeleteRecord>(r);
    if (out)
        out->pluNr = getLeI32(r, 0);
    return out;
}

// Recognition PLU --------------------------------------------------------------------------------

void AiPluRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, pluNr);
    putUtf16(r, 4, 56, name1);
    putLeI32(r, 60, unitPrice);
    putLowByte(r, 64, pluType);
    for (std::size_t k = 0; k < EntryCount; ++k) {
        const std::size_t off = 68 + 76 * k;
        const Entry &e = entries[k];
        putLeI32(r, off, e.priority);
        putLeI32(r, off + 4, e.key);
        putUtf16(r, off + 8, 64, e.keyName);
        putLeI32(r, off + 72, e.frequency);
    }
    putUtf16(r, 828, 20, kvGroup);
    putUtf16(r, 848, 20, category);
}

std::optional<AiPluRecord> AiPluRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<AiPluRecord>(r);
    if (!out)
        return out;
    AiPluRecord &a = *out;
    a.pluNr = getLeI32(r, 0);
    a.name1 = utf16(r, 4, 56);
    a.unitPrice = getLeI32(r, 60);
    a.pluType = r[64];
    for (std::size_t k = 0; k < EntryCount; ++k) {
        const std::size_t off = 68 + 76 * k;
        Entry &e = a.entries[k];
        e.priority = getLeI32(r, off);
        e.key = getLeI32(r, off + 4);
        e.keyName = utf16(r, off + 8, 64);
        e.frequency = getLeI32(r, off + 72);
    }
    a.kvGroup = utf16(r, 828, 20);
    a.category = utf16(r, 848, 20);
    return out;
}

// Extra text -------------------------------------------------------------------------------------

std::u16string ExtraTextRecord::joinSegments(const std::array<std::u16string, 8> &segments)
{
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
        if (c == SegmentSeparator && k < out.size() - 1)
            ++k;
        else
            out[k] += c;
    }
    return out;
}

void ExtraTextRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, etNr);
    putUtf16(r, 4, 1000, text);
}

std::optional<ExtraTextRecord> ExtraTextRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<ExtraTextRecord>(r);
    if (out) {
        out->etNr = getLeI32(r, 0);
        out->text = utf16(r, 4, 1000);
    }
    return out;
}

// Barcode format ---------------------------------------------------------------------------------

void BarcodeFormatRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, nr);
    putLowByte(r, 4, type);
    putLowByte(r, 5, articleShift);
    putLowByte(r, 6, totalPriceShift);
    putLowByte(r, 7, qtyShift);
    putLowByte(r, 8, netShift);
    putLowByte(r, 9, priceShift);
    putUtf16(r, 10, 1000, format);
}

std::optional<BarcodeFormatRecord> BarcodeFormatRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<BarcodeFormatRecord>(r);
    if (!out)
        return out;
    out->nr = getLeI32(r, 0);
    out->type = r[4];
    out->articleShift = r[5];
    out->totalPriceShift = r[6];
    out->qtyShift = r[7];
    out->netShift = r[8];
    out->priceShift = r[9];
    out->format = utf16(r, 10, 1000);
    return out;
}

// Tare -------------------------------------------------------------------------------------------

void TareRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, tareNr);
    putLeI32(r, 4, tareValue);
}

std::optional<TareRecord> TareRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<TareRecord>(r);
    if (out) {
        out->tareNr = getLeI32(r, 0);
        out->tareValue = getLeI32(r, 4);
    }
    return out;
}

// Traceability codes -----------------------------------------------------------------------------

void PublicTraceCodeRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putAnsi(r, 0, 8, traceIndex);
    putUtf16(r, 8, 88, traceCode);
    putUtf16(r, 96, 80, traceDesc);
}

std::optional<PublicTraceCodeRecord> PublicTraceCodeRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PublicTraceCodeRecord>(r);
    if (out) {
        out->traceIndex = ansi(r, 0, 8);
        out->traceCode = utf16(r, 8, 88);
        out->traceDesc = utf16(r, 96, 80);
    }
    return out;
}

void PrivateTraceCodeRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putAnsi(r, 0, 24, traceIndex);
    putUtf16(r, 24, 80, traceCode);
    putUtf16(r, 104, 80, traceDesc);
}

std::optional<PrivateTraceCodeRecord> PrivateTraceCodeRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PrivateTraceCodeRecord>(r);
    if (out) {
        out->traceIndex = ansi(r, 0, 24);
        out->traceCode = utf16(r, 24, 80);
        out->traceDesc = utf16(r, 104, 80);
    }
    return out;
}

// Operators, texts, clock ------------------------------------------------------------------------

void OperatorRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, vendorNr);
    putAnsi(r, 4, 6, password);
    putUtf16(r, 10, 40, name);
}

std::optional<OperatorRecord> OperatorRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<OperatorRecord>(r);
    if (out) {
        out->vendorNr = getLeI32(r, 0);
        out->password = ansi(r, 4, 6);
        out->name = utf16(r, 10, 40);
    }
    return out;
}

void TicketTextRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, index);
    putUtf16(r, 4, 400, text);
}

std::optional<TicketTextRecord> TicketTextRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<TicketTextRecord>(r);
    if (out) {
        out->index = getLeI32(r, 0);
        out->text = utf16(r, 4, 400);
    }
    return out;
}

void ShopNameRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, storeNr);
    putLeI32(r, 4, logoNr);
    putUtf16(r, 8, 400, name);
}

std::optional<ShopNameRecord> ShopNameRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<ShopNameRecord>(r);
    if (out) {
        out->storeNr = getLeI32(r, 0);
        out->logoNr = getLeI32(r, 4);
        out->name = utf16(r, 8, 400);
    }
    return out;
}

void RunningMessageRecord::encode(std::span<uint8_t> record) const
{
    putUtf16(start(record, Size), 0, 200, text);
}

std::optional<RunningMessageRecord> RunningMessageRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<RunningMessageRecord>(r);
    if (out)
        out->text = utf16(r, 0, 200);
    return out;
}

void ShopExtTextRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, shopExtNr);
    putUtf16(r, 4, 80, text);
}

std::optional<ShopExtTextRecord> ShopExtTextRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<ShopExtTextRecord>(r);
    if (out) {
        out->shopExtNr = getLeI32(r, 0);
        out->text = utf16(r, 4, 80);
    }
    return out;
}

void ClockRecord::encode(std::span<uint8_t> record) const
{
    putDate(start(record, Size), 0, now, true);
}

std::optional<ClockRecord> ClockRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<ClockRecord>(r);
    if (out)
        out->now = getDate(r, 0, true);
    return out;
}

// Pictures ---------------------------------------------------------------------------------------

void PictureChunkRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, picNr);
    putLeI32(r, 4, chunkIndex);
    std::copy(bytes.begin(), bytes.end(), r.begin() + 8);
}

std::optional<PictureChunkRecord> PictureChunkRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PictureChunkRecord>(r);
    if (out) {
        out->picNr = getLeI32(r, 0);
        out->chunkIndex = getLeI32(r, 4);
        std::copy_n(r.begin() + 8, ChunkBytes, out->bytes.begin());
    }
    return out;
}

// Preset keys and layouts ------------------------------------------------------------------------

void PresetKeyRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, layer);
    putLeI32(r, 4, row);
    putLeI32(r, 8, col);
    putLeI32(r, 12, keyType);
    putAnsi(r, 16, 40, keyValue);
    putUtf16(r, 56, 56, keyText);
}

std::optional<PresetKeyRecord> PresetKeyRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PresetKeyRecord>(r);
    if (!out)
        return out;
    out->layer = getLeI32(r, 0);
    out->row = getLeI32(r, 4);
    out->col = getLeI32(r, 8);
    out->keyType = getLeI32(r, 12);
    out->keyValue = ansi(r, 16, 40);
    out->keyText = utf16(r, 56, 56);
    return out;
}

void LayoutGroupRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, groupNo);
    putLeI32(r, 4, position);
    putUtf16(r, 8, 24, name);
}

std::optional<LayoutGroupRecord> LayoutGroupRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<LayoutGroupRecord>(r);
    if (out) {
        out->groupNo = getLeI32(r, 0);
        out->position = getLeI32(r, 4);
        out->name = utf16(r, 8, 24);
    }
    return out;
}

void LayoutKeyRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, runningNr);
    putLeI32(r, 4, groupNo);
    putLeI32(r, 8, subgroupNo);
    putLeI32(r, 12, position);
    r[16] = keyKind == 1 ? 1 : 2;
    putLeI32(r, 20, pluNr);
    putUtf16(r, 24, 48, text);
}

std::optional<LayoutKeyRecord> LayoutKeyRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<LayoutKeyRecord>(r);
    if (!out)
        return out;
    out->runningNr = getLeI32(r, 0);
    out->groupNo = getLeI32(r, 4);
    out->subgroupNo = getLeI32(r, 8);
    out->position = getLeI32(r, 12);
    out->keyKind = r[16];
    out->pluNr = getLeI32(r, 20);
    out->text = utf16(r, 24, 48);
    return out;
}

// Scale parameters, passwords and general label numbers ---------------------------------------

void ParameterRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putAnsi(r, 0, 60, key);
    putUtf16(r, 60, 40, value);
}

std::optional<ParameterRecord> ParameterRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<ParameterRecord>(r);
    if (out) {
        out->key = ansi(r, 0, 60);
        out->value = utf16(r, 60, 40);
    }
    return out;
}

void PasswordItemRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLowByte(r, 0, subItemNo);
    putAnsi(r, 1, 6, pin);
}

std::optional<PasswordItemRecord> PasswordItemRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<PasswordItemRecord>(r);
    if (out) {
        out->subItemNo = r[0];
        out->pin = ansi(r, 1, 6);
    }
    return out;
}

void LabelNumberRecord::encode(std::span<uint8_t> record) const
{
    const Bytes r = start(record, Size);
    putLeI32(r, 0, subItemNo);
    putLowByte(r, 4, labelNo);
}

std::optional<LabelNumberRecord> LabelNumberRecord::decode(std::span<const uint8_t> r)
{
    auto out = sized<LabelNumberRecord>(r);
    if (out) {
        out->subItemNo = getLeI32(r, 0);
        out->labelNo = r[4];
    }
    return out;
}
