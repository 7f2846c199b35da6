/*
 * Builds the printed keyboard as one flat list of named items. LayoutKeySheet adds four items for
 * each key and then the outline and the note; SetSheetKeyTexts later looks up the two text items
 * of a key by name and fills them, so both must format the names with the same patterns.
 * ComposeSheetText joins the parts of a text without touching a sheet.
 */
#include "layouts/data/KeySheet.h"

namespace layouts::data {

namespace {

// The pattern must hold exactly two %d, row first, because asprintf takes them on trust from the
// argument list.
QString keyName(const char *pattern, int row, int col)
{
    return QString::asprintf(pattern, row, col);
}

} // namespace

const SheetItem *KeySheet::find(const QString &name) const
{
    // The pointer returned leads into the vector, so it is good only until items are added or
    // removed.
    for (const SheetItem &item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

SheetItem *KeySheet::find(const QString &name)
{
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Casting the const away is allowed because the sheet itself is not const here.
    return const_cast<SheetItem *>(std::as_const(*this).find(name));
}

QString CutPromptText()
{
    return QStringLiteral("沿一圈虚线剪切并插入到Korvane电子秤的预置键区域！\n建议使用铜版纸！");
}

KeySheet LayoutKeySheet(int layers, double kw, double kh, double hg, double vg, int rows, int cols)
{
    KeySheet sheet;
    // Fewer than one layer counts as one, which keeps the division for the text height away from
    // zero.
    const int l = layers < 1 ? 1 : layers;
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= cols; ++j) {
            // Rows and columns count from 1 and a gap stands before each key: with keys 20 wide
            // and gaps of 2, column 3 starts at 20 * 2 + 2 * 3 = 46.
            const QRectF shape(kw * (j - 1) + hg * j, kh * (i - 1) + vg * i, kw, kh);
            sheet.items.push_back({ keyName("Shape%d_%d", i, j),
                                    SheetItem::KeyShape,
                                    shape,
                                    Qt::SolidLine,
                                    true,
                                    {},
                                    9 });
            // The divider at half height is added for one layer too, but hidden, so every key has
            // the same four items.
            sheet.items.push_back({ keyName("line%d_%d", i, j),
                                    SheetItem::Line,
                                    QRectF(shape.left(), shape.top() + kh / 2, kw, 0),
                                    Qt::DotLine,
                                    layers >= 2,
                                    {},
                                    9 });
            // The first text hangs from the top of the key and the second ends at its bottom. With
            // two layers they meet at the divider; with one layer both cover the whole key.
            const double textHeight = kh / l;
            sheet.items.push_back({ keyName("mem%d_%d_1", i, j),
                                    SheetItem::Text,
                                    QRectF(shape.left(), shape.top(), kw, textHeight),
                                    Qt::NoPen,
                                    true,
                                    {},
                                    9 });
            sheet.items.push_back(
                    { keyName("mem%d_%d_2", i, j),
                      SheetItem::Text,
                      QRectF(shape.left(), shape.bottom() - textHeight, kw, textHeight),
                      Qt::NoPen,
                      true,
                      {},
                      9 });
        }
    }
    // There is one gap more than there are keys: three columns of 20 with gaps of 2 give 60 + 8 =
    // 68.
    const double w = kw * cols + hg * (cols + 1);
    const double h = kh * rows + vg * (rows + 1);
    sheet.width = w;
    sheet.height = h;
    const auto line = [&](const char *name, QRectF r, Qt::PenStyle pen, bool visible = true) {
        sheet.items.push_back({ QLatin1String(name), SheetItem::Line, r, pen, visible, {}, 9 });
    };
    line("lineTop", QRectF(0, 0, w, 0), Qt::DotLine);
    line("lineLeft", QRectF(0, 0, 0, h), Qt::DotLine);
    line("lineRight", QRectF(w, 0, 0, h), Qt::DotLine);
    // The straight bottom edge is kept as a hidden item; the three lines after it draw the visible
    // lower edge.
    line("lineBottom", QRectF(0, h, w, 0), Qt::SolidLine, false);
    line("lineA", QRectF(0, h, 3, 3), Qt::DashDotLine);
    line("lineB", QRectF(3, h + 3, w - 6, 0), Qt::DotLine);
    // The negative height makes this line rise from (w - 3, h + 3) to the corner (w, h), mirroring
    // lineA, which falls from (0, h) to (3, h + 3).
    line("lineC", QRectF(w - 3, h + 3, 3, -3), Qt::DotLine);
    const double promptWidth = 83;
    sheet.items.push_back({ QStringLiteral("memCutPrompt"), SheetItem::Text,
                            QRectF((w - promptWidth) / 2, h + 10, promptWidth, 9), Qt::NoPen, true,
                            CutPromptText(), 10 });
    return sheet;
}

void SetSheetKeyTexts(KeySheet &sheet, int row, int col, const QString &text1, const QString &text2,
                      int fontSize)
{
    const QString names[2] = { keyName("mem%d_%d_1", row, col), keyName("mem%d_%d_2", row, col) };
    const QString texts[2] = { text1, text2 };
    for (int k = 0; k < 2; ++k) {
        // A row or column outside the sheet finds no item and is passed over silently.
        if (SheetItem *item = sheet.find(names[k])) {
            item->visible = true;
            item->text = texts[k];
            item->fontSize = fontSize;
        }
    }
}

QString ComposeSheetText(bool lineBreaks, int showType, const QString &value, const QString &desc,
                         const QString &prefix, const QString &suffix)
{
    const QString sep = lineBreaks ? QStringLiteral("\r\n") : QString();
    QString body;
    switch (showType) {
    case 1:
        body = value;
        break;
    case 2:
        body = value + sep + desc;
        break;
    case 3:
        body = desc + sep + value;
        break;
    default:
        body = desc;
        break;
    }
    // A break is set only beside a prefix or suffix that is not empty, so a missing one leaves no
    // blank line: prefix "A", body "B" and no suffix give "A", CR LF, "B".
    if (lineBreaks && !prefix.isEmpty() && !suffix.isEmpty())
        return prefix + sep + body + sep + suffix;
    if (lineBreaks && !prefix.isEmpty())
        return prefix + sep + body + suffix;
    if (lineBreaks && !suffix.isEmpty())
        return prefix + body + sep + suffix;
    return prefix + body + suffix;
}

} // namespace layouts::data
