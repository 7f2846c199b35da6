// The main window's side of the property panel's edits, apart from the window's own file so the
// panel's needs stay in one place.

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/PanelEdits.h"
#include "labeldesign/ui/Unit_frmmain.h"

namespace labelui {

void TFrmMain::ApplyPanelEdit(int code, int value, const QString &text, double number)
{
    labelui::ApplyPanelEdit(*this, m_dm.LineHeights, m_units, code, value, text, number);
}

} // namespace labelui
