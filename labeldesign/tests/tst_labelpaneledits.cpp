// The property panel's edits on the selection: which element classes take which edit codes,
// the size rules of text size and text angle, unit conversion, and the six alignments with
// locked members. Every edit must be exactly one SetModified (one undo step).

#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/PanelEdits.h"

#include <QTest>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

// Drives ApplyPanelEdit with one edit code at a time and judges it from outside, by property
// values, bounds and the number of SetModified(true) calls. Each test body builds a new label and
// page, puts elements into the selection of a CountingState and passes in a made-up table of line
// heights. A test with a _data partner runs once per row, so nothing carries over from one row to
// the next. Setup has to be finished before the edit, because the results are compared with what
// the setup left behind.
struct CountingState : TfrxDesignerState
{
    using TfrxDesignerState::TfrxDesignerState;
    int modifications = 0;
    void SetModified(bool value) override
    {
        // The base class still does its own work, so the state behaves as usual; a call with false
        // is passed on but not counted, as it marks no edit.
        TfrxDesignerState::SetModified(value);
        if (value)
            ++modifications;
    }
};

// Every property value of an element, to see whether an edit touched it.
QString snapshot(TfrxComponent *obj)
{
    // properties() fills the list with a name and a getter per property, and get() reads the value
    // at that moment. Two snapshots of one object therefore differ when the text of some value
    // differs; a change that leaves the text alike would go unseen.
    Props props;
    obj->properties(props);
    QStringList out;
    for (const PropRef &ref : props.list)
        out << ref.name + u'=' + ref.get().toString();
    return out.join(u';');
}

// Entry n is 10 n + 0.5, so size 3 gives 30.5 and size 5 gives 50.5. The half tells a height taken
// from this table apart from the whole numbers used for the boxes, and it is lost if anything on
// the way rounds.
TLineHeights lineHeights()
{
    TLineHeights h{};
    // Entry 0 keeps the zero from the braces; the sizes used in the tests start at 3.
    for (size_t i = 1; i < h.size(); ++i)
        h[i] = 10.0L * static_cast<long double>(i) + 0.5L;
    return h;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data, so the two must be renamed
// together.
class tst_LabelPanelEdits : public QObject
{
    Q_OBJECT
private slots:
    void codesReachTheirClasses_data();
    void codesReachTheirClasses();
    void textSizeAndAngleKeepTheBox_data();
    void textSizeAndAngleKeepTheBox();
    void numbersAreInTheDesignerUnit_data();
    void numbersAreInTheDesignerUnit();
    void emptySelectionWritesNothing();
    void alignments_data();
    void alignments();
};

// The values are picked to differ from what the elements hold after setup, since an edit that
// writes the old value would leave the snapshot alike and look as if the class had ignored the
// code.
void tst_LabelPanelEdits::codesReachTheirClasses_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("changed"); // T text, B barcode, P picture, L line, S shape
    QTest::newRow("0 left") << 0 << 0 << "TBPLS";
    QTest::newRow("1 top") << 1 << 0 << "TBPLS";
    QTest::newRow("2 width") << 2 << 0 << "TBPLS";
    QTest::newRow("3 height") << 3 << 0 << "TBPLS";
    // Past the four bounds codes this is the one code in the table that changes all five classes.
    QTest::newRow("4 per class") << 4 << 2 << "TBPLS";
    QTest::newRow("10 text halign") << 10 << 1 << "T";
    QTest::newRow("11 text valign") << 11 << 2 << "T";
    QTest::newRow("12 text size") << 12 << 4 << "T";
    QTest::newRow("13 auto fill") << 13 << 1 << "T";
    // No class reacts to this code, yet the test body still expects true and one SetModified, the
    // same as for a code that changes something.
    QTest::newRow("14 unused") << 14 << 1 << "";
    QTest::newRow("15 word break") << 15 << 1 << "T";
    QTest::newRow("16 reverse") << 16 << 1 << "T";
    QTest::newRow("17 text angle") << 17 << 90 << "T";
    QTest::newRow("18 narrow") << 18 << 1 << "T";
    QTest::newRow("19 bold") << 19 << 1 << "T";
    QTest::newRow("20 strike-out") << 20 << 1 << "T";
    QTest::newRow("21 sample") << 21 << 0 << "T";
    QTest::newRow("22 line gap") << 22 << 0 << "T";
    // Barcodes and pictures have alignment codes of their own, so codes 10 and 11 leave them alone
    // in a mixed selection.
    QTest::newRow("30 barcode halign") << 30 << 1 << "B";
    QTest::newRow("31 barcode valign") << 31 << 2 << "B";
    QTest::newRow("32 print text") << 32 << 0 << "B";
    QTest::newRow("33 error level") << 33 << 3 << "B";
    QTest::newRow("34 barcode zoom") << 34 << 5 << "B";
    QTest::newRow("35 barcode angle") << 35 << 90 << "B";
    QTest::newRow("40 picture halign") << 40 << 1 << "P";
    QTest::newRow("41 picture valign") << 41 << 2 << "P";
    QTest::newRow("42 picture zoom") << 42 << 4 << "P";
    QTest::newRow("43 picture angle") << 43 << 90 << "P";
    QTest::newRow("44 picture reverse") << 44 << 1 << "P";
    QTest::newRow("45 picture number") << 45 << 12 << "P";
    QTest::newRow("50 unused") << 50 << 3 << "";
    // Here just the line and the shape react, although the inspector also lists LineWidth for
    // texts and pictures.
    QTest::newRow("51 line width") << 51 << 4 << "LS";
}

void tst_LabelPanelEdits::codesReachTheirClasses()
{
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(QString, changed);
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    CountingState state(doc);
    state.SetCurrentPage(page);
    std::vector<std::pair<QChar, TfrxComponent *>> elements{
        { u'T', new TKorvaneMemoView(page) },    { u'B', new TKorvaneBarcode(page) },
        { u'P', new TKorvanePictureView(page) }, { u'L', new TKorvaneLineView(page) },
        { u'S', new TKorvaneShapeView(page) },
    };
    QStringList before;
    state.Selection.push_back(page); // the page is skipped, not refused
    for (auto &[kind, obj] : elements) {
        // The box must be set before the snapshot, or the setup itself would count as a change.
        // Its numbers also have to differ from the 3.0 mm passed below, which is 3 * 96 / 25.4 =
        // 11.34 pixels.
        obj->SetBounds(8, 8, 40, 20);
        state.Selection.push_back(obj);
        before << snapshot(obj);
    }
    // The page sits in the selection too, so a bounds code that reached it would show up in this
    // snapshot.
    const QString pageBefore = snapshot(page);

    // One call serves all rows: integer, text and number are always passed together, and the code
    // decides which is used. Codes 0 to 3, for example, take the number and not the integer 0.
    QVERIFY(ApplyPanelEdit(state, lineHeights(), 0, code, value, "text", 3.0));

    // Letters are gathered in the order of the elements, T B P L S, so the expected strings must
    // keep that order: "LS" can match, "SL" never does.
    QString got;
    for (size_t i = 0; i < elements.size(); ++i)
        if (snapshot(elements[i].second) != before.at(qsizetype(i)))
            got += elements[i].first;
    QCOMPARE(got, changed);
    QCOMPARE(snapshot(page), pageBefore);
    // Six objects are selected, but the edit counts once for the whole selection and not once per
    // element.
    QCOMPARE(state.modifications, 1);
}

// A one-line text takes its thickness from the line height table. Level text has that thickness as
// its height, upright text as its width; a new angle swaps the sides only when the text goes from
// level to upright or back.
void tst_LabelPanelEdits::textSizeAndAngleKeepTheBox_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rotationAfter");
    // The box starts 80 x 20; line heights are 10 n + 0.5.
    QTest::newRow("size, one line, level") << 0 << true << 12 << 3 << 80.0 << 30.5 << 0;
    // At 90 degrees the line runs along the height, so the 30.5 goes into the width and the 20
    // stays.
    QTest::newRow("size, one line, upright") << 90 << true << 12 << 3 << 30.5 << 20.0 << 90;
    // 180 degrees counts as level, so the height takes entry 5 of the table, 50.5.
    QTest::newRow("size, one line, upside down") << 180 << true << 12 << 5 << 80.0 << 50.5 << 180;
    // With several lines the box height does not follow from one line height, so 80 x 20 stays as
    // it is.
    QTest::newRow("size, several lines") << 0 << false << 12 << 3 << 80.0 << 20.0 << 0;
    QTest::newRow("angle level to upright") << 0 << true << 17 << 270 << 20.0 << 80.0 << 270;
    // Both angles are upright, so nothing is swapped and only the rotation changes.
    QTest::newRow("angle upright to upright") << 90 << true << 17 << 270 << 80.0 << 20.0 << 270;
    QTest::newRow("angle 180 to 0") << 180 << true << 17 << 0 << 80.0 << 20.0 << 0;
    // The swap does not depend on the one-line flag: this row has it off and still turns 80 x 20
    // into 20 x 80.
    QTest::newRow("angle upright to level") << 270 << false << 17 << 0 << 20.0 << 80.0 << 0;
}

void tst_LabelPanelEdits::textSizeAndAngleKeepTheBox()
{
    QFETCH(int, rotation);
    QFETCH(bool, oneLine);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, rotationAfter);
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *t = new TKorvaneMemoView(page);
    // Box, angle and flag are set first and DesignMode last, so the setup is done before the size
    // lock is on.
    t->SetBounds(0, 0, 80, 20);
    t->SetRotation(rotation);
    t->ScaleLimitOneLine = oneLine;
    t->DesignMode = true; // the designer's own size lock of one-line texts is on
    CountingState state(doc);
    state.SetCurrentPage(page);
    state.Selection = { t };

    QVERIFY(ApplyPanelEdit(state, lineHeights(), 0, code, value, {}, 0));
    QCOMPARE(t->Width(), width);
    QCOMPARE(t->Height(), height);
    QCOMPARE(t->Rotation(), rotationAfter);
    // Some rows change the size while DesignMode is on; whatever the edit does to get there, the
    // flag must be false again when it returns.
    QVERIFY(!t->ResizeUnlocked);
    QCOMPARE(state.modifications, 1);
}

// Units 0 to 4 are millimetres, centimetres, inches, pixels and characters. The pixel values
// follow from 96 pixels per inch; a character is 9.6 pixels across and 17 down.
void tst_LabelPanelEdits::numbersAreInTheDesignerUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("pixels");
    // 12.5 mm is 12.5 / 25.4 inches, times 96 gives about 47.24 pixels.
    QTest::newRow("mm left") << 0 << 0 << 12.5 << 12.5 * 96 / 25.4;
    QTest::newRow("cm top") << 1 << 1 << 1.0 << 96 / 2.54;
    QTest::newRow("inch width") << 2 << 2 << 0.5 << 48.0;
    QTest::newRow("pixel height") << 3 << 3 << 33.0 << 33.0;
    // Left is measured across, so 2 characters are 2 * 9.6 = 19.2 pixels.
    QTest::newRow("characters left") << 4 << 0 << 2.0 << 19.2;
    // Top is measured down, so the same 2 characters are 2 * 17 = 34 pixels.
    QTest::newRow("characters top") << 4 << 1 << 2.0 << 34.0;
    QTest::newRow("characters height") << 4 << 3 << 2.0 << 34.0;
    // The line gap is a vertical distance and so uses the 17 pixels of a character's height.
    QTest::newRow("characters line gap") << 4 << 22 << 1.0 << 17.0;
    QTest::newRow("mm line gap") << 0 << 22 << 1.0 << 96 / 25.4;
}

void tst_LabelPanelEdits::numbersAreInTheDesignerUnit()
{
    QFETCH(int, unit);
    QFETCH(int, code);
    QFETCH(double, number);
    QFETCH(double, pixels);
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *t = new TKorvaneMemoView(page);
    CountingState state(doc);
    state.SetCurrentPage(page);
    state.Selection = { t };
    // The integer is 0 on purpose: a code that read it in place of the number would give 0 and
    // match no row.
    QVERIFY(ApplyPanelEdit(state, lineHeights(), unit, code, 0, {}, number));
    // Any code other than 0 to 3 ends at the line gap, which fits the rows above; a row with
    // another code needs its own branch here.
    const double got = code == 0 ? t->Left()
            : code == 1          ? t->Top()
            : code == 2          ? t->Width()
            : code == 3          ? t->Height()
                                 : double(t->ScaleLineGap);
    // Comparing as float leaves out the last digits of the double, where two ways of computing the
    // same length may differ.
    QCOMPARE(float(got), float(pixels));
}

void tst_LabelPanelEdits::emptySelectionWritesNothing()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *t = new TKorvaneMemoView(page);
    CountingState state(doc);
    state.SetCurrentPage(page);
    // The element is on the page but not selected, so the edit has nothing to work on and says so
    // by returning false.
    QVERIFY(!ApplyPanelEdit(state, lineHeights(), 0, 0, 0, {}, 5));
    // A new element starts at left 0; a stray write of 5 mm would show as about 18.9.
    QCOMPARE(t->Left(), 0.0);
    // One element is nothing to align.
    state.Selection = { t };
    for (int code = 60; code <= 65; ++code)
        QVERIFY(!ApplyPanelEdit(state, lineHeights(), 0, code, 0, {}, 0));
    // The counter covers the seven refused calls together: one without a selection and six with a
    // single element.
    QCOMPARE(state.modifications, 0);
}

// Lefts and rights go to the outermost edge among the members that may move. Centres follow the
// reference, which is the first element selected, even when it is locked. A locked element itself
// never moves.
void tst_LabelPanelEdits::alignments_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("locked"); // index of the locked element, -1 none
    QTest::addColumn<QString>("lefts");
    QTest::addColumn<QString>("tops");
    // A 10,10 40x20 (reference), B 30,50 20x10, C 5,30 60x30.
    QTest::newRow("lefts") << 60 << -1 << "5 5 5"
                           << "10 50 30";
    // The centre of A is 10 + 40 / 2 = 30, so B goes to 30 - 10 = 20 and C to 30 - 30 = 0.
    QTest::newRow("horizontal centres") << 61 << -1 << "10 20 0"
                                        << "10 50 30";
    // The right edge furthest out is that of C, 5 + 60 = 65, which gives A 65 - 40 = 25 and B 65 -
    // 20 = 45.
    QTest::newRow("rights") << 62 << -1 << "25 45 5"
                            << "10 50 30";
    QTest::newRow("tops") << 63 << -1 << "10 30 5"
                          << "10 10 10";
    // The middle of A is 10 + 20 / 2 = 20, so B goes to 20 - 5 = 15 and C to 20 - 15 = 5.
    QTest::newRow("vertical centres") << 64 << -1 << "10 30 5"
                                      << "10 15 5";
    // B and C both end at 60, so A goes to 60 - 20 = 40 and the other two stay.
    QTest::newRow("bottoms") << 65 << -1 << "10 30 5"
                             << "40 50 30";
    // Without C the smallest left is 10, so its 5 does not draw the others along.
    QTest::newRow("lefts, C locked") << 60 << 2 << "10 10 5"
                                     << "10 50 30";
    QTest::newRow("centres, C locked") << 61 << 2 << "10 20 5"
                                       << "10 50 30";
    // A and B both end at 50 already, so nothing moves, and the edit still counts as one
    // modification.
    QTest::newRow("rights, C locked") << 62 << 2 << "10 30 5"
                                      << "10 50 30";
    QTest::newRow("tops, C locked") << 63 << 2 << "10 30 5"
                                    << "10 10 30";
    QTest::newRow("middles, C locked") << 64 << 2 << "10 30 5"
                                       << "10 15 30";
    QTest::newRow("bottoms, C locked") << 65 << 2 << "10 30 5"
                                       << "40 50 30";
    // The smallest left among B and C is 5; B moves there and the locked A keeps its 10.
    QTest::newRow("lefts, reference locked") << 60 << 0 << "10 5 5"
                                             << "10 50 30";
    QTest::newRow("rights, reference locked") << 62 << 0 << "10 45 5"
                                              << "10 50 30";
    QTest::newRow("centres, reference locked") << 61 << 0 << "10 20 0"
                                               << "10 50 30";
    // The locked A still supplies the top here: were it left out, B and C would meet at 30 and not
    // at 10.
    QTest::newRow("tops, reference locked") << 63 << 0 << "10 30 5"
                                            << "10 10 10";
    QTest::newRow("bottoms, reference locked") << 65 << 0 << "10 30 5"
                                               << "10 50 30";
}

void tst_LabelPanelEdits::alignments()
{
    QFETCH(int, code);
    QFETCH(int, locked);
    QFETCH(QString, lefts);
    QFETCH(QString, tops);
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    CountingState state(doc);
    state.SetCurrentPage(page);
    // Each box is left, top, width, height, in the order A, B, C.
    const double boxes[3][4] = { { 10, 10, 40, 20 }, { 30, 50, 20, 10 }, { 5, 30, 60, 30 } };
    for (int i = 0; i < 3; ++i) {
        // The conditional operator needs one common type, hence the cast to the base class. A
        // barcode between two shapes shows that alignment works across classes.
        TfrxComponent *obj = i == 1 ? static_cast<TfrxComponent *>(new TKorvaneBarcode(page))
                                    : new TKorvaneShapeView(page);
        const auto *b = boxes[i];
        obj->SetBounds(b[0], b[1], b[2], b[3]);
        if (i == locked)
            obj->Restrictions = rfDontMove;
        // The order of pushing matters: the first one in becomes the reference, and the results
        // are read back in the same order.
        state.Selection.push_back(obj);
    }
    QVERIFY(ApplyPanelEdit(state, lineHeights(), 0, code, 0, {}, 0));
    QStringList l, t;
    for (TfrxComponent *obj : state.Selection) {
        // QString::number writes a whole double without decimals, so 10.0 reads "10" as in the
        // expected strings.
        l << QString::number(obj->Left());
        t << QString::number(obj->Top());
    }
    QCOMPARE(l.join(u' '), lefts);
    QCOMPARE(t.join(u' '), tops);
    QCOMPARE(state.modifications, 1);
}

QTEST_MAIN(tst_LabelPanelEdits)
#include "tst_labelpaneledits.moc"
