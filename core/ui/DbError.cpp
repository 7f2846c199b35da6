#include "core/ui/DbError.h"

#include "core/base/DbOutage.h"
#include "core/base/ShowMsg.h"

#include <QSqlQuery>

bool IsUniqueViolation(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("23505");
}

bool NoteIfOutage(const QSqlError &error)
{
    if (!dboutage::isOutage(error))
        return false;
    dboutage::note(error);
    return true;
}

void ShowDbError(const QSqlError &error)
{
    // The database out of reach: the user gets the database message, the driver's words
    // ("server closed the connection", "connection pointer is NULL") go to the log once.
    if (NoteIfOutage(error)) {
        msg::show(QStringLiteral("系统数据库访问失败，请在检查后重试！！"), msg::Caption,
                  msg::WarningBox);
        return;
    }
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    msg::show(QStringLiteral("数据库操作失败，数据未保存，请在检查后重试！\n") + detail,
              msg::Caption, msg::WarningBox);
}

bool ExecRowUpdate(QSqlQuery &q, const QString &goneText)
{
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return false;
    }
    if (q.numRowsAffected() == 0) {
        msg::show(goneText, msg::Caption, msg::InfoBox);
        return false;
    }
    return true;
}
