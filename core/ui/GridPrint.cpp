/*
 * Prints a table view by turning it into an HTML table and drawing that page by page. previewGrid
 * loads the remaining rows, suspends selection and opens the preview, which calls printGrid for
 * each paint request. printGrid takes the table from gridToHtml and lets a text document split it
 * into pages below the optional header. An observer, when set, receives the view and settings in
 * place of the preview dialog.
 */
#include "core/ui/GridPrint.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextDocument>

namespace grid {
namespace {

QList<int> shownColumns(const QTableView *view)
{
    QList<int> columns;
    const QHeaderView *h = view->horizontalHeader();
    // Walking by visual position keeps the order on screen after columns were moved; the logical
    // index is what the model needs.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!view->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

// Switches whole-row selection off for the lifetime of the guard.
class NoRowSelection
{
public:
    explicit NoRowSelection(QTableView *view) : m_view(view), m_mode(view->selectionMode())
    {
        m_view->setSelectionMode(QAbstractItemView::NoSelection);
    }
    // Restoring in the destructor covers each way out of previewGrid, including the early return
    // to the observer.
    ~NoRowSelection() { m_view->setSelectionMode(m_mode); }
    // A copy would restore the mode a second time, possibly while the original still needs it off.
    NoRowSelection(const NoRowSelection &) = delete;
    NoRowSelection &operator=(const NoRowSelection &) = delete;

private:
    QTableView *m_view;
    QAbstractItemView::SelectionMode m_mode;
};

PreviewObserver &previewObserver()
{
    static PreviewObserver observer;
    return observer;
}

} // namespace

void setPreviewObserver(PreviewObserver observer)
{
    previewObserver() = std::move(observer);
}

QString gridToHtml(const QTableView *view)
{
    const QAbstractItemModel *model = view->model();
    QString html =
            QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                           "style=\"border-collapse: collapse\">\n<thead><tr>");
    if (!model)
        return html + QStringLiteral("</tr></thead></table>\n");
    const QList<int> columns = shownColumns(view);
    // Captions and cells are escaped, so a less-than sign in the data prints as text instead of
    // starting a tag.
    for (const int c : columns)
        html += QStringLiteral("<th>")
                + model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped()
                + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (int row = 0; row < model->rowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (const int c : columns)
            html += QStringLiteral("<td>") + model->index(row, c).data().toString().toHtmlEscaped()
                    + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

int printGrid(const QTableView *view, const PrintSettings &settings, QPrinter *printer)
{
    // The margins go in first because the paint rectangle measured below depends on them.
    printer->setPageMargins(settings.marginsMm, QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer))
        return 0;

    // Lay out in screen pixels (96 per inch) and scale to the printer.
    const double scale = printer->logicalDpiX() / 96.0;
    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    const QSizeF page(paper.width() / scale, paper.height() / scale);
    painter.scale(scale, scale);

    QFont headerFont(settings.headerFontFamily);
    headerFont.setPixelSize(settings.headerFontPixels);
    // The extra 0.6 of a line separates the header from the table; an empty header takes no room.
    const double headerHeight =
            settings.header.isEmpty() ? 0.0 : QFontMetricsF(headerFont).height() * 1.6;
    // At least 1 keeps the page height positive even when the header would fill the page, as the
    // document needs a real height to split on.
    const double bodyHeight = std::max(1.0, page.height() - headerHeight);

    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont body(settings.headerFontFamily);
    body.setPixelSize(12);
    doc.setDefaultFont(body);
    doc.setHtml(gridToHtml(view));
    // Pages are split at exactly the height left under the header; the drawing offsets below rely
    // on the same bodyHeight.
    doc.setPageSize(QSizeF(page.width(), bodyHeight));

    const int pages = std::max(1, doc.pageCount());
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        if (headerHeight > 0) {
            painter.setFont(headerFont);
            painter.drawText(QRectF(0, 0, page.width(), headerHeight),
                             int(settings.headerAlignment | Qt::AlignVCenter), settings.header);
        }
        painter.save();
        // Moves the slice of page p up to just under the header. With bodyHeight 900 and a header
        // of 30, page 1 shifts by -870, so document position 900 lands at 30. The save and restore
        // around it stop the shifts from adding up.
        painter.translate(0, headerHeight - p * bodyHeight);
        doc.drawContents(&painter, QRectF(0, p * bodyHeight, page.width(), bodyHeight));
        painter.restore();
    }
    painter.end();
    return pages;
}

void previewGrid(QTableView *view, const PrintSettings &settings, QWidget *parent)
{
    // Every row is printed: a list reads its rows as the grid scrolls.
    // A model that says "more" but adds nothing is read as it stands.
    if (QAbstractItemModel *model = view->model()) {
        while (model->canFetchMore({})) {
            const int before = model->rowCount();
            model->fetchMore({});
            if (model->rowCount() == before)
                break;
        }
    }
    // Taken before the observer check, so the observer also sees the view with selection off.
    const NoRowSelection guard(view);
    if (previewObserver())
        return previewObserver()(view, settings);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // Capturing settings by reference works because exec() blocks until the preview closes, so the
    // caller's object outlives each repaint.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [view, &settings](QPrinter *p) { printGrid(view, settings, p); });
    preview.exec();
}

} // namespace grid
