/*
 * Looks up the key grid of the keyboard type, reads the file's keys in layer, row and column order
 * and writes them to the work file, as a callback of the common send routine.
 */
#include "layouts/ui/PresetKeySend.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"
#include "layouts/data/PresetKeyTables.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"

#include <QSqlError>
#include <QSqlQuery>

void SendPresetKeyFile(TDM &dm, QWidget *screen, qint64 fileNr, const QString &keyboardType)
{
    listcmd::sendRows(dm, screen, true, true, 1216, [&](const QString &file, QString *error) {
        // An unknown type has no geometry: nothing fits, nothing is written. A read that fails
        // is said, and nothing is sent.
        QSqlError readError;
        const auto geometry = layouts::data::FindKeyboardType(dm.conn, keyboardType, &readError);
        if (readError.isValid()) {
            ShowDbError(readError);
            return -1;
        }
        // readError is tested before this, so an empty result here means an unknown type and not a
        // failed read.
        if (!geometry)
            return -1;
        QSqlQuery keys(dm.conn);
        const bool prepared =
                keys.prepare(QStringLiteral("select layer, row, col, keytype, keyvalue, keydesc"
                                            " from presetkeyinfo where presetkeyfilenr = ?"
                                            " order by layer, row, col"));
        keys.addBindValue(fileNr);
        // A failed prepare and a failed exec share one report, both read from the query's last
        // error.
        if (!prepared || !keys.exec()) {
            ShowDbError(keys.lastError());
            return -1;
        }
        QueryRowSource rows(keys);
        return WritePresetKeyFile(rows, geometry->rows, geometry->cols, file, error);
    });
}
