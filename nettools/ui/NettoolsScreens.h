#pragma once
// Registers the network tools' screens with the main window (the online check tab).
void registerNettoolsScreens();
