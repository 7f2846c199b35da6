#include "layouts/ui/Unit_frmlayoutplu.h"

TFrmLayoutPlu::TFrmLayoutPlu(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutPlu"));
    setWindowTitle(QStringLiteral("智能秤商品布局"));
    (void)m_dm;
}
