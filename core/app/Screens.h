#pragma once
// Registers the screens of every subsystem with the main window's commands.

void registerScreens();
