// Drawing of label elements, checked pixel by pixel where a wrong drawing would show on a label:
// the double frame, the filled gaps of dashed frames, the rules of underlined texts, the width
// of AutoWidth texts and the text box inside the frame lines.
#include "labeldesign/model/LabelObjects.h"

#include <QTest>

using namespace labeldesign::model;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const int kRedColor = 0x0000FF; // 0x00BBGGRR
const int kBlueColor = 0xFF0000;

QImage render(TfrxComponent &obj, double scale = 1.0, QSize size = QSize(240, 200))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    obj.Draw(p, scale, scale, 0, 0);
    return img;
}

// Pixels of a row (or column) as letters: k black, c the test colour, w white, ? other.
QString pixels(const QImage &img, QPoint from, QPoint step, int count, QRgb colour)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        const QRgb p = img.pixel(from + step * i) & 0xFFFFFF;
        s += p == (kBlack & 0xFFFFFF)      ? 'k'
                : p == (kWhite & 0xFFFFFF) ? 'w'
                : p == (colour & 0xFFFFFF) ? 'c'
                                           : '?';
    }
    return s;
}

// Bounding box of the pixels that are neither white nor the given colour (the text's ink).
QRect inkBox(const QImage &img, QRgb ignore = kWhite)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y) & 0xFFFFFF;
            if (p != (kWhite & 0xFFFFFF) && p != (ignore & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

class tst_LabelDraw : public QObject
{
    Q_OBJECT
private slots:
    void doubleFrame_data();
    void doubleFrame();
    void dashedFrameGaps();
    void underlines_data();
    void underlines();
    void autoWidth_data();
    void autoWidth();
    void textBox_data();
    void textBox();
};

void tst_LabelDraw::doubleFrame_data()
{
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<QString>("leftSide"); // row 25, x 6..14
    QTest::addColumn<QString>("rightSide"); // row 25, x 46..54
    QTest::addColumn<QString>("topSide"); // column 30, y 6..14
    QTest::addColumn<QString>("bottomSide"); // column 30, y 36..44

    QTest::newRow("1 px") << 1 << false << "wwwkwkwww"
                          << "wwwkwkwww"
                          << "wwwkwkwww"
                          << "wwwkwkwww";
    QTest::newRow("1 px coloured") << 1 << true << "wwwkckccc"
                                   << "ccckckwww"
                                   << "wwwkckccc"
                                   << "ccckckwww";
    QTest::newRow("2 px") << 2 << false << "wkkwwkkww"
                          << "wkkwwkkww"
                          << "wkkwwkkww"
                          << "wkkwwkkww";
    QTest::newRow("2 px coloured") << 2 << true << "wkkcckkcc"
                                   << "ckkcckkww"
                                   << "wkkcckkcc"
                                   << "ckkcckkww";
}

void tst_LabelDraw::doubleFrame()
{
    QFETCH(int, lineWidth);
    QFETCH(bool, coloured);
    TKorvaneMemoView v;
    v.SetBounds(10, 10, 40, 30); // X 10, Y 10, X1 50, Y1 40
    v.SetLineWidth(lineWidth);
    v.Frame.Typ = 15;
    v.Frame.Style = 5; // fsDouble
    if (coloured)
        v.Color = kRedColor;
    const QImage img = render(v);
    QTEST(pixels(img, { 6, 25 }, { 1, 0 }, 9, kRed), "leftSide");
    QTEST(pixels(img, { 46, 25 }, { 1, 0 }, 9, kRed), "rightSide");
    QTEST(pixels(img, { 30, 6 }, { 0, 1 }, 9, kRed), "topSide");
    QTEST(pixels(img, { 30, 36 }, { 0, 1 }, 9, kRed), "bottomSide");
    // The outer lines meet at the corners, and so do the inner ones.
    const int w = lineWidth;
    QCOMPARE(img.pixel(10 - w, 10 - w), kBlack);
    QCOMPARE(img.pixel(50 + w, 40 + w), kBlack);
    QCOMPARE(img.pixel(10 + w, 10 + w), kBlack);
    QCOMPARE(img.pixel(50 - w, 40 - w), kBlack);
    QCOMPARE(img.pixel(10 + w, 10 - w), kBlack);
}

void tst_LabelDraw::dashedFrameGaps()
{
    for (bool coloured : { false, true }) {
        TKorvaneMemoView v;
        v.SetBounds(10, 10, 120, 30);
        v.SetLineWidth(1);
        v.Frame.Typ = 4; // top only
        v.Frame.Style = 1; // fsDash
        if (coloured)
            v.Color = kRedColor;
        const QString top = pixels(render(v), { 12, 10 }, { 1, 0 }, 110, kRed);
        QVERIFY2(top.contains('k'), qPrintable(top));
        // The gaps between the dashes show the element's colour, or stay clear without one.
        QVERIFY2(top.contains(coloured ? 'c' : 'w'), qPrintable(top));
        QVERIFY2(!top.contains(coloured ? 'w' : 'c'), qPrintable(top));
    }
}

void tst_LabelDraw::underlines_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<double>("lineSpacing");
    QTest::newRow("zoom 1") << 1.0 << 1 << 1.0;
    QTest::newRow("zoom 2") << 2.0 << 1 << 1.0;
    QTest::newRow("zoom 1.5, 2 px") << 1.5 << 2 << 4.0;
}

void tst_LabelDraw::underlines()
{
    QFETCH(double, scale);
    QFETCH(int, lineWidth);
    QFETCH(double, lineSpacing);
    TKorvaneMemoView v;
    v.SetBounds(4, 4, 100, 60);
    v.Memo = QStringList{ "Ag", "Ag" };
    v.Underlines = true;
    v.LineSpacing = lineSpacing;
    v.SetLineWidth(lineWidth);
    v.Frame.Color = kBlueColor;
    const QImage img = render(v, scale, QSize(int(110 * scale), int(70 * scale)));

    // Rules run the whole width at every line height below the top, while inside the box.
    const int x0 = int(std::lround(4 * scale)), x1 = int(std::lround(104 * scale));
    const int y0 = x0, y1 = int(std::lround(64 * scale));
    const double step = v.LineHeight() * scale;
    QVERIFY(step > 5);
    QList<int> expected, rows;
    for (int k = 1; y0 + k * step < y1; ++k) {
        const int y = int(std::nearbyint(y0 + k * step));
        for (int i = -(lineWidth / 2); i <= lineWidth - 1 - lineWidth / 2; ++i)
            expected << y + i;
    }
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x1 - 2, y) == kBlue) {
            rows << y;
            QCOMPARE(img.pixel(x0, y), kBlue);
        }
    QCOMPARE(rows, expected);
    QVERIFY(expected.size() >= 2 * lineWidth);

    // Each drawn text line stands between the rule above it and its own rule.
    const int firstRule = expected.first();
    const int secondRule = expected.at(lineWidth);
    const QImage firstLine = img.copy(0, 0, img.width(), firstRule - (lineWidth / 2));
    const QImage secondLine =
            img.copy(0, firstRule + lineWidth, img.width(), secondRule - firstRule - lineWidth);
    QVERIFY(!inkBox(firstLine, kBlue).isEmpty());
    QVERIFY(!inkBox(secondLine, kBlue).isEmpty());
    QVERIFY(inkBox(firstLine, kBlue).bottom() < firstRule);

    // No rules for turned text.
    v.SetRotation(90);
    const QImage turned = render(v, scale, QSize(int(110 * scale), int(70 * scale)));
    for (int y = 0; y < turned.height(); ++y)
        QVERIFY(turned.pixel(x1 - 2, y) != kBlue);
}

void tst_LabelDraw::autoWidth_data()
{
    QTest::addColumn<int>("hAlign");
    QTest::addColumn<int>("frameTyp");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<double>("insets");
    QTest::newRow("left") << 0 << 0 << false << 0.0;
    QTest::newRow("right edge stays") << 1 << 0 << false << 0.0;
    QTest::newRow("centre stays") << 2 << 0 << false << 0.0;
    QTest::newRow("left and right frame") << 0 << 3 << false << 2.0;
    QTest::newRow("top and bottom frame") << 0 << 12 << false << 0.0;
    QTest::newRow("frame and shadow") << 1 << 1 << true << 5.0;
}

void tst_LabelDraw::autoWidth()
{
    QFETCH(int, hAlign);
    QFETCH(int, frameTyp);
    QFETCH(bool, shadow);
    QFETCH(double, insets);
    TKorvaneMemoView v;
    v.SetBounds(100, 10, 20, 30);
    v.Memo = QStringList{ "WWWW", "W" };
    v.AutoWidth = true;
    v.HAlign = hAlign;
    v.Frame.Typ = frameTyp;
    v.Frame.Width = 2;
    v.Frame.DropShadow = shadow;

    // In the designer the width stays as drawn.
    v.DesignMode = true;
    render(v);
    QCOMPARE(v.Width(), 20.0);
    v.DesignMode = false;

    const double textWidth = v.TextWidth();
    QVERIFY(textWidth > 20);
    const QImage img = render(v);
    QCOMPARE(v.Width(), textWidth + insets);
    const double expectedLeft = hAlign == 1 ? 120 - v.Width()
            : hAlign == 2                   ? 110 - v.Width() / 2
                                            : 100;
    QCOMPARE(v.Left(), expectedLeft);

    if (frameTyp == 0 && !shadow) {
        // The box hugs the widest line: its ink fills the box from edge to edge.
        const QRect ink = inkBox(img);
        QVERIFY2(ink.left() >= int(v.Left()) - 1 && ink.right() <= int(v.Left() + v.Width()) + 1,
                 qPrintable(QString("ink %1..%2, box %3..%4")
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(v.Left())
                                    .arg(v.Left() + v.Width())));
        QVERIFY(ink.width() > v.Width() * 0.8);
    }
}

void tst_LabelDraw::textBox_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QRect>("box");
    // Element at 10,20 sized 50 x 30 with left and top frame lines 5 px wide: the text starts
    // 2 px inside them.
    QTest::newRow("0") << 0 << QRect(12, 22, 49, 29);
    QTest::newRow("90") << 90 << QRect(12, 19, 49, 32);
    QTest::newRow("270") << 270 << QRect(12, 22, 59, 29);
}

void tst_LabelDraw::textBox()
{
    QFETCH(int, rotation);
    QFETCH(QRect, box);
    TKorvaneMemoView v;
    v.SetBounds(10, 20, 50, 30);
    v.Frame.Typ = 1 | 4;
    v.Frame.Width = 5;
    v.Frame.Color = kBlueColor;
    v.SetRotation(rotation);
    v.WordWrap = false;
    v.Memo = QStringList{ "WWWWWW" };
    const QImage img = render(v);
    QCOMPARE(v.TextBox, box);

    // The text reads along its turn: wide when level, tall when turned.
    const QRect ink = inkBox(img, kBlue);
    QVERIFY(!ink.isEmpty());
    if (rotation == 0)
        QVERIFY(ink.width() > 2 * ink.height());
    else
        QVERIFY(ink.height() > 2 * ink.width());
    // It starts inside the frame lines.
    if (rotation != 270)
        QVERIFY(ink.left() >= 12);
    if (rotation == 0)
        QVERIFY(ink.top() >= 22);
}

QTEST_MAIN(tst_LabelDraw)
#include "tst_labeldraw.moc"
