// Drawing of label objects on a QPainter: the design surface, previews and tests share it. What
// the scale prints is decided by the packet converter, not by this drawing.
#include "labeldesign/model/LabelObjects.h"

#include "labeldesign/convert/LabelUnits.h"

#include <zint.h>

#include <cmath>

namespace labelmodel {

namespace {

int roundEven(double v)
{
    return static_cast<int>(labelunits::roundHalfEven(v));
}

QColor qcolor(int c)
{
    // Colours are stored as 0x00BBGGRR.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// libzint symbologies for the sample of each barcode type.
int zintSymbology(int barType)
{
    switch (barType) {
    case 0: return BARCODE_C25INTER;
    case 1: return BARCODE_C25IND;
    case 2: return BARCODE_C25MATRIX;
    case 3: return BARCODE_CODE39;
    case 4: return BARCODE_EXCODE39;
    case 8: return BARCODE_CODE93;
    case 9: return BARCODE_CODE93;
    case 10: return BARCODE_MSI_PLESSEY;
    case 11: return BARCODE_POSTNET;
    case 12: return BARCODE_CODABAR;
    case 13: return BARCODE_EANX;
    case 14: return BARCODE_EANX;
    case 15: return BARCODE_UPCA;
    case 16: case 17: return BARCODE_UPCE;
    case 18: case 19: return BARCODE_EANX;
    case 20: case 21: case 22: return BARCODE_GS1_128;
    default: return BARCODE_CODE128;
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
    if (barType >= 20)
        data = "[01]" + data.rightJustified(13, '0').left(13) + "0";
    QImage img;
    if (ZBarcode_Encode_and_Buffer(sym, reinterpret_cast<const unsigned char *>(data.constData()),
                                   static_cast<int>(data.size()), 0) < ZINT_ERROR
        && sym->bitmap) {
        img = QImage(sym->bitmap_width, sym->bitmap_height, QImage::Format_RGB888);
        for (int y = 0; y < sym->bitmap_height; ++y)
            memcpy(img.scanLine(y), sym->bitmap + static_cast<std::size_t>(y) * static_cast<std::size_t>(sym->bitmap_width) * 3,
                   static_cast<std::size_t>(sym->bitmap_width) * 3);
    }
    ZBarcode_Delete(sym);
    return img;
}

} // namespace

void TfrxView::PrepareDraw(QPainter &, double sx, double sy, double ox, double oy)
{
    ScaleX = sx;
    ScaleY = sy;
    X = roundEven(AbsLeft() * sx + ox);
    Y = roundEven(AbsTop() * sy + oy);
    X1 = roundEven((AbsLeft() + Width()) * sx + ox);
    Y1 = roundEven((AbsTop() + Height()) * sy + oy);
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
        static const Qt::BrushStyle hatch[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
                                               Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                               Qt::CrossPattern, Qt::DiagCrossPattern};
        c.setPen(Color == kColorNone ? Qt::white : qcolor(Color));
        c.setBrush(QBrush(qcolor(Frame.Color), hatch[std::clamp(BrushStyle, 0, 7)]));
        c.drawRect(QRect(X, Y, X1 + 1 - X, Y1 + 1 - Y));
        c.setBrush(Qt::NoBrush);
    }
}

void TfrxView::StrokeLine(QPainter &c, int x, int y, int x1, int y1, int w)
{
    if (w < 1 || w > 5)
        w = 1;
    const bool horizontal = std::abs(x1 - x) > std::abs(y1 - y);
    QPen pen = c.pen();
    pen.setWidth(1);
    c.setPen(pen);
    for (int i = -(w / 2); i <= w - 1 - (w / 2); ++i) {
        if (horizontal)
            c.drawLine(x, y + i, x1, y1 + i);
        else
            c.drawLine(x + i, y, x1 + i, y1);
    }
}

void TfrxView::PaintFrame(QPainter &c)
{
    if (Frame.DropShadow) {
        c.setPen(QPen(qcolor(Frame.ShadowColor)));
        const int s = roundEven(Frame.ShadowWidth * ScaleX);
        StrokeLine(c, X1 + s / 2, Y + s, X1 + s / 2, Y1, s);
        const int t = roundEven(Frame.ShadowWidth * ScaleY);
        StrokeLine(c, X + t, Y1 + t / 2, X1 + t, Y1 + t / 2, t);
    }
    if (Frame.Typ == 0 || Frame.Color == kColorNone || Frame.Width == 0)
        return;
    static const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    const int style = std::clamp(Frame.Style, 0, 5);
    const bool solid = style == 0 || style == 5;
    c.setPen(QPen(qcolor(Frame.Color), solid ? LineWidth() : 1, dashes[style]));
    const QLine sides[4] = {{X, Y, X, Y1}, {X1, Y, X1, Y1}, {X, Y, X1, Y},
                            {X, Y1, X1 + (LineWidth() == 1 ? 1 : 0), Y1}};
    for (int i = 0; i < 4; ++i) {
        if (!(Frame.Typ & (1 << i)))
            continue;
        if (solid)
            c.drawLine(sides[i]);
        else
            StrokeLine(c, sides[i].x1(), sides[i].y1(), sides[i].x2(), sides[i].y2(), LineWidth());
    }
}

void TfrxView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    PaintFrame(c);
}

void TKorvaneMemoView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    if (m_rotation == 270)
        TfrxView::PrepareDraw(c, sx, sy, ox - 4, oy + 2);
    else
        TfrxView::PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    PaintFrame(c);
    QRect box(X, Y, X1 - X + 1, Y1 - Y + 1);
    if (m_rotation == 90)
        box.setTop(box.top() - 3);
    else if (m_rotation == 270)
        box.setRight(box.right() + 10);
    c.save();
    c.setPen(qcolor(Font.Color));
    c.setFont(Font.toQFont(sy));
    int flags = 0;
    flags |= HAlign == 1 ? Qt::AlignRight : HAlign == 2 ? Qt::AlignHCenter : HAlign == 3 ? Qt::AlignJustify : Qt::AlignLeft;
    flags |= VAlign == 1 ? Qt::AlignBottom : VAlign == 2 ? Qt::AlignVCenter : Qt::AlignTop;
    if (WordWrap)
        flags |= WordBreak ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    const QString text = Memo.join('\n');
    if (m_rotation == 90 || m_rotation == 270) {
        c.translate(box.center());
        c.rotate(m_rotation == 90 ? -90 : 90);
        const QRect r(-box.height() / 2, -box.width() / 2, box.height(), box.width());
        c.drawText(r, flags, text);
    } else {
        c.drawText(box, flags, text);
    }
    c.restore();
}

void TKorvaneBarcode::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    Rotation %= 360;
    PrepareDraw(c, sx, sy, ox, oy);
    PaintBackground(c);
    const QImage sample = barcodeSample(BarType, Text, ShowText);
    if (!sample.isNull() && DX > 0 && DY > 0) {
        c.save();
        c.fillRect(QRect(X, Y, DX, DY), Color == kColorNone ? QColor(Qt::white) : qcolor(Color));
        c.translate(X + DX / 2.0, Y + DY / 2.0);
        c.rotate(-Rotation);
        const bool turned = Rotation == 90 || Rotation == 270;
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
    StrokeLine(c, X, Y, X1, Y1, LineWidth());
}

void TKorvaneShapeView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
    PrepareDraw(c, sx, sy, ox, oy);
    QPen pen(qcolor(Frame.Color), LineWidth(), DotLineFlag ? Qt::DotLine : Qt::SolidLine);
    c.setPen(pen);
    auto outline = [&] {
        const QRect r(X, Y, X1 + 1 - X, Y1 + 1 - Y);
        switch (Shape) {
        case skRoundRectangle: {
            const int k = std::min(DX, DY) / 4;
            c.drawRoundedRect(r, k, k);
            break;
        }
        case skEllipse:
            c.drawEllipse(r);
            break;
        case skTriangle: {
            const QPoint pts[4] = {{X1, Y1}, {X, Y1}, {X + DX / 2, Y}, {X1, Y1}};
            c.drawPolygon(pts, 4);
            break;
        }
        case skDiamond: {
            const QPoint pts[4] = {{X + DX / 2, Y}, {X1, Y + DY / 2}, {X + DX / 2, Y1}, {X, Y + DY / 2}};
            c.drawPolygon(pts, 4);
            break;
        }
        case skDiagonal1:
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
        if (Color != kColorNone) {
            c.setBrush(qcolor(Color));
            outline();
        }
        static const Qt::BrushStyle hatch[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
                                               Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                               Qt::CrossPattern, Qt::DiagCrossPattern};
        c.setBrush(QBrush(qcolor(Frame.Color), hatch[std::clamp(BrushStyle, 0, 7)]));
        outline();
    }
    c.setBrush(Qt::NoBrush);
}

void TKorvanePictureView::Draw(QPainter &c, double sx, double sy, double ox, double oy)
{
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
            if (Center)
                r.translate((DX - w) / 2, (DY - h) / 2);
            r.setSize(QSize(w, h));
        }
        c.drawImage(r, m_picture);
    } else if (DesignMode) {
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
    const double k = labelunits::kPixelsPerMm;
    Background.SetWidth((m_paperWidth - LeftMargin - RightMargin) * k - 1);
    Background.SetHeight((m_paperHeight - TopMargin - BottomMargin) * k - 1);
    Background.Draw(c, sx, sy, ox + LeftMargin * k * sx, oy + TopMargin * k * sy);
}

} // namespace labelmodel
