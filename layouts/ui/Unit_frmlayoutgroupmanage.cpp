#include "layouts/ui/Unit_frmlayoutgroupmanage.h"

TFrmLayoutGroupManage::TFrmLayoutGroupManage(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutGroupManage"));
    setWindowTitle(QStringLiteral("布局商品组"));
    (void)m_dm;
}
