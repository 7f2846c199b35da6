#pragma once
// The extra-text import converter: a user's delimited, fixed-width or spreadsheet file, read by
// a stored solution, becomes an extra-text exchange text (number of field `plunr`, texts of
// `et1`..`et8`). The output file exists after a pass only when a line was written.

#include "imports/solution/ConvertSupport.h"
#include "imports/solution/ImportSolutionFile.h"
#include "imports/solution/SourceRows.h"

namespace imports::solution {

ConvertResult ConvertEtFileBySolution(const ImportSolutionFile &solution, const QString &source,
                                      const QString &output, const ConvertOptions &options,
                                      const LogSink &log);

} // namespace imports::solution
