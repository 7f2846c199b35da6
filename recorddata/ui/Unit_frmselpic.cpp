/*
 * Takes one monochrome bitmap from a file, previews it and writes it to picturelist as a new row
 * or over an existing one. The caller sets EditMode, and EditId for a replacement, before exec,
 * since showEvent and the save both branch on them. m_picture holds the bytes to be stored;
 * SetPicture and clearPreview change it together with the preview, so what is saved is what is
 * shown. A chosen file passes a header check, is copied to a work file, read back and decoded
 * before it gets that far.
 */
#include "recorddata/ui/Unit_frmselpic.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "recorddata/ui/Unit_frmpicmanage.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace {
using msg::InfoBox;
// A file larger than any 1-bit bitmap of 65535 × 65535 dots is not read.
constexpr qint64 MaxFileBytes = 600LL * 1024 * 1024;
} // namespace

TFrmSelPic::TFrmSelPic(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSelPic"));
    // Five digits keep the number at 99999 or below; zero and an empty field are caught when
    // saving.
    edtNr = form::edit(this, "edtNr", 5, "[0-9]*");
    btnSelPic = form::button(this, "btnSelPic", QStringLiteral("选择图片"));
    img = form::named(new QLabel(this), "img");
    img->setFixedSize(249, 241);
    // The picture is stretched to the fixed label size, so the preview does not keep its
    // proportions.
    img->setScaledContents(true);
    img->setFrameShape(QFrame::Box);
    auto *note = form::blueNote(
            this, "lblNote",
            QStringLiteral("仅支持单色位图，其它格式请使用【画图】打开另存为单色位图！"));
    note->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("图片号"), this));
    top->addWidget(edtNr);
    top->addWidget(btnSelPic);
    top->addStretch();
    auto *fields = new QVBoxLayout;
    fields->addLayout(top);
    fields->addWidget(img, 0, Qt::AlignHCenter);
    fields->addWidget(note);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
    connect(btnSelPic, &QPushButton::clicked, this, &TFrmSelPic::btnSelPicClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmSelPic::btnSaveClick);
    resize(422, 343);
}

void TFrmSelPic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1) {
        setWindowTitle(QStringLiteral("添加图片"));
    } else {
        setWindowTitle(QStringLiteral("修改图片"));
        // A replacement updates just the picture column, so the number is shown but cannot be
        // edited.
        edtNr->setEnabled(false);
    }
}

void TFrmSelPic::clearPreview()
{
    m_picture.clear();
    img->clear();
}

// Keeps the original file bytes rather than the decoded image, since those are what the table
// stores. Bytes that do not decode also drop the picture held before.
void TFrmSelPic::SetPicture(const QByteArray &bmp)
{
    const QImage image = MonoBmpImage(bmp);
    if (image.isNull()) {
        clearPreview();
        return;
    }
    m_picture = bmp;
    img->setPixmap(QPixmap::fromImage(image));
}

// Cancelling, or choosing a file that fails the header check, leaves the current picture in place.
// Once the work copy has been written, the old picture is dropped whether or not the new one
// loads.
void TFrmSelPic::btnSelPicClick()
{
    const QString work = m_dm.AppPath + QStringLiteral("~tmp~.bmp");
    // With the previous copy gone, a copy that cannot be created later ends in the load message
    // instead of bringing back an earlier picture.
    QFile::remove(work);
    const QString path =
            choose::file(this, choose::FileRequest::open(QStringLiteral("所有位图 (*.bmp)|*.bmp")));
    if (path.isEmpty() || !QFile::exists(path))
        return;
    QByteArray bytes;
    {
        QFile file(path);
        // 65535 dots take 8192 bytes a row, so 65535 such rows make 536,862,720 bytes, under the
        // limit of 629,145,600. A file that is too large or cannot be opened leaves bytes empty
        // and fails the check below.
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxFileBytes)
            bytes = file.readAll();
    }
    // 54 bytes are the BMP file header (14) plus the common info header (40), so indexes 28 and 29
    // exist. They hold the bits per pixel, low byte first: 1 and 0 for monochrome, while a 24-bit
    // file has 24 and is refused.
    const bool mono = bytes.size() > 54 && bytes.startsWith("BM") && quint8(bytes[28]) == 1
            && quint8(bytes[29]) == 0;
    if (!mono) {
        msg::show(QStringLiteral("程序仅支持单色位图，不支持当前选择的文件，请重新选择其它图片!"),
                  msg::Caption, InfoBox);
        return;
    }
    QFile copy(work);
    if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(bytes);
    // Closing flushes the written bytes before the file is opened again for reading.
    copy.close();
    // The picture is read from the copy; a file whose sizes do not add up is refused here,
    // before anything is made of it.
    QByteArray loaded;
    if (QFile in(work); in.open(QIODevice::ReadOnly))
        loaded = in.readAll();
    clearPreview();
    if (loaded.isEmpty() || MonoBmpImage(loaded).isNull()) {
        msg::show(QStringLiteral("图片加载异常，请尝试选择其它图片!"), msg::Caption, InfoBox);
        return;
    }
    SetPicture(loaded);
}

void TFrmSelPic::btnSaveClick()
{
    if (m_picture.isEmpty()) {
        btnSelPic->setFocus();
        msg::show(QStringLiteral("图片不存在，请先选择图片!"), msg::Caption, InfoBox);
        return;
    }
    QSqlQuery q(m_dm.conn);
    int nr = 0;
    if (EditMode == 1) {
        bool ok = false;
        nr = edtNr->text().trimmed().toInt(&ok);
        // Empty text fails the conversion and leaves ok false; "00012" is accepted as 12.
        if (!ok || nr < 1 || nr > 99999) {
            edtNr->setFocus();
            msg::show(QStringLiteral("图片号输入有误，请重新输入!"), msg::Caption, InfoBox);
            return;
        }
        const std::optional<bool> taken =
                form::otherRowHolds(m_dm.conn, "picturelist", "picnr", nr, 0);
        // No value means the lookup gave no answer, which is different from a free number; nothing
        // is saved then.
        if (!taken)
            return;
        if (*taken) {
            edtNr->setFocus();
            msg::show(QStringLiteral("相同编号的图片已经存在，请重新输入!"), msg::Caption, InfoBox);
            return;
        }
        q.prepare(QStringLiteral("insert into picturelist (picnr, pic) values (?, ?)"));
        q.addBindValue(nr);
        q.addBindValue(m_picture);
        if (!q.exec())
            return ShowDbError(q.lastError());
    } else {
        q.prepare(QStringLiteral("update picturelist set pic = ? where id = ?"));
        q.addBindValue(m_picture);
        q.addBindValue(EditId);
        // On failure the dialog stays open with the picture still held.
        if (!ExecRowUpdate(q, QStringLiteral("当前图片已丢失，请在检查后重试！")))
            return;
    }
    // Sent while the dialog is still open, so a connected list has reloaded before the next entry
    // or the closing.
    emit saved();
    if (EditMode != 1) {
        accept();
        return;
    }
    // Ready for the next picture.
    if (nr <= 99998) {
        // After 12 the field offers 13. After 99999 there is no valid successor, so number and
        // picture stay as they are.
        edtNr->setText(QString::number(nr + 1));
        clearPreview();
    }
}
