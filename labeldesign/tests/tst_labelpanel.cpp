// The element property panel driven through its controls: the mode per selection, the angle
// lists, text size and angle, position typing and refusals, several barcodes, the ellipse rule,
// the locked caption. Every change must be one SetModified of the designer.

#include "LabelUiTestSupport.h"
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/convert/PacketToLabel.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/PanelEdits.h"
#include "labeldesign/ui/Unit_frmmain.h"
#include "labeldesign/ui/Unit_frmselobjattrib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

using namespace labelmodel;
using namespace labelui;

namespace {

// The designer around the panel: each edit goes through ApplyPanelEdit, and every modification
// refills the panel as the main window does.
struct PanelFixture : TfrxDesignerState
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = nullptr;
    TLineHeights heights{};
    int modifications = 0;
    TFrmSelObjAttrib panel;

    PanelFixture()
        : TfrxDesignerState(doc),
          panel(
                  *this,
                  [this](int code, int value, const QString &text, double number) {
                      ApplyPanelEdit(*this, heights, 0, code, value, text, number);
                  },
                  [] { return 0; })
    {
        page = doc.NewLabel();
        SetCurrentPage(page);
        for (size_t i = 1; i < heights.size(); ++i)
            heights[i] = 10.0L * static_cast<long double>(i) + 0.5L;
    }
    void SetModified(bool value) override
    {
        TfrxDesignerState::SetModified(value);
        modifications += value ? 1 : 0;
        refresh();
    }
    void select(std::vector<TfrxComponent *> objects)
    {
        Selection = std::move(objects);
        refresh();
    }
    void refresh()
    {
        bool multi = false;
        const int mode = TFrmSelObjAttrib::ModeFor(*this, &multi);
        if (mode < 0)
            panel.ClosePanel();
        else
            panel.ShowPanel(mode, multi);
    }
    template <class W>
    W *control(const char *name)
    {
        W *w = panel.findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void choose(const char *name, const QString &item)
    {
        auto *c = control<QComboBox>(name);
        const int index = c->findText(item);
        QVERIFY(index >= 0);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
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

constexpr double kMm = 96 / 25.4;

} // namespace

class tst_LabelPanel : public QObject
{
    Q_OBJECT
private slots:
    void modeFollowsTheSelection();
    void angleListShowsTheTurnOnTheLabel();
    void textSizeSetsTheLineBox();
    void angleSwapsTheBoxOnce();
    void positionTypedInMillimetres();
    void badPositionOnLeaving();
    void severalBarcodesTakeOneNumber();
    void dottedEllipseBecomesSolid();
    void lockedElementDisablesThePanel();
    void mainWindowShowsAndHidesThePanel();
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
    QCOMPARE(f.modifications, 0);
}

void tst_LabelPanel::angleListShowsTheTurnOnTheLabel()
{
    PanelFixture f;
    auto *t = f.text(20, 80, 90, false);
    f.select({ t });
    QCOMPARE(f.control<QComboBox>("cboAngle2")->currentText(), "270度");
    f.choose("cboAngle2", "90度");
    QCOMPARE(t->Rotation(), 270);
    QCOMPARE(f.modifications, 1);
    QVERIFY(saveLabelText(f.doc).contains("Rotation=\"270\""));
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
    f.choose("cboAngle2", "90度");
    QCOMPARE(f.control<QLineEdit>("edtW")->text(), "5.0");
    QCOMPARE(f.control<QLineEdit>("edtH")->text(), "20.0");
    f.choose("cboAngle2", "270度");
    QCOMPARE(t->Rotation(), 90);
    QCOMPARE(f.control<QLineEdit>("edtW")->text(), "5.0");
    QCOMPARE(f.control<QLineEdit>("edtH")->text(), "20.0");
}

void tst_LabelPanel::positionTypedInMillimetres()
{
    PanelFixture f;
    auto *t = f.text(80, 20, 0, false);
    f.select({ t });
    f.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.panel));
    auto *x = f.control<QLineEdit>("edtX");
    QCOMPARE(x->text(), "0.0");
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "1a2.5");
    QCOMPARE(x->text(), "12.5"); // the letter is dropped, the refills left the field alone
    QCOMPARE(t->Left(), 12.5 * kMm);
    QCOMPARE(f.modifications, 4); // one step per key that changed the number
    // Leaving the field applies it once more and shows the stored position.
    x->clearFocus();
    QCOMPARE(f.modifications, 5);
    QCOMPARE(t->Left(), 12.5 * kMm);
    QCOMPARE(x->text(), "12.5");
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
    QCOMPARE(a->BarcodeNo(), 3);
    QCOMPARE(b->BarcodeNo(), 5);
    auto *spin = f.control<QSpinBox>("spinBarcode");
    QCOMPARE(spin->value(), 3);
    spin->setValue(7);
    QCOMPARE(a->BarcodeNo(), 7);
    QCOMPARE(b->BarcodeNo(), 7);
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
    QTest::keyClicks(f.control<QLineEdit>("edtData"), "src");
    QTest::keyClicks(f.control<QLineEdit>("edtExample"), "AB");
    f.choose("cboFontSize", "3号字");
    f.control<QCheckBox>("chkBold")->click();
    f.control<QCheckBox>("chkNarrow")->click();
    f.choose("cboAngle2", "90度");
    f.select({ bar });
    f.control<QSpinBox>("spinBarcode")->setValue(7);
    f.choose("cboZoom3", "放大2倍");
    f.choose("cboAngle3", "270度");
    f.select({ pic });
    f.choose("cboPicType", "商品图片1");
    f.control<QSpinBox>("spinPicNo")->setValue(12);
    f.select({ line });
    f.choose("cboLineStyle", "点划线");
    f.control<QSpinBox>("spinLineWidth")->setValue(3);

    const QByteArray saved = saveLabelText(f.doc);
    for (const char *attr :
         { "ScaleDataSourceStr=\"HEX737263\"", "ScaleDispStr=\"HEX4142\"", "Rotation=\"270\"",
           "ScaleFontNarrowFlag=\"True\"", "ScaleFontSize=\"3\"", "ScaleFontBold=\"True\"" })
        QVERIFY2(saved.contains(attr), attr);
    labelpack::TXMLLabelToScaleFmt fmt;
    fmt.SetLabelText(saved.toStdString());
    QVERIFY2(fmt.ConvertToScaleFormat(), fmt.LastError().c_str());
    labelpack::LabelRebuilder rebuilt;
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

QTEST_MAIN(tst_LabelPanel)
#include "tst_labelpanel.moc"
