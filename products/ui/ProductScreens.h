#pragma once
// Puts the product screens into the main window's screen registry.

void registerProductScreens();
