/*
 * Tells the installed observer, if there is one, about a send, then passes the same arguments to
 * the data module and returns its result.
 */
#include "core/ui/SendStep.h"

#include "core/dm/Unit_dm.h"

namespace sendstep {
namespace {

Observer &observer()
{
    static Observer o;
    return o;
}

} // namespace

Observer setObserver(Observer o)
{
    return std::exchange(observer(), std::move(o));
}

int toScale(TDM &dm, const QString &scaleList, int tableCode, const QString &file, int flag)
{
    if (observer())
        observer()(scaleList, tableCode, file, flag);
    return dm.SendToScale(scaleList, tableCode, file, flag);
}

} // namespace sendstep
