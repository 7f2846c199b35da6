/*
 * Asks for a text and walks the view's model row by row, fetching further rows on demand, until a
 * visible cell contains it; without a match the current cell stays.
 */
#include "core/ui/GridFind.h"

#include <QAbstractItemModel>
#include <QInputDialog>
#include <QTableView>

namespace grid {

void findInGrid(QTableView *view, QWidget *parent)
{
    view->setFocus();
    QInputDialog find(parent);
    find.setObjectName(QStringLiteral("FindDialog"));
    find.setWindowTitle(QStringLiteral("查找"));
    find.setLabelText(QStringLiteral("查找内容"));
    if (find.exec() != QDialog::Accepted || find.textValue().isEmpty())
        return;
    const QString text = find.textValue();
    QAbstractItemModel *model = view->model();
    // With row 4 current, the passes cover rows 5 to the end, then 0 to 4, so the current row
    // comes last. Without a current cell start is 0 and the second pass ends at once.
    const int start = view->currentIndex().isValid() ? view->currentIndex().row() + 1 : 0;
    // From the row after the current one to the end, then from the top.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = pass == 0 ? start : 0;; ++row) {
            while (row >= model->rowCount() && model->canFetchMore({}))
                model->fetchMore({});
            if (row >= model->rowCount() || (pass == 1 && row >= start))
                break;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (view->isColumnHidden(c)
                    || !model->index(row, c).data().toString().contains(text, Qt::CaseInsensitive))
                    continue;
                view->setCurrentIndex(model->index(row, c));
                view->scrollTo(model->index(row, c));
                return;
            }
        }
    }
}

} // namespace grid
