// The element property panel driven through its controls: the mode per selection, the angle
// lists, text size and angle, position typing and refusals, several barcodes, the ellipse rule,
// the locked caption. Every change must be one SetModified of the designer.

#include "LabelUiTestSupport.h"
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/convert/PacketToLabel.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/ObjectInspector.h"
#include "labeldesign/ui/PanelEdits.h"
#include "labeldesign/ui/Unit_frmmain.h"
#include "labeldesign/ui/Unit_frmselobjattrib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

// The designer around the panel: each edit goes through ApplyPanelEdit, and every modification
// refills the panel as the main window does.
struct PanelFixture : TfrxDesignerState
{
    // Members are destroyed in reverse order, so panel goes first, while doc, heights and unit,
    // which its callbacks reach through this pointer, still exist. Keep panel last when adding
    // fields.
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = nullptr;
    TLineHeights heights{};
    // Counts calls of SetModified(true); a call with false refills the panel but leaves the count
    // alone.
    int modifications = 0;
    // The designer's measuring unit (0 millimetres .. 4 characters).
    int unit = 0;
    TFrmSelObjAttrib panel;

    // The two callbacks capture the fixture, not copies of its values, so a test may change unit
    // after construction and the next edit or refill uses the new one.
    PanelFixture()
        : TfrxDesignerState(doc),
          panel(
                  *this,
                  [this](int code, int value, const QString &text, double number) {
                      ApplyPanelEdit(*this, heights, unit, code, value, text, number);
                  },
                  [this] { return unit; })
    {
        page = doc.NewLabel();
        SetCurrentPage(page);
        // Index 0 stays 0 and size n gets 10n + 0.5, so size 3 is 30.5 pixels. The halves are
        // exact in binary, which lets the tests compare heights and widths with QCOMPARE and no
        // tolerance.
        for (size_t i = 1; i < heights.size(); ++i)
            heights[i] = 10.0L * static_cast<long double>(i) + 0.5L;
    }
    void SetModified(bool value) override
    {
        // The base state is updated before the refill, and the refill runs inside the edit, while
        // the control that caused it is still handling its signal. The typing tests rely on the
        // panel coping with that.
        TfrxDesignerState::SetModified(value);
        modifications += value ? 1 : 0;
        refresh();
    }
    void select(std::vector<TfrxComponent *> objects)
    {
        // Selecting refills the panel without touching the modification count, so a test can
        // select freely between edits and still count the edits alone.
        Selection = std::move(objects);
        refresh();
    }
    void refresh()
    {
        bool multi = false;
        // A negative mode means the selection has no property panel, as with the page itself; the
        // panel is then closed instead of being filled.
        const int mode = TFrmSelObjAttrib::ModeFor(*this, &multi);
        if (mode < 0)
            panel.ClosePanel();
        else
            panel.ShowPanel(mode, multi);
    }
    template <class W>
    W *control(const char *name)
    {
        // Controls are found by object name, so renaming one in the panel breaks the tests that
        // ask for it. A miss ends the run with qFatal, because QVERIFY contains a plain return and
        // cannot be used in a function that returns a value.
        W *w = panel.findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void choose(const char *name, const QString &item)
    {
        auto *c = control<QComboBox>(name);
        const int index = c->findText(item);
        // On a missing item QVERIFY marks the test as failed but leaves just this helper; the
        // calling test carries on with the old value.
        QVERIFY(index >= 0);
        c->setCurrentIndex(index);
        // QComboBox sends activated for a user's choice and not for setCurrentIndex, so it is
        // emitted by hand to stand for the click.
        emit c->activated(index);
    }
    // The width and height are those of the box as it lies on the label: SetRotation does not swap
    // them. An upright text is therefore made with (20, 80, 90), not (80, 20, 90).
    TKorvaneMemoView *text(double w, double h, int rotation, bool oneLine)
    {
        auto *t = new TKorvaneMemoView(page);
        t->SetBounds(0, 0, w, h);
        t->SetRotation(rotation);
        t->ScaleLimitOneLine = oneLine;
        t->DesignMode = true;
        t->MakeUniqueName("String");
        return t;
    }
};

// Pixels per millimetre at 96 pixels per inch, about 3.78; 48 pixels come to 12.7 mm.
constexpr double kMm = 96 / 25.4;

// A program folder and the main window on a new empty label, as after "新建".
struct Window
{
    // The order of these members matters: the window refers to dm and label and is destroyed
    // first, and the temporary folder is removed last, after its users are gone.
    QTemporaryDir dir;
    TDM dm;
    TKorvaneLabel label;
    std::unique_ptr<TFrmMain> window;
    Window()
    {
        // The folder is filled before the data module opens it, and the module is ready before the
        // window is built on it. ReloadLabel follows NewLabel so that the window takes up the new
        // page, which page() hands to the tests.
        const QString app = dir.filePath("Tagsmith");
        QDir().mkpath(app + "/Labels");
        QFile::copy(SUITE_SOURCE_DIR "/labeldesign/app/ElementsList.ini",
                    app + "/ElementsList.ini");
        if (!dm.DataModuleCreate(app))
            qFatal("no program folder");
        window = std::make_unique<TFrmMain>(dm, label, dir.filePath("KorvaneLabel.ini"));
        label.NewLabel();
        window->ReloadLabel();
    }
    TKorvaneLabelPage *page() const { return window->CurrentPage(); }
    // Elements put on the page are one change of the label.
    template <class T>
    T *add(const QString &name, double left, double top, double width, double height)
    {
        auto *obj = new T(page());
        obj->SetName(name);
        obj->SetBounds(left, top, width, height);
        window->ReloadObjects();
        // This goes into the undo history like a user's change, so a test that counts undo steps
        // has to read its starting count after its last add.
        window->SetModified(true);
        return obj;
    }
    void select(std::vector<TfrxComponent *> objects)
    {
        window->Selection = std::move(objects);
        // Setting Selection alone shows nothing; UpdateControls brings the property panel and the
        // inspector rows into line with it.
        window->UpdateControls();
    }
    template <class W>
    W *control(const char *name) const
    {
        // The window may have no panel object yet, so a null pointer is handled like a missing
        // control and ends the run with a clear message instead of a crash.
        W *w = window->FrmSelObjAttrib ? window->FrmSelObjAttrib->findChild<W *>(name) : nullptr;
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QString inspectorValue(const QString &row) const
    {
        QTableWidget *grid = window->ObjectInspector->Grid();
        for (int i = 0; i < grid->rowCount(); ++i)
            if (grid->item(i, 0)->text() == row)
                return grid->item(i, 1)->text();
        // A text no property would hold, so that a missing row fails the comparison visibly and is
        // not mistaken for an empty value.
        return QStringLiteral("(no row)");
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests share no state: each builds its own
// fixture or window, so they can be reordered or run singly.
class tst_LabelPanel : public QObject
{
    Q_OBJECT
private slots:
    void modeFollowsTheSelection();
    void angleListShowsTheTurnOnTheLabel();
    void textSizeSetsTheLineBox();
    void angleSwapsTheBoxOnce();
    void positionInTheUnit_data();
    void positionInTheUnit();
    void badPositionOnLeaving();
    void severalBarcodesTakeOneNumber();
    void dottedEllipseBecomesSolid();
    void lockedElementDisablesThePanel();
    void mainWindowShowsAndHidesThePanel();
    void panelStandsLeftOfThePalette();
    void inspectorFollowsTheWindow();
    void everyEditIsOneUndoStep();
    void memoEnterWaitsForTheNextKey();
    void listsTakeOnlyDigits_data();
    void listsTakeOnlyDigits();
    void panelValuesReachTheScalePackets();
};

void tst_LabelPanel::modeFollowsTheSelection()
{
    PanelFixture f;
    auto *rect = TKorvaneShapeView::CreateForDesign(f.page, skRectangle);
    auto *ellipse = TKorvaneShapeView::CreateForDesign(f.page, skEllipse);
    auto *line = new TKorvaneLineView(f.page);
    auto *t1 = f.text(80, 20, 0, false);
    auto *t2 = f.text(80, 20, 0, true);
    auto *bar = new TKorvaneBarcode(f.page);

    // The mode depends on the mix of elements: a rectangle with a line gives 0, but an ellipse
    // beside the rectangle gives 8, because an ellipse cannot have the dotted line style.
    f.select({ rect, line });
    QVERIFY(f.panel.isVisible());
    QCOMPARE(f.panel.PanelMode, 0);
    QVERIFY(f.control<QWidget>("pnl2")->isVisible());
    QVERIFY(!f.control<QWidget>("pnl6")->isVisible());
    f.select({ rect, ellipse });
    QCOMPARE(f.panel.PanelMode, 8);
    f.select({ t1, t2 });
    QCOMPARE(f.panel.PanelMode, 2);
    QVERIFY(f.panel.MultiLine); // from the first text
    // With two texts selected the data field is disabled, while a single text leaves its own field
    // enabled. One-line and multi-line texts use different fields, edtData and edtData1.
    QVERIFY(!f.control<QWidget>("edtData1")->isEnabled());
    f.select({ t2 });
    QCOMPARE(f.panel.PanelMode, 1);
    QVERIFY(f.control<QWidget>("edtX")->isVisible());
    QVERIFY(f.control<QWidget>("edtData")->isEnabled());
    f.select({ bar });
    QCOMPARE(f.panel.PanelMode, 3);
    f.select({ f.page });
    QVERIFY(!f.panel.isVisible());
    QVERIFY(f.panel.ShownElementName.isEmpty());
    // Six selections in a row have filled or closed the panel, and none of them may count as an
    // edit.
    QCOMPARE(f.modifications, 0);
}

void tst_LabelPanel::angleListShowsTheTurnOnTheLabel()
{
    PanelFixture f;
    auto *t = f.text(20, 80, 90, false);
    f.select({ t });
    // The list counts the turn in the opposite direction to Rotation: a stored 90 is shown as
    // 270度, and choosing 90度 stores 360 - 90 = 270.
    QCOMPARE(f.control<QComboBox>("cboAngle2")->currentText(), "270度");
    f.choose("cboAngle2", "90度");
    QCOMPARE(t->Rotation(), 270);
    QCOMPARE(f.modifications, 1);
    QVERIFY(saveLabelText(f.doc).contains("Rotation=\"270\""));
    // A stored half turn of 180 is shown under the 0度 entry.
    auto *upsideDown = f.text(80, 20, 180, false);
    f.select({ upsideDown });
    QCOMPARE(f.control<QComboBox>("cboAngle2")->currentText(), "0度");
}

void tst_LabelPanel::textSizeSetsTheLineBox()
{
    PanelFixture f;
    auto *level = f.text(80, 20, 0, true);
    f.select({ level });
    QCOMPARE(f.control<QComboBox>("cboFontSize")->currentText(), "2号字");
    f.choose("cboFontSize", "3号字");
    QCOMPARE(level->ScaleFontSize(), 3);
    // The height comes from the table of line heights, entry 3 = 30.5, and the width stays. For
    // the upright text below, the line's height runs across the label, so the width takes 30.5 and
    // the height stays at 80.
    QCOMPARE(level->Height(), 30.5);
    QCOMPARE(level->Width(), 80.0);

    auto *upright = f.text(20, 80, 90, true);
    f.select({ upright });
    f.choose("cboFontSize", "3号字");
    QCOMPARE(upright->Width(), 30.5);
    QCOMPARE(upright->Height(), 80.0);
    QCOMPARE(f.modifications, 2);
}

void tst_LabelPanel::angleSwapsTheBoxOnce()
{
    PanelFixture f;
    auto *t = f.text(20 * kMm, 5 * kMm, 0, true);
    f.select({ t });
    // Going from level to upright exchanges the sides, 20 x 5 mm becoming 5 x 20 mm. The next
    // choice goes from one upright position to the other, Rotation 270 to 90, and must leave the
    // box alone; swapping on every change would lay it flat again.
    f.choose("cboAngle2", "90度");
    QCOMPARE(f.control<QLineEdit>("edtW")->text(), "5.0");
    QCOMPARE(f.control<QLineEdit>("edtH")->text(), "20.0");
    f.choose("cboAngle2", "270度");
    QCOMPARE(t->Rotation(), 90);
    QCOMPARE(f.control<QLineEdit>("edtW")->text(), "5.0");
    QCOMPARE(f.control<QLineEdit>("edtH")->text(), "20.0");
}

void tst_LabelPanel::positionInTheUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("shown"); // X, Y, width, height, line gap
    // Two factors are needed because a character cell is not square: 48 pixels across are 48 / 9.6
    // = 5 characters, while 34 pixels down are 34 / 17 = 2.
    QTest::addColumn<double>("across"); // pixels per unit for X and width
    QTest::addColumn<double>("down"); // for Y, height and line gap
    // A multi-line text at 48, 34 pixels, 96 x 68 pixels, line gap 34 pixels.
    QTest::newRow("millimetres") << 0 << QStringList{ "12.7", "9.0", "25.4", "18.0", "9.0" } << kMm
                                 << kMm;
    QTest::newRow("centimetres") << 1 << QStringList{ "1.3", "0.9", "2.5", "1.8", "0.9" }
                                 << 96 / 2.54 << 96 / 2.54;
    // The fields show one decimal, so they can be coarser than the stored value: 34 / 96 = 0.354
    // inches appears as 0.4.
    QTest::newRow("inches") << 2 << QStringList{ "0.5", "0.4", "1.0", "0.7", "0.4" } << 96.0
                            << 96.0;
    QTest::newRow("pixels") << 3 << QStringList{ "48.0", "34.0", "96.0", "68.0", "34.0" } << 1.0
                            << 1.0;
    // A character cell is 9.6 wide and 17 high.
    QTest::newRow("characters") << 4 << QStringList{ "5.0", "2.0", "10.0", "4.0", "2.0" } << 9.6
                                << 17.0;
}

// The position row and the line gap show the element in the designer's unit, and a number typed
// there is taken in that unit.
void tst_LabelPanel::positionInTheUnit()
{
    QFETCH(int, unit);
    QFETCH(QStringList, shown);
    QFETCH(double, across);
    QFETCH(double, down);
    PanelFixture f;
    // The unit is set before the selection, since selecting is what fills the fields.
    f.unit = unit;
    auto *t = f.text(96, 68, 0, false);
    t->SetLeft(48);
    t->SetTop(34);
    t->ScaleLineGap = 34;
    f.select({ t });
    QStringList fields;
    for (const char *name : { "edtX", "edtY", "edtW", "edtH", "edtLineGap" })
        fields << f.control<QLineEdit>(name)->text();
    QCOMPARE(fields, shown);

    // A widget gets real focus events only in an active window, and the step on leaving the field
    // further down depends on one.
    f.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.panel));
    auto *x = f.control<QLineEdit>("edtX");
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "1a2.5");
    QCOMPARE(x->text(), "12.5"); // the letter is dropped, the refills left the field alone
    // In characters this is 12.5 * 9.6 = 120 pixels. The tolerance allows for rounding in the
    // conversion, as factors such as 96 / 25.4 have no exact binary form.
    QVERIFY(std::fabs(t->Left() - 12.5 * across) < 1e-9);
    // The count matches the four characters that stay in the field, 1, 2, the point and 5; the
    // dropped letter adds nothing.
    QCOMPARE(f.modifications, 4); // one step per key that changed the number
    // Leaving the field applies it once more and shows the stored position.
    x->clearFocus();
    QCOMPARE(f.modifications, 5);
    QVERIFY(std::fabs(t->Left() - 12.5 * across) < 1e-9);
    QCOMPARE(x->text(), "12.5");
    // Down the label, the unit's vertical step.
    auto *y = f.control<QLineEdit>("edtY");
    y->setFocus();
    y->selectAll();
    QTest::keyClicks(y, "3");
    y->clearFocus();
    QVERIFY2(std::fabs(t->Top() - 3 * down) < 1e-9, qPrintable(QString::number(t->Top())));
    QCOMPARE(y->text(), "3.0");
}

void tst_LabelPanel::badPositionOnLeaving()
{
    LabelMsgRecorder messages;
    PanelFixture f;
    auto *t = f.text(80, 20, 0, false);
    t->SetLeft(10);
    f.select({ t });
    auto *x = f.control<QLineEdit>("edtX");
    x->setFocus();
    x->selectAll();
    // A lone point passes the key filter but is not a number. After Return exactly one message has
    // appeared, the element keeps its old position and no modification is counted.
    QTest::keyClicks(x, ".");
    QTest::keyClick(x, Qt::Key_Return);
    QCOMPARE(messages.texts, QStringList({ "提示|输入的数据有误,请在检查后重试！|64" }));
    QCOMPARE(t->Left(), 10.0);
    QCOMPARE(f.modifications, 0);
}

void tst_LabelPanel::severalBarcodesTakeOneNumber()
{
    PanelFixture f;
    auto *a = new TKorvaneBarcode(f.page);
    auto *b = new TKorvaneBarcode(f.page);
    a->SetBarcodeNo(3);
    b->SetBarcodeNo(5);
    f.select({ a, b });
    QCOMPARE(f.panel.PanelMode, 4);
    // Showing two barcodes with different numbers must not even them out: the spin box displays
    // the first one's 3, and the second keeps its 5 until the user changes the value.
    QCOMPARE(a->BarcodeNo(), 3);
    QCOMPARE(b->BarcodeNo(), 5);
    auto *spin = f.control<QSpinBox>("spinBarcode");
    QCOMPARE(spin->value(), 3);
    spin->setValue(7);
    QCOMPARE(a->BarcodeNo(), 7);
    QCOMPARE(b->BarcodeNo(), 7);
    // One change of the control is one modification, however many elements it reaches; otherwise
    // undo would take the barcodes back one at a time.
    QCOMPARE(f.modifications, 1);
    f.control<QCheckBox>("chkPrintString")->click();
    QVERIFY(!a->ShowText);
    QVERIFY(!b->ShowText);
    QCOMPARE(f.modifications, 2);
    const QByteArray saved = saveLabelText(f.doc);
    QCOMPARE(saved.count("BarcodeNo=\"7\""), 2);
    QCOMPARE(saved.count("ShowText=\"False\""), 2);
}

void tst_LabelPanel::dottedEllipseBecomesSolid()
{
    PanelFixture f;
    auto *ellipse = TKorvaneShapeView::CreateForDesign(f.page, skEllipse);
    ellipse->DotLineFlag = true;
    auto *rect = TKorvaneShapeView::CreateForDesign(f.page, skRectangle);
    rect->DotLineFlag = true;
    f.select({ ellipse });
    auto *style = f.control<QComboBox>("cboLineStyle");
    QVERIFY(!style->isEnabled());
    QCOMPARE(style->currentText(), "普通");
    // Merely showing a dotted ellipse clears its flag. The final count of 2 covers the rectangle's
    // style and line width, so this correction is not counted as an edit.
    QVERIFY(!ellipse->DotLineFlag);
    f.select({ rect });
    QVERIFY(style->isEnabled());
    QCOMPARE(style->currentText(), "点划线");
    f.choose("cboLineStyle", "普通");
    QVERIFY(!rect->DotLineFlag);
    f.control<QSpinBox>("spinLineWidth")->setValue(3);
    QCOMPARE(rect->LineWidth(), 3);
    QCOMPARE(f.modifications, 2);
}

void tst_LabelPanel::lockedElementDisablesThePanel()
{
    PanelFixture f;
    auto *t = f.text(80, 20, 0, false);
    t->Restrictions = rfDontMove;
    f.select({ t });
    QCOMPARE(f.panel.windowTitle(), "属性(此元素已锁定位置)");
    QVERIFY(!f.control<QWidget>("edtX")->isEnabled());
    QVERIFY(!f.control<QWidget>("cboFontSize")->isEnabled());
    t->Restrictions = 0;
    // Restrictions is written directly, past SetModified, so nothing refills the panel until it is
    // asked to.
    f.refresh();
    QCOMPARE(f.panel.windowTitle(), "属性");
    QVERIFY(f.control<QWidget>("edtX")->isEnabled());
}

void tst_LabelPanel::mainWindowShowsAndHidesThePanel()
{
    QTemporaryDir dir;
    const QString app = dir.filePath("Tagsmith");
    QDir().mkpath(app + "/Labels");
    QFile::copy(SUITE_SOURCE_DIR "/labeldesign/app/ElementsList.ini", app + "/ElementsList.ini");
    TDM dm;
    QVERIFY(dm.DataModuleCreate(app));
    TKorvaneLabel label;
    TFrmMain window(dm, label, dir.filePath("KorvaneLabel.ini"));
    TKorvaneLabelPage *page = label.NewLabel();
    window.SetCurrentPage(page);
    auto *bar = new TKorvaneBarcode(page);
    window.Selection = { bar };
    window.UpdatePropertyPanel();
    // The pointer is read after UpdatePropertyPanel has run, and kept to show at the end that the
    // same panel object is still in place.
    TFrmSelObjAttrib *panel = window.FrmSelObjAttrib;
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->PanelMode, 3);
    auto *spin = panel->findChild<QSpinBox *>("spinBarcode");
    spin->setValue(7);
    QCOMPARE(bar->BarcodeNo(), 7);
    QVERIFY(window.Modified());
    window.Selection = { page };
    window.UpdatePropertyPanel();
    QVERIFY(!panel->isVisible());
    QCOMPARE(window.FrmSelObjAttrib, panel); // hidden, not destroyed
}

void tst_LabelPanel::panelValuesReachTheScalePackets()
{
    PanelFixture f;
    f.page->LabelNo = 1;
    auto *t = f.text(80, 20, 0, true);
    auto *bar = new TKorvaneBarcode(f.page);
    auto *pic = new TKorvanePictureView(f.page);
    auto *line = new TKorvaneLineView(f.page);
    bar->SetBounds(0, 40, 80, 40);
    pic->SetBounds(0, 90, 40, 40);
    line->SetBounds(0, 140, 100, 0);
    bar->MakeUniqueName("Barcode");
    pic->MakeUniqueName("Picture");
    line->MakeUniqueName("Line");

    f.select({ t });
    // Both texts are saved as HEX followed by the character codes: "src" is 73 72 63 and "AB" is
    // 41 42.
    QTest::keyClicks(f.control<QLineEdit>("edtData"), "src");
    QTest::keyClicks(f.control<QLineEdit>("edtExample"), "AB");
    f.choose("cboFontSize", "3号字");
    f.control<QCheckBox>("chkBold")->click();
    f.control<QCheckBox>("chkNarrow")->click();
    f.choose("cboAngle2", "90度");
    f.select({ bar });
    f.control<QSpinBox>("spinBarcode")->setValue(7);
    f.choose("cboZoom3", "放大2倍");
    // The barcode's 270度 is stored as Rotation 90 and the text's 90度 as 270, so the two turns can
    // be told apart in the text read back.
    f.choose("cboAngle3", "270度");
    f.select({ pic });
    f.choose("cboPicType", "商品图片1");
    f.control<QSpinBox>("spinPicNo")->setValue(12);
    f.select({ line });
    f.choose("cboLineStyle", "点划线");
    f.control<QSpinBox>("spinLineWidth")->setValue(3);

    // The saved file is checked before the conversion, so a failure here points to the panel or
    // the saving, and a later one to the packets.
    const QByteArray saved = saveLabelText(f.doc);
    for (const char *attr :
         { "ScaleDataSourceStr=\"HEX737263\"", "ScaleDispStr=\"HEX4142\"", "Rotation=\"270\"",
           "ScaleFontNarrowFlag=\"True\"", "ScaleFontSize=\"3\"", "ScaleFontBold=\"True\"" })
        QVERIFY2(saved.contains(attr), attr);
    labeldesign::convert::TXMLLabelToScaleFmt fmt;
    fmt.SetLabelText(saved.toStdString());
    QVERIFY2(fmt.ConvertToScaleFormat(), fmt.LastError().c_str());
    // The path is label text, packets, then label text again. The packets are fed in the order
    // they were made, and the number of labels is checked before label 0 is read.
    labeldesign::convert::LabelRebuilder rebuilt;
    for (int i = 0; i < fmt.PacketCount(); ++i)
        QVERIFY(rebuilt.addPacket(fmt.Packet(i)));
    QCOMPARE(rebuilt.labels().size(), size_t(1));
    // What the scale holds, read back from the packets.
    const QString back = QString::fromStdString(rebuilt.fileText(0));
    for (const char *attr :
         { "BarcodeNo=\"7\"", "ZoomRate=\"2\"", "Rotation=\"90\"", "PicNo=\"12\"", "PicType=\"1\"",
           "LineWidth=\"3\" DotLineFlag=\"True\"", "ScaleDataSourceStr=\"HEX737263\"",
           "ScaleFontSize=\"3\"", "Rotation=\"270\"",
           "ScaleFontNarrowFlag=\"True\" ScaleFontBold=\"True\"" })
        QVERIFY2(back.contains(QLatin1String(attr)), attr);
}

void tst_LabelPanel::panelStandsLeftOfThePalette()
{
    Window w;
    TFrmMain &main = *w.window;
    main.resize(1180, 624);
    // The palette's list sits inside its panel on the window's right-hand side.
    auto *palette = main.findChild<QWidget *>("pnlElements");
    QVERIFY(palette);
    QVERIFY(palette->findChild<QTreeWidget *>("tvTypeList"));
    // The sizes are fixed before the selection brings the panel up, so its place can be worked
    // out: 1180 - 170 - 380 - 10 = 620 from the window's left edge.
    palette->resize(170, 400);
    QCOMPARE(main.PaletteWidth(), 170);
    auto *bar = w.add<TKorvaneBarcode>("Barcode1", 10, 10, 80, 40);
    w.select({ bar });
    QVERIFY(main.FrmSelObjAttrib->isVisible());
    QCOMPARE(main.FrmSelObjAttrib->pos(), main.mapToGlobal(QPoint(1180 - 170 - 380 - 10, 224)));
}

void tst_LabelPanel::inspectorFollowsTheWindow()
{
    Window w;
    TFrmMain &main = *w.window;
    QVERIFY(main.ObjectInspector);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(!main.ObjectInspector->isVisible());

    // Nothing selected: the page's rows; a width typed there is one change and resizes the
    // sheet on the surface.
    QCOMPARE(w.inspectorValue("PaperWidth"), "56");
    const int sheetWidth = main.Workspace()->sheetSize().width();
    const int steps = main.UndoBuffer().UndoSnapshotCount();
    QTableWidget *grid = main.ObjectInspector->Grid();
    // The items are fetched afresh in each round, so the loop holds no item pointer across the
    // edit that setText starts. If no row matched, the width check below would fail.
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0)->text() == "PaperWidth")
            grid->item(i, 1)->setText("60");
    QCOMPARE(w.page()->PaperWidth(), 60);
    QCOMPARE(main.UndoBuffer().UndoSnapshotCount(), steps + 1);
    QVERIFY(main.Workspace()->sheetSize().width() > sheetWidth);

    // An edit on the panel shows in the inspector's rows at once.
    auto *t = w.add<TKorvaneMemoView>("String1", 0, 0, 80, 20);
    w.select({ t });
    QCOMPARE(w.inspectorValue("ScaleFontBold"), "False");
    w.control<QCheckBox>("chkBold")->click();
    QVERIFY(t->ScaleFontBold());
    QCOMPARE(w.inspectorValue("ScaleFontBold"), "True");
}

void tst_LabelPanel::everyEditIsOneUndoStep()
{
    Window w;
    TFrmMain &main = *w.window;
    auto *t = w.add<TKorvaneMemoView>("String1", 0, 0, 80, 20);
    t->ScaleLimitOneLine = true;
    t->SetScaleDispStr("AB");
    auto *bar = w.add<TKorvaneBarcode>("Barcode1", 0, 40, 80, 40);
    const QByteArray start = saveLabelText(main.DesignedLabel);
    // Read after both elements are added, so the three edits that follow are the whole difference.
    const int steps = main.UndoBuffer().UndoSnapshotCount();

    w.select({ t });
    QComboBox *size = w.control<QComboBox>("cboFontSize");
    size->setCurrentIndex(2);
    emit size->activated(2);
    const QByteArray sized = saveLabelText(main.DesignedLabel);
    QVERIFY(sized != start);
    w.control<QCheckBox>("chkBold")->click();
    w.select({ bar });
    w.control<QSpinBox>("spinBarcode")->setValue(7);
    QCOMPARE(main.UndoBuffer().UndoSnapshotCount(), steps + 3);

    // Each undo takes back exactly one of them, the latest first.
    main.btnUndoClick();
    QByteArray now = saveLabelText(main.DesignedLabel);
    QVERIFY(now.contains("ScaleFontBold=\"True\""));
    QVERIFY(!now.contains("BarcodeNo=\"7\""));
    main.btnUndoClick();
    QCOMPARE(saveLabelText(main.DesignedLabel), sized);
    main.btnUndoClick();
    QCOMPARE(saveLabelText(main.DesignedLabel), start);
    // The restored label is a new set of objects: the panel no longer shows the old ones.
    QVERIFY(!main.FrmSelObjAttrib->isVisible());
}

void tst_LabelPanel::memoEnterWaitsForTheNextKey()
{
    PanelFixture f;
    auto *t = f.text(80, 60, 0, false);
    f.select({ t });
    f.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.panel));
    auto *data = f.control<QPlainTextEdit>("edtData1");
    QVERIFY(data->isVisible());
    data->setFocus();
    QTest::keyClicks(data, "ab");
    QCOMPARE(t->ScaleDataSourceStr(), "ab");
    QCOMPARE(f.modifications, 2);
    // The line break alone is not applied; it goes with the next key.
    QTest::keyClick(data, Qt::Key_Return);
    QCOMPARE(t->ScaleDataSourceStr(), "ab");
    QCOMPARE(f.modifications, 2);
    QTest::keyClicks(data, "c");
    QCOMPARE(t->ScaleDataSourceStr(), "ab\nc");
    QCOMPARE(f.modifications, 3);
    // The refill after each applied key must leave the typed text, line break included, as it
    // stands.
    QCOMPARE(data->toPlainText(), "ab\nc");
}

void tst_LabelPanel::listsTakeOnlyDigits_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("changes");
    QTest::newRow("a digit picks the size") << "cboFontSize"
                                            << "3"
                                            << "3号字" << 1;
    QTest::newRow("a letter is dropped") << "cboFontSize"
                                         << "x"
                                         << "2号字" << 0;
    QTest::newRow("a digit picks the angle") << "cboAngle2"
                                             << "2"
                                             << "270度" << 1;
    QTest::newRow("a Chinese character is dropped") << "cboLineStyle"
                                                    << "点"
                                                    << "普通" << 0;
}

void tst_LabelPanel::listsTakeOnlyDigits()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, changes);
    PanelFixture f;
    auto *t = f.text(80, 20, 0, true);
    auto *rect = TKorvaneShapeView::CreateForDesign(f.page, skRectangle);
    // The two pointers have different types, so one is cast to their common base to give the
    // conditional expression a single type.
    f.select({ list == "cboLineStyle" ? static_cast<TfrxComponent *>(rect) : t });
    const QByteArray before = saveLabelText(f.doc);
    auto *c = f.control<QComboBox>(list.toLatin1().constData());
    // The character is sent as the event's text with an unknown key code, which works for a
    // Chinese character as well as for a digit.
    QTest::sendKeyEvent(QTest::Click, c, Qt::Key_unknown, typed, Qt::NoModifier);
    QCOMPARE(c->currentText(), shown);
    QCOMPARE(f.modifications, changes);
    // For a dropped character the count alone is not enough: the saved text must also be the same
    // byte for byte.
    if (changes == 0)
        QCOMPARE(saveLabelText(f.doc), before);
}

// The test class is declared in this source file, so the moc output has to be included below it
// for the slots to be built.
QTEST_MAIN(tst_LabelPanel)
#include "tst_labelpanel.moc"
