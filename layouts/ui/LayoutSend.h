#pragma once
// The send of a layout file to smart scales (the layout editor's "下发" menu): groups and keys as
// data files through the transfer layer, the clearing of both tables, and the upload of the
// file's pictures by FTP to every chosen scale with a log, a gauge and a stop button.

#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;
class TDM;

namespace layouts::ui {

// The groups in use (by group number, each with its place) and, with groups, after a pause, the
// keys of those groups; nothing unless both files are written. Without groups: the keys only.
void SendLayout(TDM &dm, QWidget *screen, qint64 fileNr, bool withGroups);

// One clearing block for the groups, then one for the keys, no question asked.
void ClearLayout(TDM &dm, QWidget *screen);

// The state panel of the upload.
struct UploadPanel
{
    QWidget *panel;
    QPlainTextEdit *log;
    QProgressBar *gauge;
    QLabel *account; // names the FTP user; the password never shows
};

// The pictures (*.jpg, *.png, *.bmp) of the folder, then pic.lst, to the PLUPics folder of every
// chosen scale; the summary in one closing message.
void UploadPictures(TDM &dm, QWidget *screen, const QString &folder, const UploadPanel &panel);

} // namespace layouts::ui
