#include "products/ui/ProductLinks.h"

#include "transfer/link/TransferLink.h"

#include <QFile>
#include <QFileDialog>

namespace products {

static FileDialogHook &fileHook()
{
    static FileDialogHook hook;
    return hook;
}

static ScaleChooserHook &scaleHook()
{
    static ScaleChooserHook hook;
    return hook;
}

FileDialogHook setFileDialogHook(FileDialogHook hook)
{
    return std::exchange(fileHook(), std::move(hook));
}

ScaleChooserHook setScaleChooserHook(ScaleChooserHook hook)
{
    return std::exchange(scaleHook(), std::move(hook));
}

QString qtFilter(const QString &filter)
{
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

ScaleChoice chooseScales(QWidget *parent, bool singleMode)
{
    if (scaleHook())
        return scaleHook()(parent, singleMode);
    return {};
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
    return SendDataToScale(scaleList.toLatin1().constData(), tableCode,
                           QFile::encodeName(file).constData(), flag);
}

int recvFromScale(int scaleNo, int tableCode, const QString &file)
{
    return RecvDataFromScale(scaleNo, tableCode, 0, 0, QFile::encodeName(file).constData());
}

} // namespace products
