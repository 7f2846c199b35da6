#pragma once
// Registers the smart-scale screens with the main window.
void registerSmartScaleScreens();
