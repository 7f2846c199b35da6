#pragma once
// The keyboard sheet: the keys of a preset-key file at their real size in millimetres, each with
// its layer texts, inside the outline the user cuts along (top and sides dotted, the bottom
// 3 mm lower with both corners bevelled) and the note below. A pure layout of named items in
// millimetres from the top-left corner of the printable area; painting is the screen's.

#include <QLineF>
#include <QRectF>
#include <QString>

#include <vector>

namespace layouts::data {

// Millimetres to screen pixels at 96 dots per inch, fraction kept.
constexpr double MmToPixels(double mm)
{
    return mm / 0.26458333333333334;
}

struct SheetItem
{
    enum Kind { KeyShape, Line, Text };
    QString name; // "Shape1_1", "line1_1", "mem1_1_1", "mem1_1_2", "lineTop", "memCutPrompt" …
    Kind kind = Line;
    QRectF mm; // lines run from the top-left corner by width and height (either may be < 0)
    Qt::PenStyle pen = Qt::SolidLine;
    bool visible = true;
    QString text;
    int fontSize = 9; // points
};

struct KeySheet
{
    std::vector<SheetItem> items;
    double width = 0; // of the keyboard outline, mm
    double height = 0;

    const SheetItem *find(const QString &name) const; // letter case ignored
    SheetItem *find(const QString &name);
};

// The note under the keyboard, two lines.
QString CutPromptText();

// Places the keys of a rows × cols keyboard of `layers` layers (key size and gaps in mm).
KeySheet LayoutKeySheet(int layers, double keyWidth, double keyHeight, double hGap, double vGap,
                        int rows, int cols);
// Puts the two layer texts of a key at the font size.
void SetSheetKeyTexts(KeySheet &sheet, int row, int col, const QString &text1, const QString &text2,
                      int fontSize);
// One layer's text; with lineBreaks, value, text, prefix and suffix stand on lines of their own.
QString ComposeSheetText(bool lineBreaks, int showType, const QString &value, const QString &desc,
                         const QString &prefix, const QString &suffix);

} // namespace layouts::data
