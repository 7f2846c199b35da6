#include "transfer/ui/Unit_frmqram.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "transfer/ui/ScaleAddressFile.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral("提示");
constexpr int MemoryImageCode = 1999;

QFileDialog *makeFileDialog(QWidget *parent, const char *name, QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog(parent);
    d->setObjectName(QLatin1String(name));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(mode);
    d->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                   : QFileDialog::ExistingFile);
    d->setDefaultSuffix(QStringLiteral("SRAM"));
    d->setNameFilter(QStringLiteral("SRAM (*.SRAM)"));
    return d;
}

} // namespace

TFrmQRAM::TFrmQRAM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmQRAM"));
    setWindowTitle(QStringLiteral("内存镜像"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    btnRecv = new QPushButton(QStringLiteral("回收"), this);
    btnRecv->setObjectName(QStringLiteral("btnRecv"));
    btnDown = new QPushButton(QStringLiteral("下发"), this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnClose = new QPushButton(QStringLiteral("返回"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *row = new QHBoxLayout(this);
    for (QPushButton *b : { btnRecv, btnDown, btnClose }) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    setFixedSize(329, 143);

    SaveDialog1 = makeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave);
    SaveDialog1->setWindowTitle(QStringLiteral("内存镜像另存为..."));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite); // an image file is replaced
    OpenDialog1 = makeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen);
    OpenDialog1->setWindowTitle(QStringLiteral("选择需下发的内存镜像"));

    AskFile = [](QFileDialog *d) {
        return d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty()
                ? d->selectedFiles().constFirst()
                : QString();
    };

    connect(btnRecv, &QPushButton::clicked, this, &TFrmQRAM::btnRecvClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmQRAM::btnDownClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmQRAM::btnCloseClick);
}

QString TFrmQRAM::WorkFile()
{
    return DM->AppPath + QStringLiteral("tmp/Recv.qram");
}

void TFrmQRAM::btnRecvClick()
{
    const QString work = WorkFile();
    int scaleNo = 0;
    {
        TFrmSelectScale chooser(this);
        chooser.SingleMode = true;
        if (chooser.exec() != QDialog::Accepted)
            return;
        scaleNo = chooser.SelScaleNo;
    }
    if (DM->RecvFromScale(scaleNo, MemoryImageCode, 0, 0, work) != 0) {
        QFile::remove(work);
        msg::show(QStringLiteral("秤内存数据镜像回收保存失败！"), Caption, msg::MB_ICONINFORMATION);
        return;
    }
    const QString target = AskFile(SaveDialog1);
    if (target.isEmpty())
        return; // the image stays in the work file
    // An existing file is replaced without asking; a copy that fails is not reported as saved.
    if (!transfer::copyFileOver(work, target)) {
        msg::show(QStringLiteral("秤内存数据镜像回收保存失败！"), Caption, msg::MB_ICONINFORMATION);
        return;
    }
    msg::show(QStringLiteral("秤内存数据镜像回收保存成功！"), Caption, msg::MB_ICONINFORMATION);
}

void TFrmQRAM::btnDownClick()
{
    const QString file = AskFile(OpenDialog1);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QString scaleNos;
    {
        TFrmSelectScale chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return;
        scaleNos = chooser.SelScaleNos;
    }
    if (scaleNos.isEmpty())
        return;
    // The file goes to the scales as it is and stays where it is.
    DM->SendToScale(scaleNos, MemoryImageCode, file, 1);
}

void TFrmQRAM::btnCloseClick()
{
    close();
}
