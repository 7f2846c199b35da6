/*
 * Lets the user pick a stored import solution and hands the pick back through SelectedSolution.
 * Creating a solution runs the wizard here, while modify, delete, export and import go to the
 * shared commands, which work on this dialog's combo box through a Target built for the call. The
 * combo box is refreshed when the dialog is shown and after the wizard for a new solution has run.
 * AskSolutionImport() wraps the dialog for callers: it runs the chooser, asks for the data file
 * and loads the solution, and gives up at the first step that fails.
 */
#include "imports/ui/Unit_frmimportmain.h"

#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "imports/solution/SolutionStore.h"
#include "imports/ui/SolutionCommands.h"
#include "imports/ui/Unit_frmimportsetting.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace imports::solution;

namespace {
using msg::Caption;

void info(const QString &text)
{
    msg::show(text, Caption, msg::InfoBox);
}
} // namespace

TFrmImportMain::TFrmImportMain(const QString &appPath, QWidget *parent)
    : QDialog(parent),
      m_appPath(appPath)
{
    setWindowTitle(QStringLiteral("商品、附加文本数据导入"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    auto *g = new QGridLayout(this);
    auto *label = form::label(this, "Label1", QStringLiteral("导入方案"));
    cboImportSolution = form::named(new QComboBox(this), "cboImportSolution");
    cboImportSolution->setEditable(true);
    auto button = [this](const char *name, const char *text) {
        return form::button(this, name, QString::fromUtf8(text));
    };
    btnImportSetting = button("btnImportSetting", "新增方案");
    btnChangeSln = button("btnChangeSln", "修改方案");
    btnDelSolution = button("btnDelSolution", "删除方案");
    btnExportSln = button("btnExportSln", "导出方案");
    btnImportSln = button("btnImportSln", "导入方案");
    btnImport = button("btnImport", "立即导入");
    btnExit = button("btnExit", "返回");
    lstLog = form::named(new QListWidget(this), "lstLog");
    lstLog->hide();
    g->addWidget(label, 0, 0);
    g->addWidget(cboImportSolution, 0, 1, 1, 4);
    g->addWidget(btnImportSetting, 1, 0);
    g->addWidget(btnChangeSln, 1, 1);
    g->addWidget(btnDelSolution, 1, 2);
    g->addWidget(btnExportSln, 1, 3);
    g->addWidget(btnImportSln, 1, 4);
    g->addWidget(btnImport, 2, 3);
    g->addWidget(btnExit, 2, 4);

    RunWizard = [](TFrmImportSetting &w) { w.exec(); };
    connect(btnImportSetting, &QPushButton::clicked, this, &TFrmImportMain::btnImportSettingClick);
    connect(btnChangeSln, &QPushButton::clicked, this, &TFrmImportMain::btnChangeSlnClick);
    connect(btnDelSolution, &QPushButton::clicked, this, &TFrmImportMain::btnDelSolutionClick);
    connect(btnExportSln, &QPushButton::clicked, this, &TFrmImportMain::btnExportSlnClick);
    connect(btnImportSln, &QPushButton::clicked, this, &TFrmImportMain::btnImportSlnClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmImportMain::btnImportClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmImportMain::showEvent(QShowEvent *e)
{
    RefreshSolutionList();
    QDialog::showEvent(e);
}

QString TFrmImportMain::name() const
{
    return cboImportSolution->currentText().trimmed();
}

imports::ui::Target TFrmImportMain::commandTarget()
{
    // The values follow the order of Target's members. The wizard runner is copied along, so a
    // RunWizard replaced after construction also serves the modify command.
    return { this, m_appPath, cboImportSolution, SheetLibReady, RunWizard };
}

QString TFrmImportMain::solutionFile() const
{
    return solutionFilePath(m_appPath, name());
}

QStringList TFrmImportMain::entries() const
{
    QStringList list;
    for (int i = 0; i < cboImportSolution->count(); ++i)
        list << cboImportSolution->itemText(i);
    return list;
}

void TFrmImportMain::setEntries(const QStringList &list)
{
    // Refilling wipes the edit text, so the text is kept and put back; without that a typed or
    // chosen name would be lost at a refresh.
    const QString text = cboImportSolution->currentText();
    cboImportSolution->clear();
    cboImportSolution->addItems(list);
    cboImportSolution->setEditText(text);
}

bool TFrmImportMain::isEntry(const QString &n) const
{
    return !n.isEmpty() && indexOfSolution(entries(), n) >= 0;
}

void TFrmImportMain::RefreshSolutionList()
{
    QStringList list = entries();
    pruneSolutionList(m_appPath, list);
    setEntries(list);
}

void TFrmImportMain::btnImportSettingClick()
{
    TFrmImportSetting wizard(m_appPath, this);
    wizard.Mode = 1;
    wizard.SheetLibReady = SheetLibReady;
    // The wizard checks for the new name in these entries and saves them together with it.
    wizard.cboImportSolution->addItems(entries());
    RunWizard(wizard);
    // The wizard adds the new name to its own combo box and the stored list, not to this combo
    // box.
    RefreshSolutionList();
}

void TFrmImportMain::btnChangeSlnClick()
{
    imports::ui::modifySolution(commandTarget());
}

void TFrmImportMain::btnDelSolutionClick()
{
    imports::ui::deleteSolution(commandTarget());
}

void TFrmImportMain::btnExportSlnClick()
{
    imports::ui::exportSolution(commandTarget());
}

void TFrmImportMain::btnImportSlnClick()
{
    imports::ui::importSolution(commandTarget());
}

void TFrmImportMain::btnImportClick()
{
    const QString n = name();
    if (n.isEmpty())
        return;
    const QString file = solutionFile();
    // The file decides, not the list: a typed name that has a stored file is accepted even when
    // the combo box does not offer it.
    if (!file.isEmpty() && QFile::exists(file)) {
        // Set just before accept(), so leaving the dialog another way does not set it.
        SelectedSolution = n;
        accept();
        return;
    }
    info(QStringLiteral("导入方案不存在，请在检查后重试！"));
}

std::optional<TFrmImportMain::SolutionImport>
TFrmImportMain::AskSolutionImport(const QString &appPath, bool sheetLibReady, const QString &filter,
                                  QWidget *parent)
{
    QString name;
    {
        // The inner block destroys the chooser before the file dialog opens; its name is copied
        // out first.
        TFrmImportMain chooser(appPath, parent);
        chooser.SheetLibReady = sheetLibReady;
        if (chooser.exec() == QDialog::Accepted)
            name = chooser.SelectedSolution.trimmed();
    }
    // Covers a chooser closed without a pick, as the name is then still empty.
    if (name.isEmpty())
        return std::nullopt;
    SolutionImport chosen;
    chosen.source = choose::file(parent, choose::FileRequest::open(filter));
    if (chosen.source.isEmpty())
        return std::nullopt;
    using msg::InfoBox;
    if (!QFile::exists(chosen.source)) {
        msg::show(QStringLiteral("选择的文件不存在，请重新选择！"), msg::Caption, InfoBox);
        return std::nullopt;
    }
    // Loading comes last, so the stored file is read when both choices are made, and a failure
    // here discards the chosen path too.
    if (!imports::solution::LoadImportScheme(appPath, name, chosen.solution)) {
        msg::show(QStringLiteral("自定义导入方案加载失败！"), msg::Caption, InfoBox);
        return std::nullopt;
    }
    return chosen;
}
