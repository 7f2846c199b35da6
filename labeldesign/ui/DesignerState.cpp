/*
 * Keeps the designer's object list and selection for the current page. Both hold plain pointers
 * and own nothing, so they must be emptied or rebuilt before a listed object is used after its
 * deletion.
 */
#include "labeldesign/ui/DesignerState.h"

#include <algorithm>

namespace labeldesign::ui {

using namespace model;

void TfrxDesignerState::ReloadObjectList()
{
    PageObjects.clear();
    Selection.clear();
    if (!m_currentPage)
        return;
    for (TfrxComponent *obj : m_currentPage->AllObjects())
        PageObjects.push_back(obj);
    PageObjects.push_back(&DesignedLabel);
    PageObjects.push_back(m_currentPage);
}

void TfrxDesignerState::ForgetObjects()
{
    PageObjects.clear();
    Selection.clear();
}

bool TfrxDesignerState::isSelected(const TfrxComponent *obj) const
{
    return std::find(Selection.begin(), Selection.end(), obj) != Selection.end();
}

std::vector<TfrxComponent *> TfrxDesignerState::SelectedElements() const
{
    std::vector<TfrxComponent *> out;
    // Selection order is kept; with only the page selected the result is empty.
    for (TfrxComponent *obj : Selection)
        if (obj != m_currentPage && obj != &DesignedLabel)
            out.push_back(obj);
    return out;
}

} // namespace labeldesign::ui
