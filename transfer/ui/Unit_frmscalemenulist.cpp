#include "transfer/ui/Unit_frmscalemenulist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"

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
    const QString path = m_dm.AppPath + QStringLiteral("menulist.jpg");
    if (QFileInfo(path).isFile())
        Image1->setPixmap(QPixmap(path));
}

void TFrmScaleMenuList::mouseDoubleClickEvent(QMouseEvent *)
{
    close();
}
