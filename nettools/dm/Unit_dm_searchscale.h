#pragma once
// TDM_SearchScale, the scale finder's data module. Created at start-up right after TDM; its
// creation only records the program folder and its defaults and cannot fail.

#include <QObject>
#include <QString>

class TDM_SearchScale : public QObject
{
    Q_OBJECT

public:
    explicit TDM_SearchScale(const QString &appPath, QObject *parent = nullptr);

    QString AppPath; // program folder with a trailing '/'
    int ScalePort = 3001; // TCP port of the scales' service
};

extern TDM_SearchScale *DM_SearchScale;
