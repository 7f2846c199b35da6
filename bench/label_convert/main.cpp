// Load, convert and save a label of 200 elements (30 barcodes, 30 lines, 30 rectangles, 30
// ellipses, 20 pictures, 60 texts) versus reading and writing a plain file of the same size.
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/model/LabelFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace labeldesign::model;

// Builds the label once and saves it, then times two loops of equal length over that saved file,
// so both averages refer to the same bytes and their ratio can be read directly.
int main(int argc, char **argv)
{
    // Must be set before the application object exists, because Qt picks its platform plugin in
    // that constructor; offscreen lets this run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.Label");
    {
        TKorvaneLabel doc;
        TKorvaneLabelPage *page = doc.NewLabel();
        page->LabelNo = 1;
        // Positions wrap at 50 and 40, so elements overlap: i = 45 lands at left 45, top 5.
        auto add = [](TfrxComponent *o, const char *prefix, int i) {
            o->MakeUniqueName(prefix);
            o->SetBounds(i % 50, i % 40, 30, 12);
        };
        // Four elements a pass make 120; the 20 pictures and 60 texts below bring the label to
        // 200.
        for (int i = 0; i < 30; ++i) {
            add(new TKorvaneBarcode(page), "Barcode", i);
            add(new TKorvaneLineView(page), "Line", i);
            add(new TKorvaneShapeView(page), "Shape", i);
            auto *e = new TKorvaneShapeView(page);
            e->Shape = skEllipse;
            add(e, "Shape", i);
        }
        for (int i = 0; i < 20; ++i)
            add(new TKorvanePictureView(page), "Pic", i);
        for (int i = 0; i < 60; ++i) {
            auto *t = new TKorvaneMemoView(page);
            add(t, "String", i);
            t->SetScaleDataSourceStr(QStringLiteral("品名%1").arg(i));
            t->SetScaleDispStr(QStringLiteral("样品文本 %1").arg(i));
        }
        if (!saveLabelFile(doc, path))
            return 1;
    }
    const qint64 fileSize = QFileInfo(path).size();
    const int rounds = 50;

    QElapsedTimer timer;
    timer.start();
    int packets = 0;
    for (int r = 0; r < rounds; ++r) {
        // A new document each round keeps elements from piling up across rounds; building and
        // destroying it counts in the time.
        TKorvaneLabel doc;
        (void)loadLabelFile(doc, path);
        labeldesign::convert::TXMLLabelToScaleFmt conv;
        // The converter gets the path rather than doc, so its input is the saved file.
        conv.SetSingleLabelFile(path.toStdString());
        (void)conv.LoadLabelText(0);
        (void)conv.ConvertToScaleFormat();
        // Overwritten each round, so the printed count is one conversion's, not a sum over 50.
        packets = conv.PacketCount();
        (void)saveLabelFile(doc, dir.filePath("out.Label"));
    }
    // Nanoseconds to milliseconds per round: 250 000 000 ns gives 250 ms, or 5 ms a round.
    const double ours = static_cast<double>(timer.nsecsElapsed()) / 1e6 / rounds;

    timer.restart();
    for (int r = 0; r < rounds; ++r) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray data = in.readAll();
        // Leaving the loop body closes the file, so flushing its buffer is timed too.
        QFile out(dir.filePath("plain.bin"));
        out.open(QIODevice::WriteOnly);
        out.write(data);
    }
    const double reference = static_cast<double>(timer.nsecsElapsed()) / 1e6 / rounds;
    std::printf("label of 200 elements, %lld bytes, %d packets\n", static_cast<long long>(fileSize),
                packets);
    std::printf("load+convert+save: %.3f ms   plain read+write: %.3f ms   ratio: %.1f\n", ours,
                reference, ours / reference);
    return 0;
}
