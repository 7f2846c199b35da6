#pragma once
// What the product screens ask of the user and of the scales outside their own forms: the file
// dialogs, the target scale chooser and the sends. The file dialogs go through one replaceable
// function so the screens can be driven in tests without native dialogs.

#include <QString>

#include <functional>

class QWidget;

namespace products {

// The open and save dialogs of the data files screen: the chosen path, or empty on cancel.
struct FileDialogRequest
{
    bool save = false;
    QString filter; // "文本格式|*.txt|CSV格式|*.csv" style
    QString defaultSuffix; // save dialog only, without the dot
};
using FileDialogHook = std::function<QString(QWidget *parent, const FileDialogRequest &)>;
FileDialogHook setFileDialogHook(FileDialogHook hook); // empty: the native dialogs
QString chooseFile(QWidget *parent, const FileDialogRequest &request);

// The target scale chooser (TFrmSelectScale), which also rewrites ScaleAddress.ini on OK.
// Several scales: the comma list of the marked scale numbers, trimmed; empty when the chooser
// was closed or nothing was marked.
QString chooseScales(QWidget *parent);
// One scale (receives): its number; 0 when the chooser was closed or nothing was marked.
int chooseOneScale(QWidget *parent);

// Sees every data file the screens hand to the transfer layer, before it is sent (tests read
// the records and their order from it).
using SendObserver =
        std::function<void(const QString &scaleList, int tableCode, const QString &file, int flag)>;
SendObserver setSendObserver(SendObserver observer);

// DM->SendToScale, with the observer told first. 0 on success.
int sendToScale(const QString &scaleList, int tableCode, const QString &file, int flag);

// Qt filter text from the "caption|*.a;*.b|caption|*.c" form of the screens.
QString qtFilter(const QString &filter);

} // namespace products
