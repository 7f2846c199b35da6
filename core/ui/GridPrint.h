#pragma once
// Printing a list grid: the visible columns and all rows of the grid's model as an HTML table,
// laid out by QTextDocument and painted page by page with the page header (centred or at the left) on each page.
//
//   grid::PrintSettings s;
//   s.header = QStringLiteral("用户信息");
//   grid::previewGrid(ui->gridUserInfo, s, this);   // modal print preview
//
// Row selection is switched off while the preview is shown and back on afterwards.

#include <QMarginsF>
#include <QString>
#include <Qt>

#include <functional>

class QPrinter;
class QTableView;
class QWidget;

namespace grid {

struct PrintSettings
{
    QString header; // text of the page header
    Qt::Alignment headerAlignment = Qt::AlignHCenter; // its place: left or centre
    QMarginsF marginsMm{ 1, 1, 1, 1 };
    QString headerFontFamily = QStringLiteral("SimSun");
    int headerFontPixels = 19;
};

// The grid as an HTML table: the titles and cells of the columns shown, text escaped.
QString gridToHtml(const QTableView *view);

// Paints the grid onto the printer (which must be ready to paint). Returns the page count,
// 0 when the painter could not start.
int printGrid(const QTableView *view, const PrintSettings &settings, QPrinter *printer);

// Shows the modal print preview of the grid, with every row of its model (rows not read yet
// are read first).
void previewGrid(QTableView *view, const PrintSettings &settings, QWidget *parent);

// Tests: while an observer is set, previewGrid hands it the grid (all rows read, selection
// off) and the settings in place of showing the preview. An empty function restores it.
using PreviewObserver = std::function<void(QTableView *view, const PrintSettings &settings)>;
void setPreviewObserver(PreviewObserver observer);

} // namespace grid
