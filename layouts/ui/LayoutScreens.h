#pragma once
// Registers the screens of the preset-key keyboards and layouts with the main window.
void registerLayoutScreens();
