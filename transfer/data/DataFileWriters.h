#pragma once
// The data-file writers: rows -> a data block file that the transfer layer sends to scales.
//
// Results: 0 the file is complete; -1 nothing to write (the rows are not usable where the mode
// needs records, or a writer's own case, with *errorText saying which); -2 the file could not be
// created or written completely (*errorText gives the reason; the caller shows its message, the
// partial file is removed); -3 (preset keys only) no key lies inside the keyboard; -4 (PLU
// writers) a price does not fit the records' field at the given decimals: nothing of the file
// is kept, *errorText names the PLU and the price, and the caller shows it.
//
// The writers never show anything. They create the target file's folder when it is missing,
// set the rows back on the row that was current, and call pump (when given) after every 50
// records or every picture so a GUI caller can keep its window alive.
//
// Writers with a selection (PLU, recognition PLU, PLU delete list) write, in modes 3 and 4, the
// given row numbers of rows in the given order: the grid's selected rows.

#include "transfer/data/RowSource.h"
#include "transfer/frame/ScaleValues.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <string>

using WriterPump = std::function<void()>;

[[nodiscard]] int WritePluFile(RowSource &rows, const QList<int> &selection, const QString &file,
                               int mode, int unitPriceDotNum, QString *errorText = nullptr,
                               const WriterPump &pump = {});
[[nodiscard]] int WritePluDeleteFile(RowSource &rows, const QList<int> &selection,
                                     const QString &file, QString *errorText = nullptr,
                                     const WriterPump &pump = {});
[[nodiscard]] int WriteAiPluFile(RowSource &rows, const QList<int> &selection, const QString &file,
                                 int mode, int unitPriceDotNum, QString *errorText = nullptr,
                                 const WriterPump &pump = {});

[[nodiscard]] int WriteExtraTextFile(RowSource &rows, const QString &file, int mode,
                                     QString *errorText = nullptr);
[[nodiscard]] int WriteBarcodeFile(RowSource &rows, const QString &file,
                                   QString *errorText = nullptr);
[[nodiscard]] int WriteTareFile(RowSource &rows, const QString &file, QString *errorText = nullptr);
[[nodiscard]] int WriteTraceCodeFile(RowSource &rows, const QString &file, bool isPublic, int mode,
                                     QString *errorText = nullptr);
[[nodiscard]] int WriteVendorFile(RowSource &rows, const QString &file,
                                  QString *errorText = nullptr);
[[nodiscard]] int WriteShopExtFile(RowSource &rows, const QString &file,
                                   QString *errorText = nullptr);
int WriteTextFile1211(const QString &text, int index, const QString &file,
                      QString *errorText = nullptr);
int WriteTextFile1212(int storeNr, int logoNr, const QString &text, const QString &file,
                      QString *errorText = nullptr);
int WriteTextFile1213(const QString &text, const QString &file, QString *errorText = nullptr);
// now: the clock to set; the send command passes the current local time.
[[nodiscard]] int WriteClockFile(const QString &file, const QDateTime &now,
                                 QString *errorText = nullptr);

[[nodiscard]] int WritePictureFile(RowSource &rows, const QString &file, int mode,
                                   QString *errorText = nullptr, const WriterPump &pump = {});

[[nodiscard]] int WritePresetKeyFile(RowSource &rows, int rowCount, int colCount,
                                     const QString &file, QString *errorText = nullptr);
[[nodiscard]] int WriteLayoutGroupFile(RowSource &rows, const QString &file,
                                       QString *errorText = nullptr);
[[nodiscard]] int WriteLayoutSubgroupFile(RowSource &rows, const QString &file,
                                          QString *errorText = nullptr);
[[nodiscard]] int WriteLayoutClearFile(const QString &file, int tableCode,
                                       QString *errorText = nullptr);

// Column values as the writers read them, shared with the other readers of these tables.
namespace transfer::data {
// Removes leading and trailing blanks and control characters (everything up to U+0020).
QString trimText(const QString &text);
// A price column as the text PriceToScaled takes ("12.345"); empty for no value.
std::string priceText(const QVariant &value);
// A date-time column; no value (or 0) is the empty date of 30 December 1899.
ScaleDateTime toScaleDateTime(const QVariant &value);
ScaleDateTime toScaleDateTime(const QDateTime &value);
} // namespace transfer::data
