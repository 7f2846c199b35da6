#include "core/ui/DbError.h"

#include "core/base/ShowMsg.h"

#include <QSqlQuery>

bool IsUniqueViolation(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("23505");
}

void ShowDbError(const QSqlError &error)
{
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    msg::show(QStringLiteral("数据库操作失败，数据未保存，请在检查后重试！\n") + detail,
              msg::Caption, msg::MB_ICONWARNING);
}

bool ExecRowUpdate(QSqlQuery &q, const QString &goneText)
{
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return false;
    }
    if (q.numRowsAffected() == 0) {
        msg::show(goneText, msg::Caption, msg::MB_OK | msg::MB_ICONINFORMATION);
        return false;
    }
    return true;
}
