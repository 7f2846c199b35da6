// The main window's side of the property panel's edits, apart from the window's own file so the
// panel's needs stay in one place.

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/PanelEdits.h"
#include "labeldesign/ui/Unit_frmmain.h"
#include "labeldesign/ui/Unit_frmselobjattrib.h"

#include <QSplitter>

namespace labeldesign::ui {

void TFrmMain::ApplyPanelEdit(int code, int value, const QString &text, double number)
{
    ui::ApplyPanelEdit(*this, m_dm.LineHeights, m_units, code, value, text, number);
}

int TFrmMain::PaletteWidth() const
{
    // The element palette is the list tvTypeList in a panel on the window's right-hand side;
    // the panel is the palette's outermost holder below the window's body.
    QWidget *palette = findChild<QWidget *>(QStringLiteral("tvTypeList"));
    if (!palette)
        return 0;
    while (QWidget *holder = palette->parentWidget()) {
        if (holder == centralWidget() || holder == this || qobject_cast<QSplitter *>(holder))
            break;
        palette = holder;
    }
    return palette->width();
}

void TFrmMain::ShowPropertyPanel(int mode, bool multiLine)
{
    if (!FrmSelObjAttrib) {
        FrmSelObjAttrib = new TFrmSelObjAttrib(
                *this,
                [this](int code, int value, const QString &text, double number) {
                    ApplyPanelEdit(code, value, text, number);
                },
                [this] { return m_units; }, this);
        // Over the lower right part of the design area, left of the palette.
        FrmSelObjAttrib->move(mapToGlobal(
                QPoint(width() - PaletteWidth() - FrmSelObjAttrib->width() - 10, height() - 400)));
    }
    FrmSelObjAttrib->ShowPanel(mode, multiLine);
}

void TFrmMain::ClosePropertyPanel()
{
    if (!FrmSelObjAttrib)
        return;
    FrmSelObjAttrib->ClosePanel();
    activateWindow();
}

void TFrmMain::UpdatePropertyPanel()
{
    bool multiLine = false;
    const int mode = TFrmSelObjAttrib::ModeFor(*this, &multiLine);
    if (mode < 0)
        ClosePropertyPanel();
    else
        ShowPropertyPanel(mode, multiLine);
}

} // namespace labeldesign::ui
