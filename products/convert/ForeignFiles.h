#pragma once
// Converters of product files of other systems into the standard PLU text (41 fields a line:
// field 41 empty, no second name), each line CR LF, GBK:
//   ConvertSpct14File      SPCT product file, 14 comma-separated fields a line (.plu)
//   ConvertTransfer14File  14-segment transfer text, optionally 4 extra texts (fields 15..18)
//   ConvertTop2000File     Top2000 fixed-position file (.SCL), name "@" text 1 "@" text 2
//   ConvertDigiwinFile     Digiwin fixed-position file (.txt)
// The extra-text file is written only by the transfer and Top2000 converters and is deleted
// again when no line went into it.
//
// result.ran: the pass took place (the source opened, the outputs were created); the command
// counts the conversion as done when result.pluLines > 0. A source that cannot be opened gives
// no log line; an output that cannot be created logs the work-file failure.

#include "imports/solution/ConvertSupport.h"

namespace products::convert {

imports::solution::ConvertResult ConvertSpct14File(const QString &source, const QString &pluOutput,
                                                   const imports::solution::ConvertOptions &options,
                                                   const imports::solution::LogSink &log);
imports::solution::ConvertResult
ConvertTransfer14File(const QString &source, const QString &pluOutput, const QString &etOutput,
                      const imports::solution::ConvertOptions &options,
                      const imports::solution::LogSink &log);
imports::solution::ConvertResult
ConvertTop2000File(const QString &source, const QString &pluOutput, const QString &etOutput,
                   const imports::solution::ConvertOptions &options,
                   const imports::solution::LogSink &log);
imports::solution::ConvertResult
ConvertDigiwinFile(const QString &source, const QString &pluOutput, const QString &etOutput,
                   const imports::solution::ConvertOptions &options,
                   const imports::solution::LogSink &log);

// The integer reading of these files: leading blanks skipped, an optional sign and the digits
// after it; no digit gives 0; the value is then held within [0, max] (also when it overflows).
long long readClampedInt(std::string_view field, long long max);

} // namespace products::convert
