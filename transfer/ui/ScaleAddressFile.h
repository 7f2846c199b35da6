#pragma once
// ScaleAddress.ini in the program folder: how the scale registry reaches the transfer layer,
// the automatic download program and the label editor (its copy in Tagsmith/).
//
//   [12]                one section per registered scale, named by its number
//   Name=TK00-5211      model name; absent for a model outside the list
//   IP=192.168.1.12
//   Port=3001
//   Result=-1           the transfer layer writes each scale's result here
//   [Scale]
//   ScaleNoList=1,2,12  every registered scale, in the order of the list that was written
//
// Sections "0" to "255" are rebuilt from the list at every rewrite; other sections and keys
// (e.g. [Scale] beside ScaleNoList) are kept as they stand.

#include "transfer/link/ScaleRecord.h"

#include <QList>
#include <QString>

namespace transfer::ui {

inline constexpr const char *ScaleAddressFileName = "ScaleAddress.ini";
inline constexpr const char *LabelEditorFolder = "Tagsmith";

// appPath: the program folder (with or without a trailing '/'). Writes the file, then copies it
// over Tagsmith/ScaleAddress.ini when that folder exists. False when the main file could not
// be written: the old file stays whole. *error (when given) receives the text for the user of
// any failure, of the label editor's copy too, and stays empty when both were written.
bool writeScaleAddressIni(const QString &appPath, const QList<ScaleInfo> &rows,
                          QString *error = nullptr);

// Replaces target with a copy of source in one step (a temporary file renamed over it): a
// reader never sees half a file, and the old target stays when the copy fails.
bool copyFileOver(const QString &source, const QString &target, QString *error = nullptr);

} // namespace transfer::ui
