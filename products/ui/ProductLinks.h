#pragma once
// What the product screens ask of the user and of the scales outside their own forms: the file
// dialogs, the target scale chooser, and the transfer calls. Each goes through one replaceable
// function so the screens can be driven in tests without native dialogs.

#include <QString>

#include <functional>

class QWidget;

namespace products {

// The open and save dialogs of the data files screen: the chosen path, or empty on cancel.
struct FileDialogRequest
{
    bool save = false;
    QString filter;         // "文本格式|*.txt|CSV格式|*.csv" style
    QString defaultSuffix;  // save dialog only, without the dot
};
using FileDialogHook = std::function<QString(QWidget *parent, const FileDialogRequest &)>;
FileDialogHook setFileDialogHook(FileDialogHook hook); // empty: the native dialogs
QString chooseFile(QWidget *parent, const FileDialogRequest &request);

// The target scale chooser. In single mode `scales` holds the one number chosen.
struct ScaleChoice
{
    bool ok = false;
    QString scales; // comma list of scale numbers, trimmed
};
using ScaleChooserHook = std::function<ScaleChoice(QWidget *parent, bool singleMode)>;
ScaleChooserHook setScaleChooserHook(ScaleChooserHook hook); // empty: TFrmSelectScale
ScaleChoice chooseScales(QWidget *parent, bool singleMode);

// Sees every data file the screens hand to the transfer layer, before it is sent (tests).
using SendObserver = std::function<void(const QString &scaleList, int tableCode,
                                        const QString &file, int flag)>;
SendObserver setSendObserver(SendObserver observer);

// The transfer calls, from the program folder (where ScaleAddress.ini lies). 0 on success.
int sendToScale(const QString &scaleList, int tableCode, const QString &file, int flag);
int recvFromScale(int scaleNo, int tableCode, const QString &file);

// Qt filter text from the "caption|*.a;*.b|caption|*.c" form of the screens.
QString qtFilter(const QString &filter);

} // namespace products
