#pragma once
// The QMessageBox behind ShowMsg in the programs with windows.

namespace msg {
void installMessageBoxSink();
} // namespace msg
