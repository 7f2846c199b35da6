/*
 * Turns the properties that label objects declare into named, typed rows, and converts their
 * values between stored form and the text the user sees. PropertyRowsOf picks and sorts the rows
 * of one object; the TfrxPropertyList constructor keeps those that all its objects share. Reading
 * takes the first object's value, while SetValue and SetLines check the input and pass it to
 * writeAll, which writes to every object. Positions are stored in pixels and paper sizes in
 * millimetres, so each has its own pair of unit conversions. The list does not report changes
 * itself; that is left to the caller.
 */
#include "labeldesign/ui/PropertyList.h"

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/DesignerState.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace labeldesign::ui {

using namespace model;

namespace {

// The label classes offer only these properties; any other class offers all of its own.
const QStringList kLabelProperties{ "Align",
                                    "HAlign",
                                    "VAlign",
                                    "Left",
                                    "Top",
                                    "Width",
                                    "Height",
                                    "LineWidth",
                                    "Memo",
                                    "WordBreak",
                                    "WordWrap",
                                    "DotLineFlag",
                                    "PaperWidth",
                                    "PaperHeight",
                                    "ScaleFontSize",
                                    "ScaleFontBold",
                                    "ScaleFontNarrowFlag",
                                    "ScaleFontStrikeOut",
                                    "ScaleFontReverseDisp",
                                    "ScaleFontAutoFill",
                                    "BarcodeNo",
                                    "ErrorLevel",
                                    "ZoomRate" };
// Class names listed here are held to kLabelProperties. A new label class that is missing from
// this list would show all of its properties.
const QStringList kLabelClasses{ "TKorvaneMemoView",  "TKorvaneLineView", "TKorvanePictureView",
                                 "TKorvaneShapeView", "TKorvaneBarcode",  "TKorvaneLabelPage",
                                 "TKorvaneLabel" };

// The text lines are written as "Memo.Text" in the file but offered as the Memo row.
QString rowName(const QString &propName)
{
    return propName == QLatin1String("Memo.Text") ? QStringLiteral("Memo") : propName;
}

// Ignores case, unlike the lookups in the two lists above, which need the exact spelling.
bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

double horizontalFactor(int unit)
{
    // pixels per unit
    switch (unit) {
    // Lengths are based on 96 pixels to the inch, so a millimetre is 96 / 25.4, about 3.78 pixels.
    // A character is 9.6 pixels wide; units not listed count as pixels.
    case 0:
        return 96.0 / 25.4;
    case 1:
        return 96.0 / 2.54;
    case 2:
        return 96.0;
    case 4:
        return 9.6;
    default:
        return 1.0;
    }
}

double pixelsPerUnit(int unit, bool vertical)
{
    // Only the character unit differs by direction: a character is 17 pixels high but 9.6 wide.
    return unit == 4 && vertical ? 17.0 : horizontalFactor(unit);
}

} // namespace

// The inverse of UnitToPixels; the factors here and in pixelsPerUnit must be changed together, or
// a value would shift each time it is shown and entered again. 96 pixels give 25.4 mm, 2.54 cm, 1
// inch or 10 characters across.
double PixelsToUnit(double pixels, int unit, bool vertical)
{
    switch (unit) {
    case 0:
        return pixels * 25.4 / 96;
    case 1:
        return pixels * 2.54 / 96;
    case 2:
        return pixels / 96;
    case 4:
        return pixels / (vertical ? 17.0 : 9.6);
    default:
        return pixels;
    }
}

double UnitToPixels(double value, int unit, bool vertical)
{
    return value * pixelsPerUnit(unit, vertical);
}

// For paper sizes, which are stored in millimetres. Characters and pixels go by way of 96 pixels
// to the inch: 25.4 mm are 96 pixels, and so 10 characters across.
double MillimetresToUnit(double mm, int unit, bool vertical)
{
    switch (unit) {
    case 0:
        return mm;
    case 1:
        return mm / 10;
    case 2:
        return mm / 25.4;
    case 4:
        return mm * 96 / 25.4 / (vertical ? 17.0 : 9.6);
    default:
        return mm * 96 / 25.4;
    }
}

// Undoes MillimetresToUnit with the same factors: 10 characters across are 96 pixels, which is
// 25.4 mm.
double UnitToMillimetres(double value, int unit, bool vertical)
{
    switch (unit) {
    case 0:
        return value;
    case 1:
        return value * 10;
    case 2:
        return value * 25.4;
    case 4:
        return value * (vertical ? 17.0 : 9.6) * 25.4 / 96;
    default:
        return value * 25.4 / 96;
    }
}

QString FormatUnitValue(double value)
{
    // Conversions through 25.4 leave traces far below the shown digits; they must not turn a
    // whole number into "2.00".
    const double whole = std::round(value);
    // A value within a billionth of a whole number is shown without decimals, so 2.0000000001
    // gives "2"; others go to FormatFixed with two places.
    if (std::fabs(value - whole) < 1e-9)
        return QString::number(static_cast<long long>(whole));
    return FormatFixed(static_cast<long double>(value), 2);
}

bool ParseUnitValue(const QString &text, double *value)
{
    QString t = text.trimmed();
    // Comma and point both serve as the decimal mark, so "12,5" and "12.5" are equal. A grouped
    // number such as "1,234.5" ends up with two points and is refused.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // On failure the caller's number stays untouched; a null pointer just tests the text.
    if (ok && value)
        *value = v;
    return ok;
}

std::vector<TfrxPropertyItem> PropertyRowsOf(TfrxComponent &obj)
{
    Props props;
    obj.properties(props);
    const QString cls = obj.className();
    const bool labelClass = kLabelClasses.contains(cls);
    const bool page = cls == QLatin1String("TKorvaneLabelPage");

    std::vector<TfrxPropertyItem> rows;
    for (const PropRef &ref : props.list) {
        const QString name = rowName(ref.name);
        if (labelClass && !kLabelProperties.contains(name))
            continue;
        // The barcode's line width is held back although the name is in the common list, which the
        // other label classes need.
        if (cls == QLatin1String("TKorvaneBarcode") && name == QLatin1String("LineWidth"))
            continue;
        // The first property of a name wins. Different stored names can meet here, since rowName
        // turns "Memo.Text" into "Memo".
        if (std::any_of(rows.begin(), rows.end(),
                        [&](const TfrxPropertyItem &r) { return r.Name == name; }))
            continue;
        TfrxPropertyItem row;
        row.Name = name;
        row.Kind = ref.kind;
        // Chosen by name before the kind is looked at, so these rows are converted to the user's
        // unit whatever number type they declare.
        if (isOneOf(name, { "Left", "Top", "Width", "Height" })) {
            row.Editor = TfrxEditorKind::Position;
            row.Vertical = isOneOf(name, { "Top", "Height" });
        } else if (page && isOneOf(name, { "PaperWidth", "PaperHeight" })) {
            // Paper sizes get the millimetre conversion on the label page only; on another class
            // the same names are edited by their declared kind.
            row.Editor = TfrxEditorKind::PaperSize;
            row.Vertical = isOneOf(name, { "PaperHeight" });
        } else {
            switch (ref.kind) {
            case PropKind::Int:
                row.Editor = TfrxEditorKind::Integer;
                break;
            case PropKind::Bool:
                row.Editor = TfrxEditorKind::Boolean;
                row.Values = { QStringLiteral("False"), QStringLiteral("True") };
                break;
            case PropKind::Enum:
                row.Editor = TfrxEditorKind::Enumeration;
                // Without names the row has no value list, so a double click cannot step through
                // it.
                if (ref.enumNames)
                    row.Values = *ref.enumNames;
                // Sorts the row's own copy, for display and stepping. A position in Values is
                // therefore not the stored number; that is always looked up in enumNames.
                std::sort(row.Values.begin(), row.Values.end(),
                          [](const QString &a, const QString &b) {
                              return a.compare(b, Qt::CaseInsensitive) < 0;
                          });
                break;
            case PropKind::Float:
                row.Editor = TfrxEditorKind::Number;
                break;
            case PropKind::Text:
                row.Editor = TfrxEditorKind::Text;
                break;
            case PropKind::Lines:
                row.Editor = TfrxEditorKind::Lines;
                // Keeps text lines out of a selection of several objects, so one element's text is
                // not written over the others'.
                row.MultiSelect = false;
                break;
            case PropKind::Data:
            case PropKind::Raw:
                row.Editor = TfrxEditorKind::ReadOnly;
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TfrxPropertyItem &a, const TfrxPropertyItem &b) {
                         return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                     });
    return rows;
}

TfrxPropertyList::TfrxPropertyList(std::vector<TfrxComponent *> objects, int unit) : m_unit(unit)
{
    for (TfrxComponent *obj : objects) {
        if (!obj)
            continue;
        // The references are kept with their object, so later reads and writes need not collect
        // them again. The object is held by plain pointer: the list must be rebuilt or dropped
        // before an object is deleted.
        auto props = std::make_shared<Props>();
        obj->properties(*props);
        m_objects.push_back({ obj, props });
    }
    // Without objects there are no rows either. The other methods rely on this: a row that is
    // found means m_objects.front() exists.
    if (m_objects.empty())
        return;
    m_rows = PropertyRowsOf(*m_objects.front().obj);
    // A single object returns before the filter below, which would remove its text lines.
    if (m_objects.size() == 1)
        return;
    // Several objects: only the rows every object offers with the same kind, and only those
    // whose editor can write to several objects at once.
    for (size_t i = 1; i < m_objects.size(); ++i) {
        const std::vector<TfrxPropertyItem> other = PropertyRowsOf(*m_objects[i].obj);
        std::erase_if(m_rows, [&](const TfrxPropertyItem &row) {
            if (!row.MultiSelect)
                return true;
            return std::none_of(other.begin(), other.end(), [&](const TfrxPropertyItem &o) {
                return o.Name == row.Name && o.Kind == row.Kind && o.MultiSelect;
            });
        });
    }
}

// The selection comes first, then the current page when nothing is selected; with neither, the
// list is empty and offers no rows.
TfrxPropertyList TfrxPropertyList::ForSelection(const TfrxDesignerState &state, int unit)
{
    if (!state.Selection.empty())
        return TfrxPropertyList(state.Selection, unit);
    if (state.CurrentPage())
        return TfrxPropertyList({ state.CurrentPage() }, unit);
    return TfrxPropertyList({}, unit);
}

QStringList TfrxPropertyList::Names() const
{
    QStringList out;
    for (const TfrxPropertyItem &row : m_rows)
        out << row.Name;
    return out;
}

const TfrxPropertyItem *TfrxPropertyList::Row(const QString &name) const
{
    for (const TfrxPropertyItem &row : m_rows)
        if (row.Name == name)
            return &row;
    return nullptr;
}

const PropRef *TfrxPropertyList::find(const Edited &e, const QString &name) const
{
    // Compares by row name, so "Memo" finds a property stored as "Memo.Text". Taking the first
    // match agrees with PropertyRowsOf, which also keeps the first of equal names.
    for (const PropRef &ref : e.props->list)
        if (rowName(ref.name) == name)
            return &ref;
    return nullptr;
}

QString TfrxPropertyList::Value(const QString &name) const
{
    const TfrxPropertyItem *row = Row(name);
    if (!row)
        return {};
    // With several objects the first one's value stands for all, even where the others differ.
    const PropRef *ref = find(m_objects.front(), name);
    if (!ref)
        return {};
    const QVariant v = ref->get();
    switch (row->Editor) {
    case TfrxEditorKind::Position:
        return FormatUnitValue(PixelsToUnit(v.toDouble(), m_unit, row->Vertical));
    case TfrxEditorKind::PaperSize:
        return FormatUnitValue(MillimetresToUnit(v.toDouble(), m_unit, row->Vertical));
    case TfrxEditorKind::Enumeration:
        // The stored number is an index into the declared names; one outside their range gives an
        // empty string.
        return ref->enumNames ? ref->enumNames->value(v.toInt()) : QString::number(v.toInt());
    case TfrxEditorKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TfrxEditorKind::Integer:
        return QString::number(v.toInt());
    case TfrxEditorKind::Number:
        return QString::number(v.toDouble());
    case TfrxEditorKind::Text:
        return v.toString();
    case TfrxEditorKind::Lines:
    case TfrxEditorKind::ReadOnly:
        // These rows show an empty cell; the text itself is read through Lines().
        return {};
    }
    return {};
}

void TfrxPropertyList::writeAll(const QString &name, const QVariant &value)
{
    for (const Edited &e : m_objects) {
        // The file reader restores the line width as stored; an edit goes through the setter
        // so the frame follows.
        if (name == QLatin1String("LineWidth"))
            if (auto *view = dynamic_cast<TfrxView *>(e.obj)) {
                view->SetLineWidth(value.toInt());
                continue;
            }
        // An object without this property is passed over while the others are still written.
        if (const PropRef *ref = find(e, name))
            ref->set(value);
    }
}

// The text is checked in full before writeAll is called, so a refusal leaves all the objects as
// they were. The error pointer may be null, which StepValue makes use of.
bool TfrxPropertyList::SetValue(const QString &name, const QString &text, QString *error)
{
    auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const TfrxPropertyItem *row = Row(name);
    if (!row)
        return refuse(InvalidValueText);
    double number = 0;
    switch (row->Editor) {
    case TfrxEditorKind::Position:
        if (!ParseUnitValue(text, &number))
            return refuse(InvalidFloatText.arg(text));
        writeAll(name, UnitToPixels(number, m_unit, row->Vertical));
        return true;
    case TfrxEditorKind::PaperSize:
        // Rounding can change what was typed: 4 inches are 101.6 mm, stored as 102, and come back
        // as about 4.02 inches.
        if (!ParseUnitValue(text, &number))
            return refuse(InvalidFloatText.arg(text));
        // Paper sizes are whole millimetres: the nearest one.
        writeAll(name,
                 static_cast<int>(std::lround(UnitToMillimetres(number, m_unit, row->Vertical))));
        return true;
    case TfrxEditorKind::Enumeration: {
        const PropRef *ref = find(m_objects.front(), name);
        int index = -1;
        // Searches the declared names, not the sorted Values, because the index found is the
        // number to be stored. Case and outer spaces are ignored; an unknown name leaves -1 and is
        // refused.
        if (ref && ref->enumNames)
            for (int i = 0; i < ref->enumNames->size(); ++i)
                if (ref->enumNames->at(i).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
                    index = i;
        if (index < 0)
            return refuse(InvalidValueText);
        writeAll(name, index);
        return true;
    }
    case TfrxEditorKind::Boolean: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            writeAll(name, true);
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            writeAll(name, false);
        else
            return refuse(InvalidValueText);
        return true;
    }
    case TfrxEditorKind::Integer: {
        bool ok = false;
        // Fractions, empty text and numbers too large for an int all fail here and are refused.
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return refuse(InvalidIntegerText.arg(text));
        writeAll(name, v);
        return true;
    }
    case TfrxEditorKind::Number: {
        bool ok = false;
        // Takes the point as decimal mark; the comma is not turned into one as it is for positions
        // and paper sizes.
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok)
            return refuse(InvalidFloatText.arg(text));
        writeAll(name, v);
        return true;
    }
    case TfrxEditorKind::Text:
        // Stored exactly as typed: spaces are kept, and empty text is accepted.
        writeAll(name, text);
        return true;
    case TfrxEditorKind::Lines:
    case TfrxEditorKind::ReadOnly:
        break;
    }
    return refuse(InvalidValueText);
}

bool TfrxPropertyList::StepValue(const QString &name)
{
    const TfrxPropertyItem *row = Row(name);
    if (!row || row->Values.isEmpty())
        return false;
    // Goes on to the next value and wraps at the end: from "True", at 1 of 2, the next is (1 + 1)
    // % 2 = 0, "False". A value not in the list gives -1 and so starts at the first entry.
    // Enumerations step in alphabetical order, as Values is sorted.
    const qsizetype at = row->Values.indexOf(Value(name));
    const QString next = row->Values.at((at + 1) % row->Values.size());
    return SetValue(name, next, nullptr);
}

QStringList TfrxPropertyList::Lines(const QString &name) const
{
    const TfrxPropertyItem *row = Row(name);
    if (!row || row->Editor != TfrxEditorKind::Lines)
        return {};
    const PropRef *ref = find(m_objects.front(), name);
    return ref ? ref->get().toStringList() : QStringList();
}

bool TfrxPropertyList::SetLines(const QString &name, const QStringList &lines)
{
    const TfrxPropertyItem *row = Row(name);
    if (!row || row->Editor != TfrxEditorKind::Lines)
        return false;
    // Reached with a single object only, since the constructor drops text-line rows for several.
    // The result is true even if the lines are the same as before.
    writeAll(name, lines);
    return true;
}

} // namespace labeldesign::ui
