#include "core/ui/DbError.h"

#include "core/base/ShowMsg.h"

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
              QStringLiteral("提示"), msg::MB_ICONWARNING);
}
