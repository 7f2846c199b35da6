/*
 * Builds the converter's window and runs the conversion in the GUI thread. Choosing a source
 * folder fills the list, and btnConvertClick walks that list row by row, handing each name to
 * ConvertPicture and showing the result in the preview. Pending events are handled between
 * pictures, which is how Button1Click can set StopRequested during a run. The settings are locked
 * meanwhile, and failures are gathered into one message at the end.
 */
#include "tools/imgforge/Unit_frmmain.h"

#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace tools::imgforge;

namespace {

// The line shown for one failed picture; target is used only when writing failed. Ok and
// SourceMissing give an empty string, and btnConvertClick does not ask for them. The switch has no
// default, so a compiler with switch warnings on points here when ConvertResult grows.
QString failureText(const QString &entry, ConvertResult result, const QString &target)
{
    switch (result) {
    case ConvertResult::Unreadable:
        return entry + QStringLiteral("：无法读取（文件已损坏或内容与扩展名不符）");
    case ConvertResult::Unwritable:
        return entry + QStringLiteral("：无法写入 ") + QDir::toNativeSeparators(target);
    case ConvertResult::Ok:
    case ConvertResult::SourceMissing:
        break;
    }
    return {};
}

} // namespace

TFrmImgforge::TFrmImgforge(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("图片批量转换工具 V1.0 build20210108"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *fmtBox = new QGroupBox(QStringLiteral("目标格式"), this);
    form::named(fmtBox, "rbFmt");
    rbFmt = new QButtonGroup(this);
    auto *fmtRow = new QHBoxLayout(fmtBox);
    const QStringList items{ QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp") };
    // The button's id is its index, and btnConvertClick casts that id to TargetFormat. The order
    // of items must therefore match the enum: jpg 0, png 1, bmp 2.
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items[i], fmtBox);
        form::named(rb, QStringLiteral("rbFmt") + items[i]);
        rbFmt->addButton(rb, i);
        fmtRow->addWidget(rb);
    }
    rbFmt->button(0)->setChecked(true);

    const auto sizeEdit = [this](const char *name) {
        // The pattern admits at most four digits, so 9999 is the largest size. It also admits an
        // empty field, which btnConvertClick reads as 0 and refuses.
        QLineEdit *e = form::edit(this, name, 4, "[0-9]{0,4}");
        e->setText(QStringLiteral("240"));
        e->setFixedWidth(60);
        return e;
    };
    edtW = sizeEdit("edtW");
    edtH = sizeEdit("edtH");

    edt1 = form::edit(this, "edt1");
    // Display only: the path changes through btn1 and setSourceFolder, so the text cannot drift
    // from SourceFolder. The same holds for edt2 and TargetFolder.
    edt1->setEnabled(false);
    btn1 = form::button(this, "btn1", QStringLiteral("..."));
    edt2 = form::edit(this, "edt2");
    edt2->setEnabled(false);
    btn2 = form::button(this, "btn2", QStringLiteral("..."));
    for (QPushButton *b : { btn1, btn2 })
        b->setFixedWidth(32);

    CGauge1 = form::named(new QProgressBar(this), "CGauge1");
    CGauge1->setRange(0, 1);
    CGauge1->setValue(0);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));

    FileListBox1 = form::named(new QListWidget(this), "FileListBox1");
    btnConvert = form::button(this, "btnConvert", QStringLiteral("转换"));
    Button1 = form::button(this, "Button1", QStringLiteral("终止"));

    auto *previewBox = new QGroupBox(this);
    img = form::label(previewBox, "img", QString());
    // The fixed size matters to btnConvertClick, which scales each preview to img->size().
    img->setFixedSize(240, 240);
    img->setScaledContents(true);
    (new QVBoxLayout(previewBox))->addWidget(img);

    auto *left = new QVBoxLayout;
    left->addWidget(fmtBox);
    left->addWidget(new QLabel(QStringLiteral("调整目标文件宽高"), this));
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("宽"), this));
    sizeRow->addWidget(edtW);
    sizeRow->addWidget(new QLabel(QStringLiteral("高"), this));
    sizeRow->addWidget(edtH);
    sizeRow->addStretch();
    left->addLayout(sizeRow);
    const auto folderRow = [this, left](const QString &label, QLineEdit *edit, QPushButton *btn) {
        left->addWidget(new QLabel(label, this));
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(btn);
        left->addLayout(row);
    };
    folderRow(QStringLiteral("原始图片目录"), edt1, btn1);
    folderRow(QStringLiteral("目标图片目录"), edt2, btn2);
    left->addWidget(FileListBox1, 1);
    left->addWidget(CGauge1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConvert);
    buttons->addWidget(Button1);
    left->addLayout(buttons);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(previewBox, 0, Qt::AlignTop);
    setFixedSize(620, 420);

    connect(btn1, &QPushButton::clicked, this, &TFrmImgforge::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TFrmImgforge::btn2Click);
    connect(btnConvert, &QPushButton::clicked, this, &TFrmImgforge::btnConvertClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmImgforge::Button1Click);
}

// A window can be shown more than once, for example after being hidden; m_shown keeps the default
// folder to the first time. A SourceFolder set before that is kept.
void TFrmImgforge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (SourceFolder.isEmpty())
        setSourceFolder(QCoreApplication::applicationDirPath());
}

// The list is a snapshot of the folder. A file deleted afterwards stays listed until the folder is
// set again, and converting it gives SourceMissing.
void TFrmImgforge::setSourceFolder(const QString &folder)
{
    SourceFolder = folder;
    edt1->setText(QDir::toNativeSeparators(folder));
    FileListBox1->clear();
    FileListBox1->addItems(ListPictures(folder));
}

void TFrmImgforge::btn1Click()
{
    const QString folder = choose::file(this, choose::FileRequest::folder(SourceFolder));
    // An empty answer leaves the current folder and its list as they are.
    if (!folder.isEmpty())
        setSourceFolder(folder);
}

void TFrmImgforge::btn2Click()
{
    const QString folder = choose::file(this, choose::FileRequest::folder(SourceFolder));
    if (folder.isEmpty())
        return;
    // Until this has run, TargetFolder is empty and btnConvertClick refuses to start.
    TargetFolder = folder;
    edt2->setText(QDir::toNativeSeparators(folder));
}

// Only raises the flag. The picture being converted is finished first, and the loop in
// btnConvertClick sees the flag before it starts the next one.
void TFrmImgforge::Button1Click()
{
    StopRequested = true;
}

void TFrmImgforge::btnConvertClick()
{
    const int W = edtW->text().toInt();
    const int H = edtH->text().toInt();
    if (TargetFolder.isEmpty()) {
        msg::show(QStringLiteral("请先选择目标图片目录！"), msg::Caption, msg::WarningBox);
        return;
    }
    if (W <= 0 || H <= 0) {
        msg::show(QStringLiteral("目标文件的宽和高都必须大于0！"), msg::Caption, msg::WarningBox);
        return;
    }
    // checkedId is -1 when no button is checked; qMax turns that into 0, which is Jpg.
    const TargetFormat format = TargetFormat(qMax(0, rbFmt->checkedId()));

    // The window takes events between pictures; everything but 终止 waits for the run's end,
    // so that the list, the folders and the settings stay those the run started with.
    const QList<QWidget *> locked{
        btnConvert, btn1, btn2, edtW, edtH, FileListBox1, rbFmt->button(0)->parentWidget()
    };
    // Disabling btnConvert also prevents a nested run: processEvents below could otherwise deliver
    // a second click into this same method. Disabling the group box covers its three radio
    // buttons.
    for (QWidget *w : locked)
        w->setEnabled(false);
    const int count = FileListBox1->count();
    // A range of 0..0 would turn the bar into a busy indicator.
    CGauge1->setRange(0, qMax(count, 1));
    CGauge1->setValue(0);
    // Cleared at each start, so a click on Button1 while nothing was running does not end this
    // run.
    StopRequested = false;
    QStringList failures;
    for (int i = 0; i < count; ++i) {
        CGauge1->setValue(i + 1);
        if (StopRequested)
            break;
        const QString entry = FileListBox1->item(i)->text();
        // With the target folder /out and the format Jpg, "a.png" becomes "/out/a.JPG".
        const QString target = TargetPath(TargetFolder, entry, format);
        QImage converted;
        // converted is filled before the file is written, so the preview also appears for a
        // picture that could not be saved. It stays null when the source is missing or unreadable,
        // and the previous preview then remains.
        const ConvertResult result = ConvertPicture(SourceFolder + u'/' + entry, target, format,
                                                    QSize(W, H), &converted);
        // The preview stretches the picture over its box, as the output stretches it over the
        // target size: showing the output costs far less than shrinking the source again.
        if (!converted.isNull())
            img->setPixmap(QPixmap::fromImage(
                    converted.scaled(img->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        // A source that has vanished is passed over silently: no signal and no line in the
        // message.
        if (result == ConvertResult::Ok)
            emit pictureConverted(i);
        else if (result != ConvertResult::SourceMissing)
            failures << failureText(entry, result, target);
        // Repaints the gauge and the preview and delivers a click on Button1. Without it the
        // window would freeze and a stop request would arrive only after the last picture.
        QCoreApplication::processEvents();
    }
    // Reached after a stop as well, because the loop is left by break and not by return.
    for (QWidget *w : locked)
        w->setEnabled(true);
    if (failures.isEmpty())
        return;
    // A box taller than the screen would hide its button.
    constexpr qsizetype MaxLines = 20;
    // With 25 failures the box lists the first 20 and adds a line giving the total of 25.
    QString lines = failures.mid(0, MaxLines).join(u'\n');
    if (failures.size() > MaxLines)
        lines += QStringLiteral("\n……（共%1个）").arg(failures.size());
    msg::show(QStringLiteral("以下图片未能转换，其余图片已转换：\n") + lines, msg::Caption,
              msg::WarningBox);
}
