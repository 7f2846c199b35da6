// Placing and typing on the design surface: elements drawn with an armed insertion, scaling
// several elements by one handle, their drawing order, the in-place text editor and the edit
// request, the select and pan tools, the status bar, and the element palette with its drop.
#include "TagsmithTestSupport.h"

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/DesignerSettings.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <memory>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

QPoint px(TfrxDesignerWorkspace *s, QPointF doc)
{
    return (doc * s->Zoom()).toPoint();
}

void moveTo(QWidget *w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void dblClick(QWidget *w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool near(const QRectF &a, const QRectF &b)
{
    return std::fabs(a.left() - b.left()) < 1e-6 && std::fabs(a.top() - b.top()) < 1e-6
            && std::fabs(a.width() - b.width()) < 1e-6 && std::fabs(a.height() - b.height()) < 1e-6;
}

QString show(const QRectF &r)
{
    return QString("%1 %2 %3 %4")
            .arg(r.left(), 0, 'g', 12)
            .arg(r.top(), 0, 'g', 12)
            .arg(r.width(), 0, 'g', 12)
            .arg(r.height(), 0, 'g', 12);
}

QStringList childNames(const TfrxComponent *parent)
{
    QStringList out;
    for (const TfrxComponent *obj : parent->Objects())
        out << obj->Name();
    return out;
}

// Zoom and snapping of the surface, and its grid step in both directions (0 keeps the default).
void setView(TFrmMain &w, double zoom, bool snap, double grid = 0)
{
    w.SetScale(zoom);
    w.SetGridAlign(snap);
    if (grid > 0)
        w.Workspace()->GridX = w.Workspace()->GridY = grid;
}

} // namespace

class tst_TagsmithPlace : public QObject
{
    Q_OBJECT
private slots:
    void insertOnSurface_data();
    void insertOnSurface();
    void multiScale_data();
    void multiScale();
    void drawingOrder();
    void inplaceEditor_data();
    void inplaceEditor();
    void editRequest();
    void toolsAndStatusBar();
    void unitCycle_data();
    void unitCycle();
    void pan_data();
    void pan();
    void paletteFilter_data();
    void paletteFilter();
    void paletteDrop_data();
    void paletteDrop();
    void oneLineTextSizes_data();
    void oneLineTextSizes();
    void dragScrollsTheView_data();
    void dragScrollsTheView();
    void pastedElementsFollowTheMouse_data();
    void pastedElementsFollowTheMouse();
    void marginPresses_data();
    void marginPresses();
    void marginCursorAndHandles();
    void gridKindLooksForTheHandle();
};

void tst_TagsmithPlace::insertOnSurface_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("snap");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("rect");
    // Default size 50 x 40 (a line: 50 x 0); grid 10 when snapping.
    QTest::newRow("click: the default size")
            << "TKorvaneMemoView" << 0 << false << QPointF(20, 30) << QPointF(20, 30) << "String1"
            << QRectF(20, 30, 50, 40);
    QTest::newRow("drag under 4 units: the default size")
            << "TKorvaneShapeView" << 0 << false << QPointF(20, 30) << QPointF(22, 32) << "Shape1"
            << QRectF(20, 30, 50, 40);
    QTest::newRow("drag out a box") << "TKorvaneShapeView" << 0 << false << QPointF(20, 30)
                                    << QPointF(60, 50) << "Shape1" << QRectF(20, 30, 40, 20);
    QTest::newRow("drag up and left: normalised")
            << "TKorvaneShapeView" << int(skEllipse) << false << QPointF(60, 50) << QPointF(20, 30)
            << "Shape1" << QRectF(20, 30, 40, 20);
    QTest::newRow("snapped: whole grid steps")
            << "TKorvaneMemoView" << 0 << true << QPointF(24, 38) << QPointF(66, 58) << "String1"
            << QRectF(20, 30, 40, 20);
    QTest::newRow("straight line drawn leftward keeps its long extent")
            << "TKorvaneLineView" << 0 << false << QPointF(80, 40) << QPointF(30, 42) << "Line1"
            << QRectF(30, 40, 50, 0);
    QTest::newRow("straight line drawn downward")
            << "TKorvaneLineView" << 0 << false << QPointF(80, 40) << QPointF(82, 70) << "Line1"
            << QRectF(80, 40, 0, 30);
    QTest::newRow("line at any angle as drawn")
            << "TKorvaneLineView" << 1 << false << QPointF(10, 10) << QPointF(30, 40) << "Line1"
            << QRectF(10, 10, 20, 30);
}

void tst_TagsmithPlace::insertOnSurface()
{
    QFETCH(QString, cls);
    QFETCH(int, flags);
    QFETCH(bool, snap);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QString, name);
    QFETCH(QRectF, rect);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    w.SetGridAlign(snap);
    s->GridX = s->GridY = 10;
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    const bool line = cls == "TKorvaneLineView";
    s->BeginInsertion(cls, 50, line ? 0 : 40, flags);
    QCOMPARE(s->CurrentGesture(),
             line ? TfrxDesignerWorkspace::gsInsertLine : TfrxDesignerWorkspace::gsInsert);
    moveTo(s, px(s, from));
    QTest::mousePress(s, Qt::LeftButton, {}, px(s, from));
    moveTo(s, px(s, to), Qt::LeftButton);
    QTest::mouseRelease(s, Qt::LeftButton, {}, px(s, to));

    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(1));
    TfrxComponent *obj = w.CurrentPage()->Objects().front();
    QCOMPARE(obj->className(), cls);
    QCOMPARE(obj->Name(), name);
    QVERIFY2(near(boxOf(obj), rect), qPrintable(show(boxOf(obj))));
    // The new element alone is selected, the insertion is over, and it is one undo step.
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ obj });
    QVERIFY(!s->Insertion().armed());
    QCOMPARE(s->CurrentGesture(), TfrxDesignerWorkspace::gsNone);
    QVERIFY(w.Modified());
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);
    QVERIFY(saveLabelText(w.DesignedLabel)
                    .contains("<" + cls.toLatin1() + " Name=\"" + name.toLatin1()));
}

void tst_TagsmithPlace::multiScale_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("aAfter");
    QTest::addColumn<QRectF>("bAfter");
    // b has the greatest right edge: its bottom-right handle scales both; the bounds' top-left
    // stays.
    QTest::newRow("both axes") << QRectF(10, 10, 20, 10) << QRectF(40, 30, 20, 10)
                               << QPointF(120, 70) << QRectF(10, 10, 44, 20)
                               << QRectF(76, 50, 44, 20);
    QTest::newRow("bounds without height keep factor 1 downward")
            << QRectF(10, 40, 20, 0) << QRectF(40, 40, 20, 0) << QPointF(90, 50)
            << QRectF(10, 40, 32, 0) << QRectF(58, 40, 32, 0);
    QTest::newRow("the right edge never passes the left")
            << QRectF(10, 10, 20, 10) << QRectF(40, 30, 20, 10) << QPointF(0, 70)
            << QRectF(10, 10, 20, 10) << QRectF(40, 30, 20, 10);
}

void tst_TagsmithPlace::multiScale()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(QPointF, to);
    QFETCH(QRectF, aAfter);
    QFETCH(QRectF, bAfter);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    auto make = [&](const QString &name, const QRectF &r) -> TfrxComponent * {
        if (r.height() == 0)
            return e.add<TKorvaneLineView>(name, r.left(), r.top(), r.width(), 0);
        return e.add<TKorvaneShapeView>(name, r.left(), r.top(), r.width(), r.height());
    };
    TfrxComponent *oa = make("A", a);
    TfrxComponent *ob = make("B", b);
    w.ReloadObjects();
    w.Selection = { oa, ob };
    QSignalSpy report(s, &TfrxDesignerWorkspace::positionChanged);
    const QPointF handle = b.bottomRight();
    moveTo(s, px(s, handle));
    QCOMPARE(s->CurrentGesture(), TfrxDesignerWorkspace::gsMultiScale);
    QTest::mousePress(s, Qt::LeftButton, Qt::AltModifier, px(s, handle));
    moveTo(s, px(s, to), Qt::LeftButton, Qt::AltModifier);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::AltModifier, px(s, to));
    QVERIFY2(near(boxOf(oa), aAfter), qPrintable(show(boxOf(oa))));
    QVERIFY2(near(boxOf(ob), bAfter), qPrintable(show(boxOf(ob))));
    QCOMPARE(w.Modified(), aAfter != a);
    if (aAfter != a) {
        // While scaling, the report carries the bounds' size and the two factors.
        bool scaled = false;
        for (const QList<QVariant> &args : report)
            scaled |= args.at(2).toDouble() != 1 && args.at(3).toDouble() >= 1;
        QVERIFY(scaled);
    }
}

void tst_TagsmithPlace::drawingOrder()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    auto *s1 = e.add<TKorvaneMemoView>("String1", 10, 10, 20, 10);
    auto *s2 = e.add<TKorvaneMemoView>("String2", 12, 12, 20, 10);
    auto *s3 = e.add<TKorvaneMemoView>("String3", 14, 14, 20, 10);
    w.ReloadObjects();
    const QStringList order{ "String1", "String2", "String3" };
    struct Step
    {
        std::vector<TfrxComponent *> selected;
        const char *button;
        QStringList order;
    };
    const Step steps[] = {
        { { s1 }, "btnBringToFront", { "String2", "String3", "String1" } },
        { { s3 }, "btnSendToBack", { "String3", "String2", "String1" } },
        { { s2, s1 }, "btnSendToBack", { "String1", "String2", "String3" } },
    };
    for (const Step &step : steps) {
        w.Selection = step.selected;
        w.UpdateControls();
        e.button(step.button)->click();
        QCOMPARE(childNames(w.CurrentPage()), step.order);
        // The object list is rebuilt and the selection emptied.
        QVERIFY(w.Selection.empty());
        QVERIFY(w.Modified());
    }
    // The file keeps the drawing order.
    const QByteArray text = saveLabelText(w.DesignedLabel);
    QVERIFY(text.indexOf("Name=\"String1\"") < text.indexOf("Name=\"String2\""));
    QVERIFY(text.indexOf("Name=\"String2\"") < text.indexOf("Name=\"String3\""));
    // A locked element keeps its place.
    s3->Restrictions = rfDontMove;
    w.Selection = { s3 };
    e.button("btnSendToBack")->click();
    QCOMPARE(childNames(w.CurrentPage()), QStringList({ "String1", "String2", "String3" }));
}

void tst_TagsmithPlace::inplaceEditor_data()
{
    QTest::addColumn<QString>("typed"); // '\n': Enter
    QTest::addColumn<QString>("close"); // Esc, a press on the surface or on the box
    QTest::addColumn<int>("fixed"); // StaticStringFlag
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("higher");
    // String1 (20, 20, 60, 12) holding "AB".
    QTest::newRow("Esc leaves the text") << "XYZ"
                                         << "esc" << 0 << QStringList{ "AB" } << false << false;
    QTest::newRow("a press on the surface commits")
            << "XY"
            << "surface" << 0 << QStringList{ "XY" } << false << false;
    QTest::newRow("a long line widens the element")
            << "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
            << "surface" << 0 << QStringList{ "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" } << true << false;
    QTest::newRow("Enter adds a line and the box grows down")
            << "A\nB\nC"
            << "surface" << 0 << QStringList{ "A", "B", "C" } << false << true;
    QTest::newRow("a fixed text's data source follows")
            << "XY"
            << "surface" << 1 << QStringList{ "XY" } << false << false;
    QTest::newRow("a press on the box commits")
            << "XY"
            << "box" << 0 << QStringList{ "XY" } << false << false;
    QTest::newRow("Esc after growing changes nothing")
            << "A\nB\nC\nWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
            << "esc" << 0 << QStringList{ "AB" } << false << false;
}

void tst_TagsmithPlace::inplaceEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, close);
    const bool commit = close != "esc";
    QFETCH(int, fixed);
    QFETCH(QStringList, lines);
    QFETCH(bool, wider);
    QFETCH(bool, higher);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    auto *text = e.add<TKorvaneMemoView>("String1", 20, 20, 60, 12);
    text->StaticStringFlag = fixed;
    text->SetScaleDataSourceStr("AB");
    text->SetScaleDispStr("AB");
    w.ReloadObjects();
    const QByteArray before = saveLabelText(w.DesignedLabel);
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();

    // Alt over the text arms the editor; the click opens it with the text selected.
    const QPoint at = px(s, QPointF(30, 25));
    moveTo(s, at, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(s->CurrentGesture(), TfrxDesignerWorkspace::gsInplace);
    QTest::mouseClick(s, Qt::LeftButton, Qt::AltModifier, at);
    TInplaceMemo *memo = s->InplaceMemo();
    QVERIFY(memo->isVisible());
    QCOMPARE(memo->toPlainText(), QString("AB"));
    QCOMPARE(memo->textCursor().selectedText(), QString("AB"));
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ text });
    const QSize opened = memo->size();
    QCOMPARE(opened,
             QSize(int(std::lround(60 * s->Zoom() + 1)), int(std::lround(12 * s->Zoom() + 1))));

    const QStringList parts = typed.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, parts[i]);
    }
    // The box grows with a long line or more lines, and never shrinks.
    const QSize grown = memo->size();
    QCOMPARE(grown.width() > opened.width(), typed.contains("WWW"));
    QCOMPARE(grown.height() > opened.height(), typed.contains('\n'));
    QVERIFY(grown.width() >= opened.width() && grown.height() >= opened.height());
    if (close == "surface")
        QTest::mouseClick(s, Qt::LeftButton, {}, px(s, QPointF(150, 60)));
    else if (close == "box")
        QTest::mouseClick(memo, Qt::LeftButton, {}, QPoint(3, 3));
    else
        QTest::keyClick(memo, Qt::Key_Escape);
    QVERIFY(!memo->isVisible());
    QCOMPARE(text->Memo, lines);
    if (!commit) {
        QCOMPARE(saveLabelText(w.DesignedLabel), before);
        QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps);
        return;
    }
    // One change report; the element widens to the box plus 5 pixels.
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);
    QCOMPARE(text->Width(), wider ? (grown.width() + 5) / s->Zoom() : 60.0);
    QCOMPARE(text->Height(), higher ? (grown.height() + 5) / s->Zoom() : 12.0);
    QCOMPARE(text->ScaleDataSourceStr(), fixed == 1 ? lines.join("\r\n") : QString("AB"));
    // The file carries the lines as hexadecimal text.
    QVERIFY(saveLabelText(w.DesignedLabel)
                    .contains("Memo.Text=\"HEX" + lines.join("\r\n").toLatin1().toHex().toUpper()));
}

void tst_TagsmithPlace::editRequest()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    auto *a = e.add<TKorvaneMemoView>("String1", 20, 20, 40, 10);
    auto *b = e.add<TKorvaneMemoView>("String2", 20, 60, 40, 10);
    w.ReloadObjects();
    QSignalSpy edits(s, &TfrxDesignerWorkspace::editRequest);

    // Enter asks with one selected, not with two.
    w.Selection = { a };
    QTest::keyClick(s, Qt::Key_Return);
    QCOMPARE(edits.size(), 1);
    w.Selection = { a, b };
    QTest::keyClick(s, Qt::Key_Return);
    QCOMPARE(edits.size(), 1);

    // A double click as the platform sends it: press, release, press, double click, then a
    // drag with the button still down. The second press is taken back: no move, one request.
    w.Selection.clear();
    const QPoint at = px(s, QPointF(30, 25));
    QTest::mousePress(s, Qt::LeftButton, {}, at);
    QTest::mouseRelease(s, Qt::LeftButton, {}, at);
    QTest::mousePress(s, Qt::LeftButton, {}, at);
    dblClick(s, at);
    moveTo(s, px(s, QPointF(80, 45)), Qt::LeftButton, Qt::AltModifier);
    QTest::mouseRelease(s, Qt::LeftButton, {}, px(s, QPointF(80, 45)));
    QCOMPARE(edits.size(), 2);
    QCOMPARE(boxOf(a), QRectF(20, 20, 40, 10));
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ a });

    // The pan tool makes a double click do nothing.
    e.button("HandToolB")->click();
    dblClick(s, at);
    QCOMPARE(edits.size(), 2);
}

void tst_TagsmithPlace::toolsAndStatusBar()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    QVERIFY(e.button("HandToolB")->isEnabled());

    // 平移 and Esc (released anywhere in the window) switch the tool and end an insertion.
    s->BeginInsertion("TKorvaneMemoView", 50, 50, 0);
    e.button("HandToolB")->click();
    QCOMPARE(s->CurrentTool(), TfrxDesignerWorkspace::toolPan);
    QVERIFY(!s->Insertion().armed());
    s->BeginInsertion("TKorvaneMemoView", 50, 50, 0);
    QTest::keyClick(w.findChild<QTreeWidget *>("tvLabel"), Qt::Key_Escape);
    QVERIFY(e.button("ObjectSelectB")->isChecked());
    QCOMPARE(s->CurrentTool(), TfrxDesignerWorkspace::toolSelect);
    QVERIFY(!s->Insertion().armed());

    // Panel 1: the selected element's place and size in the unit, panel 2 its name and text.
    auto *text = e.add<TKorvaneMemoView>("String1", 10, 20, 40, 10);
    text->SetScaleDispStr("AB");
    auto *other = e.add<TKorvaneMemoView>("String2", 10, 60, 40, 10);
    w.ReloadObjects();
    auto *position = w.findChild<TStatusPositionPanel *>("StatusPanel1");
    auto *names = w.findChild<QLabel *>("StatusPanel2");
    w.Selection = { text };
    w.SetUnits(3);
    QCOMPARE(position->PositionText(), QString("10.000000; 20.000000"));
    QCOMPARE(position->SizeText(), QString("40.000000; 10.000000"));
    QCOMPARE(names->text(), QString("String1: AB\r\n"));
    w.SetUnits(0);
    QCOMPARE(position->PositionText(), QString("2.645833; 5.291667"));
    QCOMPARE(position->SizeText(), QString("10.583333; 2.645833"));
    w.SetUnits(4);
    QCOMPARE(position->PositionText(), QString("1.041667; 1.176471"));
    // Two: their bounds, no name.
    w.Selection = { text, other };
    w.SetUnits(3);
    QCOMPARE(position->PositionText(), QString("10.000000; 20.000000"));
    QCOMPARE(position->SizeText(), QString("40.000000; 50.000000"));
    QCOMPARE(names->text(), QString());
    // The page alone: its position only.
    w.Selection = { w.CurrentPage() };
    w.SetUnits(3);
    QCOMPARE(position->SizeText(), QString());
    QCOMPARE(names->text(), QString("Label1"));
    // Arrow releases leave the page where it is.
    w.SetModified(false);
    QTest::keyClick(&w, Qt::Key_Right);
    QCOMPARE(w.CurrentPage()->Left(), 0.0);
    QVERIFY(!w.Modified());
    // Nothing selected: the pointer.
    w.Selection.clear();
    w.UpdateControls();
    moveTo(s, px(s, QPointF(30, 44)));
    QCOMPARE(position->PositionText(), QString("30.000000; 44.000000"));
    QCOMPARE(position->SizeText(), QString("0.000000; 0.000000"));
}

void tst_TagsmithPlace::unitCycle_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("shown");
    QTest::newRow("millimetres -> centimetres") << 0 << 1 << "Centimeters";
    QTest::newRow("centimetres -> inches") << 1 << 2 << "Inches";
    QTest::newRow("inches -> millimetres") << 2 << 0 << "Millimeters";
    QTest::newRow("pixels -> millimetres") << 3 << 0 << "Millimeters";
    QTest::newRow("characters stay") << 4 << 4 << "Characters";
}

void tst_TagsmithPlace::unitCycle()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, shown);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    w.SetUnits(from);
    auto *panel = w.findChild<QLabel *>("StatusPanel0");
    dblClick(panel, QPoint(10, 5));
    QCOMPARE(w.Units(), to);
    QCOMPARE(panel->text(), shown);
    // The grid follows the unit.
    const int kinds[] = { gtMM, gtCM, gtInch, gtPoints, gtChar };
    QCOMPARE(e.surface()->GridKind(), kinds[to]);
    // The new unit is also the one stored for the next start.
    const QString settings = e.dir.filePath("config/Korvane/KorvaneLabel.ini");
    e.window.reset();
    QCOMPARE(DesignerSettings::read(settings).Units, from == 4 ? 0 : to);
}

void tst_TagsmithPlace::pan_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("pointer"); // x of each move, pixels from the press
    QTest::addColumn<QList<int>>("scroll"); // the horizontal position after each
    QTest::newRow("30 to the right from 100") << 100 << QList<int>{ 30 } << QList<int>{ 70 };
    QTest::newRow("at the end the reference follows")
            << 0 << QList<int>{ 30, 0 } << QList<int>{ 0, 30 };
}

void tst_TagsmithPlace::pan()
{
    QFETCH(int, start);
    QFETCH(QList<int>, pointer);
    QFETCH(QList<int>, scroll);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    auto *text = e.add<TKorvaneMemoView>("String1", 10, 10, 40, 10);
    w.ReloadObjects();
    w.SetScale(10);
    QScrollBar *bar = w.findChild<QScrollArea *>("ScrollBox")->horizontalScrollBar();
    QVERIFY(bar->maximum() > 200);
    bar->setValue(start);
    e.button("HandToolB")->click();
    // Pressed on an element: the pan tool selects nothing and moves nothing.
    const QPoint at(300, 150);
    QTest::mousePress(s, Qt::LeftButton, {}, at);
    for (qsizetype i = 0; i < pointer.size(); ++i) {
        moveTo(s, at + QPoint(pointer[i], 0), Qt::LeftButton);
        QCOMPARE(bar->value(), scroll[i]);
    }
    QTest::mouseRelease(s, Qt::LeftButton, {}, at + QPoint(pointer.back(), 0));
    QVERIFY(w.Selection.empty());
    QCOMPARE(boxOf(text), QRectF(10, 10, 40, 10));
    // After the release a move scrolls no more.
    const int now = bar->value();
    moveTo(s, at + QPoint(80, 0));
    QCOMPARE(bar->value(), now);
}

void tst_TagsmithPlace::paletteFilter_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("names"); // "*": every file entry
    QTest::newRow("所有") << 0 << QStringList{ "直线", "矩形", "圆", "条码", "图片", "*" };
    QTest::newRow("线框") << 1 << QStringList{ "直线", "矩形", "圆" };
    QTest::newRow("条码") << 2 << QStringList{ "条码" };
    QTest::newRow("图片") << 3 << QStringList{ "图片" };
    QTest::newRow("文本") << 4 << QStringList{ "*" };
}

void tst_TagsmithPlace::paletteFilter()
{
    QFETCH(int, filter);
    QFETCH(QStringList, names);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    QStringList files;
    for (const TSysElements &entry : e.dm.Elements)
        if (entry.ShapeCode == 0)
            files << entry.CnName;
    QVERIFY(files.size() > 3);
    QStringList expected;
    for (const QString &n : names)
        expected += n == "*" ? files : QStringList{ n };
    auto *combo = w.findChild<QComboBox *>("cboDataField");
    auto *palette = w.findChild<QTreeWidget *>("tvTypeList");
    QCOMPARE(combo->count(), 5);
    combo->setCurrentIndex(filter);
    QStringList shown;
    for (int i = 0; i < palette->topLevelItemCount(); ++i)
        shown << palette->topLevelItem(i)->text(0);
    QCOMPARE(shown, expected);

    // Only the palette's drags are taken; a drop from elsewhere or without a chosen entry
    // creates nothing.
    TfrxDesignerWorkspace *s = e.surface();
    auto *library = w.findChild<QTreeWidget *>("tvLabel");
    QVERIFY(s->acceptsDragFrom(palette));
    QVERIFY(!s->acceptsDragFrom(library));
    palette->setCurrentItem(palette->topLevelItem(0));
    s->DropAt(library, QPointF(50, 50));
    palette->setCurrentItem(nullptr);
    s->DropAt(palette, QPointF(50, 50));
    QVERIFY(w.CurrentPage()->Objects().empty());
}

void tst_TagsmithPlace::paletteDrop_data()
{
    // Catalogue places: 0 直线, 1 矩形, 2 圆, 3 条码, 4 图片, 5 the first file entry (one line,
    // 30 mm), 15 a file entry with LockOneLine 0.
    QTest::addColumn<QList<int>>("entries"); // dropped in turn
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("snap"); // grid 10
    QTest::addColumn<QPointF>("at"); // surface pixels
    QTest::addColumn<QString>("name"); // of the last one
    QTest::addColumn<QRectF>("rect"); // height -1: one line height, -4: four
    QTest::newRow("直线") << QList<int>{ 0 } << 1.0 << false << QPointF(100, 40) << "Line1"
                          << QRectF(100, 40, 50, 0);
    QTest::newRow("圆") << QList<int>{ 2 } << 1.0 << false << QPointF(100, 40) << "Shape1"
                        << QRectF(100, 40, 20, 20);
    QTest::newRow("矩形 after 圆") << QList<int>{ 2, 1 } << 1.0 << false << QPointF(100, 40)
                                   << "Shape2" << QRectF(100, 40, 30, 30);
    QTest::newRow("条码") << QList<int>{ 3 } << 1.0 << false << QPointF(100, 40) << "Barcode1"
                          << QRectF(100, 40, 50, 10 * 96 / 25.4);
    QTest::newRow("图片") << QList<int>{ 4 } << 1.0 << false << QPointF(100, 40) << "Pic1"
                          << QRectF(100, 40, 50, 50);
    QTest::newRow("one-line text") << QList<int>{ 5 } << 1.0 << false << QPointF(100, 40)
                                   << "String1" << QRectF(100, 40, 113, -1);
    QTest::newRow("word-wrapping text") << QList<int>{ 15 } << 1.0 << false << QPointF(100, 40)
                                        << "String1" << QRectF(100, 40, -1, -4);
    QTest::newRow("zoom 2, grid 10: 57 -> 20") << QList<int>{ 1 } << 2.0 << true << QPointF(57, 57)
                                               << "Shape1" << QRectF(20, 20, 30, 30);
    QTest::newRow("zoom 2 without the grid: 57 -> 28.5")
            << QList<int>{ 1 } << 2.0 << false << QPointF(57, 57) << "Shape1"
            << QRectF(28.5, 28.5, 30, 30);
}

void tst_TagsmithPlace::paletteDrop()
{
    QFETCH(QList<int>, entries);
    QFETCH(double, zoom);
    QFETCH(bool, snap);
    QFETCH(QPointF, at);
    QFETCH(QString, name);
    QFETCH(QRectF, rect);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    setView(w, zoom, snap, 10);
    auto *palette = w.findChild<QTreeWidget *>("tvTypeList");
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    for (int entry : entries) {
        e.button("HandToolB")->click();
        palette->setCurrentItem(palette->topLevelItem(entry));
        s->DropAt(palette, at);
    }
    const TSysElements &entry = e.dm.Elements[size_t(entries.back())];
    TfrxComponent *obj = w.CurrentPage()->Objects().back();
    QCOMPARE(obj->Name(), name);
    const double line = double(e.dm.LineHeights[1]);
    if (rect.height() < 0)
        rect.setHeight(-rect.height() * line);
    if (rect.width() < 0)
        rect.setWidth(entry.DefaultWidth);
    QVERIFY2(near(boxOf(obj), rect), qPrintable(show(boxOf(obj))));
    // The drop leaves the new element alone selected, the select tool on, one undo step each.
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ obj });
    QVERIFY(e.button("ObjectSelectB")->isChecked());
    QCOMPARE(s->CurrentTool(), TfrxDesignerWorkspace::toolSelect);
    QVERIFY(w.Modified());
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + int(entries.size()));

    if (auto *shape = dynamic_cast<TKorvaneShapeView *>(obj))
        QCOMPARE(shape->Shape, entry.ShapeCode == 3 ? int(skEllipse) : int(skRectangle));
    if (auto *bar = dynamic_cast<TKorvaneBarcode *>(obj)) {
        QCOMPARE(bar->BarcodeNo(), 1);
        QCOMPARE(bar->Text, QString("000"));
    }
    if (auto *text = dynamic_cast<TKorvaneMemoView *>(obj)) {
        const bool oneLine = entry.LockOneLine != 0;
        QCOMPARE(text->ScaleLimitOneLine, oneLine);
        QCOMPARE(text->WordWrap, !oneLine);
        QCOMPARE(text->VAlign, oneLine ? 2 : 0);
        QCOMPARE(bool(text->Restrictions & rfDontSize), oneLine);
        QCOMPARE(text->ScaleFontSize(), 1);
        QCOMPARE(text->ScaleObjTypeName, entry.CnName);
        QCOMPARE(text->ScaleDataSourceStr(), entry.DataSourceStr);
        QCOMPARE(text->Memo, QStringList{ entry.DispStr });
        QCOMPARE(text->StaticStringFlag, entry.StaticStringFlag);
        // Arial; the narrow flag's setter, run last, leaves the ANSI character set.
        QCOMPARE(text->Font.Name, QString("Arial"));
        QCOMPARE(text->Font.Charset, 0);
        QVERIFY(!text->ScaleFontNarrowFlag());
    }
    QVERIFY(saveLabelText(w.DesignedLabel)
                    .contains("<" + obj->className().toLatin1() + " Name=\"" + name.toLatin1()));
}

void tst_TagsmithPlace::oneLineTextSizes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rotated"); // turned to 90 degrees first
    QTest::addColumn<QSizeF>("growth"); // of width and height
    // Zoom 1 without snapping: a drag of 20 units, three Shift+arrow presses.
    QTest::newRow("right handle") << "handle 5" << false << QSizeF(20, 0);
    QTest::newRow("bottom-right handle: the line keeps its height")
            << "handle 2" << false << QSizeF(20, 0);
    QTest::newRow("bottom handle: nothing") << "handle 8" << false << QSizeF(0, 0);
    QTest::newRow("turned: bottom handle") << "handle 8" << true << QSizeF(0, 20);
    QTest::newRow("turned: right handle: nothing") << "handle 5" << true << QSizeF(0, 0);
    QTest::newRow("Shift+Right") << "Shift+Right" << false << QSizeF(3, 0);
    QTest::newRow("Shift+Down: nothing") << "Shift+Down" << false << QSizeF(0, 0);
    QTest::newRow("multi-scale with a shape") << "multi-scale" << false << QSizeF(20, 0);
    QTest::newRow("locked: nothing") << "locked handle 5" << false << QSizeF(0, 0);
}

// A one-line text dropped from the palette (it carries rfDontSize) takes new sizes from the
// surface along its line; the extent across the line stays, and a locked one keeps its size.
void tst_TagsmithPlace::oneLineTextSizes()
{
    QFETCH(QString, how);
    QFETCH(bool, rotated);
    QFETCH(QSizeF, growth);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    setView(w, 1, false);
    auto *palette = w.findChild<QTreeWidget *>("tvTypeList");
    palette->setCurrentItem(palette->topLevelItem(5));
    s->DropAt(palette, QPointF(100, 40));
    auto *text = dynamic_cast<TKorvaneMemoView *>(w.CurrentPage()->Objects().back());
    QVERIFY(text);
    QVERIFY(text->ScaleLimitOneLine);
    QVERIFY(text->Restrictions & rfDontSize);
    if (rotated) {
        e.button("btnRotation")->click();
        QCOMPARE(text->Rotation(), 90);
    }
    if (how.startsWith("locked")) {
        e.button("btnLock")->click();
        QVERIFY(text->Restrictions & rfDontMove);
    }
    const QRectF before = boxOf(text);
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    auto drag = [&](QPointF from) {
        moveTo(s, px(s, from));
        QTest::mousePress(s, Qt::LeftButton, {}, px(s, from));
        moveTo(s, px(s, from + QPointF(20, 20)), Qt::LeftButton);
        QTest::mouseRelease(s, Qt::LeftButton, {}, px(s, from + QPointF(20, 20)));
    };
    if (how.endsWith("handle 5")) {
        drag(QPointF(before.right(), before.center().y()));
    } else if (how == "handle 2") {
        drag(before.bottomRight());
    } else if (how == "handle 8") {
        moveTo(s, px(s, QPointF(before.center().x(), before.bottom())));
        QCOMPARE(s->CurrentHandle(), 8);
        drag(QPointF(before.center().x(), before.bottom()));
    } else if (how == "multi-scale") {
        // A shape whose right edge lies left of the text's: the text's handle scales both by
        // the bounds' factors.
        auto *shape = e.add<TKorvaneShapeView>("Shape1", before.left(), before.top(), 10, 10);
        w.ReloadObjects();
        w.Selection = { shape, text };
        moveTo(s, px(s, before.bottomRight()));
        QCOMPARE(s->CurrentGesture(), TfrxDesignerWorkspace::gsMultiScale);
        drag(before.bottomRight());
        const double factor = (before.width() + 20) / before.width();
        QVERIFY2(std::fabs(shape->Width() - 10 * factor) < 1e-6, qPrintable(show(boxOf(shape))));
    } else {
        // Only the presses: the window's release would nudge the text half a unit.
        const Qt::Key key = how.endsWith("Right") ? Qt::Key_Right : Qt::Key_Down;
        for (int i = 0; i < 3; ++i)
            QTest::keyPress(s, key, Qt::ShiftModifier);
    }
    const QRectF after = boxOf(text);
    QVERIFY2(std::fabs(after.width() - before.width() - growth.width()) < 1e-6,
             qPrintable(show(after)));
    QVERIFY2(std::fabs(after.height() - before.height() - growth.height()) < 1e-6,
             qPrintable(show(after)));
    // The sides away from the handle stay where they were; the change is one undo step.
    QCOMPARE(after.topLeft(), before.topLeft());
    if (!growth.isNull() && !how.startsWith("Shift"))
        QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);
    // The new width reaches the file.
    if (growth.width() != 0)
        QVERIFY(saveLabelText(w.DesignedLabel)
                        .contains(" Width=\"" + QByteArray::number(after.width(), 'g', 12)));
}

void tst_TagsmithPlace::dragScrollsTheView_data()
{
    QTest::addColumn<bool>("onElement"); // else a rubber band from an empty spot
    QTest::newRow("moving an element") << true;
    QTest::newRow("rubber band") << false;
}

// Dragging past the visible part of the scroll box scrolls it just as far as the pointer needs;
// without a button the view stays.
void tst_TagsmithPlace::dragScrollsTheView()
{
    QFETCH(bool, onElement);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    auto *shape = e.add<TKorvaneShapeView>("Shape1", 10, 10, 20, 10);
    w.ReloadObjects();
    setView(w, 10, false);
    auto *box = w.findChild<QScrollArea *>("ScrollBox");
    QScrollBar *hbar = box->horizontalScrollBar();
    QScrollBar *vbar = box->verticalScrollBar();
    QVERIFY(hbar->maximum() > 300 && vbar->maximum() > 300);
    hbar->setValue(0);
    vbar->setValue(0);
    const QWidget *viewport = box->viewport();
    // A point 60 pixels beyond the viewport's bottom-right corner, in surface pixels (the
    // property panel a selection shows narrows the viewport).
    auto beyondCorner = [&] {
        return s->mapFrom(box->widget(), QPoint(viewport->width(), viewport->height()))
                + QPoint(60, 60);
    };
    moveTo(s, beyondCorner());
    QCOMPARE(hbar->value(), 0);
    QCOMPARE(vbar->value(), 0);

    const QPoint from = onElement ? px(s, QPointF(15, 15)) : px(s, QPointF(20, 5));
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    const QPoint beyond = beyondCorner();
    moveTo(s, beyond, Qt::LeftButton);
    // The pointer's place in the content is in view again, at the viewport's edge.
    QCOMPARE(hbar->value(), 60);
    QCOMPARE(vbar->value(), 60);
    const QPoint inView = s->mapTo(viewport, beyond);
    QVERIFY(viewport->rect().contains(inView - QPoint(1, 1)));
    QTest::mouseRelease(s, Qt::LeftButton, {}, beyond);
    if (onElement) {
        QVERIFY(shape->Left() > 10);
        QVERIFY(shape->Top() > 10);
    } else {
        QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ shape });
    }
}

void tst_TagsmithPlace::pastedElementsFollowTheMouse_data()
{
    QTest::addColumn<bool>("snap"); // grid 10
    QTest::addColumn<QPointF>("pointer"); // document units
    QTest::addColumn<QPointF>("first"); // where the first pasted element goes
    QTest::newRow("without the grid") << false << QPointF(57, 43) << QPointF(57, 43);
    QTest::newRow("whole grid steps") << true << QPointF(57, 43) << QPointF(50, 40);
}

// Pasted elements follow the mouse (top-left of the group at the pointer) until a press
// places them; afterwards the mouse moves nothing, and the press selects nothing else.
void tst_TagsmithPlace::pastedElementsFollowTheMouse()
{
    QFETCH(bool, snap);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, first);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = e.w();
    TfrxDesignerWorkspace *s = e.surface();
    setView(w, 2, snap, 10);
    auto *a = e.add<TKorvaneShapeView>("Shape1", 30, 20, 20, 10);
    auto *b = e.add<TKorvaneShapeView>("Shape2", 60, 40, 10, 10);
    w.ReloadObjects();
    w.Selection = { a, b };
    w.UpdateControls();
    e.button("btnCopy")->click();
    e.button("btnPaste")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(4));
    TfrxComponent *pa = w.CurrentPage()->Objects()[2];
    TfrxComponent *pb = w.CurrentPage()->Objects()[3];
    QCOMPARE(w.Selection, (std::vector<TfrxComponent *>{ pa, pb }));
    QVERIFY(s->Following());
    QCOMPARE(boxOf(pa), QRectF(0, 0, 20, 10));
    moveTo(s, px(s, pointer));
    QCOMPARE(boxOf(pa), QRectF(first, QSizeF(20, 10)));
    QCOMPARE(boxOf(pb), QRectF(first + QPointF(30, 20), QSizeF(10, 10)));
    moveTo(s, px(s, pointer + QPointF(20, 20)));
    QCOMPARE(boxOf(pa).topLeft(), first + QPointF(20, 20));
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    // The press places them, over the original elements too.
    QTest::mousePress(s, Qt::LeftButton, {}, px(s, QPointF(35, 25)));
    QTest::mouseRelease(s, Qt::LeftButton, {}, px(s, QPointF(35, 25)));
    QVERIFY(!s->Following());
    QCOMPARE(w.Selection, (std::vector<TfrxComponent *>{ pa, pb }));
    QCOMPARE(boxOf(pa).topLeft(), first + QPointF(20, 20));
    QCOMPARE(boxOf(a), QRectF(30, 20, 20, 10));
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);
    moveTo(s, px(s, QPointF(150, 100)));
    QCOMPARE(boxOf(pa).topLeft(), first + QPointF(20, 20));

    // Esc (through the select tool) places them where they are.
    e.button("btnPaste")->click();
    QVERIFY(s->Following());
    TfrxComponent *pc = w.CurrentPage()->Objects()[4];
    moveTo(s, px(s, QPointF(100, 60)));
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    QVERIFY(!s->Following());
    moveTo(s, px(s, QPointF(150, 100)));
    QCOMPARE(boxOf(pc).topLeft(), QPointF(100, 60));

    // Pasted elements deleted before they were placed: nothing follows the mouse any more.
    e.button("btnPaste")->click();
    QVERIFY(s->Following());
    e.button("btnDel")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(6));
    const int steps = w.UndoBuffer().UndoSnapshotCount();
    moveTo(s, px(s, QPointF(120, 80)));
    QVERIFY(!s->Following());
    QTest::mousePress(s, Qt::LeftButton, {}, px(s, QPointF(120, 80)));
    QTest::mouseRelease(s, Qt::LeftButton, {}, px(s, QPointF(120, 80)));
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), steps);
}

namespace {

// A page with 10 mm margins on every side at zoom 2, without snapping, holding Shape1 in the
// top-left corner of the printable area and Shape2 away from it.
struct MarginPage
{
    TagsmithEditor e;
    TfrxDesignerWorkspace *s = nullptr;
    TMarginsPanel *sheet = nullptr;
    TfrxComponent *shape1 = nullptr;
    TfrxComponent *shape2 = nullptr;

    bool open()
    {
        if (!e.open())
            return false;
        TFrmMain &w = e.w();
        TKorvaneLabelPage *page = w.CurrentPage();
        page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = 10;
        s = e.surface();
        sheet = s->sheet();
        setView(w, 2, false);
        w.UpdatePageDimensions();
        shape1 = e.add<TKorvaneShapeView>("Shape1", 0, 0, 30, 20);
        shape2 = e.add<TKorvaneShapeView>("Shape2", 60, 40, 20, 10);
        w.ReloadObjects();
        return s->pos().x() > 30 && s->pos().y() > 30;
    }
    // Sheet pixels of a point in the surface's document units (negative: in the margin).
    QPoint onSheet(QPointF doc) const { return s->pos() + px(s, doc); }
    TfrxComponent *named(const QString &name) const
    {
        return name == "Shape1" ? shape1 : (name == "Shape2" ? shape2 : nullptr);
    }
};

} // namespace

void tst_TagsmithPlace::marginPresses_data()
{
    QTest::addColumn<QString>("before"); // the selection before the press
    QTest::addColumn<QPointF>("from"); // the press in the margin (document units)
    QTest::addColumn<QPointF>("to"); // the release
    QTest::addColumn<QStringList>("after");
    // Shape1 (0, 0, 30, 20), Shape2 (60, 40, 20, 10).
    QTest::newRow("a click in the margin deselects")
            << "Shape2" << QPointF(-10, 30) << QPointF(-10, 30) << QStringList();
    QTest::newRow("a band from the margin takes what it meets")
            << "Shape2" << QPointF(-10, -10) << QPointF(40, 30) << QStringList{ "Shape1" };
    QTest::newRow("a band from the margin over both")
            << "" << QPointF(-15, 60) << QPointF(70, -5) << QStringList{ "Shape1", "Shape2" };
    QTest::newRow("a band drawn in the margin alone takes nothing")
            << "Shape1" << QPointF(-15, -15) << QPointF(-2, 60) << QStringList();
}

// Presses, moves and releases on the margin around the printable area act on the surface at
// the same place.
void tst_TagsmithPlace::marginPresses()
{
    QFETCH(QString, before);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QStringList, after);
    MarginPage m;
    QVERIFY(m.open());
    TFrmMain &w = m.e.w();
    w.Selection.clear();
    if (!before.isEmpty())
        w.Selection = { m.named(before) };
    QSignalSpy changed(m.s, &TfrxDesignerWorkspace::selectionChanged);
    QTest::mousePress(m.sheet, Qt::LeftButton, {}, m.onSheet(from));
    QCOMPARE(m.s->CurrentGesture(), TfrxDesignerWorkspace::gsBand);
    moveTo(m.sheet, m.onSheet(to), Qt::LeftButton);
    QTest::mouseRelease(m.sheet, Qt::LeftButton, {}, m.onSheet(to));
    QStringList got;
    for (TfrxComponent *obj : w.Selection)
        got << obj->Name();
    QCOMPARE(got, after);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(m.s->CurrentGesture(), TfrxDesignerWorkspace::gsNone);
    // Nothing moved.
    QCOMPARE(boxOf(m.shape1), QRectF(0, 0, 30, 20));
    QCOMPARE(boxOf(m.shape2), QRectF(60, 40, 20, 10));
}

// The margin shows the surface's cursor, reaches the handles on the page's edge, and places no
// element while one waits to be placed.
void tst_TagsmithPlace::marginCursorAndHandles()
{
    MarginPage m;
    QVERIFY(m.open());
    TFrmMain &w = m.e.w();
    w.Selection = { m.shape1 };
    // Just outside the left edge, level with the middle: the left-middle handle.
    moveTo(m.sheet, m.onSheet(QPointF(-1, 10)));
    QCOMPARE(m.s->CurrentHandle(), int(hLeft));
    QCOMPARE(m.s->CurrentGesture(), TfrxDesignerWorkspace::gsResize);
    QCOMPARE(m.sheet->cursor().shape(), Qt::SizeHorCursor);
    // Further out, no handle: the arrow again.
    moveTo(m.sheet, m.onSheet(QPointF(-15, -15)));
    QCOMPARE(m.s->CurrentHandle(), int(hNone));
    QCOMPARE(m.sheet->cursor().shape(), Qt::ArrowCursor);
    // Over the top-left corner's handle, and dragged from there into the page.
    moveTo(m.sheet, m.onSheet(QPointF(-1, -1)));
    QCOMPARE(m.sheet->cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(m.s->cursor().shape(), Qt::SizeFDiagCursor);
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    QTest::mousePress(m.sheet, Qt::LeftButton, {}, m.onSheet(QPointF(-1, -1)));
    moveTo(m.sheet, m.onSheet(QPointF(9, 4)), Qt::LeftButton);
    QTest::mouseRelease(m.sheet, Qt::LeftButton, {}, m.onSheet(QPointF(9, 4)));
    QVERIFY2(near(boxOf(m.shape1), QRectF(10, 5, 20, 15)), qPrintable(show(boxOf(m.shape1))));
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ m.shape1 });
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);

    // An armed insertion: the cross cursor on the margin too; a move there parks the outline
    // and a click there creates nothing.
    m.s->BeginInsertion("TKorvaneShapeView", 50, 40, 0);
    QCOMPARE(m.sheet->cursor().shape(), Qt::CrossCursor);
    moveTo(m.s, px(m.s, QPointF(40, 30)));
    QCOMPARE(m.s->Insertion().Left, 40.0);
    moveTo(m.sheet, m.onSheet(QPointF(-10, 30)));
    QCOMPARE(m.s->Insertion().Left, -1000 * m.s->GridX);
    QTest::mouseClick(m.sheet, Qt::LeftButton, {}, m.onSheet(QPointF(-10, 30)));
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(2));
    QVERIFY(m.s->Insertion().armed());
    // Ended: the margin's cursor follows the surface's back.
    m.s->BeginInsertion(QString(), 0, 0, 0);
    QCOMPARE(m.sheet->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!m.sheet->testAttribute(Qt::WA_SetCursor));
}

// A change of the grid kind looks again for the handle under the resting pointer: the
// selection changed by key since the pointer last moved.
void tst_TagsmithPlace::gridKindLooksForTheHandle()
{
    MarginPage m;
    QVERIFY(m.open());
    TFrmMain &w = m.e.w();
    w.Selection = { m.shape1 };
    // The pointer rests on Shape2's bottom-right corner while Shape1 is selected.
    moveTo(m.s, px(m.s, QPointF(80, 50)));
    QCOMPARE(m.s->CurrentHandle(), int(hNone));
    QTest::keyClick(m.s, Qt::Key_Right);
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ m.shape2 });
    w.SetUnits(0);
    QCOMPARE(m.s->GridKind(), int(gtMM));
    QCOMPARE(m.s->CurrentHandle(), int(hBottomRight));
    QCOMPARE(m.s->CurrentGesture(), TfrxDesignerWorkspace::gsResize);
    QCOMPARE(m.s->cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(m.sheet->cursor().shape(), Qt::SizeFDiagCursor);
    // Back to Shape1 by key: the handle is gone with the next change of units, and a press
    // there resizes nothing.
    QTest::keyClick(m.s, Qt::Key_Left);
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ m.shape1 });
    w.SetUnits(1);
    QCOMPARE(m.s->GridKind(), int(gtCM));
    QCOMPARE(m.s->CurrentHandle(), int(hNone));
    QCOMPARE(m.s->CurrentGesture(), TfrxDesignerWorkspace::gsNone);
    QCOMPARE(m.s->cursor().shape(), Qt::ArrowCursor);
    // (The window nudges the selection by half a pixel as each arrow key is let go.)
    const QRectF kept = boxOf(m.shape1);
    QCOMPARE(kept.size(), QSizeF(30, 20));
    QTest::mousePress(m.s, Qt::LeftButton, {}, px(m.s, QPointF(80, 50)));
    moveTo(m.s, px(m.s, QPointF(90, 60)), Qt::LeftButton);
    QTest::mouseRelease(m.s, Qt::LeftButton, {}, px(m.s, QPointF(90, 60)));
    QCOMPARE(boxOf(m.shape1), kept);
}

QTEST_MAIN(tst_TagsmithPlace)
#include "tst_tagsmithplace.moc"
