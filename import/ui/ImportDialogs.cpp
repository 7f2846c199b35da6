/*
 * Asks for a file name to open or save, through an installed hook if there is one and a Qt file
 * dialog otherwise.
 */
#include "import/ui/ImportDialogs.h"

#include <QFileDialog>

namespace importui {

namespace {
FileDialogHook &hook()
{
    static FileDialogHook h;
    return h;
}
} // namespace

FileDialogHook setFileDialogHook(FileDialogHook h)
{
    // The previous hook is handed back so that a caller can restore it later; an empty hook brings
    // back the real dialog.
    FileDialogHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

QString askFile(QWidget *parent, const FileDialogRequest &r)
{
    if (hook())
        return hook()(parent, r);
    QFileDialog dlg(parent, r.title, QString(), r.filter);
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(r.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

} // namespace importui
