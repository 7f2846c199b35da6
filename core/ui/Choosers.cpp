/*
 * Answers the screens' requests for a file name or target scales through two replaceable hooks.
 * Without a file hook, file() builds a QFileDialog itself; without a scale hook, the scale
 * functions report no choice. The hooks are shared by the whole program, and each setter hands
 * back the previous one so that a caller can restore it.
 */
#include "core/ui/Choosers.h"

#include <QFileDialog>
#include <QStringList>

namespace choose {
namespace {

// A function-local static is built at first use, so a hook can be set even while other statics are
// being initialised.
FileHook &fileHook()
{
    static FileHook hook;
    return hook;
}

ScaleHook &scaleHook()
{
    static ScaleHook hook;
    return hook;
}

} // namespace

FileHook setFileHook(FileHook hook)
{
    return std::exchange(fileHook(), std::move(hook));
}

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Takes caption and pattern in pairs; a last part without a partner is dropped.
    // "Logs|*.log;*.txt" becomes "Logs (*.log *.txt)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ')
                        + u')';
    return entries.join(QStringLiteral(";;"));
}

QString file(QWidget *parent, const FileRequest &request)
{
    // The hook gets the request untouched, with the filter still in the screens' own form.
    if (fileHook())
        return fileHook()(parent, request);
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setObjectName(request.name);
    if (request.mode == FileRequest::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setNameFilter(qtFilter(request.filter));
    }
    if (request.mode == FileRequest::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.confirmOverwrite)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else if (request.mode == FileRequest::Open) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

ScaleHook setScaleHook(ScaleHook hook)
{
    return std::exchange(scaleHook(), std::move(hook));
}

QString scales(QWidget *parent)
{
    if (!scaleHook())
        return {};
    const ScaleChoice choice = scaleHook()(parent, false);
    return choice.accepted ? choice.scaleNos.trimmed() : QString();
}

int oneScale(QWidget *parent)
{
    if (!scaleHook())
        return 0;
    const ScaleChoice choice = scaleHook()(parent, true);
    return choice.accepted ? choice.scaleNo : 0;
}

} // namespace choose
