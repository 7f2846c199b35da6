#pragma once
// The send of a preset-key file to scales (the keyboard editor's "下发"): the chooser of several
// scales, the keys as a table-1216 data file within the geometry of the file's keyboard type,
// the transfer only when the file was written, the work file removed in every case. No message
// of its own beyond the writer's and a database read that fails.

#include <QString>

class QWidget;
class TDM;

void SendPresetKeyFile(TDM &dm, QWidget *screen, qint64 fileNr, const QString &keyboardType);
