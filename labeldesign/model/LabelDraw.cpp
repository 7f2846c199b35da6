// Drawing of label objects on a QPainter: the design surface, previews and tests share it. What
// the scale prints is decided by the packet converter, not by this drawing.
#include "labeldesign/model/LabelObjects.h"

#include "labeldesign/convert/LabelUnits.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace labeldesign::model {

namespace {

int roundEven(double v)
{
    return static_cast<int>(convert::roundHalfEven(v));
}

// The lowest byte is red, so 0x000000FF is pure red. kColorNone has to be tested by the caller,
// because the masks would turn it into an ordinary colour.
QColor qcolor(int c)
{
    // Colours are stored as 0x00BBGGRR.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// libzint symbologies for the sample of each barcode type.
int zintSymbology(int barType)
{
    // Several types share BARCODE_EANX because libzint picks the EAN form from the number of
    // digits. Types 5 to 7 and numbers outside the list are shown as Code 128, so there is a
    // symbology for every input.
    switch (barType) {
    case 0:
        return BARCODE_C25INTER;
    case 1:
        return BARCODE_C25IND;
    case 2:
        return BARCODE_C25MATRIX;
    case 3:
        return BARCODE_CODE39;
    case 4:
        return BARCODE_EXCODE39;
    case 8:
        return BARCODE_CODE93;
    case 9:
        return BARCODE_CODE93;
    case 10:
        return BARCODE_MSI_PLESSEY;
    case 11:
        return BARCODE_POSTNET;
    case 12:
        return BARCODE_CODABAR;
    case 13:
        return BARCODE_EANX;
    case 14:
        return BARCODE_EANX;
    case 15:
        return BARCODE_UPCA;
    case 16:
    case 17:
        return BARCODE_UPCE;
    case 18:
    case 19:
        return BARCODE_EANX;
    case 20:
    case 21:
    case 22:
        return BARCODE_GS1_128;
    default:
        return BARCODE_CODE128;
    }
}

// The sample barcode as an image of module-wide bars, or a null image when libzint refuses it.
QImage barcodeSample(int barType, const QString &text, bool showText)
{
    zint_symbol *sym = ZBarcode_Create();
    if (!sym)
        return {};
    sym->symbology = zintSymbology(barType);
    sym->show_hrt = showText ? 1 : 0;
    sym->scale = 1;
    QByteArray data = text.toLatin1();
    // GS1-128 data needs an application identifier in brackets. The text is filled with zeros on
    // the left or cut to 13 characters, and a closing "0" brings it to the 14 digits of identifier
    // 01: "123" becomes "[01]00000000001230".
    if (barType >= 20)
        data = "[01]" + data.rightJustified(13, '0').left(13) + "0";
    QImage img;
    // Codes below ZINT_ERROR are success or warnings, and a warning still leaves a usable bitmap.
    if (ZBarcode_Encode_and_Buffer(sym, reinterpret_cast<const unsigned char *>(data.constData()),
                                   static_cast<int>(data.size()), 0)
                < ZINT_ERROR
        && sym->bitmap) {
        img = QImage(sym->bitmap_width, sym->bitmap_height, QImage::Format_RGB888);
        // Rows are copied one at a time because QImage pads each row to a multiple of 4 bytes
        // while libzint packs them: 101 pixels take 303 bytes there and 304 here.
        for (int y = 0; y < sym->bitmap_height; ++y)
            memcpy(img.scanLine(y),
                   sym->bitmap
                           + static_cast<std::size_t>(y)
                                   * static_cast<std::size_t>(sym->bitmap_width) * 3,
                   static_cast<std::size_t>(sym->bitmap_width) * 3);
    }
    // This frees the bitmap as well, so img must own its pixels by now. It runs after a refusal
    // too, where img is still null.
    ZBarcode_Delete(sym);
    return img;
}

// Lays the lines of a text out in a box of unscaled pixels: wrapped at the box width when asked,
// broken inside words only with WordBreak, each line LineSpacing pixels below the previous one,
// placed by the horizontal and vertical alignment. The caller's painter transform scales and
// turns the result into the scaled box, so wrapping never depends on the zoom.
class TextEngine
{
public:
    // The line height already contains the spacing; draw needs the spacing alone to take it off
    // below the last line. Both are unscaled pixels.
    TextEngine(const QFont &font, bool wordWrap, bool wordBreak, double lineSpacing)
        : m_font(font),
          m_wordWrap(wordWrap),
          m_wordBreak(wordBreak),
          m_lineHeight(QFontMetricsF(font).height() + lineSpacing),
          m_spacing(lineSpacing)
    {
    }

    double lineHeight() const { return m_lineHeight; }

    void layout(const QStringList &lines, double width, int hAlign)
    {
        // Each call replaces the earlier result, so one engine can first measure at a great width
        // and then lay out for the box.
        m_layouts.clear();
        m_count = 0;
        QTextOption option;
        option.setWrapMode(!m_wordWrap           ? QTextOption::NoWrap
                                   : m_wordBreak ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                 : QTextOption::WordWrap);
        option.setAlignment(hAlign == 1           ? Qt::AlignRight
                                    : hAlign == 2 ? Qt::AlignHCenter
                                    : hAlign == 3 ? Qt::AlignJustify
                                                  : Qt::AlignLeft);
        // Gaps and frame lines can be wider than a small box, which would make the width negative.
        width = std::max(width, 0.0);
        for (const QString &text : lines) {
            // A QTextLayout holds one paragraph, so each string gets its own. It cannot be copied,
            // hence the pointer.
            auto l = std::make_unique<QTextLayout>(text, m_font);
            l->setTextOption(option);
            l->beginLayout();
            for (QTextLine line = l->createLine(); line.isValid(); line = l->createLine()) {
                // The width has to be set before the next createLine, because it decides how much
                // text this line takes and where the next one starts.
                line.setLineWidth(width);
                // m_count runs on over all strings, so lines made by wrapping push the following
                // strings down.
                line.setPosition(QPointF(0, m_count * m_lineHeight));
                ++m_count;
            }
            l->endLayout();
            m_layouts.push_back(std::move(l));
        }
    }

    double widestLine() const
    {
        double w = 0;
        // naturalTextWidth is the space the text itself needs, not the width given to layout.
        // Before a layout, or without lines, the result is 0.
        for (const auto &l : m_layouts)
            for (int i = 0; i < l->lineCount(); ++i)
                w = std::max(w, l->lineAt(i).naturalTextWidth());
        return w;
    }

    // Draws at the painter's origin into a box of the given unscaled height.
    void draw(QPainter &c, double boxHeight, int vAlign) const
    {
        // The last line has no spacing below it. Three lines of height 20, of which 2 is spacing,
        // use 58; in a box of 100 they start at 42 when aligned to the bottom and at 21 when
        // centred. Text taller than the box gets a negative top in both cases and sticks out
        // above.
        const double used = m_count > 0 ? m_count * m_lineHeight - m_spacing : 0;
        const double top = vAlign == 1 ? boxHeight - used
                : vAlign == 2          ? (boxHeight - used) / 2
                                       : 0;
        for (const auto &l : m_layouts)
            l->draw(&c, QPointF(0, top));
    }

private:
    QFont m_font;
    bool m_wordWrap, m_wordBreak;
    double m_lineHeight, m_spacing;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    // Lines of all layouts together, not the number of strings.
    int m_count = 0;
};

} // namespace

void TfrxView::PrepareDraw(QPainter &, double sx, double sy, double ox, double oy)
{
    // The painting methods read the scale and the pixel coordinates set here, so this has to run
    // before them, and again whenever the position, size or scale changes.
    ScaleX = sx;
    ScaleY = sy;
    X = roundEven(AbsLeft() * sx + ox);
    Y = roundEven(AbsTop() * sy + oy);
    // The right and bottom edges are rounded as positions instead of adding a rounded size, so
    // elements that share an edge also share its pixel. Left 10.4 and width 10.4 give X 10, X1 21
    // and DX 11, although the width alone would round to 10.
    X1 = roundEven((AbsLeft() + Width()) * sx + ox);
    Y1 = roundEven((AbsTop() + Height()) * sy + oy);
    // The shadow lies within the element's own size: the body shrinks by the shadow's width and
    // PaintFrame draws into the strip that becomes free. DX and DY are taken afterwards and
    // measure the body alone.
    if (Frame.DropShadow) {
        X1 -= roundEven(Frame.ShadowWidth * sx);
        Y1 -= roundEven(Frame.ShadowWidth * sy);
    }
    DX = X1 - X;
    DY = Y1 - Y;
}

void TfrxView::PaintBackground(QPainter &c)
{
    if (Color != kColorNone)
        c.fillRect(QRect(X, Y, X1 - X, Y1 - Y), qcolor(Color));
    if (BrushStyle != 0) {
        static const Qt::BrushStyle hatch[] = { Qt::SolidPattern, Qt::NoBrush,
                                                Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern };
        // The outline takes the fill colour, so the pattern does not bring a border of its own;
        // that is left to PaintFrame.
        c.setPen(Color == kColorNone ? Qt::white : qcolor(Color));
        // The clamp keeps the index inside the table: a number above 7 uses the last pattern.
        c.setBrush(QBrush(qcolor(Frame.Color), hatch[std::clamp(BrushStyle, 0, 7)]));
        c.drawRect(QRect(X, Y, X1 + 1 - X, Y1 + 1 - Y));
        // The painter is shared with later steps, whose rectangles would otherwise be filled with
        // the pattern.
        c.setBrush(Qt::NoBrush);
    }
}

void TfrxView::StrokeLine(QPainter &c, int x, int y, int x1, int y1, int w)
{
    // Widths outside 1..5 are drawn one pixel wide.
    if (w < 1 || w > 5)
        w = 1;
    // The thickness comes from w parallel lines one pixel wide, moved across the main direction.
    // The caller's pen keeps its colour and dash style, but its width is 1 afterwards.
    const bool horizontal = std::abs(x1 - x) > std::abs(y1 - y);
    QPen pen = c.pen();
    pen.setWidth(1);
    c.setPen(pen);
    // The lines are spread around the given one: -1..1 for width 3, and -2..1 for width 4, so an
    // even width has its extra line on the upper or left side.
    for (int i = -(w / 2); i <= w - 1 - (w / 2); ++i) {
        if (horizontal)
            c.drawLine(x, y + i, x1, y1 + i);
        else
            c.drawLine(x + i, y, x1 + i, y1);
    }
}

void TfrxView::PaintFrame(QPainter &c)
{
    // The shadow comes before the early return below, so an element without frame lines still
    // casts one.
    if (Frame.DropShadow) {
        c.setPen(QPen(qcolor(Frame.ShadowColor)));
        const int s = roundEven(Frame.ShadowWidth * ScaleX);
        // The strip starts s below the top edge. Half of s is added because StrokeLine spreads
        // around its line: with s = 4 it covers X1 to X1 + 3, just the strip PrepareDraw left
        // free.
        StrokeLine(c, X1 + s / 2, Y + s, X1 + s / 2, Y1, s);
        const int t = roundEven(Frame.ShadowWidth * ScaleY);
        StrokeLine(c, X + t, Y1 + t / 2, X1 + t, Y1 + t / 2, t);
    }
    if (Frame.Typ == 0 || Frame.Color == kColorNone || Frame.Width == 0)
        return;
    enum { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };
    static const Qt::PenStyle dashes[] = { Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine };
    const int style = std::clamp(Frame.Style, 0, 5);
    const int w = LineWidth();
    // The bits of Typ are 1 left, 2 right, 4 top and 8 bottom.
    const bool left = Frame.Typ & 1, right = Frame.Typ & 2, top = Frame.Typ & 4,
               bottom = Frame.Typ & 8;
    c.save();
    // The gaps of every style but the plain one show the element's colour.
    if (style != fsSolid && Color != kColorNone) {
        c.setBackgroundMode(Qt::OpaqueMode);
        c.setBackground(qcolor(Color));
    } else {
        c.setBackgroundMode(Qt::TransparentMode);
    }
    if (style == fsDouble) {
        // Two lines w pixels outside and inside each side's line; the outer one runs on by w
        // where a neighbouring side is drawn, the inner one stops w short, so the outer lines
        // meet at the corners and the inner ones do too. The side's own line shows Color.
        const int tw = top ? w : 0, bw = bottom ? w : 0, lw = left ? w : 0, rw = right ? w : 0;
        struct Side
        {
            bool on;
            QLine outer, inner, middle;
        };
        // With w = 2 and only the left and top sides on, the left outer line runs from Y - 2 to Y1
        // and the inner one from Y + 2 to Y1: they are adjusted at the top corner and left alone
        // at the bottom.
        const Side sides[4] = { { left,
                                  { X - w, Y - tw, X - w, Y1 + bw },
                                  { X + w, Y + tw, X + w, Y1 - bw },
                                  { X, Y, X, Y1 } },
                                { right,
                                  { X1 + w, Y - tw, X1 + w, Y1 + bw },
                                  { X1 - w, Y + tw, X1 - w, Y1 - bw },
                                  { X1, Y, X1, Y1 } },
                                { top,
                                  { X - lw, Y - w, X1 + rw, Y - w },
                                  { X + lw, Y + w, X1 - rw, Y + w },
                                  { X, Y, X1, Y } },
                                { bottom,
                                  { X - lw, Y1 + w, X1 + rw, Y1 + w },
                                  { X + lw, Y1 - w, X1 - rw, Y1 - w },
                                  { X, Y1, X1, Y1 } } };
        for (const Side &side : sides) {
            if (!side.on)
                continue;
            // Without a colour the space between the two lines shows what lies behind the element.
            if (Color != kColorNone) {
                c.setPen(QPen(qcolor(Color), 1));
                StrokeLine(c, side.middle.x1(), side.middle.y1(), side.middle.x2(),
                           side.middle.y2(), w);
            }
            c.setPen(QPen(qcolor(Frame.Color), 1));
            StrokeLine(c, side.outer.x1(), side.outer.y1(), side.outer.x2(), side.outer.y2(), w);
            StrokeLine(c, side.inner.x1(), side.inner.y1(), side.inner.x2(), side.inner.y2(), w);
        }
        c.restore();
        return;
    }
    const bool solid = style == fsSolid;
    c.setBrush(Qt::NoBrush);
    // Qt measures dashes in pen widths, so a wide dashed pen would also stretch the pattern. Only
    // the solid style uses a pen of the full width; the others repeat a one-pixel line through
    // StrokeLine.
    c.setPen(QPen(qcolor(Frame.Color), solid ? w : 1, dashes[style]));
    // The order must follow the bits of Typ, because the loop tests bit i for line i.
    const QLine lines[4] = {
        { X, Y, X, Y1 }, { X1, Y, X1, Y1 }, { X, Y, X1, Y }, { X, Y1, X1 + (w == 1 ? 1 : 0), Y1 }
    };
    for (int i = 0; i < 4; ++i) {
        if (!(Frame.Typ & (1 << i)))
            continue;
        if (solid)
            c.drawLine(lines[i]);
        else
            StrokeLine(c, lines[i].x1(), lines[i].y1(), lines[i].x2(), lines[i].y2(), w);
    }
    c.restore();
}

void TfrxView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    // The coordinates come first, then the background, so that the frame lies on top of the fill.
    PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    PaintFrame(c);
}

double TKorvaneMemoView::LineHeight() const
{
    return TextEngine(Font.toQFont(), WordWrap, WordBreak, LineSpacing).lineHeight();
}

double TKorvaneMemoView::TextWidth() const
{
    TextEngine engine(Font.toQFont(), WordWrap, WordBreak, LineSpacing);
    // At this width ordinary text does not wrap, so the result is the width of the longest line in
    // unscaled pixels.
    engine.layout(Memo, 10000, 0);
    return engine.widestLine();
}

void TKorvaneMemoView::PrepareDraw(QPainter &c, double sx, double sy, double ox, double oy)
{
    TfrxView::PrepareDraw(c, sx, sy, ox, oy);
    // Inside the frame lines: half a (scaled) frame width on each side that has one.
    const int wl = (Frame.Typ & 1) ? roundEven((Frame.Width * sx - 1) / 2) : 0;
    // Left and top take off one pixel before halving, right and bottom do not: a frame of width 3
    // at scale 1 takes 1 pixel on the left and 2 on the right. The right and bottom edges get 1
    // back below.
    const int wr = (Frame.Typ & 2) ? roundEven(Frame.Width * sx / 2) : 0;
    const int wt = (Frame.Typ & 4) ? roundEven((Frame.Width * sy - 1) / 2) : 0;
    const int wb = (Frame.Typ & 8) ? roundEven(Frame.Width * sy / 2) : 0;
    const int gx = roundEven(GapX * sx), gy = roundEven(GapY * sy);
    int l = X + wl + gx, t = Y + wt + gy, r = X1 - wr - gx + 1;
    const int b = Y1 - wb - gy + 1;
    switch (m_rotation) {
    case 0:
        break;
    case 90:
        t -= 3;
        break;
    case 270:
        r += 10;
        break;
    // TextBox keeps the value of an earlier call here, which is why Draw switches a turn of 180 to
    // 0 before it calls this method.
    default:
        return; // no box is laid out for other turns
    }
    TextBox = QRect(l, t, r - l, b - t);
}

void TKorvaneMemoView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    const QFont font = Font.toQFont();
    TextEngine engine(font, WordWrap, WordBreak, LineSpacing);

    // Outside the designer, drawing changes the object itself: the width becomes that of the text
    // plus gaps, half a frame line for each side that has one, and the shadow.
    if (!DesignMode && AutoWidth) {
        engine.layout(Memo, 10000, 0);
        double w = engine.widestLine() + 2 * GapX;
        if (Frame.Typ & 1)
            w += Frame.Width / 2;
        if (Frame.Typ & 2)
            w += Frame.Width / 2;
        if (Frame.DropShadow)
            w += Frame.ShadowWidth;
        // The old values have to be read before SetWidth. Left 10 and width 50 shrinking to 30
        // gives Left 30 when aligned right, so the edge stays at 60, and Left 20 when centred.
        const double oldLeft = Left(), oldWidth = Width();
        SetWidth(w);
        if (HAlign == 1)
            SetLeft(oldLeft + oldWidth - Width()); // the right edge stays
        else if (HAlign == 2)
            SetLeft(oldLeft + (oldWidth - Width()) / 2); // the centre stays
        if (Parent())
            Parent()->ApplyAlign();
    }

    // The scaled box to draw into (a turn of 270 sits 4 pixels further left and 2 lower) and
    // the unscaled box the lines are laid out in. A turn of 180 is never made by the designer;
    // it is laid out like 0 and drawn upside down.
    const int rot = m_rotation;
    // PrepareDraw reads m_rotation, so it is changed for the two calls below and put back right
    // after them.
    const int layoutRot = rot == 180 ? 0 : rot;
    const int keepRot = m_rotation;
    m_rotation = layoutRot;
    PrepareDraw(c, sx, sy, rot == 270 ? ox - 4 : ox, rot == 270 ? oy + 2 : oy);
    const QRect scaled = TextBox;
    // This second call gives the box at scale 1 for the line layout, but it also overwrites X, Y,
    // X1, Y1 and the scale with unscaled values. TfrxView::Draw below computes them anew, and the
    // underlines rely on that; it also gets the plain offset, so the shift for 270 moves only the
    // text.
    PrepareDraw(c, 1, 1, 0, 0);
    const QRect box = TextBox;
    m_rotation = keepRot;

    TfrxView::Draw(c, sx, sy, ox, oy);

    if (Underlines && rot == 0 && Frame.Color != kColorNone) {
        // A rule under every line the box can hold, at multiples of the line height.
        c.setPen(QPen(qcolor(Frame.Color), 1));
        const double step = engine.lineHeight() * sy;
        // Without the test of step a scale of 0 would never reach Y1 and the loop would not end.
        // Each position is computed from k, so rounding does not add up from line to line.
        for (int k = 1; step > 0; ++k) {
            const double pos = Y + k * step;
            if (pos >= Y1)
                break;
            const int y = roundEven(pos);
            StrokeLine(c, X, y, X1, y, LineWidth());
        }
    }

    const bool turned = rot == 90 || rot == 270;
    // In a quarter turn the lines run along the height of the box: a box 100 wide and 40 high
    // wraps at 40, and VAlign then works across the 100.
    engine.layout(Memo, turned ? box.height() : box.width(), HAlign);
    c.save();
    c.setPen(qcolor(Font.Color));
    c.setFont(font);
    switch (rot) {
    case 90: // reads upwards
        // The origin moves to the corner where the turned text begins: bottom left here, top right
        // for 270, bottom right for 180. Scaling is set before the rotation, so sx still acts
        // along the width of the page and sy along its height when the text is turned.
        c.translate(scaled.left(), scaled.top() + scaled.height());
        c.scale(sx, sy);
        c.rotate(-90);
        break;
    case 270: // reads downwards
        c.translate(scaled.left() + scaled.width(), scaled.top());
        c.scale(sx, sy);
        c.rotate(90);
        break;
    case 180:
        c.translate(scaled.left() + scaled.width(), scaled.top() + scaled.height());
        c.scale(sx, sy);
        c.rotate(180);
        break;
    default:
        c.translate(scaled.topLeft());
        c.scale(sx, sy);
    }
    engine.draw(c, turned ? box.width() : box.height(), VAlign);
    c.restore();
}

void TKorvaneBarcode::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    Rotation %= 360;
    PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    const QImage sample = barcodeSample(BarType, Text, ShowText);
    // When libzint refuses the text, only the background and the frame are drawn.
    if (!sample.isNull() && DX > 0 && DY > 0) {
        c.save();
        c.fillRect(QRect(X, Y, DX, DY), Color == kColorNone ? QColor(Qt::white) : qcolor(Color));
        // With the origin in the middle of the box, the sample turns about its centre.
        c.translate(X + DX / 2.0, Y + DY / 2.0);
        // Qt turns clockwise for positive angles; the minus makes 90 read upwards, as in the text
        // element.
        c.rotate(-Rotation);
        const bool turned = Rotation == 90 || Rotation == 270;
        // The sides are swapped before the turn so that the sample fills the box after it: for DX
        // 120 and DY 40 at 90 degrees it is drawn 40 wide and 120 high.
        const double w = turned ? DY : DX, h = turned ? DX : DY;
        c.drawImage(QRectF(-w / 2, -h / 2, w, h), sample);
        c.restore();
    }
    PaintFrame(c);
}

void TKorvaneLineView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    PrepareDraw(c, sx, sy, ox, oy);
    if (Frame.Color == kColorNone || Frame.Width == 0)
        return;
    c.setBrush(Color == kColorNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(Color)));
    c.setPen(QPen(qcolor(Frame.Color), 1, DotLineFlag ? Qt::DotLine : Qt::SolidLine));
    // The line is the diagonal of the element from top left to bottom right, so a height of 0
    // gives a horizontal line and a width of 0 a vertical one.
    StrokeLine(c, X, Y, X1, Y1, LineWidth());
}

void TKorvaneShapeView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    PrepareDraw(c, sx, sy, ox, oy);
    QPen pen(qcolor(Frame.Color), LineWidth(), DotLineFlag ? Qt::DotLine : Qt::SolidLine);
    c.setPen(pen);
    // Kept as a function because a patterned shape is drawn twice with different brushes.
    auto outline = [&] {
        const QRect r(X, Y, X1 + 1 - X, Y1 + 1 - Y);
        switch (Shape) {
        case skRoundRectangle: {
            // The corner radius is a quarter of the shorter side: 80 by 40 pixels gives 10.
            const int k = std::min(DX, DY) / 4;
            c.drawRoundedRect(r, k, k);
            break;
        }
        case skEllipse:
            c.drawEllipse(r);
            break;
        case skTriangle: {
            const QPoint pts[4] = { { X1, Y1 }, { X, Y1 }, { X + DX / 2, Y }, { X1, Y1 } };
            c.drawPolygon(pts, 4);
            break;
        }
        case skDiamond: {
            const QPoint pts[4] = {
                { X + DX / 2, Y }, { X1, Y + DY / 2 }, { X + DX / 2, Y1 }, { X, Y + DY / 2 }
            };
            c.drawPolygon(pts, 4);
            break;
        }
        case skDiagonal1:
            // A diagonal has no area, so the brush has no effect on it.
            StrokeLine(c, X, Y1, X1, Y, LineWidth());
            break;
        case skDiagonal2:
            StrokeLine(c, X, Y, X1, Y1, LineWidth());
            break;
        default:
            c.drawRect(r);
        }
    };
    if (BrushStyle == 0) {
        c.setBrush(Color == kColorNone ? QBrush(Qt::NoBrush) : QBrush(qcolor(Color)));
        outline();
    } else {
        // A pattern brush leaves its gaps untouched, so the plain colour has to be laid down first
        // for them to show it.
        if (Color != kColorNone) {
            c.setBrush(qcolor(Color));
            outline();
        }
        static const Qt::BrushStyle hatch[] = { Qt::SolidPattern, Qt::NoBrush,
                                                Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern };
        c.setBrush(QBrush(qcolor(Frame.Color), hatch[std::clamp(BrushStyle, 0, 7)]));
        outline();
    }
    c.setBrush(Qt::NoBrush);
}

void TKorvanePictureView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    // The minimum of 50 is written into the element itself, and before PrepareDraw, so that the
    // coordinates already follow it.
    if (Width() < 50)
        SetWidth(50);
    if (Height() < 50)
        SetHeight(50);
    PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    QRect r(X, Y, DX, DY);
    if (!m_picture.isNull()) {
        if (Stretched) {
            if (KeepAspectRatio) {
                const double kx = static_cast<double>(DX) / m_picture.width();
                const double ky = static_cast<double>(DY) / m_picture.height();
                // The smaller factor decides, so that the whole picture fits. A picture of 200 by
                // 100 in a box of 100 by 100 has kx 0.5 and ky 1: the width stays and the bottom
                // edge moves to 50 below the top.
                if (kx < ky)
                    r.setBottom(r.top() + static_cast<int>(std::lround(m_picture.height() * kx)));
                else
                    r.setRight(r.left() + static_cast<int>(std::lround(m_picture.width() * ky)));
                if (Center)
                    r.translate((DX - r.width()) / 2, (DY - r.height()) / 2);
            }
        } else {
            const int w = static_cast<int>(std::lround(sx * m_picture.width()));
            const int h = static_cast<int>(std::lround(sy * m_picture.height()));
            // For a picture larger than the box the offsets are negative, so it sticks out evenly
            // on both sides.
            if (Center)
                r.translate((DX - w) / 2, (DY - h) / 2);
            r.setSize(QSize(w, h));
        }
        c.drawImage(r, m_picture);
    } else if (DesignMode) {
        // In the designer an empty picture element shows its description beside a small square, so
        // that it can be found; elsewhere nothing is drawn in its place.
        c.setPen(Qt::black);
        c.setFont(QFont(QStringLiteral("Arial"), 9));
        c.drawText(QRect(X + 20, Y + 3, DX - 20, DY - 3), Qt::AlignLeft | Qt::AlignTop,
                   description());
        c.drawRect(X + 1, Y + 2, 16, 16);
    }
    PaintFrame(c);
}

void TKorvaneLabelPage::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    const double k = convert::kPixelsPerMm;
    // The size is worked out again on each drawing, so a change of paper or margins needs no
    // further call.
    Background.SetWidth((m_paperWidth - LeftMargin - RightMargin) * k - 1);
    Background.SetHeight((m_paperHeight - TopMargin - BottomMargin) * k - 1);
    // The size above is unscaled, since Draw scales it, but an offset is added after scaling, so
    // the margins are multiplied by sx and sy here.
    Background.Draw(c, sx, sy, ox + LeftMargin * k * sx, oy + TopMargin * k * sy);
}

} // namespace labeldesign::model
