#pragma once
// The list of registered scales as the registry screen and the chooser show it.

#include "transfer/link/ScaleRecord.h"
#include "transfer/ui/SortableQueryModel.h"

#include <QList>

namespace scalelist {

// Columns: id (hidden), [selflag "选择" when withMark], scaleno "秤号", scaleip "秤IP",
// scaletypeno "秤类型" (model name), port "通讯端口", notes "备注". Ordered by scale number.
SortableQueryModel *makeModel(QSqlDatabase db, bool withMark, QObject *parent);

// The rows in the model's current order.
QList<ScaleInfo> rows(const SortableQueryModel &model);

} // namespace scalelist
