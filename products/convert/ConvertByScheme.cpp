/*
 * Converts the rows of a text or sheet source into two work files: a PLU line for each row the
 * stop rule takes, and an ET line where that row has any extra text. pass() prepares the source,
 * opens both outputs, opens the source and then feeds each row to Pass::row. The row texts sit in
 * one array that SourceRows refills, so views into it hold only until the next read. A failure
 * leaves through failPass, and a source that fails while being read also has both work files cut
 * to nothing.
 */
#include "products/convert/ConvertByScheme.h"

#include "core/exchange/EtText.h"
#include "core/exchange/PluText.h"
#include "imports/solution/SourceRows.h"
#include "products/convert/PluTextFields.h"
#include "products/convert/ScaleDecimalText.h"

namespace products::convert {

using namespace imports::solution;

namespace {

// The value texts of the solution's block for this kind of source, taken once per pass.
struct SlotValues
{
    std::string countWords, weightUnit[3], flags[4];
    int unitRate = 0, specialRate = 0;
    explicit SlotValues(const ImportSolutionFile &s, Block b)
    {
        countWords = s.countWords(b);
        for (int i = 0; i < 3; ++i)
            weightUnit[i] = s.weightUnitValue(b, i);
        // The index is the numeric value of Flag, and writePlu looks the texts up the same way, so
        // the four flags must keep the values 0 to 3.
        for (int i = 0; i < 4; ++i)
            flags[i] = s.flagValue(b, Flag(i));
        unitRate = s.rate(b, Rate::UnitPrice);
        specialRate = s.rate(b, Rate::SpecialPrice);
    }
};

// One converted row: the field text of each slot and whether it is mapped.
struct Row
{
    const RowTexts &text;
    const std::array<bool, FieldCount> &mapped;
};

// The state of one conversion, filled by brace initialization in pass(), so reordering the members
// means changing that list too. fields and scratch are kept here to be reused from row to row.
struct Pass
{
    const SlotValues &values;
    std::string now;
    OutFile &plu;
    OutFile &et;
    ConvertResult result;
    StopRule stop;
    PluTextFields fields;
    std::string scratch;

    // Number check and output of one row; false when the stop rule ends the pass.
    bool row(const Row &r)
    {
        // Take writes the row, PassOver skips it but lets the pass go on, and any other verdict
        // returns false and ends the reading loop.
        const StopRule::Verdict verdict = stop.check(r.text[plunr]);
        if (verdict != StopRule::Take)
            return verdict == StopRule::PassOver;
        writeEt(r);
        writePlu(r);
        return true;
    }

    void writeEt(const Row &r)
    {
        // Relies on the eight extra text fields following et1 without a gap in the field
        // numbering.
        std::array<std::string_view, 8> texts;
        bool any = false;
        for (int i = 0; i < 8; ++i) {
            texts[static_cast<std::size_t>(i)] = r.text[static_cast<std::size_t>(et1 + i)];
            any = any || !texts[static_cast<std::size_t>(i)].empty();
        }
        // A row whose eight texts are all empty gets no ET line and does not count in etLines,
        // though its PLU line is still written.
        if (!any)
            return;
        exchange::appendEtLine(et.buffer(), r.text[plunr], texts);
        et.flushIfFull();
        ++result.etLines;
    }

    void writePlu(const Row &r)
    {
        using namespace exchange;
        PluTextFields &line = fields;
        // The default is for unmapped fields only; a mapped field with an empty cell passes its
        // empty text on, not the default.
        auto textOr = [&](Column c, std::size_t f, std::string_view unmapped) {
            if (r.mapped[f])
                line.text(c, r.text[f]);
            else
                line.raw(c, unmapped);
        };
        // An unmapped flag is written as 1. A mapped one is 1 only if gbkContains finds the cell's
        // text in the solution's words for that flag, otherwise 0.
        auto flag = [&](Column c, std::size_t f, Flag which) {
            if (!r.mapped[f])
                line.raw(c, "1");
            else
                line.raw(c,
                         gbkContains(values.flags[static_cast<int>(which)], r.text[f]) ? "1" : "0");
        };
        // appendScaledDecimal adds to the end of its buffer, so the shared scratch has to be
        // emptied before each price.
        auto price = [&](Column c, std::size_t f, int rate) {
            std::string &out = scratch;
            out.clear();
            if (r.mapped[f])
                appendScaledDecimal(out, r.text[f], rate);
            else
                out = "0";
            line.raw(c, out);
        };
        line.raw(ColPluNr, r.text[plunr]);
        textOr(ColEAN, ean, "0");
        textOr(ColDepartmentNr, departmentnr, "0");
        textOr(ColGroupNr, groupnr, "0");
        line.name(ColName1, r.mapped[name1] ? r.text[name1] : std::string_view(), false);
        price(ColUnitPrice1, unitprice1, values.unitRate);
        line.raw(ColUnitPrice2, "0");
        textOr(ColLabelNr1, labelnr1, "0");
        textOr(ColLabelNr2, labelnr2, "0");
        textOr(ColLabelNr3, labelnr3, "0");
        textOr(ColGraphic1, graphic1, "0");
        textOr(ColGraphic2, graphic2, "0");
        textOr(ColGraphic3, graphic3, "0");
        // An unmapped type and a text that is not among the count words both give 0.
        line.raw(ColPluType,
                 r.mapped[plutype] && gbkContains(values.countWords, r.text[plutype]) ? "1" : "0");
        textOr(ColFixWeight, fixweight, "0");
        textOr(ColBarcodeNr, barcodenr, "0");
        textOr(ColTareNr, tarenr, "0");
        textOr(ColCountUnit, countunit, {});
        line.raw(ColPrintPacketDateFlag, "1");
        line.raw(ColPrintPacketDateType, "0");
        line.raw(ColPrintPacketDateOffset, "0");
        // The time is taken once per pass, so all rows carry the same value however long the
        // conversion runs.
        line.raw(ColPrintPacketDate, now);
        line.raw(ColPrintSellByDateFlag, "1");
        line.raw(ColPrintSellByDateType, "0");
        textOr(ColPrintSellByDateOffset, printsellbydateoffset, "0");
        line.raw(ColPrintSellByDate, now);
        line.raw(ColPrintUseByDateFlag, "1");
        line.raw(ColPrintUseByDateType, "0");
        textOr(ColPrintUseByDateOffset, printusebydateoffset, "0");
        line.raw(ColPrintUseByDate, now);
        textOr(ColExtractTextNr, extracttextnr, "0");
        textOr(ColNFNr, nfnr, "0");
        // Without mapped dates, the special price period both starts and ends at the pass's time.
        textOr(ColSpecialPriceStartdate, specialpricestartdate, now);
        textOr(ColSpecialPriceenddate, specialpriceenddate, now);
        price(ColSpecialPrice, specialprice, values.specialRate);
        flag(ColChangePriceFlag, changepriceflag, Flag::ChangePrice);
        flag(ColDiscountFlag, discountflag, Flag::Discount);
        flag(ColSpecialPriceFlag, specialpriceflag, Flag::SpecialPrice);
        flag(ColTraceablityPrintFlag, traceablityprintflag, Flag::TraceablityPrint);
        if (!r.mapped[weightunitflag]) {
            line.raw(ColWeightUnitFlag, "0");
        } else {
            const std::string_view t = r.text[weightunitflag];
            // The first match wins: a text found in both the first and the second list gives 1. No
            // match gives 0, the same as an unmapped field.
            const char *code = gbkContains(values.weightUnit[0], t) ? "1"
                    : gbkContains(values.weightUnit[1], t)          ? "2"
                    : gbkContains(values.weightUnit[2], t)          ? "3"
                                                                    : "0";
            line.raw(ColWeightUnitFlag, code);
        }
        line.raw(ColChangeUnitPriceType, {}); // the import reads an empty field as 0
        line.name(ColName2, r.mapped[name2] ? r.text[name2] : std::string_view(), false);
        line.appendLine(plu.buffer(), StandardFieldCount);
        plu.flushIfFull();
        ++result.pluLines;
    }

    ConvertResult finish(const LogSink &log)
    {
        finishPass(result, &plu, &et, log);
        return result;
    }
};

// The time written for "now", as the standard text writes date-times.
std::string nowGbk(const ConvertOptions &options)
{
    // A valid options.now replaces the clock, so a caller can fix the time that is written.
    return exchange::formatDateTimeText(options.now.isValid() ? options.now
                                                              : QDateTime::currentDateTime())
            .toStdString();
}

// Tries both files even when the first fails, and closes both unless both opened, so the caller
// need not clean up after a false result.
bool openOutputs(OutFile &plu, OutFile &et)
{
    const bool a = plu.open();
    const bool b = et.open();
    if (a && b)
        return true;
    (void)plu.close(); // the pass fails anyway
    (void)et.close();
    return false;
}

// Every field of the solution.
constexpr std::array<Field, FieldCount> AllFields = [] {
    // Casting the index to Field requires the field values to run from 0 to FieldCount - 1 without
    // gaps.
    std::array<Field, FieldCount> all{};
    for (int f = 0; f < FieldCount; ++f)
        all[static_cast<std::size_t>(f)] = Field(f);
    return all;
}();

ConvertResult pass(const ImportSolutionFile &s, const QString &source, const QString &pluPath,
                   const QString &etPath, const ConvertOptions &options, const LogSink &log)
{
    SourceRows rows(s, options, AllFields);
    rows.setLog(log);
    // Comes before the outputs are opened, so a source rejected here leaves existing work files as
    // they were.
    if (const QString error = rows.prepare(source); !error.isEmpty())
        return failPass(log, error);
    OutFile plu(pluPath), et(etPath);
    if (!openOutputs(plu, et))
        return failPass(log, msgs::workFileFailed());
    if (const QString error = rows.open(); !error.isEmpty()) {
        (void)plu.close(); // the pass fails anyway
        (void)et.close();
        return failPass(log, error);
    }
    const SlotValues values(s, rows.block());
    Pass pass{ values, nowGbk(options), plu, et, {}, {}, {}, {} };
    std::array<bool, FieldCount> mapped;
    // The mapping is read once, since it belongs to the solution's columns and not to a single
    // row.
    for (std::size_t f = 0; f < FieldCount; ++f)
        mapped[f] = rows.mapped(Field(f));
    const Row row{ rows.texts(), mapped }; // the texts change in place with each row read
    // The loop ends when next() has no more rows or the stop rule says so; rows.error() below then
    // tells a normal end from a failed read.
    while (rows.next())
        if (!pass.row(row))
            break;
    rows.close();
    if (!rows.error().isEmpty()) {
        // A sheet found damaged below its first rows: nothing of it stays in the work files.
        (void)plu.close(); // the pass fails anyway
        (void)et.close();
        // Both files are closed before this cut, so no buffered text can be written after they
        // have been reduced to 0 bytes.
        QFile::resize(pluPath, 0);
        QFile::resize(etPath, 0);
        return failPass(log, rows.error());
    }
    ConvertResult result = pass.finish(log);
    // The reader counts the bad lines, not Pass, so the number is added once the pass has
    // finished.
    result.badLines = rows.badLines();
    return result;
}

} // namespace

// Text and sheet sources run through the same pass, with their differences left to SourceRows; any
// other format returns a default result.
ConvertResult ConvertBySchemeFile(const ImportSolutionFile &solution, const QString &source,
                                  const QString &pluOutput, const QString &etOutput,
                                  const ConvertOptions &options, const LogSink &log)
{
    switch (solution.fileFormat()) {
    case ImportSolutionFile::FormatText:
    case ImportSolutionFile::FormatSheet:
        return pass(solution, source, pluOutput, etOutput, options, log);
    default:
        return ConvertResult(); // nothing created, nothing logged
    }
}

} // namespace products::convert
