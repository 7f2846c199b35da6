#include "layouts/ui/KeySheetPrint.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace layouts::ui {

namespace {

// The sheet's fonts, with the Chinese fonts of this system behind them.
QFont sheetFont(const QString &family, int points)
{
    QFont font;
    font.setFamilies({ family, QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                       QStringLiteral("Noto Sans CJK SC") });
    font.setPointSize(points);
    return font;
}

void paintSheet(QPainter &p, const data::KeySheet &sheet, double dotsPerMm)
{
    p.save();
    p.scale(dotsPerMm, dotsPerMm);
    for (const data::SheetItem &item : sheet.items) {
        if (!item.visible)
            continue;
        QPen pen(Qt::black, 0.2, item.pen);
        switch (item.kind) {
        case data::SheetItem::KeyShape:
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(item.mm, 1, 1);
            break;
        case data::SheetItem::Line:
            p.setPen(pen);
            p.drawLine(QLineF(item.mm.topLeft(),
                              item.mm.topLeft() + QPointF(item.mm.width(), item.mm.height())));
            break;
        case data::SheetItem::Text: {
            if (item.text.isEmpty())
                break;
            const bool prompt = item.name == QLatin1String("memCutPrompt");
            QFont font = sheetFont(prompt ? QStringLiteral("微软雅黑") : QStringLiteral("宋体"),
                                   item.fontSize);
            // The painter turns points into device dots at the device's resolution before its
            // millimetre scale applies: the size is given so that the glyphs come out at
            // fontSize points on paper.
            font.setPointSizeF(item.fontSize * 25.4 / p.device()->logicalDpiY());
            p.setFont(font);
            p.setPen(Qt::black);
            QString text = item.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            p.drawText(item.mm, Qt::AlignCenter | Qt::TextWordWrap, text);
            break;
        }
        }
    }
    p.restore();
}

} // namespace

void SetUpSheetPrinter(QPrinter &printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 0, 0), QPageLayout::Millimeter));
}

bool PrintKeySheet(const data::KeySheet &sheet, QPrinter &printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // The painter's origin is the printable area's corner: the margins are the printer's.
    paintSheet(p, sheet, printer.resolution() / 25.4);
    return p.end();
}

void PreviewKeySheet(const data::KeySheet &sheet, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpSheetPrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("SheetPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&sheet](QPrinter *target) { PrintKeySheet(sheet, *target); });
    preview.exec();
}

} // namespace layouts::ui
