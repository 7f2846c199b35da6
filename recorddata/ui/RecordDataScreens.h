#pragma once
// Registers the master-data list screens with the main window.
void registerRecordDataScreens();
