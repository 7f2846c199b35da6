#pragma once
// The list of registered scales as the registry screen and the chooser show it.

#include "transfer/link/ScaleRecord.h"

#include <QList>

namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

namespace transfer::ui {

// Columns: id (hidden), [selflag "选择" when withMark], scaleno "秤号", scaleip "秤IP",
// scaletypeno "秤类型" (model name), port "通讯端口", notes "备注"; every one sorts on a title
// click. Ordered by scale number, equal values by id; texts centred.
void setup(grid::ListScreen &list, bool withMark);

// Every row, in the list's current order.
QList<ScaleInfo> rows(grid::ListModel &model);

} // namespace transfer::ui
