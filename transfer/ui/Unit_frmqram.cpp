/*
 * Copies a scale's memory image to a file and sends such a file back to scales, using
 * TFrmSelectScale to pick the scales and TDM for the transfer. Receiving goes through a fixed work
 * file and is copied to the user's file only after the transfer has succeeded. Sending reads the
 * chosen file directly. Both transfer calls report success as 0.
 */
#include "transfer/ui/Unit_frmqram.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "transfer/ui/ScaleAddressFile.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

using msg::Caption;
// Receive and send must pass the same code, as it tells TDM which data the transfer is about.
constexpr int MemoryImageCode = 1999;

} // namespace

TFrmQRAM::TFrmQRAM(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmQRAM"));
    setWindowTitle(QStringLiteral("内存镜像"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    btnRecv = form::button(this, "btnRecv", QStringLiteral("回收"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnClose = form::button(this, "btnClose", QStringLiteral("返回"));
    auto *row = new QHBoxLayout(this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then start a
    // transfer.
    for (QPushButton *b : { btnRecv, btnDown, btnClose }) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    setFixedSize(329, 143);

    // An image file is replaced without asking.
    SaveDialog1 = choose::FileRequest::save(QStringLiteral("SRAM|*.SRAM"), QStringLiteral("SRAM"));
    SaveDialog1.title = QStringLiteral("内存镜像另存为...");
    SaveDialog1.name = QStringLiteral("SaveDialog1");
    OpenDialog1 = choose::FileRequest::open(QStringLiteral("SRAM|*.SRAM"));
    OpenDialog1.defaultSuffix = QStringLiteral("SRAM");
    OpenDialog1.title = QStringLiteral("选择需下发的内存镜像");
    OpenDialog1.name = QStringLiteral("OpenDialog1");

    connect(btnRecv, &QPushButton::clicked, this, &TFrmQRAM::btnRecvClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmQRAM::btnDownClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmQRAM::btnCloseClick);
}

// The relative path is appended directly, so AppPath has to end with a separator.
QString TFrmQRAM::WorkFile(const TDM &dm)
{
    return dm.AppPath + QStringLiteral("tmp/Recv.qram");
}

// Receives from exactly one scale: in single mode the chooser accepts only with one scale marked,
// so SelScaleNo is set when exec returns Accepted.
void TFrmQRAM::btnRecvClick()
{
    const QString work = WorkFile(m_dm);
    int scaleNo = 0;
    {
        TFrmSelectScale chooser(m_dm, this);
        chooser.SingleMode = true;
        if (chooser.exec() != QDialog::Accepted)
            return;
        scaleNo = chooser.SelScaleNo;
    }
    if (m_dm.RecvFromScale(scaleNo, MemoryImageCode, 0, 0, work) != 0) {
        // Removes whatever a failed transfer left, so no partial image remains in the work file.
        QFile::remove(work);
        msg::show(QStringLiteral("秤内存数据镜像回收保存失败！"), Caption, msg::InfoBox);
        return;
    }
    const QString target = choose::file(this, SaveDialog1);
    if (target.isEmpty())
        return; // the image stays in the work file
    // An existing file is replaced without asking; a copy that fails is not reported as saved.
    if (!transfer::ui::copyFileOver(work, target)) {
        msg::show(QStringLiteral("秤内存数据镜像回收保存失败！"), Caption, msg::InfoBox);
        return;
    }
    msg::show(QStringLiteral("秤内存数据镜像回收保存成功！"), Caption, msg::InfoBox);
}

// Asks for the file first, then for the scales; cancelling either ends without a message. A
// successful send is silent too.
void TFrmQRAM::btnDownClick()
{
    const QString file = choose::file(this, OpenDialog1);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QString scaleNos;
    {
        TFrmSelectScale chooser(m_dm, this);
        if (chooser.exec() != QDialog::Accepted)
            return;
        scaleNos = chooser.SelScaleNos;
    }
    // Outside single mode the chooser also accepts with nothing marked, which gives an empty list
    // here.
    if (scaleNos.isEmpty())
        return;
    // The file goes to the scales as it is and stays where it is.
    if (m_dm.SendToScale(scaleNos, MemoryImageCode, file, 1) != 0)
        msg::show(QStringLiteral("秤内存数据镜像下发失败！"), Caption, msg::MB_ICONINFORMATION);
}

void TFrmQRAM::btnCloseClick()
{
    close();
}
