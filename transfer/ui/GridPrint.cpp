/*
 * Turns a table view into an HTML table and paints it through a text document. The texts come from
 * the view's model and are escaped, so a cell with "<" or "&" cannot break the markup. The preview
 * asks for the pages by signal, and the same document answers each request.
 */
#include "transfer/ui/GridPrint.h"

#include <QAbstractItemModel>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextDocument>

namespace gridprint {

QString gridHtml(const QTableView *grid, const QString &headerText)
{
    const QAbstractItemModel *m = grid->model();
    QString html = QStringLiteral("<p style=\"font-family:'宋体'; font-size:19px\">%1</p>")
                           .arg(headerText.toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    QList<int> cols;
    // A view without a model skips both loops and yields the header text over an empty table.
    for (int c = 0; m && c < m->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // The visible columns are noted once, so heads and cells stay aligned.
        cols << c;
        html += QStringLiteral("<th>%1</th>")
                        .arg(m->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    for (int r = 0; m && r < m->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : cols)
            html += QStringLiteral("<td align=\"center\">%1</td>")
                            .arg(m->index(r, c).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

void previewGrid(QTableView *grid, const QString &headerText)
{
    QTextDocument doc;
    doc.setHtml(gridHtml(grid, headerText));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, grid);
    // The lambda holds doc by reference; that works because exec blocks until the preview closes,
    // while doc is still alive.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc](QPrinter *p) { doc.print(p); });
    preview.exec();
}

} // namespace gridprint
