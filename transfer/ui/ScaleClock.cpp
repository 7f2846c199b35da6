/*
 * Runs the clock setting from choice to send: the chooser gives the scale numbers, a work file
 * takes the time, and the data module sends it. Each step depends on the one before it.
 */
#include "transfer/ui/ScaleClock.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/ui/Unit_frmselectscale.h"

void adjustScaleClocks(TDM &dm, QWidget *parent)
{
    QString scaleNos;
    {
        TFrmSelectScale chooser(dm, parent);
        if (chooser.exec() == QDialog::Accepted)
            scaleNos = chooser.SelScaleNos.trimmed();
    }
    if (scaleNos.isEmpty())
        return;
    const QString file = dm.NewWorkFile(QStringLiteral(".bin"));
    // Has to live until the send is over, since the file is removed when it goes out of scope.
    const WorkFiles remove{ file };
    const int rc = dm.RunWriter([&](QString *error) {
        // The time is read when the file is written, after the chooser has closed, so time spent
        // choosing does not make it stale.
        return WriteClockFile(file, QDateTime::currentDateTime(), error);
    });
    // The writer reports its own failure, a failed send is shown here.
    const bool sent = rc == 0 && dm.SendToScale(scaleNos, 1238, file, 1) == 0;
    if (rc == 0 && !sent)
        msg::show(QStringLiteral("时间校准失败！"), msg::Caption, msg::MB_ICONINFORMATION);
}
