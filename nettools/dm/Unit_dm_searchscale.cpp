#include "nettools/dm/Unit_dm_searchscale.h"

TDM_SearchScale *DM_SearchScale = nullptr;

TDM_SearchScale::TDM_SearchScale(const QString &appPath, QObject *parent)
    : QObject(parent),
      AppPath(appPath)
{
    if (!AppPath.isEmpty() && !AppPath.endsWith(u'/'))
        AppPath += u'/';
}
