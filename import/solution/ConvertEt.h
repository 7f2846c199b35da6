#pragma once
// The extra-text import converter: a user's delimited, fixed-width or spreadsheet file, read by
// a stored solution, becomes an extra-text exchange text (number of field `plunr`, texts of
// `et1`..`et8`). The output file exists after a pass only when a line was written.

#include "import/solution/ConvertSupport.h"
#include "import/solution/ImportSolutionFile.h"

namespace importsln {

ConvertResult ConvertEtFileBySolution(const ImportSolutionFile &solution, const QString &source,
                                      const QString &output, const ConvertOptions &options,
                                      const LogSink &log);

// The 64 column texts of a delimited line as the solution's converters take them: the line
// (line end removed) split at the separator.
using Columns = std::array<std::string_view, 64>;

// The separator of a delimited text solution: the stored bytes trimmed, a TAB when only a
// leading byte 9 was there; empty when there is none.
std::string solutionSeparator(const ImportSolutionFile &solution);

} // namespace importsln
