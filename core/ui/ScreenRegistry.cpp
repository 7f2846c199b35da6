#include "core/ui/ScreenRegistry.h"

#include <QHash>

namespace screens {
namespace {

struct Registry
{
    QHash<QString, FrameFactory> frames;
    QHash<QString, DialogHook> dialogs;
    QHash<QString, ActionHook> actions;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerFrame(const QString &frameClass, FrameFactory factory)
{
    registry().frames.insert(frameClass, std::move(factory));
}

QStringList frameClasses()
{
    QStringList names = registry().frames.keys();
    names.sort();
    return names;
}

QStringList dialogClasses()
{
    QStringList names = registry().dialogs.keys();
    names.sort();
    return names;
}

FrameFactory frameFactory(const QString &frameClass)
{
    return registry().frames.value(frameClass);
}

void registerDialog(const QString &dialogClass, DialogHook hook)
{
    registry().dialogs.insert(dialogClass, std::move(hook));
}

DialogHook dialogHook(const QString &dialogClass)
{
    return registry().dialogs.value(dialogClass);
}

void registerAction(const QString &name, ActionHook hook)
{
    registry().actions.insert(name, std::move(hook));
}

ActionHook actionHook(const QString &name)
{
    return registry().actions.value(name);
}

void clear()
{
    registry() = Registry();
}

} // namespace screens
