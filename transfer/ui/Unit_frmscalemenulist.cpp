/*
 * Shows one picture from the program folder across the whole window, or a text naming the expected
 * path when it cannot be loaded. The picture is loaded in showEvent, not in the constructor.
 */
#include "transfer/ui/Unit_frmscalemenulist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmScaleMenuList::TFrmScaleMenuList(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmScaleMenuList"));
    setWindowTitle(QStringLiteral("秤内菜单"));
    Image1 = form::named(new QLabel(this), "Image1");
    // Stretches the picture to the label's size, so its proportions follow the window.
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents); // double clicks reach the form
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    setWindowState(Qt::WindowMaximized);
}

// Events from the window system, such as a restore after minimising, skip the loading and keep
// what is shown.
void TFrmScaleMenuList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const QString path = m_dm.AppPath + QStringLiteral("menulist.jpg");
    // A missing file and one that cannot be decoded both end as a null pixmap, so one test covers
    // the two.
    const QPixmap picture = QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
    if (!picture.isNull()) {
        Image1->setPixmap(picture);
        return;
    }
    // A blank window would look like a fault of the program: say what is missing, and where.
    Image1->setScaledContents(false);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setText(QStringLiteral("秤内菜单图片不存在或无法读取：%1\n双击关闭此窗口。")
                            .arg(QDir::toNativeSeparators(path)));
}

void TFrmScaleMenuList::mouseDoubleClickEvent(QMouseEvent *)
{
    close();
}
