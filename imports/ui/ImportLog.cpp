/*
 * Builds a small window with the row counts and the log text of an import, and returns while the
 * user may still be reading it.
 */
#include "imports/ui/ImportLog.h"

#include "core/ui/FormWidgets.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace imports::ui {

QDialog *showImportLog(QWidget *parent, int stored, int failed, const QString &log)
{
    auto *d = new QDialog(parent);
    d->setObjectName("FrmImportLog");
    // Closing deletes the dialog, so the returned pointer holds only until then, and a caller that
    // keeps it needs a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("导入日志"));
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(form::label(d, "lblImportSummary",
                                  QStringLiteral("已导入%1行，失败%2行").arg(stored).arg(failed)));
    auto *text = form::named(new QPlainTextEdit(d), "memImportLog");
    text->setReadOnly(true);
    text->setPlainText(log);
    layout->addWidget(text);
    auto *close = form::button(d, "btnCloseLog", QStringLiteral("关闭"));
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    d->resize(640, 360);
    d->show();
    return d;
}

} // namespace imports::ui
