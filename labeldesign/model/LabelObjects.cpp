/*
 * Holds the tree of label objects: a document with pages, and views on them. A parent owns the
 * children in its list, and fonts flow down to those that take their parent's font. Each class
 * describes its saved state in properties() as entries with a name, a getter, a setter and a
 * stored flag. The saving and loading code works through these lists, so the order of the entries
 * is the order in the file and, on reading, the order in which setters run. Several setters change
 * other fields, which makes that order part of the behaviour.
 */
#include "labeldesign/model/LabelObjects.h"

#include "labeldesign/convert/LabelUnits.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace labeldesign::model {

namespace {

// In these lists the position is the value held in the field and the text is what the file shows.
// Moving or inserting an entry would change the meaning of stored numbers and break the match with
// constants such as baCenter.
const QStringList kAligns{ "baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom" };
const QStringList kShiftModes{ "smDontShift", "smAlways", "smWhenOverlapped" };
const QStringList kBrushStyles{ "bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross" };
const QStringList kFrameStyles{ "fsSolid",   "fsDash",       "fsDot",
                                "fsDashDot", "fsDashDotDot", "fsDouble" };
const QStringList kStretchModes{ "smDontStretch", "smActualHeight", "smMaxHeight" };
const QStringList kHAligns{ "haLeft", "haRight", "haCenter", "haBlock" };
const QStringList kVAligns{ "vaTop", "vaBottom", "vaCenter" };
const QStringList kShapes{ "skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                           "skDiamond",   "skDiagonal1",      "skDiagonal2" };
const QStringList kBarTypes{ "bcCode_2_5_interleaved",
                             "bcCode_2_5_industrial",
                             "bcCode_2_5_matrix",
                             "bcCode39",
                             "bcCode39Extended",
                             "bcCode128A",
                             "bcCode128B",
                             "bcCode128C",
                             "bcCode93",
                             "bcCode93Extended",
                             "bcCodeMSI",
                             "bcCodePostNet",
                             "bcCodeCodabar",
                             "bcCodeEAN8",
                             "bcCodeEAN13",
                             "bcCodeUPC_A",
                             "bcCodeUPC_E0",
                             "bcCodeUPC_E1",
                             "bcCodeUPC_Supp2",
                             "bcCodeUPC_Supp5",
                             "bcCodeEAN128A",
                             "bcCodeEAN128B",
                             "bcCodeEAN128C" };
const QStringList kOrientations{ "poPortrait", "poLandscape" };
const QStringList kDuplex{ "dmNone", "dmVertical", "dmHorizontal" };
const QStringList kPrintPages{ "ppAll", "ppOdd", "ppEven" };
const QStringList kZoomModes{ "zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages" };

// Point sizes for the size numbers 1 to 6: number 1 is 6 points, number 6 is 27.
constexpr double kFontSizes[6] = { 6, 9, 12, 15, 18, 27 };

// Shared by all picture views and read at the moment a rotation is set, so the folder has to be
// set before that.
QString g_sampleFolder;

// Accepts ASCII letters, digits and underscores with no digit in front: Label1 passes, 1Label does
// not. The empty string fails here, so SetName lets empty names through before asking.
bool validIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

QFont LabelFont::toQFont(double scale) const
{
    QFont f(Name);
    // Converts points to pixels at 96 per inch: 9 points give 12 pixels at scale 1. The lower
    // bound of 1 is there because Qt does not accept a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(Size * 96.0 / 72.0 * scale))));
    // Style is a bit mask: 1 bold, 2 italic, 4 underline, 8 strikeout.
    f.setBold(Style & 1);
    f.setItalic(Style & 2);
    f.setUnderline(Style & 4);
    f.setStrikeOut(Style & 8);
    return f;
}

// Adds the font entries under a prefix. The entries refer to the font itself, so the list must not
// outlive its object. Height is rounded to whole pixels: 9 points become -12 and read back as 9,
// but 10 points become -13 and read back as 9.75.
void fontProps(Props &p, const QString &prefix, LabelFont &font, std::function<void()> changed,
               bool stored)
{
    // Wraps a setter so that the owner hears of each change, after the font already holds the new
    // value. An empty callback is allowed.
    auto set = [changed](auto fn) {
        return [fn, changed](const QVariant &v) {
            fn(v);
            if (changed)
                changed();
        };
    };
    p.add(
            prefix + "Charset", PropKind::Int, [&font] { return font.Charset; },
            set([&font](const QVariant &v) { font.Charset = v.toInt(); }), stored);
    p.add(
            prefix + "Color", PropKind::Int, [&font] { return font.Color; },
            set([&font](const QVariant &v) { font.Color = v.toInt(); }), stored);
    // Height in pixels as a negative number: the character height at 96 pixels per inch.
    p.add(
            prefix + "Height", PropKind::Int,
            [&font] { return -static_cast<int>(std::lround(font.Size * 96.0 / 72.0)); },
            set([&font](const QVariant &v) { font.Size = std::abs(v.toInt()) * 72.0 / 96.0; }),
            stored);
    p.add(
            prefix + "Name", PropKind::Text, [&font] { return font.Name; },
            set([&font](const QVariant &v) { font.Name = v.toString(); }), stored);
    // Bits above the four known ones are dropped on reading. A plain style is left out even when
    // the other font entries are stored.
    p.add(
            prefix + "Style", PropKind::Int, [&font] { return font.Style; },
            set([&font](const QVariant &v) { font.Style = v.toInt() & 15; }),
            stored && font.Style != 0);
}

// Each entry is stored when it differs from the value tested here. These values have to equal the
// initial ones of TfrxFrame, since an entry left out is not set on reading.
void frameProps(Props &p, TfrxFrame &f)
{
    p.field("Frame.Color", PropKind::Int, f.Color, f.Color != 0x008000);
    p.field("Frame.DropShadow", PropKind::Bool, f.DropShadow, f.DropShadow);
    p.field("Frame.ShadowColor", PropKind::Int, f.ShadowColor, f.ShadowColor != 0);
    p.field("Frame.ShadowWidth", PropKind::Float, f.ShadowWidth, f.ShadowWidth != 4);
    p.field("Frame.Style", PropKind::Enum, f.Style, f.Style != 0, &kFrameStyles);
    p.field("Frame.Typ", PropKind::Int, f.Typ, f.Typ != 0);
    p.field("Frame.Width", PropKind::Float, f.Width, f.Width != 1);
}

// ---- TfrxComponent -------------------------------------------------------------------------

TfrxComponent::TfrxComponent(TfrxComponent *owner)
{
    // With an owner the object is in its list from here on and is deleted by the owner's Clear(),
    // so it has to be created with new.
    if (owner)
        SetParent(owner);
}

TfrxComponent::~TfrxComponent()
{
    // Leaving the parent first keeps a dead pointer out of its list; the loop in Clear() ends
    // because of this step. The object's own children are deleted next.
    SetParent(nullptr);
    Clear();
}

// Strips the class name to its middle part: TKorvaneMemoView gives Memo and TfrxSysMemoView gives
// SysMemo. Each part is removed once, wherever it stands.
QString TfrxComponent::TypeStem() const
{
    QString s = className();
    for (const char *part : { "TKorvane", "Tfrx", "View" }) {
        const qsizetype at = s.indexOf(QLatin1String(part));
        if (at >= 0)
            s.remove(at, static_cast<qsizetype>(strlen(part)));
    }
    return s;
}

// Moves the object from its old list to the end of the new one, so it is in one list at a time. A
// null parent just detaches it, and its font stays as it is.
void TfrxComponent::SetParent(TfrxComponent *parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        std::erase(m_parent->m_objects, this);
    m_parent = parent;
    if (parent) {
        parent->m_objects.push_back(this);
        // Takes the new parent's font if this object follows its parent; otherwise the call
        // changes nothing.
        SetParentFont(m_parentFont);
    }
}

// The end of the list is the front. The writer walks the same list, so the stacking order is saved
// with the document. Without a parent there is nothing to reorder.
void TfrxComponent::BringToFront()
{
    if (!m_parent)
        return;
    std::erase(m_parent->m_objects, this);
    m_parent->m_objects.push_back(this);
}

void TfrxComponent::SendToBack()
{
    if (!m_parent)
        return;
    std::erase(m_parent->m_objects, this);
    m_parent->m_objects.insert(m_parent->m_objects.begin(), this);
}

// Each delete shortens the list through the child's destructor, so the loop asks for the first
// entry again instead of iterating.
void TfrxComponent::Clear()
{
    while (!m_objects.empty())
        delete m_objects.front(); // its destructor detaches it
}

// Lists descendants depth first, each parent before its own children. The object it is called on
// is not included.
std::vector<TfrxComponent *> TfrxComponent::AllObjects() const
{
    std::vector<TfrxComponent *> out;
    for (TfrxComponent *c : m_objects) {
        out.push_back(c);
        const auto sub = c->AllObjects();
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

// Returns the first match in that order, ignoring case. An empty name would match the first
// unnamed object, so callers have to rule it out.
TfrxComponent *TfrxComponent::FindObject(const QString &name) const
{
    for (TfrxComponent *c : AllObjects())
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// The search starts at the object itself, so a document returns itself. The result is null while
// the object is not placed in a document.
TKorvaneLabel *TfrxComponent::document()
{
    for (TfrxComponent *c = this; c; c = c->m_parent)
        if (auto *d = dynamic_cast<TKorvaneLabel *>(c))
            return d;
    return nullptr;
}

TKorvaneLabelPage *TfrxComponent::page()
{
    for (TfrxComponent *c = this; c; c = c->m_parent)
        if (auto *p = dynamic_cast<TKorvaneLabelPage *>(c))
            return p;
    return nullptr;
}

// Checks the name against the whole tree, ignoring case, so text1 is refused if another object is
// called Text1. Giving an object its own name again is allowed, and an empty name skips both
// checks. The field is changed after the checks, so an exception leaves the old name.
void TfrxComponent::SetName(const QString &name)
{
    if (!name.isEmpty()) {
        TfrxComponent *top = this;
        while (top->m_parent)
            top = top->m_parent;
        // A root has no others to compare with; its name is checked for form alone.
        const TfrxComponent *other = top == this ? nullptr : top->FindObject(name);
        if (other && other != this)
            throw std::runtime_error("Duplicate name");
        if (!validIdentifier(name))
            throw std::runtime_error(
                    ("'" + name + "' is not a valid component name").toStdString());
    }
    m_name = name;
}

// Takes the lowest free number in the whole tree: with Memo1 and memo3 present, the prefix Memo
// gives Memo2. The object's own present name counts as taken. The name is set without the checks
// of SetName, so the prefix must be a valid start of a name.
void TfrxComponent::MakeUniqueName(const QString &prefix)
{
    TfrxComponent *top = this;
    while (top->m_parent)
        top = top->m_parent;
    QStringList taken;
    for (TfrxComponent *c : top->AllObjects())
        taken << c->Name().toLower();
    int i = 1;
    while (taken.contains((prefix + QString::number(i)).toLower()))
        ++i;
    m_name = prefix + QString::number(i);
}

// In design mode a locked object ignores the new value without an error, so a caller that needs
// the result has to read the position back. Outside design mode the lock has no effect.
void TfrxComponent::SetLeft(double v)
{
    if (!(DesignMode && (Restrictions & rfDontMove)))
        m_left = v;
}
void TfrxComponent::SetTop(double v)
{
    if (!(DesignMode && (Restrictions & rfDontMove)))
        m_top = v;
}
void TfrxComponent::SetWidth(double v)
{
    if (!(DesignMode && (Restrictions & rfDontSize)))
        m_width = v;
}
void TfrxComponent::SetHeight(double v)
{
    if (!(DesignMode && (Restrictions & rfDontSize)))
        m_height = v;
}

// Goes through the four setters, so the locks work separately: an object that may not be moved can
// still take a new size.
void TfrxComponent::SetBounds(double l, double t, double w, double h)
{
    SetLeft(l);
    SetTop(t);
    SetWidth(w);
    SetHeight(h);
}

// Adds up the offsets of all ancestors, since Left and Top are relative to the parent.
double TfrxComponent::AbsLeft() const
{
    return m_left + (m_parent ? m_parent->AbsLeft() : 0.0);
}
double TfrxComponent::AbsTop() const
{
    return m_top + (m_parent ? m_parent->AbsTop() : 0.0);
}

// Giving an object a font of its own ends the link to the parent's font, because ApplyFontChange
// clears that flag.
void TfrxComponent::SetFont(const LabelFont &f)
{
    Font = f;
    ApplyFontChange();
}

void TfrxComponent::SetParentFont(bool v)
{
    // SetFont clears the flag, so the flag is written after it. Without a parent the flag is just
    // remembered, and SetParent copies the font later.
    if (v && m_parent)
        SetFont(m_parent->Font);
    m_parentFont = v;
}

// Call this after each direct change to Font. It marks the font as the object's own and hands it
// to the children that follow their parent, and through them further down. A child with its own
// font stops the spread for everything below it.
void TfrxComponent::ApplyFontChange()
{
    m_parentFont = false;
    for (TfrxComponent *c : m_objects)
        if (c->m_parentFont) {
            c->Font = Font;
            c->ApplyFontChange();
            // The recursive call has just cleared this flag for the child, so it is set again;
            // otherwise the child would miss the next change.
            c->m_parentFont = true;
        }
}

// The Name is not listed here because the writer puts it out itself, ahead of all properties.
void TfrxComponent::properties(Props &p)
{
    p.field("Tag", PropKind::Int, Tag, Tag != 0);
}

// Aligns the children in order of their left edge. An object that is moved or widened is seen in
// its new place by those handled after it, so the order affects the result. Children that are not
// views stay where they are but still count as neighbours.
void TfrxComponent::ApplyAlign()
{
    // Children sorted by their Left, as text keys ("0"/"1" + the distance in 9.2 format).
    std::vector<std::pair<QString, TfrxComponent *>> sorted;
    for (TfrxComponent *c : m_objects) {
        const double l = c->Left();
        // The fixed width makes text order equal number order: 12.5 becomes "1    12.50" and sorts
        // before "1   100.00" because a blank sorts before a digit.
        const QString key = (l > 0 ? QStringLiteral("1") : QStringLiteral("0"))
                + QStringLiteral("%1").arg(l > 0 ? l : -l, 9, 'f', 2);
        auto at = std::find_if(sorted.begin(), sorted.end(), [&](const auto &e) {
            // Inserting before an equal key puts the later of two children with the same Left
            // first.
            return e.first.compare(key, Qt::CaseInsensitive) >= 0;
        });
        sorted.insert(at, { key, c });
    }
    // True if the two share some height. Touching edges do not count: an object from 0 to 10 and
    // one that starts at 10 are not neighbours.
    auto overlapV = [](TfrxComponent *a, TfrxComponent *b) {
        return !(a->AbsTop() >= b->AbsTop() + b->Height()
                 || b->AbsTop() >= a->AbsTop() + a->Height());
    };
    for (std::size_t p = 0; p < sorted.size(); ++p) {
        auto *v = dynamic_cast<TfrxView *>(sorted[p].second);
        if (!v)
            continue;
        switch (v->Align) {
        case baCenter:
            v->SetLeft((Width() - v->Width()) / 2);
            break;
        case baBottom:
            v->SetTop(Height() - v->Height());
            break;
        case baLeft:
        case baRight:
        case baWidth: {
            TfrxComponent *left = nullptr;
            // Walks back from the object to the closest earlier one at the same height. Those were
            // handled already, so their final positions are used.
            for (std::size_t i = p; i-- > 0;) {
                TfrxComponent *o = sorted[i].second;
                if (overlapV(o, v) && o->AbsLeft() < v->AbsLeft()) {
                    left = o;
                    break;
                }
            }
            if (v->Align == baLeft || v->Align == baWidth)
                v->SetLeft(left ? left->Left() + left->Width() : 0);
            TfrxComponent *right = nullptr;
            // The objects to the right have not been aligned yet, so their old positions count.
            // For baWidth the left edge was moved just before, and this test uses the moved edge
            // with the old width.
            for (std::size_t i = p + 1; i < sorted.size(); ++i) {
                TfrxComponent *o = sorted[i].second;
                if (overlapV(o, v) && o->AbsLeft() + o->Width() > v->AbsLeft() + v->Width()) {
                    right = o;
                    break;
                }
            }
            // Without a right neighbour the parent's width is the limit. Example for baWidth: a
            // left neighbour ending at 20 and a right one starting at 150 give Left 20 and Width
            // 130.
            const double edge = right ? right->Left() : Width();
            if (v->Align == baRight)
                v->SetLeft(edge - v->Width());
            else if (v->Align == baWidth)
                v->SetWidth(edge - v->Left());
            break;
        }
        default:
            break;
        }
    }
}

// Offers each kept attribute as a stored entry, in its original order. The entries point into
// rawAttributes, so the list must not be used after attributes are added or removed.
void TfrxGenericObject::properties(Props &p)
{
    for (auto &[name, value] : rawAttributes) {
        QString *v = &value;
        p.add(
                name, PropKind::Raw, [v] { return *v; },
                [v](const QVariant &x) { *v = x.toString(); }, true);
    }
}

// ---- TfrxView -------------------------------------------------------------------------------

void TfrxView::SetLineWidth(int v)
{
    // Limits the value to 1 to 5 and derives the frame width from it by the horizontal scale, with
    // 4.5 standing in for a scale of 0. A line width of 2 at scale 4 gives a frame width of 0.5.
    m_lineWidth = std::clamp(v, 1, 5);
    Frame.Width = m_lineWidth / (ScaleX != 0 ? ScaleX : 4.5);
}

// The entries shared by the view classes. Derived classes call this first and then add their own,
// so position and size come ahead of the class's own values in the text and are set before them on
// reading.
void TfrxView::viewProps(Props &p)
{
    TfrxComponent::properties(p);
    p.field("Align", PropKind::Enum, Align, Align != baNone, &kAligns);
    p.field("Cursor", PropKind::Int, Cursor, Cursor != 0);
    p.field("Printable", PropKind::Bool, Printable, !Printable);
    p.field("ShiftMode", PropKind::Enum, ShiftMode, ShiftMode != 1, &kShiftModes);
    // Position and size are written even when they are zero, and reading goes through the setters
    // with their design-mode locks.
    p.add(
            "Left", PropKind::Float, [this] { return m_left; },
            [this](const QVariant &v) { SetLeft(v.toDouble()); }, true);
    p.add(
            "Top", PropKind::Float, [this] { return m_top; },
            [this](const QVariant &v) { SetTop(v.toDouble()); }, true);
    p.add(
            "Width", PropKind::Float, [this] { return m_width; },
            [this](const QVariant &v) { SetWidth(v.toDouble()); }, true);
    // Read back as stored: the setter's frame-width rule runs only on edits.
    p.add(
            "LineWidth", PropKind::Int, [this] { return m_lineWidth; },
            [this](const QVariant &v) { m_lineWidth = v.toInt(); }, m_lineWidth != 1);
    p.add(
            "Height", PropKind::Float, [this] { return m_height; },
            [this](const QVariant &v) { SetHeight(v.toDouble()); }, true);
    p.field("GroupIndex", PropKind::Int, GroupIndex, GroupIndex != 0);
    p.field("Restrictions", PropKind::Int, Restrictions, Restrictions != 0);
    p.field("Visible", PropKind::Bool, Visible, !Visible);
}

void TfrxView::properties(Props &p)
{
    viewProps(p);
}

// ---- Text -----------------------------------------------------------------------------------

TKorvaneMemoView::TKorvaneMemoView(TfrxComponent *owner) : TfrxView(owner)
{
    // With an owner in place its font is copied at once; without one the flag waits for SetParent.
    SetParentFont(true);
}

// Ends each line with CR LF, the last one too: the lines a and b give "a\r\nb\r\n".
// SetScaleDispStr takes one final break off again, so the two fit together.
QString TKorvaneMemoView::ScaleDispStr() const
{
    QString s;
    for (const QString &l : Memo)
        s += l + QStringLiteral("\r\n");
    return s;
}

void TKorvaneMemoView::SetScaleDispStr(const QString &v)
{
    QString t = v;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith('\n'))
        t.chop(1);
    // An empty string means no lines, while a lone line break means one empty line. After the
    // break is cut off both look the same, so the original argument is tested as well.
    Memo = t.isEmpty() && v.isEmpty() ? QStringList() : t.split('\n');
    // With StaticStringFlag at 1 the shown text and the source text are the same thing, and each
    // setter updates the other side. The source receives the text with its breaks unchanged.
    if (StaticStringFlag == 1)
        m_source = v;
}

// Sets the source and, for static text, the shown lines. Here a final line break is kept as an
// empty last line, unlike in SetScaleDispStr. With another flag value the shown lines stay as they
// are.
void TKorvaneMemoView::SetScaleDataSourceStr(const QString &v)
{
    m_source = v;
    if (StaticStringFlag == 1) {
        QString t = v;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Memo = t.split('\n');
    }
}

// Takes multiples of 90 and reduces them to less than a full turn: 450 becomes 90. With 45 the old
// rotation stays.
void TKorvaneMemoView::SetRotation(int v)
{
    if ((v % 360) % 90 == 0)
        m_rotation = v % 360;
}

// Finds the size number for the font: 9 points give 2. The comparison is exact, and a size outside
// the table is returned as whole points, so 10.5 gives 10.
int TKorvaneMemoView::ScaleFontSize() const
{
    for (int i = 0; i < 6; ++i)
        if (Font.Size == kFontSizes[i])
            return i + 1;
    return static_cast<int>(Font.Size);
}

void TKorvaneMemoView::SetScaleFontSize(int v)
{
    // Numbers outside the table are pulled to its ends: 0 gives 6 points and 9 gives 27.
    Font.Size = kFontSizes[std::clamp(v, 1, 6) - 1];
    ApplyFontChange();
}

// Flips the one bit if it differs and leaves the other styles alone. The font becomes the object's
// own even if the value did not change, because ApplyFontChange runs in both cases.
void TKorvaneMemoView::SetScaleFontBold(bool v)
{
    if (ScaleFontBold() != v)
        Font.Style ^= 1;
    ApplyFontChange();
}

void TKorvaneMemoView::SetScaleFontStrikeOut(bool v)
{
    if (ScaleFontStrikeOut() != v)
        Font.Style ^= 8;
    ApplyFontChange();
}

// Replaces family and character set whatever they were, so setting false also changes the font to
// Arial.
void TKorvaneMemoView::SetScaleFontNarrowFlag(bool v)
{
    Font.Charset = 0;
    Font.Name = v ? QStringLiteral("Arial Narrow") : QStringLiteral("Arial");
    m_narrow = v;
    ApplyFontChange();
}

// With the one-line limit in design mode, one side can be changed and the other is fixed: the
// width is free at 0 and 180 degrees, the height at 90 and 270. ResizeUnlocked lifts this for both
// sides, for code that has to set the fixed one.
bool TKorvaneMemoView::WidthFree() const
{
    return !(DesignMode && ScaleLimitOneLine && !ResizeUnlocked && m_rotation != 0
             && m_rotation != 180);
}

bool TKorvaneMemoView::HeightFree() const
{
    return !(DesignMode && ScaleLimitOneLine && !ResizeUnlocked && m_rotation != 90
             && m_rotation != 270);
}

// A blocked change is dropped without a sign to the caller; WidthFree tells beforehand whether it
// will be taken.
void TKorvaneMemoView::SetWidth(double v)
{
    if (WidthFree())
        m_width = v;
}

void TKorvaneMemoView::SetHeight(double v)
{
    if (HeightFree())
        m_height = v;
}

// Order matters here. The ScaleFont entries replace parts of the font, and the Font entries follow
// them, so a stored font name or height has the last word on reading.
void TKorvaneMemoView::properties(Props &p)
{
    viewProps(p);
    p.field("StretchMode", PropKind::Enum, StretchMode, StretchMode != 0, &kStretchModes);
    p.add(
            "ScaleDataSourceStr", PropKind::Text, [this] { return m_source; },
            [this](const QVariant &v) { SetScaleDataSourceStr(v.toString()); },
            !m_source.isEmpty());
    const QString disp = ScaleDispStr();
    p.add(
            "ScaleDispStr", PropKind::Text, [this] { return ScaleDispStr(); },
            [this](const QVariant &v) { SetScaleDispStr(v.toString()); }, !disp.isEmpty());
    p.field("ScaleObjTypeName", PropKind::Text, ScaleObjTypeName, !ScaleObjTypeName.isEmpty());
    p.field("AutoWidth", PropKind::Bool, AutoWidth, AutoWidth);
    p.field("HAlign", PropKind::Enum, HAlign, HAlign != 0, &kHAligns);
    p.add(
            "Rotation", PropKind::Int, [this] { return m_rotation; },
            [this](const QVariant &v) { SetRotation(v.toInt()); }, m_rotation != 0);
    p.field("VAlign", PropKind::Enum, VAlign, VAlign != 0, &kVAligns);
    p.add(
            "ScaleFontNarrowFlag", PropKind::Bool, [this] { return m_narrow; },
            [this](const QVariant &v) { SetScaleFontNarrowFlag(v.toBool()); }, m_narrow);
    // Number 2, which is 9 points, counts as the default and is left out.
    p.add(
            "ScaleFontSize", PropKind::Int, [this] { return ScaleFontSize(); },
            [this](const QVariant &v) { SetScaleFontSize(v.toInt()); }, ScaleFontSize() != 2);
    p.add(
            "ScaleFontBold", PropKind::Bool, [this] { return ScaleFontBold(); },
            [this](const QVariant &v) { SetScaleFontBold(v.toBool()); }, ScaleFontBold());
    p.add(
            "ScaleFontStrikeOut", PropKind::Bool, [this] { return ScaleFontStrikeOut(); },
            [this](const QVariant &v) { SetScaleFontStrikeOut(v.toBool()); }, ScaleFontStrikeOut());
    p.field("ScaleFontReverseDisp", PropKind::Bool, ScaleFontReverseDisp, ScaleFontReverseDisp);
    p.field("ScaleFontAutoFill", PropKind::Bool, ScaleFontAutoFill, ScaleFontAutoFill);
    p.field("ScaleLimitOneLine", PropKind::Bool, ScaleLimitOneLine, ScaleLimitOneLine);
    // Held as a float but written as a double, so 0.1 appears in the file as 0.100000001490116 and
    // reads back to the same float.
    p.add(
            "ScaleLineGap", PropKind::Float, [this] { return static_cast<double>(ScaleLineGap); },
            [this](const QVariant &v) { ScaleLineGap = static_cast<float>(v.toDouble()); }, true);
    p.field("StaticStringFlag", PropKind::Int, StaticStringFlag, true);
    // Sets the lines directly, without touching the source text. As it follows both text entries,
    // it decides which lines are shown after a load.
    p.field("Memo.Text", PropKind::Lines, Memo, true);
    // A font that follows the parent is not written. Reading any of these entries calls
    // ApplyFontChange and so makes the font the object's own.
    fontProps(
            p, "Font.", Font, [this] { ApplyFontChange(); }, !m_parentFont);
    p.field("Underlines", PropKind::Bool, Underlines, Underlines);
    p.field("WordBreak", PropKind::Bool, WordBreak, WordBreak);
    p.field("WordWrap", PropKind::Bool, WordWrap, !WordWrap);
}

// ---- Barcode, line, shape ---------------------------------------------------------------------

TKorvaneBarcode::TKorvaneBarcode(TfrxComponent *owner) : TfrxView(owner) { }

void TKorvaneBarcode::properties(Props &p)
{
    viewProps(p);
    // Stored even at its default, as are zoom, rotation, number and error level, so a text search
    // finds them in each barcode element that is written.
    p.field("BarType", PropKind::Enum, BarType, true, &kBarTypes);
    p.field("BrushStyle", PropKind::Enum, BrushStyle, BrushStyle != 0, &kBrushStyles);
    p.field("CalcCheckSum", PropKind::Bool, CalcCheckSum, CalcCheckSum);
    p.field("Color", PropKind::Int, Color, Color != kColorNone);
    p.add(
            "ZoomRate", PropKind::Int, [this] { return m_zoom; },
            [this](const QVariant &v) { SetZoomRate(v.toInt()); }, true);
    p.field("Expression", PropKind::Text, Expression, !Expression.isEmpty());
    frameProps(p, Frame);
    p.field("HAlign", PropKind::Enum, HAlign, HAlign != 0, &kHAligns);
    p.field("VAlign", PropKind::Enum, VAlign, VAlign != 0, &kVAligns);
    p.field("Rotation", PropKind::Int, Rotation, true);
    p.field("ShowText", PropKind::Bool, ShowText, !ShowText);
    p.field("Text", PropKind::Text, Text, !Text.isEmpty());
    p.add(
            "BarcodeNo", PropKind::Int, [this] { return m_no; },
            [this](const QVariant &v) { SetBarcodeNo(v.toInt()); }, true);
    p.add(
            "ErrorLevel", PropKind::Int, [this] { return m_level; },
            [this](const QVariant &v) { SetErrorLevel(v.toInt()); }, true);
}

// The frame is not listed, so the frame width that SetLineWidth derives is not saved for a line;
// what the file keeps is LineWidth from the shared part.
void TKorvaneLineView::properties(Props &p)
{
    viewProps(p);
    p.field("StretchMode", PropKind::Enum, StretchMode, StretchMode != 0, &kStretchModes);
    p.field("DotLineFlag", PropKind::Bool, DotLineFlag, DotLineFlag);
}

// Returns a shape already in design mode, so the locks on moving and sizing apply from the start.
// The shape is a position in kShapes: 2 is skEllipse. If an owner is given, it owns the result.
TKorvaneShapeView *TKorvaneShapeView::CreateForDesign(TfrxComponent *owner, int shape)
{
    auto *s = new TKorvaneShapeView(owner);
    s->DesignMode = true;
    s->Shape = shape;
    return s;
}

void TKorvaneShapeView::properties(Props &p)
{
    viewProps(p);
    p.field("BrushStyle", PropKind::Enum, BrushStyle, BrushStyle != 0, &kBrushStyles);
    p.field("Color", PropKind::Int, Color, Color != kColorNone);
    frameProps(p, Frame);
    p.field("Shape", PropKind::Enum, Shape, Shape != skRectangle, &kShapes);
    p.field("DotLineFlag", PropKind::Bool, DotLineFlag, DotLineFlag);
}

// ---- Picture --------------------------------------------------------------------------------

TKorvanePictureView::TKorvanePictureView(TfrxComponent *owner) : TfrxView(owner)
{
    // This class does not list the colour among its properties, so reading an element leaves it as
    // set here.
    Color = 0xFFFFFF;
}

void TKorvanePictureView::setSampleFolder(const QString &folder)
{
    g_sampleFolder = folder;
}

// Empty data removes the picture. Data that cannot be decoded throws before anything is changed,
// so the old picture stays.
void TKorvanePictureView::SetPictureData(const QByteArray &data)
{
    QImage img;
    if (!data.isEmpty() && !img.loadFromData(data))
        throw std::runtime_error("Invalid picture data");
    m_picture = img;
    // Runs the size rule again, since with auto size on the view has to take the measures of the
    // new image.
    SetAutoSize(m_autoSize);
}

// Encodes the image as BMP whatever format it was read from, so the bytes can differ from those
// passed to SetPictureData. Without a picture the result is empty.
QByteArray TKorvanePictureView::PictureData() const
{
    if (m_picture.isNull())
        return {};
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    m_picture.save(&b, "BMP");
    return out;
}

// Stores the angle and loads the sample image for it, which replaces the present picture: 450
// becomes 90 and loads goods2.bmp. An angle between the quarter turns is reduced further, 135 to
// 45, and the picture is left alone.
void TKorvanePictureView::SetRotation(int v)
{
    int r = v % 360;
    if (r % 90 != 0)
        r = r % 90;
    m_rotation = r;
    const char *file = r == 0 ? "goods1.bmp"
            : r == 90         ? "goods2.bmp"
            : r == 180        ? "goods3.bmp"
            : r == 270        ? "goods4.bmp"
                              : nullptr;
    if (!file)
        return;
    const QString path = QDir(g_sampleFolder).filePath(QString::fromLatin1(file));
    m_picture = QImage(path); // a missing sample empties the picture
    SetAutoSize(m_autoSize);
}

// Turning this on takes the image's size and resets the zoom to 1. The size is written straight to
// the fields, past the design-mode locks. Without a picture the old size stays; turning it off
// changes neither size nor zoom.
void TKorvanePictureView::SetAutoSize(bool v)
{
    m_autoSize = v;
    if (v && !m_picture.isNull()) {
        m_width = m_picture.width();
        m_height = m_picture.height();
    }
    if (v)
        m_zoom = 1;
}

// A zoom of 1 and auto size go together: 1 turns auto size on, any other value turns it off and is
// kept as the zoom.
void TKorvanePictureView::SetZoomRate(int v)
{
    m_zoom = v;
    SetAutoSize(v == 1);
}

void TKorvanePictureView::properties(Props &p)
{
    // Width and Height come from this shared part and are set first. If AutoSize and picture data
    // follow, the image's own size replaces them.
    viewProps(p);
    p.add(
            "AutoSize", PropKind::Bool, [this] { return m_autoSize; },
            [this](const QVariant &v) { SetAutoSize(v.toBool()); }, m_autoSize);
    p.field("Center", PropKind::Bool, Center, Center);
    frameProps(p, Frame);
    p.field("KeepAspectRatio", PropKind::Bool, KeepAspectRatio, !KeepAspectRatio);
    p.add(
            "Picture.PropData", PropKind::Data, [this] { return PictureData(); },
            [this](const QVariant &v) { SetPictureData(v.toByteArray()); }, !m_picture.isNull());
    p.field("Stretched", PropKind::Bool, Stretched, Stretched);
    p.add(
            "Rotation", PropKind::Int, [this] { return m_rotation; },
            [this](const QVariant &v) { SetRotation(v.toInt()); }, m_rotation != 0);
    p.field("HAlign", PropKind::Enum, HAlign, HAlign != 0, &kHAligns);
    p.field("VAlign", PropKind::Enum, VAlign, VAlign != 0, &kVAligns);
    p.field("PicNo", PropKind::Int, PicNo, PicNo != 0);
    p.field("PicType", PropKind::Int, PicType, PicType != 0);
    p.add(
            "ZoomRate", PropKind::Int, [this] { return m_zoom; },
            [this](const QVariant &v) { SetZoomRate(v.toInt()); }, m_zoom != 1);
    p.field("ScaleReverseDisp", PropKind::Bool, ScaleReverseDisp, true);
}

// ---- Page -----------------------------------------------------------------------------------

TKorvaneLabelPage::TKorvaneLabelPage(TfrxComponent *owner) : TfrxComponent(owner)
{
    Background.Color = kColorNone;
    Background.KeepAspectRatio = false;
    UpdatePixelSize();
}

// The paper size in millimetres is the source and the pixel size is derived from it, so code that
// changes the paper fields has to call this afterwards.
void TKorvaneLabelPage::UpdatePixelSize()
{
    SetWidth(convert::pagePixels(m_paperWidth));
    SetHeight(convert::pagePixels(m_paperHeight));
}

// A width set directly no longer belongs to a listed size, so the code becomes 256, which lies
// outside the 1 to 13 that SetPaperSize turns into measures.
void TKorvaneLabelPage::SetPaperWidth(int mm)
{
    m_paperWidth = mm;
    m_paperSize = 256;
    UpdatePixelSize();
}

void TKorvaneLabelPage::SetPaperHeight(int mm)
{
    m_paperHeight = mm;
    m_paperSize = 256;
    UpdatePixelSize();
}

void TKorvaneLabelPage::SetPaperSize(int code)
{
    m_paperSize = code;
    if (code >= 1 && code <= 13) {
        m_paperWidth = 54;
        // Codes 1 to 13 mean 54 mm wide paper in steps of 5 mm: code 1 is 40 mm high, code 13 is
        // 100 mm. In landscape the sides are swapped, so code 3 gives 50 by 54. Other codes are
        // stored without touching the measures.
        m_paperHeight = 35 + 5 * code;
        if (m_orientation == 1)
            std::swap(m_paperWidth, m_paperHeight);
        UpdatePixelSize();
    }
}

// A change swaps the paper sides and turns the margins with the sheet. Left 1, top 2, right 3,
// bottom 4 become left 2, top 3, right 4, bottom 1 in landscape, and going back restores them.
// Setting the present value again changes nothing.
void TKorvaneLabelPage::SetOrientation(int v)
{
    if (v != m_orientation) {
        std::swap(m_paperWidth, m_paperHeight);
        // Copies are needed because each margin is overwritten while another still has to be
        // derived from its old value.
        const double l = LeftMargin, r = RightMargin, t = TopMargin, b = BottomMargin;
        if (v == 1) {
            LeftMargin = t, RightMargin = b, TopMargin = r, BottomMargin = l;
        } else {
            LeftMargin = b, RightMargin = t, TopMargin = l, BottomMargin = r;
        }
        UpdatePixelSize();
    }
    m_orientation = v;
}

// Splits the width between the margins evenly: 56 mm without margins in 4 columns gives a width of
// 14 and the positions 0, 14, 28 and 42. A count of 0 empties the positions and keeps the last
// column width.
void TKorvaneLabelPage::SetColumns(int count)
{
    m_columns = count;
    ColumnPositions.clear();
    if (count > 0) {
        ColumnWidth = (m_paperWidth - LeftMargin - RightMargin) / count;
        for (int i = 0; i < count; ++i)
            ColumnPositions << QString::number(i * ColumnWidth, 'g', 15);
    }
}

void TKorvaneLabelPage::ResetToDefaults()
{
    LeftMargin = RightMargin = TopMargin = BottomMargin = 0;
    m_paperSize = 256;
    m_paperWidth = 56;
    m_paperHeight = 40;
    // Set directly, because SetOrientation would swap the measures just assigned.
    m_orientation = 0;
    UpdatePixelSize();
}

// Narrows the page to the area between the margins for the time of the alignment, so right-aligned
// and centred children go by that width. The last call brings the full pixel width back.
void TKorvaneLabelPage::ApplyAlign()
{
    SetWidth((m_paperWidth - LeftMargin - RightMargin) * convert::kPixelsPerMm);
    TfrxComponent::ApplyAlign();
    UpdatePixelSize();
}

void TKorvaneLabelPage::properties(Props &p)
{
    TfrxComponent::properties(p);
    // A font change on the page reaches the children that follow their parent's font.
    fontProps(p, "Font.", Font, [this] { ApplyFontChange(); });
    p.field("Visible", PropKind::Bool, Visible, !Visible);
    // Read ahead of paper size and margins. SetOrientation swaps those, and the stored values that
    // follow then replace the swapped ones.
    p.add(
            "Orientation", PropKind::Enum, [this] { return m_orientation; },
            [this](const QVariant &v) { SetOrientation(v.toInt()); }, m_orientation != 0,
            &kOrientations);
    p.add(
            "PaperWidth", PropKind::Int, [this] { return m_paperWidth; },
            [this](const QVariant &v) { SetPaperWidth(v.toInt()); }, true);
    p.add(
            "PaperHeight", PropKind::Int, [this] { return m_paperHeight; },
            [this](const QVariant &v) { SetPaperHeight(v.toInt()); }, true);
    // Must come after width and height, because their setters reset the code to 256. A code from 1
    // to 13 then sets both measures again, while 256 leaves them as read.
    p.add(
            "PaperSize", PropKind::Int, [this] { return m_paperSize; },
            [this](const QVariant &v) { SetPaperSize(v.toInt()); }, true);
    p.field("LabelDesc", PropKind::Text, LabelDesc, !LabelDesc.isEmpty());
    p.field("LabelNo", PropKind::Int, LabelNo, true);
    p.field("LabelDirection", PropKind::Int, LabelDirection, true);
    p.field("LeftMargin", PropKind::Float, LeftMargin, true);
    p.field("RightMargin", PropKind::Float, RightMargin, true);
    p.field("TopMargin", PropKind::Float, TopMargin, true);
    p.field("BottomMargin", PropKind::Float, BottomMargin, true);
    p.field("MirrorMargins", PropKind::Bool, MirrorMargins, MirrorMargins);
    // Sets the count without SetColumns, since the column width and positions have entries of
    // their own and must not be recalculated on reading.
    p.add(
            "Columns", PropKind::Int, [this] { return m_columns; },
            [this](const QVariant &v) { m_columns = v.toInt(); }, m_columns != 0);
    p.field("ColumnWidth", PropKind::Float, ColumnWidth, true);
    p.field("ColumnPositions.Text", PropKind::Lines, ColumnPositions, true);
    p.field("Bin", PropKind::Int, Bin, Bin != 7);
    p.field("BinOtherPages", PropKind::Int, BinOtherPages, BinOtherPages != 7);
    // The picture, the Color entry and the frame entries all belong to Background; the page has no
    // separate fields for them here.
    p.add(
            "BackPicture.PropData", PropKind::Data, [this] { return Background.PictureData(); },
            [this](const QVariant &v) { Background.SetPictureData(v.toByteArray()); },
            !Background.Picture().isNull());
    p.field("Color", PropKind::Int, Background.Color, Background.Color != kColorNone);
    p.field("Duplex", PropKind::Enum, Duplex, Duplex != 0, &kDuplex);
    frameProps(p, Background.Frame);
    p.field("LargeDesignHeight", PropKind::Bool, LargeDesignHeight, LargeDesignHeight);
    p.field("OutlineText", PropKind::Text, OutlineText, !OutlineText.isEmpty());
    p.field("PrintIfEmpty", PropKind::Bool, PrintIfEmpty, !PrintIfEmpty);
    p.field("PrintOnPreviousPage", PropKind::Bool, PrintOnPreviousPage, PrintOnPreviousPage);
    p.field("TitleBeforeHeader", PropKind::Bool, TitleBeforeHeader, !TitleBeforeHeader);
    p.field("HGuides.Text", PropKind::Lines, HGuides, true);
    p.field("VGuides.Text", PropKind::Lines, VGuides, true);
    p.field("OnAfterPrint", PropKind::Text, OnAfterPrint, !OnAfterPrint.isEmpty());
    p.field("OnBeforePrint", PropKind::Text, OnBeforePrint, !OnBeforePrint.isEmpty());
    p.field("OnManualBuild", PropKind::Text, OnManualBuild, !OnManualBuild.isEmpty());
}

// ---- Document -------------------------------------------------------------------------------

double nowAsDays()
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Counts days since 30 December 1899 with the time of day as the fraction, so noon on 1
    // January 1900 is 2.5. The divisor is the number of milliseconds in a day.
    return static_cast<double>(epoch.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
}

TKorvaneLabel::TKorvaneLabel()
{
    SetName(QStringLiteral("KorvaneLabel"));
    ClearLabel();
}

// Resets what belongs to a label: the objects, print and label options, and the four engine and
// preview values that loadLabelText also takes from the text. The other engine and preview
// settings stay for the next label. The file name is not touched.
void TKorvaneLabel::ClearLabel()
{
    Clear();
    engineOptions.ConvertNulls = true;
    engineOptions.DoublePass = false;
    previewOptions.OutlineVisible = false;
    previewOptions.OutlineWidth = 120;
    printOptions = PrintOptions();
    labelOptions = LabelOptions();
    labelOptions.CreateDate = labelOptions.LastChange = nowAsDays();
}

// An index outside the list throws. A child that is not a page gives null, so the result needs a
// check when other objects may lie directly under the document.
TKorvaneLabelPage *TKorvaneLabel::Page(int i) const
{
    return dynamic_cast<TKorvaneLabelPage *>(Objects().at(static_cast<std::size_t>(i)));
}

// Deletes all earlier objects, so pointers to old pages are invalid afterwards. The document owns
// the page returned.
TKorvaneLabelPage *TKorvaneLabel::NewLabel()
{
    ClearLabel();
    auto *page = new TKorvaneLabelPage(this);
    page->ResetToDefaults();
    page->SetName(QStringLiteral("Label1"));
    return page;
}

void TKorvaneLabel::properties(Props &p)
{
    TfrxComponent::properties(p);
    // These entries are read like any other, but a load then puts the former engine options back,
    // apart from ConvertNulls and DoublePass.
    EngineOptions &e = engineOptions;
    p.field("EngineOptions.ConvertNulls", PropKind::Bool, e.ConvertNulls, !e.ConvertNulls);
    p.field("EngineOptions.DoublePass", PropKind::Bool, e.DoublePass, e.DoublePass);
    p.field("EngineOptions.MaxMemSize", PropKind::Int, e.MaxMemSize, e.MaxMemSize != 10);
    p.field("EngineOptions.PrintIfEmpty", PropKind::Bool, e.PrintIfEmpty, !e.PrintIfEmpty);
    p.field("EngineOptions.SilentMode", PropKind::Bool, e.SilentMode, e.SilentMode);
    p.field("EngineOptions.TempDir", PropKind::Text, e.TempDir, !e.TempDir.isEmpty());
    p.field("EngineOptions.UseFileCache", PropKind::Bool, e.UseFileCache, e.UseFileCache);
    // Written with the document, yet a load ends with the value the document had before; the same
    // holds for ShowProgress.
    p.field("OldStyleProgress", PropKind::Bool, OldStyleProgress, OldStyleProgress);
    // After a load only OutlineVisible and OutlineWidth keep the values read from the text.
    PreviewOptions &v = previewOptions;
    p.field("PreviewOptions.AllowEdit", PropKind::Bool, v.AllowEdit, !v.AllowEdit);
    p.field("PreviewOptions.Buttons", PropKind::Int, v.Buttons, true);
    p.field("PreviewOptions.DoubleBuffered", PropKind::Bool, v.DoubleBuffered, !v.DoubleBuffered);
    p.field("PreviewOptions.Maximized", PropKind::Bool, v.Maximized, !v.Maximized);
    p.field("PreviewOptions.MDIChild", PropKind::Bool, v.MDIChild, v.MDIChild);
    p.field("PreviewOptions.Modal", PropKind::Bool, v.Modal, !v.Modal);
    p.field("PreviewOptions.OutlineVisible", PropKind::Bool, v.OutlineVisible, v.OutlineVisible);
    p.field("PreviewOptions.OutlineWidth", PropKind::Int, v.OutlineWidth, v.OutlineWidth != 120);
    p.field("PreviewOptions.ShowCaptions", PropKind::Bool, v.ShowCaptions, v.ShowCaptions);
    p.field("PreviewOptions.Zoom", PropKind::Float, v.Zoom, true);
    p.field("PreviewOptions.ZoomMode", PropKind::Enum, v.ZoomMode, v.ZoomMode != 0, &kZoomModes);
    // Print options and the label options below are taken from the text as they stand and are not
    // put back after a load.
    PrintOptions &o = printOptions;
    p.field("PrintOptions.Copies", PropKind::Int, o.Copies, o.Copies != 1);
    p.field("PrintOptions.Collate", PropKind::Bool, o.Collate, !o.Collate);
    p.field("PrintOptions.PageNumbers", PropKind::Text, o.PageNumbers, !o.PageNumbers.isEmpty());
    p.field("PrintOptions.Printer", PropKind::Text, o.Printer, !o.Printer.isEmpty());
    p.field("PrintOptions.PrintPages", PropKind::Enum, o.PrintPages, o.PrintPages != 0,
            &kPrintPages);
    p.field("PrintOptions.ShowDialog", PropKind::Bool, o.ShowDialog, !o.ShowDialog);
    LabelOptions &l = labelOptions;
    p.field("LabelOptions.Author", PropKind::Text, l.Author, !l.Author.isEmpty());
    p.field("LabelOptions.Compressed", PropKind::Bool, l.Compressed, l.Compressed);
    // Both dates are day counts as from nowAsDays() and are stored in every case. Saving does not
    // update LastChange here; the caller has to set it.
    p.field("LabelOptions.CreateDate", PropKind::Float, l.CreateDate, true);
    p.field("LabelOptions.Description.Text", PropKind::Lines, l.Description, true);
    p.field("LabelOptions.InitString", PropKind::Text, l.InitString, !l.InitString.isEmpty());
    p.field("LabelOptions.Name", PropKind::Text, l.Name, !l.Name.isEmpty());
    p.field("LabelOptions.LastChange", PropKind::Float, l.LastChange, true);
    // Handled as plain bytes: unlike a picture view's data, these are not decoded or checked as an
    // image on reading.
    p.field("LabelOptions.Picture.PropData", PropKind::Data, l.Picture, !l.Picture.isEmpty());
    p.field("LabelOptions.VersionBuild", PropKind::Text, l.VersionBuild, !l.VersionBuild.isEmpty());
    p.field("LabelOptions.VersionMajor", PropKind::Text, l.VersionMajor, !l.VersionMajor.isEmpty());
    p.field("LabelOptions.VersionMinor", PropKind::Text, l.VersionMinor, !l.VersionMinor.isEmpty());
    p.field("LabelOptions.VersionRelease", PropKind::Text, l.VersionRelease,
            !l.VersionRelease.isEmpty());
    p.field("ShowProgress", PropKind::Bool, ShowProgress, !ShowProgress);
    p.field("OnStartKorvaneLabel", PropKind::Text, OnStartKorvaneLabel,
            !OnStartKorvaneLabel.isEmpty());
    p.field("OnStopKorvaneLabel", PropKind::Text, OnStopKorvaneLabel,
            !OnStopKorvaneLabel.isEmpty());
}

} // namespace labeldesign::model
