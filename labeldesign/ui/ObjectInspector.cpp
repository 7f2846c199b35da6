/*
 * Fills a two-column grid from a TfrxPropertyList and sends the user's changes back to it.
 * UpdateProperties builds a new list and the cells with it; an edited cell or a double click then
 * writes through that list, and a successful write ends in modified(), which reports the change
 * and rebuilds the grid. The m_filling flag tells the code's own cell writes from the user's,
 * since both raise itemChanged. Until the first UpdateProperties the list is empty.
 */
#include "labeldesign/ui/ObjectInspector.h"

#include "core/base/ShowMsg.h"
#include "labeldesign/ui/DesignerState.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace labeldesign::ui {

TfrxObjectInspector::TfrxObjectInspector(TfrxDesignerState &state, std::function<int()> unit,
                                         QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_unit(std::move(unit)),
      m_list({}, 0)
{
    setObjectName(QStringLiteral("ObjectInspector"));
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("PropertyGrid"));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 1)
            valueEdited(item->row());
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { rowDoubleClicked(row); });
    // Created hidden; the main window shows it when the user asks for it.
    setVisible(false);
}

void TfrxObjectInspector::UpdateProperties()
{
    m_list = TfrxPropertyList::ForSelection(m_state, m_unit());
    m_filling = true;
    const auto &rows = m_list.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TfrxPropertyItem &row = rows[static_cast<size_t>(i)];
        auto *name = new QTableWidgetItem(row.Name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(i, 0, name);
        auto *value = new QTableWidgetItem(m_list.Value(row.Name));
        // Text lines are edited in their own dialog and read-only rows not at all, so their value
        // cells lose the editable flag.
        if (row.Editor == TfrxEditorKind::Lines || row.Editor == TfrxEditorKind::ReadOnly)
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(i, 1, value);
    }
    m_filling = false;
}

void TfrxObjectInspector::modified()
{
    // Modifier names this inspector just while SetModified runs. The rebuild comes last so that
    // the grid shows what was stored, which can differ from what was typed, as with rounded paper
    // sizes.
    m_state.Modifier = this;
    m_state.SetModified(true);
    m_state.Modifier = nullptr;
    UpdateProperties();
}

void TfrxObjectInspector::valueEdited(int row)
{
    const QString name = m_grid->item(row, 0)->text();
    QString error;
    if (m_list.SetValue(name, m_grid->item(row, 1)->text(), &error)) {
        // The rebuild replaces the grid's items, the edited one included, so nothing may touch
        // them after this call.
        modified();
        return;
    }
    msg::show(error, msg::Caption, msg::ErrorBox);
    // A refusal has written nothing, so the list still gives the former value; the flag keeps this
    // write from coming back as another edit.
    m_filling = true;
    m_grid->item(row, 1)->setText(m_list.Value(name));
    m_filling = false;
}

void TfrxObjectInspector::rowDoubleClicked(int row)
{
    const QString name = m_grid->item(row, 0)->text();
    // The pointer leads into m_list, which modified() replaces, so it must not be used after that
    // call.
    const TfrxPropertyItem *item = m_list.Row(name);
    if (!item)
        return;
    if (item->Editor == TfrxEditorKind::Lines)
        editLines(name);
    else if (!item->Values.isEmpty() && m_list.StepValue(name))
        modified();
}

void TfrxObjectInspector::editLines(const QString &name)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("MemoEditor"));
    dialog.setWindowTitle(name);
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtMemo"));
    edit->setPlainText(m_list.Lines(name).join(u'\n'));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An emptied editor gives one empty line, not an empty list, because split keeps empty parts.
    if (m_list.SetLines(name, edit->toPlainText().split(u'\n')))
        modified();
}

} // namespace labeldesign::ui
