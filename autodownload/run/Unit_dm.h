#pragma once
// Pushrun's data module: the program folder, the settings read at start (PushrunConfig.ini and
// the System keys of config.ini) and the fields the shared import code reads.

#include "autodownload/run/PushrunSettings.h"

#include <QString>

namespace autodownload::run {

struct TDM
{
    QString AppPath; // with a trailing '/'
    QString ConfigPath; // AppPath + "Config"
    PushrunSettings Timer; // section Timer of PushrunConfig.ini
    PushrunSystem System; // section System of config.ini
    bool SheetLibReady = true; // the sheet reader is part of the program
    int MaxImportColumns = 64;

    // DataModuleCreate: reads config.ini (writing its System keys straight back) and
    // PushrunConfig.ini (never written here). *error tells why config.ini was not written.
    void create(const QString &appPath, QString *error = nullptr);

    QString configIni() const { return AppPath + QStringLiteral("config.ini"); }
    QString settingsIni() const { return AppPath + QStringLiteral("PushrunConfig.ini"); }
};

} // namespace autodownload::run
