#pragma once
// The extra-text import converter: a user's delimited, fixed-width or spreadsheet file, read by
// a stored solution, becomes an extra-text exchange text (number of field `plunr`, texts of
// `et1`..`et8`). The output file exists after a pass only when a line was written.

#include "import/solution/ConvertSupport.h"
#include "import/solution/ImportSolutionFile.h"
#include "import/solution/SourceRows.h"

namespace import::solution {

ConvertResult ConvertEtFileBySolution(const ImportSolutionFile &solution, const QString &source,
                                      const QString &output, const ConvertOptions &options,
                                      const LogSink &log);

} // namespace import::solution
