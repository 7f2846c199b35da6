/*
 * Runs the four commands on stored solutions, with the names in the caller's combo box as the
 * working list. Three of them take the box's trimmed text as the chosen name, while importing
 * takes the name from the picked file. Deleting and importing change the file first, save the list
 * next and refill the combo box last. Modifying hands the names to the wizard, which saves through
 * its own copy.
 */
#include "imports/ui/SolutionCommands.h"

#include "core/base/SafeSave.h"
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "imports/solution/SolutionStore.h"
#include "imports/ui/Unit_frmimportsetting.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace imports::solution;

namespace {
using msg::Caption;

void info(const QString &text)
{
    msg::show(text, Caption, msg::InfoBox);
}

bool ask(const QString &text)
{
    return msg::show(text, Caption, msg::QuestionBox) == msg::IDYES;
}

// Copies a file over an existing one. The old file is replaced only once the copy is whole
// beside it: a copy that fails (an unreadable source, a full disk) keeps the old one.
bool copyOver(const QString &from, const QString &to)
{
    // A file exported onto itself, or imported from its own place in the store, needs no copy. The
    // path of a target that does not exist yet is empty here, so it differs from that of an
    // existing source.
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // readAll() returns what it got before an error, so a source cut short shows up here.
    if (in.error() != QFileDevice::NoError)
        return false;
    return safesave::replaceFile(to, bytes);
}
} // namespace

namespace imports::ui {

namespace {

QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

QString nameOf(const Target &t)
{
    return t.combo->currentText().trimmed();
}

bool isEntry(const Target &t, const QString &n)
{
    return !n.isEmpty() && indexOfSolution(entries(t.combo), n) >= 0;
}

} // namespace

void modifySolution(const Target &t)
{
    const QString n = nameOf(t);
    if (!isEntry(t, n)) {
        info(QStringLiteral("请从列表中选择需要编辑的方案！"));
        return;
    }
    if (!QFile::exists(solutionFilePath(t.appPath, n))) {
        info(QStringLiteral("选择的方案数据文件已丢失！"));
        return;
    }
    TFrmImportSetting wizard(t.appPath, t.parent);
    // Mode 2 makes the wizard load this solution when shown and save it under the same name
    // without asking for one.
    wizard.Mode = 2;
    wizard.SolutionName = n;
    wizard.SheetLibReady = t.sheetLibReady;
    // The wizard saves the whole list from its own combo box, so names not handed over here would
    // drop out of it.
    wizard.cboImportSolution->addItems(entries(t.combo));
    t.runWizard(wizard);
}

void deleteSolution(const Target &t)
{
    const QString n = nameOf(t);
    if (!isEntry(t, n)) {
        info(QStringLiteral("未选择需要删除的导入方案！"));
        t.combo->setFocus();
        return;
    }
    if (!ask(QStringLiteral("确认要删除当前选择的导入方案吗？")))
        return;
    const QString file = solutionFilePath(t.appPath, n);
    if (!file.isEmpty())
        QFile::remove(file);
    QStringList list = entries(t.combo);
    // isEntry() has found the name in these entries, so the index is not -1.
    list.removeAt(indexOfSolution(list, n));
    // A list left unsaved still names the removed file; loading drops names without a file.
    (void)saveSolutionList(t.appPath, list);
    t.combo->clear();
    t.combo->addItems(list);
    // addItems() on an empty combo box selects its first name; the cleared text leaves no solution
    // chosen for the next command.
    t.combo->setEditText(QString());
}

void exportSolution(const Target &t)
{
    const QString n = nameOf(t);
    if (n.isEmpty())
        return;
    const QString file = solutionFilePath(t.appPath, n);
    if (file.isEmpty() || !QFile::exists(file)) {
        info(QStringLiteral("选择的方案不存在，请在检查后重试！"));
        return;
    }
    choose::FileRequest r = choose::FileRequest::save(QStringLiteral("数据导入方案|*.KSLN"),
                                                      QStringLiteral("KSLN"));
    r.title = QStringLiteral("导出数据导入方案");
    r.confirmOverwrite = true;
    const QString target = choose::file(t.parent, r);
    if (target.isEmpty())
        return;
    // The copy is checked: a failed export is not reported as done.
    if (!copyOver(file, target)) {
        info(QStringLiteral("方案导出失败，请在检查后重试！"));
        return;
    }
    info(QStringLiteral("当前选择的方案导出成功！"));
}

void importSolution(const Target &t)
{
    choose::FileRequest r = choose::FileRequest::open(QStringLiteral("数据导入方案|*.KSLN"));
    r.title = QStringLiteral("导入数据导入方案");
    const QString source = choose::file(t.parent, r);
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return;
    // A file "a.b.KSLN" gives the name "a.b", since just the last suffix is cut.
    const QString newName = QFileInfo(source).completeBaseName().trimmed();
    const QString target = solutionFilePath(t.appPath, newName);
    if (target.isEmpty()) {
        info(QStringLiteral("导入方案名称不能包含“/”、“\\”或控制字符！"));
        return;
    }
    QDir().mkpath(importFolder(t.appPath));
    if (QFile::exists(target) && !ask(QStringLiteral("是否要覆盖同名方案？")))
        return;
    if (!copyOver(source, target)) {
        info(QStringLiteral("方案导入失败，请在检查后重试！"));
        return;
    }
    QStringList list = entries(t.combo);
    if (indexOfSolution(list, newName) < 0)
        list << newName;
    if (!saveSolutionList(t.appPath, list)) {
        info(QStringLiteral("方案列表保存失败，请在检查后重试！"));
        return;
    }
    t.combo->clear();
    t.combo->addItems(list);
    t.combo->setEditText(QString());
    info(QStringLiteral("当前选择的方案导入成功！"));
}

} // namespace imports::ui
