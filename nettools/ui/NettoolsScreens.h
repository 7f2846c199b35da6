#pragma once
// Registers the network tools' screens with the main window: the online check tab and the
// scale finder of the scale registry screen.
void registerNettoolsScreens();
