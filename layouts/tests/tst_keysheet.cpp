/*
 * Follows a key sheet from composed text through its geometry in millimetres to a printed PDF.
 * LayoutKeySheet builds named items that find looks up, SetSheetKeyTexts fills the keys, and
 * PrintKeySheet draws the sheet on a printer prepared by SetUpSheetPrinter. The PDF is then
 * checked through its raw bytes and through pdftotext and pdftoppm; checks that need a tool are
 * skipped where it is not installed.
 */
#include "layouts/data/KeySheet.h"
#include "layouts/ui/KeySheetPrint.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using layouts::data::KeySheet;
using layouts::data::SheetItem;

namespace {

// Two rectangles alike to a thousandth of a millimetre.
bool near(const QRectF &a, const QRectF &b)
{
    // The tolerance is absolute, so the zero widths and heights of lines compare as well. Sizes
    // are not normalised: a height of -3 differs from 3.
    const auto eq = [](double x, double y) { return std::abs(x - y) < 1e-3; };
    return eq(a.x(), b.x()) && eq(a.y(), b.y()) && eq(a.width(), b.width())
            && eq(a.height(), b.height());
}

} // namespace

// Each test builds its own sheet, so the tests share no state and can run singly.
class tst_KeySheet : public QObject
{
    Q_OBJECT

private slots:
    void composeText_data()
    {
        // Type 1 puts the value between prefix and suffix, type 2 puts it before the text and type
        // 3 after it. Breaks go only between parts that are present: an empty prefix must not
        // leave a blank first line.
        QTest::addColumn<bool>("breaks");
        QTest::addColumn<int>("showType");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("PLU run together") << false << 2 << ""
                                          << ""
                                          << "123Apple";
        QTest::newRow("PLU on two lines") << true << 2 << ""
                                          << ""
                                          << "123\r\nApple";
        QTest::newRow("text then value") << true << 3 << ""
                                         << ""
                                         << "Apple\r\n123";
        QTest::newRow("tare one line") << false << 1 << "皮重"
                                       << "g"
                                       << "皮重123g";
        QTest::newRow("tare three lines") << true << 1 << "皮重"
                                          << "g"
                                          << "皮重\r\n123\r\ng";
        QTest::newRow("prefix only") << true << 1 << "折扣"
                                     << ""
                                     << "折扣\r\n123";
        QTest::newRow("suffix only") << true << 1 << ""
                                     << "%"
                                     << "123\r\n%";
        QTest::newRow("unknown type as text") << true << 9 << ""
                                              << ""
                                              << "Apple";
    }
    void composeText()
    {
        QFETCH(bool, breaks);
        QFETCH(int, showType);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QCOMPARE(layouts::data::ComposeSheetText(breaks, showType, "123", "Apple", prefix, suffix),
                 text);
    }

    // The seed keyboards in whole millimetres: the outline, the keys' places, the cut line and
    // the note, with and without the second layer.
    void layout_data()
    {
        // Widths follow from 16 mm keys with 1 mm gaps on both sides: 4 × 17 + 1 = 69 and 11 × 17
        // + 1 = 188. The row names count keys over two layers, 7 × 4 × 2 = 56 and 7 × 11 × 2 =
        // 154.
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("layers");
        QTest::addColumn<double>("width");
        QTest::newRow("56, two layers") << 4 << 2 << 69.0;
        QTest::newRow("154, two layers") << 11 << 2 << 188.0;
        QTest::newRow("56, one layer") << 4 << 1 << 69.0;
    }
    void layout()
    {
        QFETCH(int, cols);
        QFETCH(int, layers);
        QFETCH(double, width);
        const KeySheet sheet = layouts::data::LayoutKeySheet(layers, 16, 16, 1, 1, 7, cols);
        QCOMPARE(sheet.width, width);
        // Seven rows: 7 × 17 + 1 = 120, whatever the number of columns or layers.
        QCOMPARE(sheet.height, 120.0);
        // Names carry row, then column. This lookup and the next spell the shape's name in
        // different letter case, and both must find their item.
        QVERIFY(near(sheet.find("shape1_1")->mm, QRectF(1, 1, 16, 16)));
        // Row 7, column 2: x = 1 + 17 = 18 and y = 1 + 6 × 17 = 103.
        QVERIFY(near(sheet.find("Shape7_2")->mm, QRectF(18, 103, 16, 16)));
        // Places just past the last row and column give a null pointer, so callers have to check
        // before using the result.
        QVERIFY(!sheet.find(QString("Shape8_1")));
        QVERIFY(!sheet.find(QString("Shape1_%1").arg(cols + 1)));
        // The divider exists in a one-layer sheet too, at the same place but hidden.
        QCOMPARE(sheet.find("line3_3")->visible, layers == 2);
        QVERIFY(near(sheet.find("line3_3")->mm, QRectF(35, 43, 16, 0)));
        // Key 3,3 spans 35 to 51 mm both ways. With two layers the texts take 8 mm each, the
        // second starting at 43; with one layer both boxes cover the whole key.
        const double textHeight = 16.0 / layers;
        QVERIFY(near(sheet.find("mem3_3_1")->mm, QRectF(35, 35, 16, textHeight)));
        QVERIFY(near(sheet.find("mem3_3_2")->mm, QRectF(35, 51 - textHeight, 16, textHeight)));

        QVERIFY(near(sheet.find("lineRight")->mm, QRectF(width, 0, 0, 120)));
        QVERIFY(!sheet.find("lineBottom")->visible);
        // The cut line replaces the hidden bottom edge with a 3 mm tab: down from (0, 120) to (3,
        // 123), level to width - 3, then up to (width, 120). The negative height is what makes
        // lineC rise.
        QVERIFY(near(sheet.find("lineA")->mm, QRectF(0, 120, 3, 3)));
        QVERIFY(near(sheet.find("lineB")->mm, QRectF(3, 123, width - 6, 0)));
        QVERIFY(near(sheet.find("lineC")->mm, QRectF(width - 3, 123, 3, -3)));
        const SheetItem *note = sheet.find("memCutPrompt");
        // The note is centred under the keys. On the 69 mm sheet it is wider than they are and
        // starts at (69 - 83) / 2 = -7, which the 10 mm margin turns into 3 mm from the paper's
        // edge.
        QVERIFY(near(note->mm, QRectF((width - 83) / 2, 130, 83, 9)));
        QCOMPARE(note->text,
                 QString("沿一圈虚线剪切并插入到Korvane电子秤的预置键区域！\n"
                         "建议使用铜版纸！"));
        // Keys, cut line and note fit the printable area of landscape A4 (287 × 200 mm).
        QVERIFY(note->mm.bottom() < 200 && note->mm.left() + 10 > 0 && width < 287);
    }

    void keyTexts()
    {
        KeySheet sheet = layouts::data::LayoutKeySheet(2, 16, 16, 1, 1, 7, 4);
        layouts::data::SetSheetKeyTexts(sheet, 7, 4, "a", "b", 12);
        QCOMPARE(sheet.find("mem7_4_1")->text, QString("a"));
        QCOMPARE(sheet.find("mem7_4_2")->text, QString("b"));
        QCOMPARE(sheet.find("mem7_4_2")->fontSize, 12);
        // The neighbouring key stays empty, so filling touches the addressed place only.
        QCOMPARE(sheet.find("mem7_3_1")->text, QString());
        // A place outside the keyboard has nothing to fill.
        layouts::data::SetSheetKeyTexts(sheet, 8, 1, "x", "y", 12);
        QVERIFY(!sheet.find("mem8_1_1"));
    }

    // Printed to PDF: one landscape A4 page.
    void printsOneLandscapePage()
    {
        QTemporaryDir dir;
        KeySheet sheet = layouts::data::LayoutKeySheet(2, 16, 16, 1, 1, 7, 11);
        // Labels run from 101 to 711, all three digits long, so no label is the beginning of
        // another and a missing key cannot be hidden by a longer number.
        for (int r = 1; r <= 7; ++r)
            for (int c = 1; c <= 11; ++c)
                layouts::data::SetSheetKeyTexts(sheet, r, c, QString("苹果%1").arg(r * 100 + c),
                                                "V2", 9);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("sheet.pdf"));
        layouts::ui::SetUpSheetPrinter(printer);
        QVERIFY(layouts::ui::PrintKeySheet(sheet, printer));
        QFile f(dir.filePath("sheet.pdf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        // Latin-1 maps every byte to one character, so the binary streams in the PDF survive the
        // conversion.
        const QString text = QString::fromLatin1(pdf);
        // The [^s] keeps out /Type /Pages, the page tree node, which would otherwise be counted as
        // a page.
        QCOMPARE(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 1);
        const auto box = QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)")
                                 .match(text);
        QVERIFY(box.hasMatch());
        QVERIFY(box.captured(1).toDouble() > box.captured(2).toDouble());
        // PDF sizes are in points, 72 to the inch: the long side of A4 is 297 / 25.4 × 72 =
        // 841.89.
        QVERIFY(std::abs(box.captured(1).toDouble() - 841.89) < 2);

        // Every key's text is on the page as text, not lost to clipping or font fallback.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess extract;
        extract.start("pdftotext", { dir.filePath("sheet.pdf"), "-" });
        QVERIFY(extract.waitForFinished(30000));
        QCOMPARE(extract.exitCode(), 0);
        QString printed = QString::fromUtf8(extract.readAllStandardOutput());
        // Extraction may put spaces or line breaks inside a label, so all white space goes before
        // the search.
        printed.remove(QRegularExpression("\\s"));
        for (int r = 1; r <= 7; ++r)
            for (int c = 1; c <= 11; ++c)
                QVERIFY2(printed.contains(QString("苹果%1").arg(r * 100 + c)),
                         qPrintable(QString("key %1,%2 missing").arg(r).arg(c)));
        // One second-layer text for each of the 7 × 11 keys.
        QCOMPARE(printed.count("V2"), 77);
    }

    // On paper, a two-layer key is halved by its divider; a one-layer key has none. The page is
    // drawn back from the PDF and the key's middle row of pixels looked at.
    void dividersOnPaper_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<bool>("divider");
        QTest::newRow("two layers") << 2 << true;
        QTest::newRow("one layer") << 1 << false;
    }
    void dividersOnPaper()
    {
        QFETCH(int, layers);
        QFETCH(bool, divider);
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            QSKIP("pdftoppm is not installed");
        QTemporaryDir dir;
        // No key texts are set, so no lettering can darken the pixels examined below.
        const KeySheet sheet = layouts::data::LayoutKeySheet(layers, 16, 16, 1, 1, 7, 4);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("sheet.pdf"));
        layouts::ui::SetUpSheetPrinter(printer);
        QVERIFY(layouts::ui::PrintKeySheet(sheet, printer));
        QProcess render;
        // With -singlefile the output is page.png, without a page number; pdftoppm adds the
        // extension itself.
        render.start("pdftoppm",
                     { "-r", "150", "-gray", "-png", "-singlefile", dir.filePath("sheet.pdf"),
                       dir.filePath("page") });
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(render.exitCode(), 0);
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        // Pixels per millimetre at the 150 dpi asked for above; the two figures must stay equal.
        const double dots = 150 / 25.4;
        // Key 1,1 lies 1 mm into the printable area, whose corner is 10 mm from the paper's.
        const auto dark = [&](double yMm) {
            // Counts dark pixels in a strip around the given height. Key 1,1 spans 11 to 27 mm
            // across the paper, so 13 to 25 keeps clear of its side edges. Two extra pixel rows
            // each way absorb rounding, and the limit of 200 still accepts a thin line smoothed to
            // grey.
            int n = 0;
            const int y = int(yMm * dots);
            for (int x = int(13 * dots); x < int(25 * dots); ++x)
                for (int dy = -2; dy <= 2; ++dy)
                    n += qGray(page.pixel(x, y + dy)) < 200;
            return n;
        };
        QVERIFY(dark(11) > 0); // the key's top edge: the page was read where the key is
        // 10 mm margin, 1 mm gap and half of the 16 mm key put the divider at 19 mm.
        QCOMPARE(dark(19) > 0, divider);
    }
};

// QTEST_MAIN creates the application object before the tests run; drawing text needs it for fonts.
QTEST_MAIN(tst_KeySheet)
#include "tst_keysheet.moc"
