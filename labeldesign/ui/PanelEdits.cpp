/*
 * Writes the property panel's edits to the selected elements. ApplyPanelEdit sends codes 60 to 65
 * to the alignment functions, which share the align helper; for other codes it converts the number
 * to pixels once and walks the selection, choosing a helper by the element's class. Codes 0 to 3
 * are position and size for the five classes handled, while the class helpers ignore codes they
 * don't know, so one edit can go to a mixed selection. SetModified is called after the last
 * element is written, never inside the loop.
 */
#include "labeldesign/ui/PanelEdits.h"

#include "labeldesign/model/LabelObjects.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/PropertyList.h"

#include <algorithm>
#include <vector>

namespace labeldesign::ui {

using namespace model;

namespace {

// Tests a bit mask, so other restrictions set on the element do not matter here.
bool locked(const TfrxComponent *obj)
{
    return (obj->Restrictions & rfDontMove) != 0;
}

// Runs an alignment over the selected elements when there are at least two of them.
template <class Align>
bool align(TfrxDesignerState &state, Align run)
{
    const std::vector<TfrxComponent *> sel = state.SelectedElements();
    if (sel.size() < 2)
        return false;
    // The first selected element is passed as the reference; the whole list, reference included,
    // goes along with it.
    run(sel.front(), sel);
    state.SetModified(true);
    return true;
}

// The panel's first, second and third alignment button; the enumerations list left, right,
// centre (and top, bottom, centre) in that order.
int alignValue(int button)
{
    // The panel's order is left, centre, right, so buttons 0, 1, 2 become 0, 2, 1: the centre
    // button gives 2 and the right one 1. Other numbers fall back to 0.
    switch (button) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// True when the text runs up or down the label, so that its line height is measured along the
// element's width.
bool vertical(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// Sizes a one-line text may not take by hand; the panel's own rules may.
struct Unlocked
{
    TKorvaneMemoView *text;
    bool was;
    // Lifts the size lock for as long as the object lives and puts back the former state, not
    // simply false, so a text that was already unlocked stays so. Copying is barred because each
    // copy would restore the flag once more, possibly too early.
    explicit Unlocked(TKorvaneMemoView *t) : text(t), was(t->ResizeUnlocked)
    {
        text->ResizeUnlocked = true;
    }
    ~Unlocked() { text->ResizeUnlocked = was; }
    Unlocked(const Unlocked &) = delete;
    Unlocked &operator=(const Unlocked &) = delete;
};

void applyGeometry(TfrxComponent *obj, int code, double pixels)
{
    switch (code) {
    case 0:
        obj->SetLeft(pixels);
        break;
    case 1:
        obj->SetTop(pixels);
        break;
    case 2:
        obj->SetWidth(pixels);
        break;
    case 3:
        obj->SetHeight(pixels);
        break;
    default:
        break;
    }
}

void applyText(TKorvaneMemoView *t, const TLineHeights &lineHeights, int code, int value,
               const QString &text, double pixels)
{
    switch (code) {
    // Code 4 is shared by the classes with different meanings: the data source here, the barcode
    // number, the picture type, or the dotted-line flag of lines and shapes.
    case 4:
        t->SetScaleDataSourceStr(text);
        break;
    case 10:
        t->HAlign = alignValue(value);
        break;
    case 11:
        t->VAlign = alignValue(value);
        break;
    case 12: {
        // The size is set first and read back, so the line height follows what the setter kept.
        // The clamp holds the index within 1 to 9, as entry 0 is unused. A one-line text is one
        // line high across its reading direction: at rotation 0 the height is set, at 90 or 270
        // the width.
        t->SetScaleFontSize(value);
        if (t->ScaleLimitOneLine) {
            const auto line = static_cast<double>(
                    lineHeights[static_cast<size_t>(std::clamp(t->ScaleFontSize(), 1, 9))]);
            Unlocked u(t);
            if (vertical(t->Rotation()))
                t->SetWidth(line);
            else
                t->SetHeight(line);
        }
        break;
    }
    case 13:
        t->ScaleFontAutoFill = value != 0;
        break;
    case 15:
        t->WordBreak = value != 0;
        break;
    case 16:
        t->ScaleFontReverseDisp = value != 0;
        break;
    case 17:
        // Width and height change places only when the text turns between lying and standing: 120
        // by 20 at rotation 0 becomes 20 by 120 at 90, while going from 0 to 180 keeps the size.
        // The test needs the old rotation, so it comes before SetRotation.
        if (vertical(t->Rotation()) != vertical(value)) {
            Unlocked u(t);
            // Both sizes are read before either is written; otherwise the second write would use
            // the new width.
            const double w = t->Width();
            const double h = t->Height();
            t->SetWidth(h);
            t->SetHeight(w);
        }
        t->SetRotation(value);
        break;
    case 18:
        t->SetScaleFontNarrowFlag(value != 0);
        break;
    case 19:
        t->SetScaleFontBold(value != 0);
        break;
    case 20:
        t->SetScaleFontStrikeOut(value != 0);
        break;
    case 21:
        t->SetScaleDispStr(text);
        break;
    case 22:
        // The line gap is a vertical measure, so the caller has converted it with the vertical
        // factor.
        t->ScaleLineGap = static_cast<float>(pixels);
        break;
    default:
        break;
    }
}

void applyBarcode(TKorvaneBarcode *b, int code, int value)
{
    switch (code) {
    case 4:
        b->SetBarcodeNo(value);
        break;
    case 30:
        b->HAlign = alignValue(value);
        break;
    case 31:
        b->VAlign = alignValue(value);
        break;
    case 32:
        b->ShowText = value != 0;
        break;
    case 33:
        b->SetErrorLevel(value);
        break;
    case 34:
        b->SetZoomRate(value);
        break;
    case 35:
        // A barcode turns inside its box: no size exchange.
        b->Rotation = value;
        break;
    default:
        break;
    }
}

void applyPicture(TKorvanePictureView *p, int code, int value)
{
    switch (code) {
    case 4:
        p->PicType = value;
        break;
    case 40:
        p->HAlign = alignValue(value);
        break;
    case 41:
        p->VAlign = alignValue(value);
        break;
    case 42:
        p->SetZoomRate(value);
        break;
    case 43:
        p->SetRotation(value);
        break;
    case 44:
        p->ScaleReverseDisp = value != 0;
        break;
    case 45:
        p->PicNo = value;
        break;
    default:
        break;
    }
}

// A template because lines and shapes are handled alike through members of the same names; it
// needs DotLineFlag and SetLineWidth from the type it is given.
template <class Stroke>
void applyStroke(Stroke *s, int code, int value)
{
    if (code == 4)
        s->DotLineFlag = value != 0;
    else if (code == 51)
        s->SetLineWidth(value);
}

} // namespace

bool AlignLefts(TfrxDesignerState &state)
{
    // The target is the leftmost edge, not simply the reference's own. Locked elements neither
    // count nor move, except that the reference's edge is the starting value even if it is locked.
    // With lefts of 30, 10 (locked) and 20, the target is 20 and the first element moves there.
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        double a = ref->Left();
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                a = std::min(a, o->Left());
        for (TfrxComponent *o : sel)
            if (!locked(o))
                o->SetLeft(a);
    });
}

bool AlignRights(TfrxDesignerState &state)
{
    // Finds the rightmost edge, then subtracts each element's own width. Left 10 with width 50
    // ends at 60, left 30 with width 40 at 70; the target is 70 and the first element moves to
    // left 20.
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        double a = ref->Left() + ref->Width();
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                a = std::max(a, o->Left() + o->Width());
        for (TfrxComponent *o : sel)
            if (!locked(o))
                o->SetLeft(a - o->Width());
    });
}

bool AlignTops(TfrxDesignerState &state)
{
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        double a = ref->AbsTop();
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                a = std::min(a, o->AbsTop());
        for (TfrxComponent *o : sel)
            if (!locked(o))
                o->SetTop(a);
    });
}

bool AlignBottoms(TfrxDesignerState &state)
{
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        double a = ref->AbsTop() + ref->Height();
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                a = std::max(a, o->AbsTop() + o->Height());
        for (TfrxComponent *o : sel)
            if (!locked(o))
                o->SetTop(a - o->Height());
    });
}

bool AlignHorzCenters(TfrxDesignerState &state)
{
    // Here the reference stays where it is and the others come to it, so one pass is enough. A
    // reference at 100 with width 60 has its centre at 130; an element of width 20 goes to 120.
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        const double centre = ref->Left() + ref->Width() / 2;
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                o->SetLeft(centre - o->Width() / 2);
    });
}

bool AlignVertCenters(TfrxDesignerState &state)
{
    return align(state, [](TfrxComponent *ref, const std::vector<TfrxComponent *> &sel) {
        const double middle = ref->Top() + ref->Height() / 2;
        for (TfrxComponent *o : sel)
            if (o != ref && !locked(o))
                o->SetTop(middle - o->Height() / 2);
    });
}

bool ApplyPanelEdit(TfrxDesignerState &state, const TLineHeights &lineHeights, int unit, int code,
                    int value, const QString &text, double number)
{
    if (state.Selection.empty())
        return false;
    switch (code) {
    case 60:
        return AlignLefts(state);
    case 61:
        return AlignHorzCenters(state);
    case 62:
        return AlignRights(state);
    case 63:
        return AlignTops(state);
    case 64:
        return AlignVertCenters(state);
    case 65:
        return AlignBottoms(state);
    default:
        break;
    }
    // Y, height and line gap take the vertical factor. It matters in the character unit: 2 becomes
    // 34 pixels for Y but 19.2 for X.
    const bool down = code == 1 || code == 3 || code == 22;
    const double pixels = UnitToPixels(number, unit, down);
    // A copy: setters never change the selection, but the list must not move under the loop.
    const std::vector<TfrxComponent *> selection = state.Selection;
    for (TfrxComponent *obj : selection) {
        const bool geometry = code >= 0 && code <= 3;
        // The first matching class takes the element, and elements of none of these classes are
        // passed over. A code that belongs to one class, such as 33 for barcodes, leaves the
        // others in the selection unchanged.
        if (auto *t = dynamic_cast<TKorvaneMemoView *>(obj)) {
            if (geometry)
                applyGeometry(t, code, pixels);
            else
                applyText(t, lineHeights, code, value, text, pixels);
        } else if (auto *b = dynamic_cast<TKorvaneBarcode *>(obj)) {
            if (geometry)
                applyGeometry(b, code, pixels);
            else
                applyBarcode(b, code, value);
        } else if (auto *p = dynamic_cast<TKorvanePictureView *>(obj)) {
            if (geometry)
                applyGeometry(p, code, pixels);
            else
                applyPicture(p, code, value);
        } else if (auto *l = dynamic_cast<TKorvaneLineView *>(obj)) {
            if (geometry)
                applyGeometry(l, code, pixels);
            else
                applyStroke(l, code, value);
        } else if (auto *s = dynamic_cast<TKorvaneShapeView *>(obj)) {
            if (geometry)
                applyGeometry(s, code, pixels);
            else
                applyStroke(s, code, value);
        }
    }
    state.SetModified(true);
    return true;
}

} // namespace labeldesign::ui
