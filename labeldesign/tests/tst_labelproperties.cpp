// The inspector's rows: which properties each label class offers, how positions and paper sizes
// read and are typed in every measuring unit, value lists, several objects at once, refusals.

#include "LabelUiTestSupport.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/ObjectInspector.h"
#include "labeldesign/ui/PropertyList.h"

#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <cmath>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

// Reads and writes element properties as text, first through TfrxPropertyList and at the end
// through the grid of TfrxObjectInspector. A list is built from objects and a unit number; Value
// gives the text shown and SetValue parses what was typed, after which the tests look at the
// object's own getters. make() supplies the objects, and the Kind values double as the int column
// of a data table. The inspector test uses a state that counts modifications, because an accepted
// edit has to count once there and a refused or cancelled one not at all.
enum Kind { Text, Line, Shape, Picture, Barcode };

TfrxComponent *make(TKorvaneLabelPage *page, int kind)
{
    switch (kind) {
    case Text:
        return new TKorvaneMemoView(page);
    case Line:
        return new TKorvaneLineView(page);
    case Shape:
        return new TKorvaneShapeView(page);
    case Picture:
        return new TKorvanePictureView(page);
    // Barcode has no case of its own, so any number outside the enumeration also gives a barcode.
    default:
        return new TKorvaneBarcode(page);
    }
}

} // namespace

class tst_LabelProperties : public QObject
{
    Q_OBJECT
private slots:
    void rowsPerClass_data();
    void rowsPerClass();
    void rowsFollowTheSelection();
    void positionShownInUnit_data();
    void positionShownInUnit();
    void positionTypedInUnit_data();
    void positionTypedInUnit();
    void paperSizeInUnit_data();
    void paperSizeInUnit();
    void valueListsAndStepping();
    void refusalsKeepTheValue_data();
    void refusalsKeepTheValue();
    void editsReachEverySelectedObject();
    void inspectorEditsTheSelection();
};

// The names are expected in alphabetical order, the order in which Names() returns them, so a new
// property has to be put in its sorted place here.
void tst_LabelProperties::rowsPerClass_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rows");
    // These are 17 names; the inspector test at the end counts the same 17 grid rows for a text.
    QTest::newRow("text") << int(Text)
                          << "Align,HAlign,Height,Left,LineWidth,Memo,ScaleFontAutoFill,"
                             "ScaleFontBold,ScaleFontNarrowFlag,ScaleFontReverseDisp,ScaleFontSize,"
                             "ScaleFontStrikeOut,Top,VAlign,Width,WordBreak,WordWrap";
    QTest::newRow("line") << int(Line) << "Align,DotLineFlag,Height,Left,LineWidth,Top,Width";
    // A shape offers the same seven rows as a line.
    QTest::newRow("shape") << int(Shape) << "Align,DotLineFlag,Height,Left,LineWidth,Top,Width";
    QTest::newRow("picture") << int(Picture)
                             << "Align,HAlign,Height,Left,LineWidth,Top,VAlign,Width,ZoomRate";
    QTest::newRow("barcode without line width")
            << int(Barcode)
            << "Align,BarcodeNo,ErrorLevel,HAlign,Height,Left,Top,VAlign,Width,ZoomRate";
}

void tst_LabelProperties::rowsPerClass()
{
    QFETCH(int, kind);
    QFETCH(QString, rows);
    TKorvaneLabel doc;
    TfrxComponent *obj = make(doc.NewLabel(), kind);
    // Joining the names checks content and order at once: a missing, extra or misplaced row fails.
    QCOMPARE(TfrxPropertyList({ obj }, 0).Names().join(u','), rows);
}

void tst_LabelProperties::rowsFollowTheSelection()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    TfrxComponent *text = make(page, Text);
    TfrxComponent *barcode = make(page, Barcode);
    TfrxDesignerState state(doc);
    state.SetCurrentPage(page);

    // Nothing selected: the page's own rows.
    QCOMPARE(TfrxPropertyList::ForSelection(state, 0).Names(),
             QStringList({ "PaperHeight", "PaperWidth" }));
    // Selecting the document itself is not the same as selecting nothing: it gives no rows and
    // does not fall back to those of the page.
    state.Selection = { &doc };
    QVERIFY(TfrxPropertyList::ForSelection(state, 0).Names().isEmpty());
    // Text and barcode: the common rows; the lines dialog cannot serve two objects.
    state.Selection = { text, barcode };
    // Only names that both classes have remain: LineWidth drops out because the barcode lacks it,
    // ZoomRate because the text does.
    QCOMPARE(TfrxPropertyList::ForSelection(state, 0).Names(),
             QStringList({ "Align", "HAlign", "Height", "Left", "Top", "VAlign", "Width" }));
    // Both texts have a Memo, so it is missing because of the number of objects and not because of
    // their class. ScaleFontSize, also common to both, stays.
    state.Selection = { text, make(page, Text) };
    QVERIFY(!TfrxPropertyList::ForSelection(state, 0).Names().contains("Memo"));
    QVERIFY(TfrxPropertyList::ForSelection(state, 0).Names().contains("ScaleFontSize"));
}

// A whole number is shown without decimals, anything else with two.
void tst_LabelProperties::positionShownInUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inches whole") << 2 << "Width" << 192.0 << "2";
    // 48 pixels are half an inch, 12.7 mm; the second decimal is filled up to "12.70".
    QTest::newRow("mm 48") << 0 << "Width" << 48.0 << "12.70";
    // 40 / 96 * 25.4 is 10.583, cut to two decimals.
    QTest::newRow("mm 40") << 0 << "Width" << 40.0 << "10.58";
    // 10 mm turned into pixels and back may miss 10 by a tiny amount in floating point; it must
    // still read "10" and not "10.00".
    QTest::newRow("mm whole after 25.4") << 0 << "Left" << 96.0 / 25.4 * 10 << "10";
    QTest::newRow("cm") << 1 << "Top" << 96.0 << "2.54";
    QTest::newRow("pixels fraction") << 3 << "Height" << 37.5 << "37.50";
    // Across, a character is 9.6 pixels: 96 / 9.6 = 10.
    QTest::newRow("characters across") << 4 << "Width" << 96.0 << "10";
    // Down, a character is 17 pixels: 34 / 17 = 2.
    QTest::newRow("characters down") << 4 << "Height" << 34.0 << "2";
}

void tst_LabelProperties::positionShownInUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, row);
    QFETCH(double, pixels);
    QFETCH(QString, shown);
    TKorvaneLabel doc;
    TfrxComponent *obj = make(doc.NewLabel(), Barcode);
    // All four bounds get the same number, so one setup serves whichever row the data names.
    obj->SetBounds(pixels, pixels, pixels, pixels);
    QCOMPARE(TfrxPropertyList({ obj }, unit).Value(row), shown);
}

// Comma and point both work as the decimal sign, and blanks around the number are ignored.
void tst_LabelProperties::positionTypedInUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("pixels");
    QTest::newRow("comma") << 0 << "Left"
                           << "12,5" << 12.5 * 96 / 25.4;
    QTest::newRow("point") << 0 << "Left"
                           << "12.5" << 12.5 * 96 / 25.4;
    QTest::newRow("blanks around") << 0 << "Left"
                                   << " 12.5 " << 12.5 * 96 / 25.4;
    QTest::newRow("inches") << 2 << "Width"
                            << "1.5" << 144.0;
    // The row decides the character size: "2" becomes 2 * 17 = 34 for Top, but 2 * 9.6 = 19.2 for
    // Left.
    QTest::newRow("characters down") << 4 << "Top"
                                     << "2" << 34.0;
    QTest::newRow("characters across") << 4 << "Left"
                                       << "2" << 19.2;
}

void tst_LabelProperties::positionTypedInUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(double, pixels);
    TKorvaneLabel doc;
    TfrxComponent *obj = make(doc.NewLabel(), Line);
    TfrxPropertyList list({ obj }, unit);
    QString error;
    QVERIFY(list.SetValue(row, typed, &error));
    // An accepted value must leave the error text empty, so a caller may look at either the result
    // or the text.
    QVERIFY(error.isEmpty());
    // Names other than Left and Top end at the width; a data row for Height would need a branch of
    // its own.
    const double got = row == "Left" ? obj->Left() : row == "Top" ? obj->Top() : obj->Width();
    QCOMPARE(got, pixels);
}

// The page keeps its paper size in whole millimetres, whatever the unit. Typed text is turned into
// millimetres and rounded to the nearest one, so the value shown afterwards can differ from the
// one typed.
void tst_LabelProperties::paperSizeInUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("shownAt56");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("storedMm");
    QTest::newRow("mm") << 0 << "PaperWidth"
                        << "56"
                        << "50" << 50;
    // 5.04 cm is 50.4 mm and is stored as 50.
    QTest::newRow("cm rounds down") << 1 << "PaperWidth"
                                    << "5.60"
                                    << "5.04" << 50;
    // 4.46 cm is 44.6 mm and is stored as 45; cutting off the fraction would give 44.
    QTest::newRow("cm rounds up") << 1 << "PaperHeight"
                                  << "5.60"
                                  << "4,46" << 45;
    // 56 / 25.4 is 2.2047, shown as "2.20"; 2 inches are 50.8 mm, stored as 51.
    QTest::newRow("inches") << 2 << "PaperWidth"
                            << "2.20"
                            << "2" << 51;
    // 56 mm are 56 * 96 / 25.4 = 211.65 pixels; 200 pixels are 52.92 mm, stored as 53.
    QTest::newRow("pixels") << 3 << "PaperHeight"
                            << "211.65"
                            << "200" << 53;
    // 211.65 / 9.6 = 22.05 characters; 20 characters are 192 pixels or 50.8 mm, stored as 51.
    QTest::newRow("characters across") << 4 << "PaperWidth"
                                       << "22.05"
                                       << "20" << 51;
    // 211.65 / 17 = 12.45 characters; 10 characters are 170 pixels or 44.98 mm, stored as 45.
    QTest::newRow("characters down") << 4 << "PaperHeight"
                                     << "12.45"
                                     << "10" << 45;
}

void tst_LabelProperties::paperSizeInUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, row);
    QFETCH(QString, shownAt56);
    QFETCH(QString, typed);
    QFETCH(int, storedMm);
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    // Both sides are 56, so the shown text fits whichever row is tested. It has to be read before
    // SetValue changes the side.
    page->SetPaperWidth(56);
    page->SetPaperHeight(56);
    TfrxPropertyList list({ page }, unit);
    QCOMPARE(list.Value(row), shownAt56);
    // A caller with no use for the message may pass a null pointer.
    QVERIFY(list.SetValue(row, typed, nullptr));
    QCOMPARE(row == "PaperWidth" ? page->PaperWidth() : page->PaperHeight(), storedMm);
}

void tst_LabelProperties::valueListsAndStepping()
{
    TKorvaneLabel doc;
    auto *text = static_cast<TKorvaneMemoView *>(make(doc.NewLabel(), Text));
    TfrxPropertyList list({ text }, 0);
    // The names are listed alphabetically, not by their stored numbers: haLeft is 0 and haRight is
    // 1, yet haBlock comes first.
    QCOMPARE(list.Row("HAlign")->Values,
             QStringList({ "haBlock", "haCenter", "haLeft", "haRight" }));
    QCOMPARE(list.Row("Align")->Values,
             QStringList({ "baBottom", "baCenter", "baLeft", "baNone", "baRight", "baWidth" }));
    QCOMPARE(list.Row("VAlign")->Values, QStringList({ "vaBottom", "vaCenter", "vaTop" }));

    QCOMPARE(list.Value("HAlign"), "haLeft");
    QStringList seen;
    // Stepping follows the sorted list and wraps at its end. From haLeft, third of four, it goes
    // to haRight, then round to haBlock and haCenter, so the fourth step is back at the start.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(list.StepValue("HAlign"));
        seen << list.Value("HAlign");
    }
    QCOMPARE(seen, QStringList({ "haRight", "haBlock", "haCenter", "haLeft" }));
    QCOMPARE(text->HAlign, 0);

    // A boolean steps like a list of two, so two steps restore it.
    QCOMPARE(list.Value("ScaleFontBold"), "False");
    QVERIFY(list.StepValue("ScaleFontBold"));
    QVERIFY(text->ScaleFontBold());
    QVERIFY(list.StepValue("ScaleFontBold"));
    QVERIFY(!text->ScaleFontBold());
    // Integer rows have no list to step through.
    QVERIFY(!list.StepValue("ScaleFontSize"));
}

// Names and boolean words share one fixed message, while the number rows quote the typed text in
// theirs.
void tst_LabelProperties::refusalsKeepTheValue_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("enumeration name") << "HAlign"
                                      << "haMiddle"
                                      << "Invalid property value";
    QTest::newRow("boolean word") << "WordWrap"
                                  << "yes"
                                  << "Invalid property value";
    // One wrong character spoils the whole text; the leading 3 is not taken on its own.
    QTest::newRow("integer") << "ScaleFontSize"
                             << "3a"
                             << "'3a' is not a valid integer value";
    QTest::newRow("position") << "Left"
                              << "1x"
                              << "'1x' is not a valid floating point value";
    // Empty text is refused like any other text that is no number; it does not stand for 0.
    QTest::newRow("empty position") << "Width"
                                    << ""
                                    << "'' is not a valid floating point value";
}

void tst_LabelProperties::refusalsKeepTheValue()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TKorvaneLabel doc;
    TfrxComponent *text = make(doc.NewLabel(), Text);
    // Left and Width start at values other than 0, so a refused edit that wrote a 0 would be
    // noticed.
    text->SetBounds(10, 20, 30, 40);
    TfrxPropertyList list({ text }, 0);
    const QString before = list.Value(row);
    QString error;
    QVERIFY(!list.SetValue(row, typed, &error));
    QCOMPARE(error, message);
    QCOMPARE(list.Value(row), before);
}

void tst_LabelProperties::editsReachEverySelectedObject()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *a = static_cast<TKorvaneMemoView *>(make(page, Text));
    auto *b = static_cast<TKorvaneMemoView *>(make(page, Text));
    auto *line = static_cast<TKorvaneLineView *>(make(page, Line));
    // The two texts must differ at the start, as b keeps the default 0; otherwise the check below
    // could not tell whose value is shown.
    a->HAlign = 1;

    TfrxPropertyList both({ a, b }, 0);
    QCOMPARE(both.Value("HAlign"), "haRight"); // the first object's value
    // Setting a value writes it to both objects, whatever each held before.
    QVERIFY(both.SetValue("HAlign", "haCenter", nullptr));
    QCOMPARE(a->HAlign, 2);
    QCOMPARE(b->HAlign, 2);
    QVERIFY(both.SetValue("ScaleFontSize", "4", nullptr));
    QCOMPARE(a->ScaleFontSize(), 4);
    QCOMPARE(b->ScaleFontSize(), 4);

    // The line width goes through its setter: the range holds and the frame follows.
    TfrxPropertyList one({ line }, 0);
    QVERIFY(one.SetValue("LineWidth", "9", nullptr));
    // The 9 typed is held to the upper limit of 5, and the row then reads back the stored 5, not
    // what was typed.
    QCOMPARE(line->LineWidth(), 5);
    QCOMPARE(one.Value("LineWidth"), "5");

    // The list is built on one object because Memo is not offered for two.
    TfrxPropertyList memo({ a }, 0);
    QCOMPARE(memo.Row("Memo")->Editor, TfrxEditorKind::Lines);
    QVERIFY(memo.Value("Memo").isEmpty());
    // Text of several lines goes in and out as a list through SetLines and Lines, not through
    // SetValue.
    QVERIFY(memo.SetLines("Memo", { "one", "two" }));
    QCOMPARE(a->Memo, QStringList({ "one", "two" }));
    QCOMPARE(memo.Lines("Memo"), QStringList({ "one", "two" }));
}

namespace {

struct CountingState : TfrxDesignerState
{
    using TfrxDesignerState::TfrxDesignerState;
    int modifications = 0;
    void SetModified(bool value) override
    {
        TfrxDesignerState::SetModified(value);
        // Clearing the flag does not count; the inspector test compares exact numbers of edits.
        modifications += value ? 1 : 0;
    }
};

// Column 0 holds the names and column 1 the values. An unknown name gives -1, for which
// QTableWidget::item returns null, so a misspelt name crashes the calls below instead of failing a
// check. The row is looked up anew before each use, since an edit may refill the grid.
int rowOf(QTableWidget *grid, const QString &name)
{
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0)->text() == name)
            return i;
    return -1;
}

} // namespace

void tst_LabelProperties::inspectorEditsTheSelection()
{
    LabelMsgRecorder messages;
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *text = static_cast<TKorvaneMemoView *>(make(page, Text));
    CountingState state(doc);
    state.SetCurrentPage(page);
    // The unit comes from a callback rather than a fixed number; 0 stands for millimetres here.
    TfrxObjectInspector inspector(state, [] { return 0; });
    QVERIFY(inspector.isHidden());

    // Filling the grid does not need the inspector to be visible. The call is repeated after the
    // selection is assigned so that the rows match it.
    inspector.UpdateProperties();
    QTableWidget *grid = inspector.Grid();
    QCOMPARE(grid->rowCount(), 2); // the page's paper size
    state.Selection = { text };
    inspector.UpdateProperties();
    QCOMPARE(grid->rowCount(), 17);

    // Changing a cell's text makes the table emit its change signal, just as typing does. The
    // inspector then rewrites the cell as "12.50", and that second change of text must not count
    // as another edit.
    grid->item(rowOf(grid, "Left"), 1)->setText("12,5");
    QCOMPARE(text->Left(), 12.5 * 96 / 25.4);
    QCOMPARE(state.modifications, 1);
    QCOMPARE(grid->item(rowOf(grid, "Left"), 1)->text(), "12.50");

    // A refused text shows one message, puts the old value back into the cell and leaves the count
    // at 1.
    grid->item(rowOf(grid, "HAlign"), 1)->setText("haMiddle");
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.first().contains("|Invalid property value|"));
    QCOMPARE(grid->item(rowOf(grid, "HAlign"), 1)->text(), "haLeft");
    QCOMPARE(state.modifications, 1);

    // Emitting the signal stands in for the mouse. On a row with a value list a double click steps
    // to the next value, here from haLeft to haRight.
    emit grid->cellDoubleClicked(rowOf(grid, "HAlign"), 1);
    QCOMPARE(grid->item(rowOf(grid, "HAlign"), 1)->text(), "haRight");
    QCOMPARE(state.modifications, 2);

    // The handler has to be registered before the signal, because the dialog has opened and closed
    // by the time the emit returns.
    onModal([](QDialog *d) {
        // The widgets are found by object name; findChild returns null for an unknown one, so
        // renaming them in the dialog breaks this test.
        d->findChild<QPlainTextEdit *>("edtMemo")->setPlainText("one\ntwo");
        d->findChild<QPushButton *>("btnOk")->click();
    });
    emit grid->cellDoubleClicked(rowOf(grid, "Memo"), 1);
    QCOMPARE(text->Memo, QStringList({ "one", "two" }));
    QCOMPARE(state.modifications, 3);
    // Closing with Cancel must neither change the lines nor count as an edit, so both stay as the
    // OK left them.
    onModal([](QDialog *d) { d->findChild<QPushButton *>("btnCancel")->click(); });
    emit grid->cellDoubleClicked(rowOf(grid, "Memo"), 1);
    QCOMPARE(text->Memo, QStringList({ "one", "two" }));
    QCOMPARE(state.modifications, 3);
}

QTEST_MAIN(tst_LabelProperties)
#include "tst_labelproperties.moc"
