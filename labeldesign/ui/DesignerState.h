#pragma once
// What the designer knows about the label being edited, apart from any widget: the document,
// its current page, the list of objects the surface works on, the selection and whether the
// label changed since it was last saved or opened. The main window derives from it and extends
// SetModified and SetCurrentPage; whatever edits the label (surface gestures, the property
// panel) reports every change through SetModified.

#include "labeldesign/model/LabelObjects.h"

#include <vector>

namespace labeldesign::ui {

class TfrxDesignerState
{
public:
    explicit TfrxDesignerState(model::TKorvaneLabel &label) : DesignedLabel(label) { }
    virtual ~TfrxDesignerState() = default;
    TfrxDesignerState(const TfrxDesignerState &) = delete;
    TfrxDesignerState &operator=(const TfrxDesignerState &) = delete;

    model::TKorvaneLabel &DesignedLabel;

    // Every object the surface may select: the elements of the current page in their order,
    // then the document, then the page (ReloadObjectList).
    std::vector<model::TfrxComponent *> PageObjects;
    // The selected objects in the order they were selected; the first one is the reference of
    // the alignments.
    std::vector<model::TfrxComponent *> Selection;
    // What reports the change under way (the inspector, for one) while it calls SetModified;
    // null for the window itself.
    const void *Modifier = nullptr;
    // Set when the designer window has closed: the program then ends.
    bool DesignerClosed = false;

    bool Modified() const { return m_modified; }
    // The one entry point for a change of the label (true) or for the label now matching its
    // file (false).
    virtual void SetModified(bool value) { m_modified = value; }

    model::TKorvaneLabelPage *CurrentPage() const { return m_currentPage; }
    virtual void SetCurrentPage(model::TKorvaneLabelPage *page) { m_currentPage = page; }

    // Rebuilds PageObjects from the current page and empties the selection.
    void ReloadObjectList();
    // Empties both lists and forgets the page (before the document is replaced).
    void ForgetObjects();

    bool isSelected(const model::TfrxComponent *obj) const;
    // The selection without the page and the document: what handles and gestures act on.
    std::vector<model::TfrxComponent *> SelectedElements() const;

private:
    bool m_modified = false;
    model::TKorvaneLabelPage *m_currentPage = nullptr;
};

} // namespace labeldesign::ui
