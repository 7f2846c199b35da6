#pragma once
// The database-view conversion: the rows of View_KorvaneGetPlu, reached through the data-link
// file TransDBConn.udl of the program folder, become a standard PLU text of 41 fields a line
// (field 41 empty, no second name), GBK, CR LF, no header.
//
// A PostgreSQL data source is opened through QPSQL; a SQL Server one (Provider SQLOLEDB,
// SQLNCLI or MSOLEDBSQL) through QODBC with the FreeTDS driver when Qt's ODBC driver is
// installed. Commas and line breaks inside texts are escaped as "[<2C>]" and "[<br>]", so a
// text never splits its line. A column missing from the view is logged and ends the conversion
// without an output file. A row that cannot become a PLU record (a value that does not read as
// its type, no PLU number, a price the scales cannot hold) is left out and named in the log with
// its reason; the other rows are written. A read that ends in an error (the session lost
// part-way) is a failure: no output file, the log says why.

#include "imports/solution/ConvertSupport.h"

#include <QDateTime>
#include <QString>

namespace autodownload::run {

inline constexpr const char *DataLinkFileName = "TransDBConn.udl";
// The commented example of that file that the install puts beside the programs (the settings
// dialog points the user to it).
inline constexpr const char *DataLinkExampleName = "TransDBConn.udl.example";

// The thirteen columns of the view, in the order of the query.
QString viewQuery();

// appPath with a trailing '/'. True when the whole view was read and at least one line was
// written; the output file is left only then. now: the packing date of every line (invalid: the
// local clock).
[[nodiscard]] bool ConvertDbView(const QString &appPath, const QString &output,
                                 const QDateTime &now, const imports::solution::LogSink &log);

// The settings dialog's database test: opens the connection and runs the query. True when it
// ran; otherwise *error holds the message of the failure.
enum class ViewTest { Ok, NoDataLink, Failed };
ViewTest TestDbView(const QString &appPath, QString *error);

} // namespace autodownload::run
