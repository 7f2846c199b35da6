#pragma once
// Conversion of a product file by a stored import solution: a delimited or fixed-width text, or
// a spreadsheet, becomes a standard PLU text (42 fields a line) and, for rows that carry extra
// texts, an extra-text text keyed by the PLU number. The PLU work file always remains after a
// pass that took place (possibly empty); the extra-text file only when it holds a line.
//
// result.ran tells whether the pass took place; result.pluLines how many PLU lines it wrote (the
// automatic download sends only when that is above 0). Failures are logged and put in
// result.error.

#include "imports/solution/ConvertSupport.h"
#include "imports/solution/ImportSolutionFile.h"

namespace products::convert {

imports::solution::ConvertResult
ConvertBySchemeFile(const imports::solution::ImportSolutionFile &solution, const QString &source,
                    const QString &pluOutput, const QString &etOutput,
                    const imports::solution::ConvertOptions &options,
                    const imports::solution::LogSink &log);

} // namespace products::convert
