/*
 * Keeps the registered factories and hooks in one process-wide Registry, which every function here
 * reaches through registry(). Registering a key again replaces the earlier entry, and lookups
 * return copies.
 */
#include "core/ui/ScreenRegistry.h"

#include <map>

namespace screens {
namespace {

struct Registry
{
    std::map<Frame, FrameEntry> frames;
    std::map<Dialog, DialogHook> dialogs;
    std::map<Action, ActionHook> actions;
    ScaleFinderHook scaleFinder;
};

Registry &registry()
{
    // Built on the first call, so a registration made during static initialisation still finds a
    // constructed object.
    static Registry r;
    return r;
}

template <typename Key, typename Value>
QList<Key> keys(const std::map<Key, Value> &map)
{
    QList<Key> out;
    // std::map iterates in key order, so the list follows the order of the enum, not that of
    // registration.
    for (const auto &entry : map)
        out << entry.first;
    return out;
}

template <typename Key, typename Value>
Value value(const std::map<Key, Value> &map, Key key)
{
    const auto it = map.find(key);
    // An unregistered key yields an empty value that tests false; find, unlike operator[], adds no
    // entry.
    return it == map.end() ? Value() : it->second;
}

} // namespace

void addFrame(Frame key, FrameEntry entry)
{
    registry().frames[key] = std::move(entry);
}

FrameEntry frame(Frame key)
{
    return value(registry().frames, key);
}

void registerDialog(Dialog key, DialogHook hook)
{
    registry().dialogs[key] = std::move(hook);
}

DialogHook dialogHook(Dialog key)
{
    return value(registry().dialogs, key);
}

void registerAction(Action key, ActionHook hook)
{
    registry().actions[key] = std::move(hook);
}

ActionHook actionHook(Action key)
{
    return value(registry().actions, key);
}

void registerScaleFinder(ScaleFinderHook hook)
{
    registry().scaleFinder = std::move(hook);
}

ScaleFinderHook scaleFinder()
{
    return registry().scaleFinder;
}

QList<Frame> frames()
{
    return keys(registry().frames);
}

QList<Dialog> dialogs()
{
    return keys(registry().dialogs);
}

void clear()
{
    registry() = Registry();
}

} // namespace screens
