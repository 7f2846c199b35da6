#pragma once
// The file dialogs of the import screens go through one hook, so tests can answer them.

#include <QString>

#include <functional>

class QWidget;

namespace importui {

struct FileDialogRequest
{
    bool save = false;
    QString title;
    QString filter;
    QString defaultSuffix;
};

// Returns the chosen path, empty on cancel.
using FileDialogHook = std::function<QString(QWidget *parent, const FileDialogRequest &)>;
FileDialogHook setFileDialogHook(FileDialogHook hook);
QString askFile(QWidget *parent, const FileDialogRequest &request);

} // namespace importui
