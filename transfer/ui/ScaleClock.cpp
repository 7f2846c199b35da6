#include "transfer/ui/ScaleClock.h"

#include "core/dm/Unit_dm.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QFile>

void adjustScaleClocks(QWidget *parent)
{
    QString scaleNos;
    {
        TFrmSelectScale chooser(parent);
        if (chooser.exec() == QDialog::Accepted)
            scaleNos = chooser.SelScaleNos.trimmed();
    }
    if (scaleNos.isEmpty())
        return;
    const QString file = DM->NewWorkFile(QStringLiteral(".bin"));
    const int rc = DM->RunWriter([&](QString *error) {
        return WriteClockFile(file, QDateTime::currentDateTime(), error);
    });
    if (rc == 0)
        DM->SendToScale(scaleNos, 1238, file, 1);
    QFile::remove(file);
}
