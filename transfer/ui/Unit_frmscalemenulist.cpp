#include "transfer/ui/Unit_frmscalemenulist.h"

#include "core/dm/Unit_dm.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmScaleMenuList::TFrmScaleMenuList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmScaleMenuList"));
    setWindowTitle(QStringLiteral("秤内菜单"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents); // double clicks reach the form
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    setWindowState(Qt::WindowMaximized);
}

void TFrmScaleMenuList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const QString path = DM->AppPath + QStringLiteral("menulist.jpg");
    if (QFileInfo(path).isFile())
        Image1->setPixmap(QPixmap(path));
}

void TFrmScaleMenuList::mouseDoubleClickEvent(QMouseEvent *)
{
    close();
}
