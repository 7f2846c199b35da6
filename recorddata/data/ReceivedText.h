#pragma once
// The table texts a scale's tables come back as (written by the transfer layer into tmp/) and
// their storage: one record a line, GBK, comma-separated fields, "[<br>]" for a line break and
// "[<2C>]" for a comma inside a text.
//
// Lines end with CR LF; a lone LF or CR ends a line as well. A line longer than 1023 bytes (its
// line end included) or not valid GBK is a failed line, never read in pieces. A line not longer
// than the table's threshold is skipped.
//
// The whole file is stored in one transaction (the table emptied first inside it when asked);
// each line under its own SAVEPOINT, so a failing line is undone alone and the others stay.

#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace recorddata::data {

inline constexpr std::size_t MaxReceivedLineBytes = 1023;

// --- plain line decoding (no Qt; fuzzed) ----------------------------------------------------

struct ReceivedLine
{
    std::string_view bytes; // without its line end
    std::size_t length = 0; // in bytes, its line end included
};

// The lines of a received text, in order.
std::vector<ReceivedLine> splitReceivedLines(std::string_view data);

enum class LineState { Skip, Text, Bad };

// A line as text (its line end removed): Skip when it is not longer than threshold, Bad when
// it is too long or not GBK.
LineState decodeReceivedLine(const ReceivedLine &line, std::size_t threshold, std::u16string &text);

// --- storage ---------------------------------------------------------------------------------

enum class FieldKind {
    Number, // a whole number; 0 when the field is none
    Text, // escapes undone, apostrophes to U+2019
    Pin, // escapes undone, stored as received but protected (SecretStore)
    RoundedUp, // a decimal number rounded up to a whole one; 0 when the field is none
};

struct ReceivedField
{
    const char *column;
    FieldKind kind;
};

// One table's received text: the table, the threshold and the fields in line order; the first
// field is the key. Only the tables below exist, so no outside text reaches a statement.
struct ReceivedTable
{
    const char *table;
    std::size_t threshold;
    std::vector<ReceivedField> fields;
};

const ReceivedTable &TareTable(); // tareinfo: tarenr, tarevalue (rounded up)
const ReceivedTable &VendorTable(); // vendorinfo: vendornr, vendorpwd (PIN), vendorname
const ReceivedTable &BarcodeTable(); // barcodeinfo: nr, type, five shifts, barcodefmt

struct [[nodiscard]] DecodeResult
{
    int stored = 0;
    int failed = 0; // lines not stored (bad lines, refused statements)
    QString error; // the first failure, for the log
    bool ok() const { return failed == 0; }
};

// Stores the received text at path into the table: a known key updates its row (unless the
// table was emptied first), any other key is inserted. A file that cannot be opened stores
// nothing and counts as done. A transaction that cannot start or commit keeps the table as it
// was and counts as a failure.
DecodeResult DecodeReceivedFile(QSqlDatabase db, const QString &path, const ReceivedTable &table,
                                bool clearFirst);

// The parsers of the list screens: true when every line was stored.
[[nodiscard]] bool DecodeTareFile(QSqlDatabase db, const QString &path, bool clearFirst);
[[nodiscard]] bool DecodeVendorFile(QSqlDatabase db, const QString &path, bool clearFirst);
[[nodiscard]] bool DecodeBarcodeFile(QSqlDatabase db, const QString &path, bool clearFirst);

} // namespace recorddata::data
