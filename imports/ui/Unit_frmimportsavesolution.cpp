/*
 * Asks for the name under which a solution is to be saved and accepts it after three checks: it is
 * not empty, it can serve as a file name, and the user agrees to replace a solution that already
 * has it. A failed check keeps the dialog open with the focus back in the edit. Showing the dialog
 * reloads the known names, and the save button compares against them.
 */
#include "imports/ui/Unit_frmimportsavesolution.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "imports/solution/SolutionStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmImportSaveSolution::TFrmImportSaveSolution(const QString &appPath, QWidget *parent)
    : QDialog(parent),
      m_appPath(appPath)
{
    setWindowTitle(QStringLiteral("保存导入方案"));
    auto *grid = new QGridLayout(this);
    auto *label = form::label(this, "Label1", QStringLiteral("方案名称"));
    edtSolutionName = form::named(new QLineEdit(this), "edtSolutionName");
    edtSolutionName->setMaxLength(64);
    cboImportSolution = form::named(new QComboBox(this), "cboImportSolution");
    // Hidden, as it just holds the known names for the check in btnSaveClick().
    cboImportSolution->hide();
    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtSolutionName, 0, 1, 1, 2);
    grid->addWidget(btnSave, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
    connect(btnSave, &QPushButton::clicked, this, &TFrmImportSaveSolution::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmImportSaveSolution::showEvent(QShowEvent *e)
{
    QStringList entries;
    // The list goes in empty, so the names come from the store and not from an earlier showing.
    imports::solution::pruneSolutionList(m_appPath, entries);
    cboImportSolution->clear();
    cboImportSolution->addItems(entries);
    QDialog::showEvent(e);
}

void TFrmImportSaveSolution::btnSaveClick()
{
    const QString name = edtSolutionName->text().trimmed();
    const QString &caption = msg::Caption;
    if (name.isEmpty()) {
        msg::show(QStringLiteral("导入方案名称不能为空！"), caption, msg::InfoBox);
        edtSolutionName->setFocus();
        return;
    }
    // The name becomes a file name inside Import/: no folder parts.
    if (!imports::solution::isSafeSolutionName(name)) {
        msg::show(QStringLiteral("导入方案名称不能包含“/”、“\\”或控制字符！"), caption,
                  msg::InfoBox);
        edtSolutionName->setFocus();
        return;
    }
    QStringList entries;
    for (int i = 0; i < cboImportSolution->count(); ++i)
        entries << cboImportSolution->itemText(i);
    // The question comes up for a known name; an answer other than yes returns to the edit with
    // the text kept.
    if (imports::solution::indexOfSolution(entries, name) >= 0
        && msg::show(QStringLiteral("当前输入的方案名称已存在，是否覆盖？"), caption,
                     msg::QuestionBox)
                != msg::IDYES) {
        edtSolutionName->setFocus();
        return;
    }
    SolutionName = name;
    accept();
}
