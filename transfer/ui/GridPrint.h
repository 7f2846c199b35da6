#pragma once
// Printing a list screen's grid: the visible columns and rows as a table under a header text,
// in a print preview (margins 1 mm, header in 宋体 19 px).

#include <QString>

class QAbstractItemView;
class QTableView;

namespace gridprint {

// The grid as HTML: the header text, then one table row per model row (hidden columns left out).
QString gridHtml(const QTableView *grid, const QString &headerText);
// Shows the print preview of the grid; returns when the preview is closed.
void previewGrid(QTableView *grid, const QString &headerText);

} // namespace gridprint
