/*
 * Sets up the shared data at start: paths first, because configIni() and settingsIni() build on
 * AppPath, then the settings from both files.
 */
#include "autodownload/run/Unit_dm.h"

#include <QDir>

namespace autodownload::run {

void TDM::create(const QString &appPath, QString *error)
{
    AppPath = appPath.endsWith(u'/') ? appPath : appPath + u'/';
    ConfigPath = AppPath + QStringLiteral("Config");
    QDir::setCurrent(AppPath);
    System = PushrunSystem::loadAndWriteBack(configIni(), error);
    Timer = PushrunSettings::load(settingsIni());
    SheetLibReady = true;
    MaxImportColumns = 64;
}

} // namespace autodownload::run
