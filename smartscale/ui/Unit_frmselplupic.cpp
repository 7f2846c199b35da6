/*
 * Shows, replaces or clears the photo file of one PLU. The caller sets PicDir and PluNr before
 * exec(); showing the dialog looks up the stored photo and puts its path in PicFile, which the
 * buttons then share as the current choice. Choosing a file only previews it, confirming hands it
 * to SetPhoto(), and clearing acts on the directory at once.
 */
#include "smartscale/ui/Unit_frmselplupic.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "smartscale/data/PictureExchange.h"
#include "smartscale/ui/PhotoImage.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
using msg::InfoBox;
constexpr QSize PreviewSize(300, 300);
} // namespace

TFrmSelPluPic::TFrmSelPluPic(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSelPluPic"));
    setWindowTitle(QStringLiteral("手工选择图片"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    Image1 = form::named(new QLabel(this), "Image1");
    Image1->setFixedSize(PreviewSize);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    lblPluName = form::label(this, "lblPluName", QString());
    layout->addWidget(lblPluName);
    auto *row = new QHBoxLayout;
    SpeedButton1 = form::button(this, "SpeedButton1", QStringLiteral("选择"));
    SpeedButton2 = form::button(this, "SpeedButton2", QStringLiteral("清空"));
    SpeedButton4 = form::button(this, "SpeedButton4", QStringLiteral("确定"));
    SpeedButton3 = form::button(this, "SpeedButton3", QStringLiteral("返回"));
    // Sets the order on screen, with "确定" before "返回", which differs from the numbering.
    for (QPushButton *b : { SpeedButton1, SpeedButton2, SpeedButton4, SpeedButton3 })
        row->addWidget(b);
    layout->addLayout(row);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmSelPluPic::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrmSelPluPic::SpeedButton2Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TFrmSelPluPic::SpeedButton4Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads only on shows made by the program; a window restored by the system would otherwise lose
// the picture just chosen.
void TFrmSelPluPic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// A file that cannot be loaded also empties PicFile, so SpeedButton4Click() refuses it instead of
// storing a picture that does not display. Image1 has a fixed size, so size() is right even before
// the layout has run.
void TFrmSelPluPic::preview()
{
    const QImage image =
            PicFile.isEmpty() ? QImage() : smartscale::ui::LoadFitted(PicFile, Image1->size());
    if (image.isNull())
        PicFile.clear();
    Image1->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TFrmSelPluPic::FormShow()
{
    PicFile.clear();
    if (!PicDir.isEmpty()) {
        const QString name = smartscale::data::FindPhoto(PicDir, PluNr);
        if (!name.isEmpty())
            PicFile = QDir(PicDir).filePath(name);
    }
    preview();
}

void TFrmSelPluPic::SpeedButton1Click()
{
    choose::FileRequest request =
            choose::FileRequest::open(QStringLiteral("All (*.png;*.jpg)|*.png;*.jpg"));
    request.title = QStringLiteral("商品图片");
    request.name = QStringLiteral("OpenPictureDialog1");
    const QString path = choose::file(this, request);
    // A cancelled chooser keeps the earlier choice and its preview.
    if (path.isEmpty())
        return;
    PicFile = path;
    preview();
}

// Takes effect without confirmation, and "返回" does not bring the photo back. With PicFile empty,
// "确定" refuses until another picture is chosen.
void TFrmSelPluPic::SpeedButton2Click()
{
    PicFile.clear();
    smartscale::data::RemovePhotos(PicDir, PluNr);
    Image1->setPixmap(QPixmap());
}

// If nothing new was chosen, PicFile is still the stored photo, so SetPhoto() can be given a file
// that already lies in PicDir.
void TFrmSelPluPic::SpeedButton4Click()
{
    if (PicFile.isEmpty()) {
        msg::show(QStringLiteral("请在确认前先选择图片！"), msg::Caption, InfoBox);
        return;
    }
    // The file may have been moved or deleted since it was previewed.
    if (!QFileInfo(PicFile).isFile()) {
        msg::show(QStringLiteral("当前选择的图片不存在！"), msg::Caption, InfoBox);
        return;
    }
    // The dialog closes once the photo is there; a failed copy keeps the old photo and the
    // dialog, so the user can try again or go back.
    if (!PicDir.isEmpty() && !smartscale::data::SetPhoto(PicDir, PluNr, PicFile)) {
        msg::show(QStringLiteral("图片保存失败，请在检查后重试！"), msg::Caption, msg::WarningBox);
        return;
    }
    accept();
}
