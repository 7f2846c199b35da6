#pragma once
// The log window of a custom-solution import, for the list screens that import data files.

#include <QString>

class QDialog;
class QWidget;

namespace imports::ui {

// Shows "导入日志" (FrmImportLog) without waiting: "已导入<stored>行，失败<failed>行"
// (lblImportSummary), the log read-only (memImportLog) and "关闭" (btnCloseLog); 640 x 360,
// deleted once closed.
QDialog *showImportLog(QWidget *parent, int stored, int failed, const QString &log);

} // namespace imports::ui
