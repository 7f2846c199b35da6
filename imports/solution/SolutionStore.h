#pragma once
// Where solutions live: one file per solution, <program folder>/Import/<name>.dat, and their
// names in <program folder>/ImportSolution.lst (GBK, one name a line, CR LF, in the order they
// were added; names compare without regard to case; an entry's file is found by the entry
// trimmed of blanks).
//
// A name only ever names a file inside Import/: a name holding a path separator or a control
// character, or naming the folder itself, has no solution file (it is neither read, written nor
// listed again after the next pruning).

#include "imports/solution/ImportSolutionFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace imports::solution {

// True when the trimmed name can be a solution file name inside Import/.
bool isSafeSolutionName(const QString &name);

// appPath (with or without a trailing '/') + "Import/" + trimmed name + ".dat"; an existing
// file whose name differs only in letter case is taken instead. Empty when the name is not safe.
QString solutionFilePath(const QString &appPath, const QString &name);
QString importFolder(const QString &appPath);
QString solutionListPath(const QString &appPath);

// Reads a solution: creates Import/ when missing; nothing unless the file exists and holds
// exactly 4564 bytes (a longer file is not read beyond 6000 bytes).
[[nodiscard]] std::optional<ImportSolutionFile> readSolutionFile(const QString &appPath,
                                                                 const QString &name);

// The loader of the screens: fills `record` and gives true, or leaves it unchanged.
[[nodiscard]] bool LoadImportScheme(const QString &appPath, const QString &name,
                                    ImportSolutionFile &record);

// Writes the whole record to the solution file (Import/ created when missing). False when the
// name is not safe or the file cannot be written.
[[nodiscard]] bool writeSolutionFile(const QString &appPath, const QString &name,
                                     const ImportSolutionFile &record);

// The list file. A missing file reads as no entries (nullopt tells "missing" apart).
[[nodiscard]] std::optional<QStringList> loadSolutionList(const QString &appPath);
[[nodiscard]] bool saveSolutionList(const QString &appPath, const QStringList &entries);

// Index of the entry equal to the name without regard to case (trimmed on both sides), or -1.
int indexOfSolution(const QStringList &entries, const QString &name);

// The pruning done whenever a list of solutions is shown: the list file's lines replace
// `entries` when the file exists, Import/ is created, every entry without a solution file is
// dropped and the list file is written back (created when it was missing).
void pruneSolutionList(const QString &appPath, QStringList &entries);

} // namespace imports::solution
