#pragma once
// The edits the element property panel asks the main window for, apart from any widget: one edit
// code with its value, text or number is written to every selected element of the class that
// takes it; the alignments line the selection up against its first object. Each call that
// changes the label ends with exactly one SetModified, so every edit is one undo step.

#include <QString>

#include <array>

namespace labeldesign::ui {

class TfrxDesignerState;

// The alignment commands (edit codes 60..65 of the panel). They need two selected elements;
// the first selected one is the reference; locked elements (rfDontMove) keep their place.
// False when there was nothing to align.
bool AlignLefts(TfrxDesignerState &state);
bool AlignHorzCenters(TfrxDesignerState &state);
bool AlignRights(TfrxDesignerState &state);
bool AlignTops(TfrxDesignerState &state);
bool AlignVertCenters(TfrxDesignerState &state);
bool AlignBottoms(TfrxDesignerState &state);

// Pixel heights of one text line for the scale font sizes (index 0 unused).
using TLineHeights = std::array<long double, 10>;

// Writes one panel edit to the selection. unit is the designer's measuring unit (0 millimetres
// .. 4 characters) of number; in the character unit the vertical values (Y, height, line gap)
// take the character height. False when the selection is empty: nothing is written then.
bool ApplyPanelEdit(TfrxDesignerState &state, const TLineHeights &lineHeights, int unit, int code,
                    int value, const QString &text, double number);

} // namespace labeldesign::ui
