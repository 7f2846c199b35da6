#pragma once
// How the screens of the other subsystems reach the main window's commands. The main window
// knows every command, its frame class or dialog and its parameters; a screen joins by
// registering a factory under its class name (done once at program start, see
// core/app/Screens.cpp). A command whose screen is not registered opens nothing.
//
// The factories are the one place that reads the global data module DM: every form takes
// `TDM &` in its constructor and keeps it as a reference member (m_dm), and hands it on to the
// dialogs it opens. Build forms with core/ui/FormKit.h and ask for files and scales through
// core/ui/Choosers.h.

#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <functional>

class QWidget;

namespace screens {

// A list screen shown as a frame in a tab. A frame that has an invokable RefreshList() gets
// it called after the commands marked "then refresh".
using FrameFactory = std::function<QWidget *()>;
void registerFrame(const QString &frameClass, FrameFactory factory);
FrameFactory frameFactory(const QString &frameClass);

// A modal dialog: the hook creates it, sets the public fields given (e.g. DataType, DataIndex,
// MaxLen; ItemNoFrom, ItemNoTo), sets the caption when one is given, shows it modally and
// frees it.
using DialogHook =
        std::function<void(QWidget *parent, const QVariantHash &fields, const QString &caption)>;
void registerDialog(const QString &dialogClass, DialogHook hook);
DialogHook dialogHook(const QString &dialogClass);

// A command that is neither (the scale clock: "ScaleClock").
using ActionHook = std::function<void(QWidget *parent)>;
void registerAction(const QString &name, ActionHook hook);
ActionHook actionHook(const QString &name);

// The class names registered, sorted (tests walk every screen with them).
QStringList frameClasses();
QStringList dialogClasses();

// Forgets every registration (tests).
void clear();

} // namespace screens
