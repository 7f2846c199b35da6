#pragma once
// The one road for modal user messages. The flags and results follow the message-box values
// the screens were written against (MB_YESNO | MB_ICONQUESTION, IDYES == 6). Widgets install a
// QMessageBox sink; tests install a recorder that answers; headless code gets a logging sink.

#include <QString>

#include <functional>

namespace msg {

enum Flags : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
constexpr int ButtonMask = 0x0F;
constexpr int IconMask = 0xF0;

enum Result : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The flags of the boxes the screens show: information, warning, a yes/no question, an error
// that stops what the user asked for, and a bare note with only an OK button and no icon.
constexpr int InfoBox = MB_OK | MB_ICONINFORMATION;
constexpr int WarningBox = MB_OK | MB_ICONWARNING;
constexpr int QuestionBox = MB_YESNO | MB_ICONQUESTION;
constexpr int ErrorBox = MB_OK | MB_ICONERROR;
constexpr int PlainBox = MB_OK;

// The caption of the screens' information, warning and question boxes.
inline const QString Caption = QStringLiteral("提示");

using Sink = std::function<int(const QString &text, const QString &caption, int flags)>;

// Installs a sink and returns the previous one (an empty sink restores the logging default).
Sink setSink(Sink sink);

// Shows a message through the installed sink and returns the button pressed.
int show(const QString &text, const QString &caption, int flags);

} // namespace msg
