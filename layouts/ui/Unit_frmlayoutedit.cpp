/*
 * Fills the form from the Edit fields at the first show, keeps it consistent while the user types,
 * and on an accepted close leaves the outcome in EditAction and, for a save, in the key fields.
 * m_type decides where a typed number is looked up: 1 among the products, 2 among the layout's
 * subgroup keys. m_shown separates the filling from the user's typing, so a picture set before the
 * show survives it.
 */
#include "layouts/ui/Unit_frmlayoutedit.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

constexpr QSize PreviewBox(160, 160);
// A picture whose reader cannot decode at a smaller size is not previewed beyond this many
// pixels: decoding it whole would hold the window and a great deal of memory.
constexpr qint64 WholeDecodeLimit = 40'000'000;

const QString PictureFilter =
        QStringLiteral("All (*.png;*.jpg)|*.png;*.jpg|Portable Network Graphics (*.png)|*.png|"
                       "JPEG Image File (*.jpg)|*.jpg");

} // namespace

TFrmLayoutEdit::TFrmLayoutEdit(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutEdit"));
    setWindowTitle(QStringLiteral("布局编辑"));
    auto *Label10 = form::label(this, "Label10", QStringLiteral("布局位置"));
    lblPosition = form::label(this, "lblPosition", QString());
    auto *Label1 = form::label(this, "Label1", QStringLiteral("布局类型"));
    rb01 = form::named(new QRadioButton(QStringLiteral("PLU"), this), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("子组"), this), "rb02");
    auto *types = new QButtonGroup(this);
    types->addButton(rb01);
    types->addButton(rb02);
    rb01->setChecked(true);
    lblValue = form::label(this, "lblValue", QStringLiteral("PLU编号"));
    edtKeyValue = form::edit(this, "edtKeyValue", 8, "[0-9]*");
    lblDesc = form::label(this, "lblDesc", QStringLiteral("PLU名称"));
    edtKeyDesc = form::edit(this, "edtKeyDesc", 28);
    auto *Label2 = form::label(this, "Label2", QStringLiteral("图片"));
    edtPicFileName = form::edit(this, "edtPicFileName");
    edtPicFileName->setReadOnly(true);
    Image1 = form::label(this, "Image1", QString());
    Image1->setFixedSize(PreviewBox);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    btnSelPic = form::button(this, "btnSelPic", QStringLiteral("选择图片"));
    btnEmpty = form::button(this, "btnEmpty", QStringLiteral("清空"));
    btnInsert = form::button(this, "btnInsert", QStringLiteral("插入"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnSave = form::button(this, "btnSave", QStringLiteral("确定"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("返回"));

    auto *fields = new QGridLayout;
    fields->addWidget(Label10, 0, 0);
    fields->addWidget(lblPosition, 0, 1);
    fields->addWidget(Label1, 1, 0);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(rb01);
    typeRow->addWidget(rb02);
    typeRow->addStretch();
    fields->addLayout(typeRow, 1, 1);
    fields->addWidget(lblValue, 2, 0);
    fields->addWidget(edtKeyValue, 2, 1);
    fields->addWidget(lblDesc, 3, 0);
    fields->addWidget(edtKeyDesc, 3, 1);
    fields->addWidget(Label2, 4, 0);
    auto *picRow = new QHBoxLayout;
    picRow->addWidget(edtPicFileName, 1);
    picRow->addWidget(btnSelPic);
    fields->addLayout(picRow, 4, 1);
    fields->addWidget(Image1, 5, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { btnEmpty, btnInsert, btnDelete })
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // clicked and not toggled: setType checks a button from code, which emits no clicked, so
    // filling the form never runs rbClick and wipes the values.
    connect(rb01, &QRadioButton::clicked, this, [this] { rbClick(1); });
    connect(rb02, &QRadioButton::clicked, this, [this] { rbClick(2); });
    connect(edtKeyValue, &QLineEdit::textChanged, this, &TFrmLayoutEdit::edtKeyValueChange);
    connect(btnSelPic, &QPushButton::clicked, this, &TFrmLayoutEdit::btnSelPicClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmLayoutEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEmpty, &QPushButton::clicked, this,
            [this] { ask(QStringLiteral("是否确认要清空当前选中位置的布局内容？"), Empty); });
    connect(btnInsert, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("是否确入要在此位置进入插入？\r\n如确认，后面的布局将依次向后移动！"),
            Insert);
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        ask(QStringLiteral("是否确认要删除当前选中位置的布局内容？\r\n"
                           "如确认，后面的布局将依次向前移动！"),
            Delete);
    });
}

void TFrmLayoutEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void TFrmLayoutEdit::FormShow()
{
    lblPosition->setText(QString::number(EditPosition));
    // The number goes in before the caption: setting it fires edtKeyValueChange, which looks up a
    // name and would overwrite EditKeyName if that were already in the field. m_shown is still
    // false here, so the same call leaves the picture alone.
    edtKeyValue->setText(EditKeyValue);
    edtKeyDesc->setText(EditKeyName);
    // Subgroups hold product keys only: inside one, the place can be nothing else.
    if (EditSubgroupNo > 0) {
        rb02->hide();
        setType(1);
    } else {
        setType(EditKeyType == 1 ? 1 : 2);
    }
    m_shown = true;
}

// Brings m_type, the checked button, the captions and the length limit into step. QLineEdit cuts a
// text longer than a new limit.
void TFrmLayoutEdit::setType(int type)
{
    m_type = type;
    (type == 1 ? rb01 : rb02)->setChecked(true);
    lblValue->setText(type == 1 ? QStringLiteral("PLU编号") : QStringLiteral("子组编号"));
    lblDesc->setText(type == 1 ? QStringLiteral("PLU名称") : QStringLiteral("子组名称"));
    edtKeyValue->setMaxLength(type == 1 ? 8 : 3);
}

void TFrmLayoutEdit::rbClick(int type)
{
    // A click on the button already checked also emits clicked; without this test it would throw
    // away what was typed.
    if (type == m_type)
        return;
    setType(type);
    // Clearing the number fires edtKeyValueChange, but an empty text is no number and that method
    // returns early, so caption and picture are cleared here explicitly.
    edtKeyValue->clear();
    edtKeyDesc->clear();
    clearPicture();
}

void TFrmLayoutEdit::clearPicture()
{
    edtPicFileName->clear();
    Image1->clear();
}

// Looks up the caption for the typed number. An empty field changes nothing. For a product the old
// caption goes first, so an unknown number leaves it blank; for a subgroup an unknown number keeps
// the caption already there.
void TFrmLayoutEdit::edtKeyValueChange()
{
    bool ok = false;
    const qlonglong number = edtKeyValue->text().trimmed().toLongLong(&ok);
    if (!ok)
        return;
    QSqlQuery q(m_dm.conn);
    if (m_type == 1) {
        edtKeyDesc->clear();
        bool fileOk = false;
        const qlonglong file = PluFileNr.trimmed().toLongLong(&fileOk);
        // With PluFileNr 12 the name comes from that data file; with an empty or non-numeric text
        // the product is sought in every file and the lowest filenr wins. limit 1 settles
        // duplicates by the lowest id.
        if (fileOk) {
            q.prepare(QStringLiteral("select name1 from pluinfo where filenr = ? and plunr = ?"
                                     " order by id limit 1"));
            q.addBindValue(file);
        } else {
            q.prepare(QStringLiteral("select name1 from pluinfo where plunr = ?"
                                     " order by filenr, id limit 1"));
        }
        q.addBindValue(number);
    } else {
        q.prepare(QStringLiteral("select plunameorsubgroupname from layout_subgroup_plu where"
                                 " filenr = ? and rectype = 2 and groupno = ? and subgroupno = ?"
                                 " order by position, id limit 1"));
        q.addBindValue(EditLayoutFileNr.toLongLong());
        q.addBindValue(EditGroupNo);
        q.addBindValue(number);
    }
    if (q.exec() && q.next())
        edtKeyDesc->setText(q.value(0).toString());
    // Another number no longer names the same picture.
    if (m_shown && !edtPicFileName->text().isEmpty())
        clearPicture();
}

QImage TFrmLayoutEdit::ReadPreview(const QString &path, QSize box, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QImageReader reader(path);
    // The content decides the format, so a PNG named .jpg still opens.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return {};
    // Readers that scale while decoding have no limit here. For the others 8000 x 5000 is exactly
    // 40,000,000 and still passes, 8001 x 5000 does not. The cast to qint64 keeps the product of
    // two ints from overflowing, as 50000 x 50000 would.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)
        && qint64(size.width()) * size.height() > WholeDecodeLimit) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    // A 4000 x 3000 picture is read at 160 x 120; one already inside the box keeps its size and is
    // not enlarged.
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

bool TFrmLayoutEdit::SetPicture(const QString &path)
{
    edtPicFileName->setText(path);
    const QImage preview = ReadPreview(path, PreviewBox);
    if (preview.isNull()) {
        Image1->clear();
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(preview));
    return true;
}

void TFrmLayoutEdit::btnSelPicClick()
{
    choose::FileRequest request = choose::FileRequest::open(PictureFilter);
    request.title = QStringLiteral("选择图片");
    request.name = QStringLiteral("OpenPictureDialog1");
    const QString path = choose::file(this, request);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // A file that is no picture would reach the scales as one: the key keeps its picture.
    bool tooLarge = false;
    const QImage preview = ReadPreview(path, PreviewBox, &tooLarge);
    // A null preview has two causes: an undecodable file is refused, a picture beyond the decode
    // limit is accepted with an empty preview.
    if (preview.isNull() && !tooLarge) {
        msg::show(QStringLiteral("图片文件无法读取，请重新选择！"), msg::Caption, msg::WarningBox);
        return;
    }
    edtPicFileName->setText(path);
    if (preview.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(preview));
}

void TFrmLayoutEdit::btnSaveClick()
{
    int value = 0;
    if (m_type == 1) {
        // The ranges match the length limits of setType: 8 digits for a product, 3 for a subgroup;
        // zero is refused in both.
        if (!CheckIntEdit(edtKeyValue, false, value, 1, 99999999, QStringLiteral("商品编号")))
            return;
    } else if (!CheckIntEdit(edtKeyValue, false, value, 1, 999, QStringLiteral("子组号"))) {
        return;
    }
    {
        // Only the leading zeros go: the caption and the chosen picture stay.
        const QSignalBlocker quiet(edtKeyValue);
        edtKeyValue->setText(QString::number(value));
    }
    const QString name = edtKeyDesc->text().trimmed();
    if (name.isEmpty()) {
        msg::show(QStringLiteral("名称不能为空!"), msg::Caption, msg::InfoBox);
        return;
    }
    // The result fields are written after the last check, so a refused save leaves the caller's
    // values untouched.
    EditKeyValue = QString::number(value);
    EditKeyName = name;
    EditKeyType = m_type;
    EditAction = Save;
    accept();
}

// Confirms an action that carries no key. A refusal keeps the dialog open; acceptance sets
// EditAction alone, and the key fields still hold the caller's values.
void TFrmLayoutEdit::ask(const QString &question, Action action)
{
    if (msg::show(question, msg::Caption, msg::QuestionBox) != msg::IDYES)
        return;
    EditAction = action;
    accept();
}
