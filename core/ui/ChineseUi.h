#pragma once
// What makes a program's windows Chinese throughout: Qt's own dialogs (file dialogs, print
// preview, the buttons of message boxes) through Qt's Chinese translations, and the font families
// the forms name ("宋体", "微软雅黑", "Arial") drawn with the one sans family installed, so that
// every window looks the same. Call once after the QApplication exists.

#include <QString>

namespace chineseui {

// The installed family the forms' families are drawn with (WenQuanYi Zen Hei from the install
// script, else Noto Sans CJK SC); empty when neither is installed.
QString sansFamily();

// Loads Qt's Chinese translations (false when they are not installed) and maps the families.
bool install();

} // namespace chineseui
