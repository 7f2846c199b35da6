// The label editor's design surface with a label of 200 elements (30 barcodes, 30 lines, 30
// rectangles, 30 ellipses, 20 pictures, 60 texts) at 250 %: a full repaint, and one drag step of
// a selected element (the move event until the frame is painted). Side by side: the same
// elements' own Draw in a bare QPainter loop onto an image of the surface's size, and a plain
// QGraphicsView of 200 items of the same boxes. Best of seven rounds of 20 frames each.
#include "labeldesign/ui/DesignSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

constexpr double kZoom = 2.5;
constexpr int kFrames = 20;
constexpr int kRounds = 7;

// Milliseconds per frame, best round.
double best(const std::function<void()> &frame)
{
    double fastest = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int f = 0; f < kFrames; ++f)
            frame();
        fastest = std::min(fastest, static_cast<double>(timer.nsecsElapsed()) / 1e6 / kFrames);
    }
    return fastest;
}

void fill(TKorvaneLabelPage *page)
{
    int i = 0;
    // Spread over the page in cells of 60 x 22 pixels.
    auto place = [&i](TfrxComponent *o, const char *prefix) {
        o->MakeUniqueName(QLatin1String(prefix));
        o->SetBounds(4 + (i % 12) * 60.0, 4 + (i / 12) * 22.0, 50, 18);
        ++i;
    };
    for (int k = 0; k < 30; ++k) {
        place(new TKorvaneBarcode(page), "Barcode");
        auto *line = new TKorvaneLineView(page);
        place(line, "Line");
        line->SetHeight(0);
        place(new TKorvaneShapeView(page), "Shape");
        auto *e = new TKorvaneShapeView(page);
        e->Shape = skEllipse;
        place(e, "Shape");
    }
    for (int k = 0; k < 20; ++k)
        place(new TKorvanePictureView(page), "Pic");
    for (int k = 0; k < 60; ++k) {
        auto *t = new TKorvaneMemoView(page);
        place(t, "String");
        t->SetScaleDispStr(QStringLiteral("样品文本 %1").arg(k));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TKorvaneLabel label;
    label.SetName(QStringLiteral("KorvaneLabel"));
    TKorvaneLabelPage *page = label.NewLabel();
    page->SetPaperWidth(200);
    page->SetPaperHeight(100);
    fill(page);
    TfrxDesignerState state(label);
    state.SetCurrentPage(page);
    state.ReloadObjectList();
    for (TfrxComponent *obj : state.PageObjects)
        obj->DesignMode = true;

    QWidget host;
    TfrxDesignerWorkspace surface(state, &host);
    const int paperW = static_cast<int>(std::lround(page->PaperWidth() * 96 / 25.4));
    const int paperH = static_cast<int>(std::lround(page->PaperHeight() * 96 / 25.4));
    surface.SetPageArea(paperW, paperH, 0, 0, 0, 0);
    surface.SetZoom(kZoom);
    host.resize(surface.sheetSize());
    surface.ShowSurface();
    host.show();
    QApplication::processEvents();
    const QSize size = surface.size();

    // 1. Full repaint of the surface.
    const double repaint = best([&] { surface.repaint(); });

    // 2. One drag step: a selected text moved by 4 pixels back and forth, then painted.
    TfrxComponent *dragged = page->Objects().back();
    state.Selection = { dragged };
    const QPointF grip((dragged->Left() + 10) * kZoom, (dragged->Top() + 5) * kZoom);
    QMouseEvent press(QEvent::MouseButtonPress, grip, surface.mapToGlobal(grip), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &press);
    int step = 0;
    const double drag = best([&] {
        const QPointF at = grip + QPointF((step++ % 2) ? 0 : 4 * kZoom, 0);
        QMouseEvent move(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::AltModifier);
        QApplication::sendEvent(&surface, &move);
        surface.repaint();
    });
    QMouseEvent release(QEvent::MouseButtonRelease, grip, surface.mapToGlobal(grip), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &release);

    // Reference 1: the elements' Draw in a bare loop onto an image of the surface's size.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const double bare = best([&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (TfrxComponent *obj : page->Objects()) {
            p.save();
            obj->Draw(p, kZoom, kZoom, 0, 0);
            p.restore();
        }
    });

    // Reference 2: a plain QGraphicsView with an item of the same kind and box per element.
    QGraphicsScene scene(0, 0, paperW, paperH);
    QGraphicsItem *moved = nullptr;
    for (TfrxComponent *obj : page->Objects()) {
        const QRectF box(obj->Left(), obj->Top(), obj->Width(), obj->Height());
        QGraphicsItem *item = nullptr;
        if (dynamic_cast<TKorvaneLineView *>(obj)) {
            item = scene.addLine(QLineF(box.topLeft(), box.topRight()));
        } else if (auto *shape = dynamic_cast<TKorvaneShapeView *>(obj);
                   shape && shape->Shape == skEllipse) {
            item = scene.addEllipse(box);
        } else if (auto *text = dynamic_cast<TKorvaneMemoView *>(obj)) {
            auto *t = scene.addSimpleText(text->Memo.join(QLatin1Char('\n')));
            t->setPos(box.topLeft());
            item = t;
        } else {
            item = scene.addRect(box);
        }
        moved = item;
    }
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.scale(kZoom, kZoom);
    view.resize(size);
    view.show();
    QApplication::processEvents();
    const double viewRepaint = best([&] { view.viewport()->repaint(); });
    int viewStep = 0;
    const double viewDrag = best([&] {
        moved->moveBy((viewStep++ % 2) ? -4 : 4, 0);
        view.viewport()->repaint();
    });

    std::printf("design surface %dx%d, 200 elements at %.0f %%, ms per frame (best of %d x %d)\n",
                size.width(), size.height(), kZoom * 100, kRounds, kFrames);
    std::printf("%-14s %10s %12s %8s %14s %8s\n", "", "surface", "bare Draw", "ratio",
                "QGraphicsView", "ratio");
    std::printf("%-14s %10.3f %12.3f %8.2f %14.3f %8.2f\n", "full repaint", repaint, bare,
                repaint / bare, viewRepaint, repaint / viewRepaint);
    std::printf("%-14s %10.3f %12.3f %8.2f %14.3f %8.2f\n", "drag step", drag, bare, drag / bare,
                viewDrag, drag / viewDrag);
    std::printf("goal: within 2x of the bare loop\n");
    return 0;
}
