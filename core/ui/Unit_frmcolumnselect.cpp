/*
 * Lets the user choose which columns of a grid are shown and keeps the choice in an ini file, one
 * 1 or 0 per field name. ApplyColumnSelection puts a stored choice onto a grid without the dialog.
 * The dialog fills its check list from the file each time it is shown, and saving writes the file
 * before it changes the grid. TargetGrid, ColumnFile and GridSection must therefore be set before
 * it is shown. Columns with tag 1 are left out throughout: they are neither listed nor hidden or
 * shown here.
 */
#include "core/ui/Unit_frmcolumnselect.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Grid columns in the order the user sees them.
QList<int> columnsInGridOrder(const QTableView *grid)
{
    QList<int> columns;
    const QHeaderView *h = grid->horizontalHeader();
    // Walks screen positions and maps each to its model column: if the user has dragged column 2
    // to the front of three, the result is 2, 0, 1.
    for (int visual = 0; visual < h->count(); ++visual)
        columns << h->logicalIndex(visual);
    return columns;
}

} // namespace

QString GridColumnField(const QTableView *grid, int column)
{
    const QAbstractItemModel *m = grid->model();
    if (!m)
        return QString();
    const QVariant field = m->headerData(column, Qt::Horizontal, grid::FieldNameRole);
    // A model that supplies no field name falls back to the header text, which then serves as the
    // key in the ini file. Changing such a caption loses the stored choice for that column.
    return field.isValid() ? field.toString() : m->headerData(column, Qt::Horizontal).toString();
}

int GridColumnTag(const QTableView *grid, int column)
{
    const QAbstractItemModel *m = grid->model();
    // A column without a tag gives an invalid QVariant, which toInt turns into 0, so it counts as
    // selectable.
    return m ? m->headerData(column, Qt::Horizontal, grid::TagRole).toInt() : 0;
}

bool ApplyColumnSelection(QTableView *grid, const QString &columnFile, const QString &section)
{
    const ProfileIni ini(columnFile);
    // Without a loaded file the grid keeps its present columns, and the caller learns of it from
    // the false.
    if (!ini.loaded())
        return false;
    for (const int c : columnsInGridOrder(grid)) {
        if (GridColumnTag(grid, c) == 1)
            continue;
        // A field missing from the file reads as true, so a newly added column is visible until
        // the user hides it.
        grid->setColumnHidden(c, !ini.readBool(section, GridColumnField(grid, c), true));
    }
    return true;
}

TFrmColumnSelect::TFrmColumnSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmColumnSelect"));
    setWindowTitle(QStringLiteral("表格列选"));
    auto *lay = new QVBoxLayout(this);
    chkLst = form::named(new QTreeWidget(this), "chkLst");
    chkLst->setColumnCount(1);
    chkLst->setHeaderLabels({ QStringLiteral("选中需显示列") });
    chkLst->setRootIsDecorated(false);
    lay->addWidget(chkLst, 1);
    auto *bottom = new QHBoxLayout;
    chkSelAll = form::check(this, "chkSelAll", QStringLiteral("全部选中"));
    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消"));
    bottom->addWidget(chkSelAll);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    lay->addLayout(bottom);
    resize(300, 420);

    chkLst->clear(); // construction: no items

    connect(chkLst, &QTreeWidget::itemChanged, this, &TFrmColumnSelect::chkLstChange);
    connect(chkSelAll, &QCheckBox::clicked, this, &TFrmColumnSelect::chkSelAllClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmColumnSelect::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmColumnSelect::btnCancelClick);
}

TFrmColumnSelect::~TFrmColumnSelect() = default;

void TFrmColumnSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmColumnSelect::FormShow()
{
    // setCheckState emits itemChanged, which would enable the save button; the flag makes
    // chkLstChange ignore changes made by code.
    m_filling = true;
    chkLst->clear();
    // m_fields runs parallel to the list items: entry i is the field of item i. Both are cleared
    // and filled together, and btnSaveClick relies on that.
    m_fields.clear();
    if (TargetGrid && TargetGrid->model()) {
        // The stored choice decides, not what the grid shows right now.
        const ProfileIni ini(ColumnFile);
        for (const int c : columnsInGridOrder(TargetGrid)) {
            if (GridColumnTag(TargetGrid, c) == 1)
                continue;
            const QString field = GridColumnField(TargetGrid, c);
            auto *item = new QTreeWidgetItem(chkLst);
            item->setText(0, TargetGrid->model()->headerData(c, Qt::Horizontal).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(
                    0, ini.readBool(GridSection, field, true) ? Qt::Checked : Qt::Unchecked);
            m_fields << field;
        }
    }
    m_filling = false;
    // Nothing differs from the file yet; a tick by the user enables the button again.
    btnSave->setEnabled(false);
}

void TFrmColumnSelect::chkLstChange()
{
    if (!m_filling)
        btnSave->setEnabled(true);
}

void TFrmColumnSelect::chkSelAllClick()
{
    const Qt::CheckState state = chkSelAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    m_filling = true;
    for (int i = 0; i < chkLst->topLevelItemCount(); ++i)
        chkLst->topLevelItem(i)->setCheckState(0, state);
    m_filling = false;
    // The flag kept chkLstChange quiet during the loop, so the button is enabled here by hand.
    btnSave->setEnabled(true);
}

void TFrmColumnSelect::btnSaveClick()
{
    // The file is written first and as a whole: when it cannot be written, neither the file
    // nor the grid changes and the dialog stays open.
    ProfileIni ini(ColumnFile);
    // Remembers the ticks in item order, so that the grid can be updated after the save from the
    // same values that went into the file.
    QList<bool> shown;
    for (int i = 0; i < chkLst->topLevelItemCount() && i < m_fields.size(); ++i) {
        shown << (chkLst->topLevelItem(i)->checkState(0) == Qt::Checked);
        ini.writeString(GridSection, m_fields.at(i),
                        shown.last() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The check on loaded() comes first, so a file that could not be read is not written over with
    // only this section's values.
    if (!ini.loaded() || !ini.save()) {
        msg::show(QStringLiteral("列选信息保存失败!"), msg::Caption, msg::InfoBox);
        return;
    }
    if (TargetGrid) {
        for (int i = 0; i < shown.size(); ++i) {
            // Columns are matched by field name, not by position, because item order is the grid's
            // visual order while c is the model column. If two columns share a field name, both
            // are set, and the later item decides.
            for (int c = 0; c < TargetGrid->horizontalHeader()->count(); ++c) {
                if (GridColumnTag(TargetGrid, c) != 1
                    && GridColumnField(TargetGrid, c) == m_fields.at(i))
                    TargetGrid->setColumnHidden(c, !shown.at(i));
            }
        }
    }
    accept();
}

void TFrmColumnSelect::btnCancelClick()
{
    reject();
}
