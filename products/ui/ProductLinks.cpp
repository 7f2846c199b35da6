/*
 * Stands between the product screens and the file dialog, the scale chooser and the send to the
 * scales. A replaceable hook can answer in place of the file dialog, while an observer merely sees
 * each send before it goes out. Both setters hand back the previous function, so a caller can put
 * it back afterwards.
 */
#include "products/ui/ProductLinks.h"

#include "core/dm/Unit_dm.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QFileDialog>

namespace products {

static FileDialogHook &fileHook()
{
    // Created on first use, so setting a hook doesn't depend on the start-up order of other
    // statics.
    static FileDialogHook hook;
    return hook;
}

FileDialogHook setFileDialogHook(FileDialogHook hook)
{
    return std::exchange(fileHook(), std::move(hook));
}

QString qtFilter(const QString &filter)
{
    // Captions and patterns alternate: "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All
    // (*.*)". A last caption without a pattern is dropped, and an empty filter gives an empty
    // result.
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ')
                        + u')';
    return entries.join(QStringLiteral(";;"));
}

QString chooseFile(QWidget *parent, const FileDialogRequest &request)
{
    if (fileHook())
        return fileHook()(parent, request);
    QFileDialog dialog(parent);
    dialog.setNameFilter(qtFilter(request.filter));
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // The screens ask about overwriting themselves.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString chooseScales(QWidget *parent)
{
    TFrmSelectScale chooser(parent);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return chooser.SelScaleNos.trimmed();
}

int chooseOneScale(QWidget *parent)
{
    // SingleMode must be set before the dialog runs. A result of 0 stands for a cancelled choice.
    TFrmSelectScale chooser(parent);
    chooser.SingleMode = true;
    if (chooser.exec() != QDialog::Accepted)
        return 0;
    return chooser.SelScaleNo;
}

static SendObserver &sendObserver()
{
    static SendObserver observer;
    return observer;
}

SendObserver setSendObserver(SendObserver observer)
{
    return std::exchange(sendObserver(), std::move(observer));
}

int sendToScale(const QString &scaleList, int tableCode, const QString &file, int flag)
{
    if (sendObserver())
        sendObserver()(scaleList, tableCode, file, flag);
    return DM->SendToScale(scaleList, tableCode, file, flag);
}

} // namespace products
