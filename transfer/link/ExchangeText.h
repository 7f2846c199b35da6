#pragma once
// The texts the transfer layer exchanges with its callers.
//
// Receiving: the records a scale sends back become exactly the text that the receiving screen
// parses: 8-bit GBK, CR LF after every line, comma-separated fields, line breaks inside a text
// field as "[<br>]", commas as "[<2C>]", apostrophes as "’". Numbers are plain decimals. The
// standard PLU text and the extra-text text are written by the line codecs of core/exchange, the
// same that the PLU data files screen and the extra-text screen read.
//
// Sending with flag 0: the standard PLU text (1207) and the extra-text text (1209) are read by
// the rules of those codecs and become the data block files the shared writers would write, as
// if the rows came from the database. The PLU text's plain lines are read straight from their
// bytes; any other line goes through the codec itself.

#include "transfer/frame/ScaleFrame.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace transfer::link {

// Table codes that can be received as text, and the record size of each (1999: raw image).
std::optional<uint16_t> receivedRecordSize(uint16_t tableCode);

// The received frames of one table as the text of that table (for 1999 the raw bytes). False
// with *error when a record does not decode.
[[nodiscard]] bool FramesToText(uint16_t tableCode, std::span<const ScaleFrame> frames,
                                int unitPriceDotNum, QByteArray &out, QString *error);

// A field of a received text: line breaks and commas escaped, apostrophes turned to "’".
QString escapeField(QString text);

// A flag-0 text file as a data block file in memory. 0 on success; 3 with *error when the file
// cannot be read, holds no record or a line is not usable; 1 for a table code without a text.
[[nodiscard]] int TextFileToBlocks(uint16_t tableCode, const QString &file, int unitPriceDotNum,
                                   std::vector<uint8_t> &blocks, QString *error);

} // namespace transfer::link
