#pragma once
// The object inspector's rows, apart from any widget: which properties of the selected objects
// the inspector offers, how each value reads in the designer's measuring unit and how typed or
// chosen text is written back. The inspector widget only draws these rows; the designer reports
// every accepted edit through SetModified.

#include "labeldesign/model/LabelObjects.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace labeldesign::ui {

class TfrxDesignerState;

// How a row shows its value and takes new ones.
enum class TfrxEditorKind {
    Position, // Left, Top, Width, Height: pixels shown in the designer unit
    PaperSize, // PaperWidth, PaperHeight: whole millimetres shown in the designer unit
    Enumeration, // a name from a sorted drop-down list
    Boolean, // False / True
    Integer,
    Number,
    Text,
    Lines, // the text-lines dialog; the row itself shows nothing
    ReadOnly, // values kept as read (binary data and the like)
};

struct TfrxPropertyItem
{
    QString Name;
    TfrxEditorKind Editor = TfrxEditorKind::Text;
    model::PropKind Kind = model::PropKind::Text;
    bool Vertical = false; // Top, Height, PaperHeight
    QStringList Values; // the value list (sorted) of enumeration and Boolean rows
    bool MultiSelect = true;
};

// Conversions of the position and paper-size editors. unit: 0 millimetres, 1 centimetres,
// 2 inches, 3 pixels, 4 characters (9.6 pixels wide, 17 high).
double PixelsToUnit(double pixels, int unit, bool vertical);
double UnitToPixels(double value, int unit, bool vertical);
double MillimetresToUnit(double mm, int unit, bool vertical);
double UnitToMillimetres(double value, int unit, bool vertical);
// Whole numbers without decimals, any other value with two.
QString FormatUnitValue(double value);
// The trimmed text with "." or "," as the decimal separator; false when it is no number.
bool ParseUnitValue(const QString &text, double *value);

// The rows one object offers, before any multiple-selection filter, alphabetical with ASCII
// letters folded to one case.
std::vector<TfrxPropertyItem> PropertyRowsOf(model::TfrxComponent &obj);

class TfrxPropertyList
{
public:
    // The rows for the edited objects; the first object's values are the ones shown.
    TfrxPropertyList(std::vector<model::TfrxComponent *> objects, int unit);
    // What the inspector edits for the designer: the selection, or the current page when
    // nothing is selected.
    static TfrxPropertyList ForSelection(const TfrxDesignerState &state, int unit);

    const std::vector<TfrxPropertyItem> &Rows() const { return m_rows; }
    QStringList Names() const;
    const TfrxPropertyItem *Row(const QString &name) const;

    // The shown text of a row ("True"/"False" for Boolean rows, empty for Lines rows).
    QString Value(const QString &name) const;
    // Writes text to the property of every edited object. False with the refusal in *error when
    // the text does not fit the row; nothing changes then.
    bool SetValue(const QString &name, const QString &text, QString *error);
    // The double click of a row with a value list: the next entry, after the last the first.
    bool StepValue(const QString &name);
    // The Lines row's dialog reads and replaces these.
    QStringList Lines(const QString &name) const;
    bool SetLines(const QString &name, const QStringList &lines);

    static inline const QString InvalidValueText = QStringLiteral("Invalid property value");
    static inline const QString InvalidIntegerText =
            QStringLiteral("'%1' is not a valid integer value");
    static inline const QString InvalidFloatText =
            QStringLiteral("'%1' is not a valid floating point value");

private:
    struct Edited
    {
        model::TfrxComponent *obj;
        std::shared_ptr<model::Props> props;
    };
    const model::PropRef *find(const Edited &e, const QString &name) const;
    void writeAll(const QString &name, const QVariant &value);

    std::vector<Edited> m_objects;
    std::vector<TfrxPropertyItem> m_rows;
    int m_unit = 0;
};

} // namespace labeldesign::ui
