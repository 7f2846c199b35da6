// Editing a label in the designer: the undo steps of every change, the label clipboard's text
// and what a paste names and places, and the edit commands of the main window.
#include "TagsmithTestSupport.h"

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/LabelUndo.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

// A label with one page and the designer state over it.
struct Board
{
    // Members are built in declaration order: the state takes the label and the clipboard takes
    // the state by reference, so label must stay ahead of state and state ahead of clip.
    TKorvaneLabel label;
    // Created in the constructor with the label as its parent and never deleted by Board.
    TKorvaneLabelPage *page;
    TfrxDesignerState state{ label };
    TfrxClipboard clip{ state };
    // The page gets its name and defaults before it becomes the current page, so a fresh Board is
    // ready for elements straight away. The state's object list is not loaded yet; tests that
    // depend on it call reload() after adding.
    Board()
    {
        label.SetName("KorvaneLabel");
        page = new TKorvaneLabelPage(&label);
        page->SetName("Label1");
        page->ResetToDefaults();
        state.SetCurrentPage(page);
    }
    // Builds an element of class T directly on the page, bypassing the designer. Neither the
    // selection nor the object list is touched, so a test sets up both itself. The returned
    // pointer serves for later changes and checks.
    template <class T>
    T *add(const QString &name, double left, double top, double width = 40, double height = 20)
    {
        auto *obj = new T(page);
        obj->SetName(name);
        obj->SetBounds(left, top, width, height);
        return obj;
    }
    void reload() { state.ReloadObjectList(); }
    // Names in page order, so a comparison checks the order of the elements as well as which ones
    // exist.
    QStringList names() const
    {
        QStringList out;
        for (TfrxComponent *obj : page->Objects())
            out << obj->Name();
        return out;
    }
    // Names in selection order, which can differ from page order.
    QStringList selectedNames() const
    {
        QStringList out;
        for (TfrxComponent *obj : state.Selection)
            out << obj->Name();
        return out;
    }
};

// The saved label with its change date set to a fixed value.
QByteArray withoutLastChange(QByteArray text)
{
    // The first group keeps the attribute name and its opening quote, and the rest matches up to
    // the closing quote. Whatever the date was, the attribute then reads LastChange="D", so two
    // saves made at different times can be compared.
    static const QRegularExpression date(R"((LastChange=")[^"]*")");
    // Latin-1 maps each byte to one character and back, so the rest of the text survives the round
    // trip unchanged, whatever its encoding.
    return QString::fromLatin1(text).replace(date, "\\1D\"").toLatin1();
}

// A drag on the surface in document units: hover at the start (a handle there arms a resize),
// press, one move with the button down, release. Alt is held from the press on only: held
// while hovering it arms the in-place editor over a text instead.
void drag(QWidget *surface, double zoom, QPointF from, QPointF to,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Document units become whole widget pixels here. The rounding can shift a point by up to half
    // a pixel, so a test that expects an exact delta needs a zoom at which its points fall on
    // whole pixels.
    const QPoint a = (from * zoom).toPoint();
    const QPoint b = (to * zoom).toPoint();
    // No button is down during the hover. Alt is masked out here although the caller may have
    // passed it; the press, move and release below get the full modifiers.
    QMouseEvent hover(QEvent::MouseMove, a, surface->mapToGlobal(a), Qt::NoButton, Qt::NoButton,
                      mods & ~Qt::AltModifier);
    QApplication::sendEvent(surface, &hover);
    QTest::mousePress(surface, Qt::LeftButton, mods, a);
    // Built by hand so that the event carries the left button as held down. The whole distance is
    // covered in this one move, so a snapped result comes from a single delta and not from a sum
    // of small ones.
    QMouseEvent move(QEvent::MouseMove, b, surface->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     mods);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, mods, b);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is no
// test: it fills the table for the slot of the same name, which then runs once for each row and
// reads its values with QFETCH. Each test builds its own Board or editor, so no label state passes
// from one to the next.
class tst_TagsmithEdit : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The clipboard is shared by the whole application,
    // so without this a label copied by one test would still be there to paste in the next.
    void init() { QGuiApplication::clipboard()->clear(); }

    // Checks the exact form of the clipboard text: the tag, the order of the elements, their
    // relative geometry and the missing names.
    void copiedText();
    void pasteNamesAndPlaces();
    void pasteBadText_data();
    void pasteBadText();
    void undoBufferOrderAndLimit();
    void undoRedoInWindow();
    void editCommandsBeforeAnyLabel();
    void cutCopyPasteInWindow();
    void dragOnSurface_data();
    void dragOnSurface();
    void clicksAndBands();
    void lockAndGroupEnabling_data();
    void lockAndGroupEnabling();
    void lockedElementsStay();
    void arrowKeys_data();
    void arrowKeys();
    void rotation_data();
    void rotation();
};

// String2 lies further up and left than both selected elements but is not selected. If it counted
// towards the corner, the relative positions checked below would come out differently.
void tst_TagsmithEdit::copiedText()
{
    Board b;
    auto *s1 = b.add<TKorvaneMemoView>("String1", 10, 20);
    b.add<TKorvaneMemoView>("String2", 5, 5);
    auto *bar = b.add<TKorvaneBarcode>("Barcode7", 30, 50);
    b.reload();
    // Nothing but the page selected: the tag and its line end alone.
    b.state.Selection = { b.page };
    // The line end is a line feed followed by a carriage return, in that order, and is compared
    // byte for byte.
    QCOMPARE(b.clip.selectionText(), QByteArray("#KORVANE-LABEL-CLIPBOARD#\n\r"));

    // Selected in the reverse of page order on purpose, so the order of the text can only come
    // from the page.
    b.state.Selection = { bar, s1 };
    const QByteArray text = b.clip.selectionText();
    QVERIFY(text.startsWith("#KORVANE-LABEL-CLIPBOARD#\n\r<TKorvaneMemoView "));
    // The names are left out of the text; a paste gives each copy a new one.
    QVERIFY2(!text.contains("Name=\""), text.constData());
    // Page order, back to back, geometry relative to the selection's corner.
    const qsizetype memo = text.indexOf("<TKorvaneMemoView");
    // Searching for the end of one element joined to the start of the next proves that no space or
    // line break is written between them.
    const qsizetype barcode = text.indexOf("/><TKorvaneBarcode");
    QVERIFY(memo > 0 && barcode > memo);
    // The corner is the smallest left and the smallest top of the selection, here (10, 20) from
    // String1, so String1 itself is written at (0, 0). The slice ends where the barcode starts, so
    // the match cannot come from the wrong element.
    QVERIFY2(text.mid(memo, barcode - memo).contains(" Left=\"0\" Top=\"0\""), text.constData());
    // The barcode at (30, 50) less the corner (10, 20) gives (20, 30).
    QVERIFY(text.mid(barcode).contains(" Left=\"20\" Top=\"30\""));
    // Copying leaves the originals as they were.
    QCOMPARE(s1->Left(), 10.0);
    QCOMPARE(b.names(), QStringList({ "String1", "String2", "Barcode7" }));

    b.clip.CopySelection();
    QVERIFY(b.clip.CanPasteLabelObjects());
    // Replacing the clipboard's content must be noticed at once: the answer depends on what the
    // clipboard holds now, not on an earlier CopySelection().
    QGuiApplication::clipboard()->setText("some text of another program");
    QVERIFY(!b.clip.CanPasteLabelObjects());
}

// Copies three of four elements and pastes them into the page they came from, where their old
// names are still taken.
void tst_TagsmithEdit::pasteNamesAndPlaces()
{
    Board source;
    source.add<TKorvaneMemoView>("String1", 10, 20)->Memo = QStringList{ "A" };
    source.add<TKorvaneMemoView>("String2", 50, 60);
    source.add<TKorvaneMemoView>("String3", 30, 50)->Memo = QStringList{ "C" };
    source.add<TKorvaneBarcode>("Barcode9", 60, 70);
    source.reload();
    const auto &objs = source.page->Objects();
    // String2 is skipped, so the copies cannot simply keep consecutive source positions. The
    // corner of the three is (10, 20).
    source.state.Selection = { objs[0], objs[2], objs[3] };
    const QByteArray text = source.clip.selectionText();

    // Into the same label: the copies take the smallest free numbers.
    source.clip.pasteText(text);
    // String1 to String3 are in use, so the two texts become String4 and String5. Only Barcode9
    // exists among the barcodes, so the copy becomes Barcode1: the gap is filled instead of
    // counting on from the highest number.
    QCOMPARE(source.names(),
             QStringList({ "String1", "String2", "String3", "Barcode9", "String4", "String5",
                           "Barcode1" }));
    // The copies replace the old selection, so a following move or delete acts on them and not on
    // the originals.
    QCOMPARE(source.selectedNames(), QStringList({ "String4", "String5", "Barcode1" }));
    const auto &all = source.page->Objects();
    // The copies land at the relative positions from the text: String3 at (30, 50) less (10, 20)
    // gives (20, 30), and the barcode at (60, 70) gives (50, 50).
    QCOMPARE(QPointF(all[4]->Left(), all[4]->Top()), QPointF(0, 0));
    QCOMPARE(QPointF(all[5]->Left(), all[5]->Top()), QPointF(20, 30));
    QCOMPARE(QPointF(all[6]->Left(), all[6]->Top()), QPointF(50, 50));
    // The cast relies on index 5 being a text. The name comparison above has already ended the
    // test if the order were different.
    QCOMPARE(static_cast<TKorvaneMemoView *>(all[5])->Memo, QStringList{ "C" });
    // The designer's object list holds them before the document and page entries.
    QCOMPARE(source.state.PageObjects.size(), size_t(9));
    QCOMPARE(source.state.PageObjects[6], all[6]);
    QCOMPARE(source.state.PageObjects.back(), static_cast<TfrxComponent *>(source.page));

    // The tag alone creates nothing and selects the page.
    Board empty;
    empty.reload();
    // pasteText() returns the error message; an empty string means that nothing went wrong, even
    // if nothing was created.
    QVERIFY(empty.clip.pasteText("#KORVANE-LABEL-CLIPBOARD#\n\r").isEmpty());
    QVERIFY(empty.page->Objects().empty());
    QCOMPARE(empty.state.Selection, std::vector<TfrxComponent *>{ empty.page });
}

// Each row holds the clipboard text, the message expected from pasteText() and the names left on
// the page afterwards.
void tst_TagsmithEdit::pasteBadText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("names");
    const QByteArray tag = "#KORVANE-LABEL-CLIPBOARD#\n\r";
    // Reading stops at the unknown class. The shape before it stays, while the line after it is
    // never created although its own class is known.
    QTest::newRow("unknown class after one element")
            << tag + "<TKorvaneShapeView Left=\"5\"/><TFoo Left=\"1\"/><TKorvaneLineView/>"
            << "Class TFoo not found" << QStringList{ "Shape1" };
    QTest::newRow("unknown class first") << tag + "<TFoo/>"
                                         << "Class TFoo not found" << QStringList{};
    // Both the tag's line end and the breaks between the elements differ from what a copy writes,
    // yet both elements are created.
    QTest::newRow("line ends of another system") << QByteArray(
            "#KORVANE-LABEL-CLIPBOARD#\r\n<TKorvaneLineView/>\r\n<TKorvaneShapeView/>")
                                                 << QString() << QStringList{ "Line1", "Shape1" };
    // The element is never closed, so nothing is created, and this counts as an empty paste rather
    // than an error.
    QTest::newRow("text after the tag that is no element")
            << tag + "hello <TKorvaneShapeView" << QString() << QStringList{};
}

void tst_TagsmithEdit::pasteBadText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    Board b;
    b.reload();
    QCOMPARE(b.clip.pasteText(text), error);
    QCOMPARE(b.names(), names);
    // With no element created the page becomes the selection, also when the paste ended with an
    // error. Otherwise exactly the new elements are selected, including those made before an
    // error.
    if (names.isEmpty())
        QCOMPARE(b.state.Selection, std::vector<TfrxComponent *>{ b.page });
    else
        QCOMPARE(b.selectedNames(), names);
}

// Works on the buffer alone, without the window, so each snapshot is taken explicitly. The left
// edge of the one element serves as the number of the state.
void tst_TagsmithEdit::undoBufferOrderAndLimit()
{
    Board b;
    TfrxUndoBuffer undo;
    auto *s = b.add<TKorvaneMemoView>("String1", 0, 0);
    undo.SaveUndoSnapshot(b.label);
    // Together with the snapshot at 0 this takes 251 of them, for the states 0 to 250, which is
    // more than the buffer keeps.
    for (int i = 1; i <= 250; ++i) {
        s->SetLeft(i);
        undo.SaveUndoSnapshot(b.label);
    }
    QCOMPARE(undo.UndoSnapshotCount(), TfrxUndoBuffer::Limit);
    // Undo: the state before the last, in order, as far as the kept snapshots reach.
    undo.SaveRedoSnapshot(b.label);
    undo.RestoreUndo(b.label);
    // Reads the element through the label on each call instead of through s, so the check does not
    // depend on the same object surviving a restore.
    auto left = [&b] { return b.label.Page(0)->Objects().at(0)->Left(); };
    QCOMPARE(left(), 249.0);
    undo.RestoreRedo(b.label);
    QCOMPARE(left(), 250.0);
    // The redo used up its snapshot. The state it brought back is an undo step again, which the
    // count in the loop below relies on.
    QCOMPARE(undo.RedoSnapshotCount(), 0);
    while (undo.UndoSnapshotCount() > 1)
        undo.RestoreUndo(b.label);
    // The oldest snapshot left is 51. The states 51 to 250 are 200 snapshots, so the first 51,
    // from 0 to 50, were dropped as new ones came in.
    QCOMPARE(left(), 51.0);
    // Nothing further to go back to: the label stays.
    undo.RestoreUndo(b.label);
    QCOMPARE(left(), 51.0);
}

// Goes through the window's buttons, so it also covers when they are enabled. SetModified(true) is
// the report that turns a change into an undo step.
void tst_TagsmithEdit::undoRedoInWindow()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    const QString path = e.dir.filePath("a.Label");
    // The label is saved and loaded again first, so the bytes kept as the opening state come from
    // the same writer as the save after the undo.
    QVERIFY(saveLabelFile(w.DesignedLabel, path));
    const QByteArray opening = fileBytes(path);
    w.LoadLabel(path);
    // Nothing to undo right after opening.
    QVERIFY(!e.button("btnUndo")->isEnabled());
    QVERIFY(!e.action("UndoCmd")->isEnabled());
    QVERIFY(!e.button("btnRedo")->isEnabled());

    // Adding the element alone records nothing; the list is reloaded and the change reported
    // before Undo becomes available.
    e.add<TKorvaneMemoView>("String1", 10, 10, 50, 20);
    w.ReloadObjects();
    w.SetModified(true);
    QVERIFY(e.button("btnUndo")->isEnabled());

    e.button("btnUndo")->click();
    // The page is fetched from the window again after each undo or redo, as a pointer taken
    // earlier may no longer be valid.
    QVERIFY(w.CurrentPage());
    QVERIFY(w.CurrentPage()->Objects().empty());
    QVERIFY(e.button("btnRedo")->isEnabled());
    QVERIFY(!e.button("btnUndo")->isEnabled());
    QVERIFY(saveLabelFile(w.DesignedLabel, path));
    // The undo must bring back the whole label and not just remove the element, so the saved files
    // are compared with only the change date levelled out.
    QCOMPARE(withoutLastChange(fileBytes(path)), withoutLastChange(opening));

    e.button("btnRedo")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(1));
    const TfrxComponent *back = w.CurrentPage()->Objects().front();
    QCOMPARE(back->Name(), QString("String1"));
    QCOMPARE(QRectF(back->Left(), back->Top(), back->Width(), back->Height()),
             QRectF(10, 10, 50, 20));
    QVERIFY(!e.button("btnRedo")->isEnabled());

    // A change after an Undo leaves nothing to redo.
    e.button("btnUndo")->click();
    QVERIFY(e.button("btnRedo")->isEnabled());
    // The new line goes onto the page that is current after the undo. Reporting this change starts
    // a new branch, and the state with String1 can no longer be reached by a redo.
    auto *line = new TKorvaneLineView(w.CurrentPage());
    line->SetName("Line1");
    w.ReloadObjects();
    w.SetModified(true);
    QCOMPARE(w.UndoBuffer().RedoSnapshotCount(), 0);
    QVERIFY(!e.button("btnRedo")->isEnabled());
}

// With no label loaded the three buttons stay enabled, so the commands themselves must cope with a
// missing page. Each has to do nothing: no page, no change and no message.
void tst_TagsmithEdit::editCommandsBeforeAnyLabel()
{
    LabelMsgRecorder msgs;
    TagsmithEditor e;
    QVERIFY(e.open(false));
    QVERIFY(!e.window->CurrentPage());
    e.window->UpdateControls();
    for (const char *name : { "btnPaste", "btnCut", "btnCopy" }) {
        QVERIFY2(e.button(name)->isEnabled(), name);
        e.button(name)->click();
    }
    // The shortcut is sent separately from the button click, so both ways into the paste are tried
    // without a page.
    QTest::keyClick(e.window.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!e.window->CurrentPage());
    QVERIFY(!e.window->Modified());
    QVERIFY(msgs.texts.isEmpty());
}

// Runs the clipboard commands in sequence on one window. Each step builds on the page, the
// clipboard and the undo steps left by the one before, so the order matters.
void tst_TagsmithEdit::cutCopyPasteInWindow()
{
    LabelMsgRecorder msgs;
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    auto *a = e.add<TKorvaneMemoView>("String1", 10, 20, 50, 20);
    auto *locked = e.add<TKorvaneShapeView>("Shape1", 30, 50, 20, 20);
    // The shape is protected against both deleting and moving, so the cut has to treat the two
    // selected elements differently.
    locked->Restrictions = rfDontDelete | rfDontMove;
    w.ReloadObjects();
    // Records the two elements as one undo step. The second undo further down returns to this
    // state.
    w.SetModified(true);
    w.Selection = { w.CurrentPage() };
    w.UpdateControls();
    // With the page first in the selection there is nothing to copy or delete.
    QVERIFY(!e.button("btnCopy")->isEnabled());
    QVERIFY(!e.button("btnDel")->isEnabled());
    // The paste button follows the clipboard through this timer handler. init() has emptied the
    // clipboard, so there is nothing to paste.
    w.TimerTimer();
    QVERIFY(!e.button("btnPaste")->isEnabled());

    w.Selection = { a, locked };
    w.UpdateControls();
    QVERIFY(e.button("btnCopy")->isEnabled());
    e.button("btnCopy")->click();
    // The copy enables the paste button itself, with no timer call in between.
    QVERIFY(e.button("btnPaste")->isEnabled());
    // Cut keeps the protected shape, selected and in place.
    e.button("btnCut")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(1));
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ locked });
    QCOMPARE(locked->Left(), 30.0);
    QVERIFY(w.Modified());
    // Ctrl+V while the paste command would be disabled still pastes.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The paste action is switched off by hand to show that the key does not depend on its enabled
    // state. The window must be active before the key is sent.
    w.findChild<QAction *>("PasteCmd")->setEnabled(false);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QStringList names;
    for (TfrxComponent *obj : w.CurrentPage()->Objects())
        names << obj->Name();
    // The cut freed the name String1, so the text gets it back. Shape1 stayed on the page, so the
    // copy of the shape becomes Shape2: a protected element is copied even though it is not
    // removed.
    QCOMPARE(names, QStringList({ "Shape1", "String1", "Shape2" }));
    // The corner of the selection was (10, 20), so the shape's left edge of 30 becomes 20.
    QCOMPARE(w.CurrentPage()->Objects()[2]->Left(), 20.0);
    // One undo step per command: Undo takes the paste back, a second the cut.
    e.button("btnUndo")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(1));
    e.button("btnUndo")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(2));

    // A foreign class ends the paste with the message; what came before stays.
    QGuiApplication::clipboard()->setText(
            "#KORVANE-LABEL-CLIPBOARD#\n\r<TKorvaneLineView Width=\"10\"/><TFoo/>");
    e.button("btnPaste")->click();
    // One message for the whole paste, and the line created before the unknown class is kept as
    // the last element of the page.
    QCOMPARE(msgs.texts.size(), 1);
    QVERIFY2(msgs.texts.first().contains("|Class TFoo not found|"), qPrintable(msgs.texts.first()));
    QCOMPARE(w.CurrentPage()->Objects().back()->Name(), QString("Line1"));
}

void tst_TagsmithEdit::dragOnSurface_data()
{
    QTest::addColumn<bool>("line");
    QTest::addColumn<bool>("preselect");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    // Left -1: paper width - 2.
    QTest::addColumn<QRectF>("expected");
    // A text element at (40, 40, 40, 20) or a line from (40, 40) to (80, 40); grid 1 mm.
    const double step = 3.77953;
    // The drag of 10 units is 2.65 grid steps. Only whole steps count, so the element moves by 2
    // steps, or 7.55906 units, and not by the nearest 3.
    QTest::newRow("snap: two whole steps") << false << false << 0 << QPointF(60, 50)
                                           << QPointF(70, 50) << QRectF(40 + 2 * step, 40, 40, 20);
    QTest::newRow("alt: the exact delta")
            << false << false << int(Qt::AltModifier) << QPointF(60, 50) << QPointF(70, 50)
            << QRectF(50, 40, 40, 20);
    // The drag of -150 would put the top at -110. It stops at 2 - 20 = -18, so the lowest 2 units
    // of the 20 high element remain visible.
    QTest::newRow("above the top: 2 units stay on the page")
            << false << false << int(Qt::AltModifier) << QPointF(60, 50) << QPointF(60, -100)
            << QRectF(40, -18, 40, 20);
    // The drag of 1940 would put the left edge at 1980, far off the paper. The -1 stands for the
    // limit, which is known only once a page exists.
    QTest::newRow("past the right edge")
            << false << false << int(Qt::AltModifier) << QPointF(60, 50) << QPointF(2000, 50)
            << QRectF(-1, 40, 40, 20);
    // The drag of -160 would put the left edge at -120. Unlike at the top, the element stops at 0
    // and stays fully visible on this side.
    QTest::newRow("past the left edge") << false << false << int(Qt::AltModifier) << QPointF(60, 50)
                                        << QPointF(-100, 50) << QRectF(0, 40, 40, 20);
    // The right edge stays at 80 while the handle moves to 100. The edges change places, giving a
    // left of 80 and a width of 20 rather than a negative width.
    QTest::newRow("left-middle handle past the right edge")
            << false << true << int(Qt::AltModifier) << QPointF(40, 50) << QPointF(100, 50)
            << QRectF(80, 40, 20, 20);
    // The drag is (10, 2): two whole steps across but only about half a step down, so the width
    // grows and the height stays.
    QTest::newRow("bottom-right handle, snapped")
            << false << true << 0 << QPointF(80, 60) << QPointF(90, 62)
            << QRectF(40, 40, 40 + 2 * step, 20);
    // The end moves by -60, so the width becomes 40 - 60 = -20 with the start still at 40. A line
    // keeps its direction, where a text would have its edges swapped.
    QTest::newRow("line end past its start keeps a negative width")
            << true << true << int(Qt::AltModifier) << QPointF(80, 40) << QPointF(20, 40)
            << QRectF(40, 40, -20, 0);
    QTest::newRow("line moved by its middle")
            << true << false << int(Qt::AltModifier) << QPointF(60, 40) << QPointF(64, 48)
            << QRectF(44, 48, 40, 0);
}

// Places one element, makes one drag from the row and checks the geometry, the selection, the undo
// count and the saved text.
void tst_TagsmithEdit::dragOnSurface()
{
    QFETCH(bool, line);
    QFETCH(bool, preselect);
    QFETCH(int, mods);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRectF, expected);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    w.SetUnits(0);
    // Must equal the step in the data table, which the snapped rows use for their expected values.
    w.Workspace()->GridX = w.Workspace()->GridY = 3.77953;
    TfrxComponent *obj = nullptr;
    if (line)
        obj = new TKorvaneLineView(w.CurrentPage());
    else
        obj = new TKorvaneMemoView(w.CurrentPage());
    obj->SetName(line ? "Line1" : "String1");
    obj->SetBounds(40, 40, 40, line ? 0 : 20);
    w.ReloadObjects();
    // The handle rows need the element selected before the drag, so that the hover finds a handle.
    // In the other rows the press itself selects the element.
    if (preselect)
        w.Selection = { obj };
    // Counted after the setup, which reports no change, so the difference at the end belongs to
    // the drag alone.
    const int undoSteps = w.UndoBuffer().UndoSnapshotCount();
    // Replaces the placeholder with the paper width, converted from millimetres at 96 units per
    // inch and rounded, less 2. Any negative left is taken for the placeholder, so no row may
    // expect a real one.
    if (expected.left() < 0)
        expected.moveLeft(std::round(w.CurrentPage()->PaperWidth() * 96 / 25.4) - 2);
    TfrxDesignerWorkspace *surface = w.Workspace();
    drag(surface, surface->Zoom(), from, to, Qt::KeyboardModifiers(mods));
    const QRectF got = boxOf(obj);
    // Compared with a tolerance because snapped values are products of the grid step and need not
    // match to the last bit. On failure the message prints the four values found.
    QVERIFY2(std::fabs(got.left() - expected.left()) < 1e-6
                     && std::fabs(got.top() - expected.top()) < 1e-6
                     && std::fabs(got.width() - expected.width()) < 1e-6
                     && std::fabs(got.height() - expected.height()) < 1e-6,
             qPrintable(QString("%1 %2 %3 %4")
                                .arg(got.left(), 0, 'g', 10)
                                .arg(got.top(), 0, 'g', 10)
                                .arg(got.width(), 0, 'g', 10)
                                .arg(got.height(), 0, 'g', 10)));
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ obj });
    // One gesture, one change report, one undo step.
    QVERIFY(w.Modified());
    QCOMPARE(w.UndoBuffer().UndoSnapshotCount(), undoSteps + 1);
    // The saved label carries the new geometry.
    QVERIFY(saveLabelText(w.DesignedLabel)
                    .contains("Left=\"" + formatFloat(obj->Left()) + "\" Top=\""
                              + formatFloat(obj->Top()) + '"'));
}

// Runs as one continuous session: the positions used for later clicks already include the move
// made by the first drag.
void tst_TagsmithEdit::clicksAndBands()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    TKorvaneLabelPage *page = w.CurrentPage();
    // Each element is 20 x 10. Group 0 means that the element belongs to no group.
    auto add = [&](const QString &name, double l, double t, int group = 0) {
        auto *m = new TKorvaneMemoView(page);
        m->SetName(name);
        m->SetBounds(l, t, 20, 10);
        m->GroupIndex = group;
        return m;
    };
    auto *a = add("String1", 10, 10);
    auto *b = add("String2", 50, 10);
    auto *c = add("String3", 10, 50, 1);
    // Group 3 leaves number 2 free, which the grouping below is expected to find.
    auto *d = add("String4", 50, 50, 3);
    w.ReloadObjects();
    TfrxDesignerWorkspace *s = w.Workspace();
    const double z = s->Zoom();
    using Sel = std::vector<TfrxComponent *>;

    // A click on a member of a multiple selection keeps it and moves all of it.
    w.Selection = { a, b };
    // The press at (15, 15) lies inside String1 only, yet both elements move by 10: from 10 to 20
    // and from 50 to 60.
    drag(s, z, QPointF(15, 15), QPointF(25, 15), Qt::AltModifier);
    QCOMPARE(w.Selection, (Sel{ a, b }));
    QCOMPARE(a->Left(), 20.0);
    QCOMPARE(b->Left(), 60.0);
    // Ctrl+click takes it out.
    QTest::mouseClick(s, Qt::LeftButton, Qt::ControlModifier, (QPointF(25, 15) * z).toPoint());
    QCOMPARE(w.Selection, (Sel{ b }));
    // Shift+press on an element starts a band instead of selecting it; a band touching an
    // edge takes the element.
    QTest::mousePress(s, Qt::LeftButton, Qt::ShiftModifier, (QPointF(65, 15) * z).toPoint());
    QVERIFY(w.Selection.empty());
    // Read between press and release, since the gesture lasts only while the button is down.
    QCOMPARE(s->CurrentGesture(), TfrxDesignerWorkspace::gsBand);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::ShiftModifier, (QPointF(65, 15) * z).toPoint());
    // The band reaches the left edge of String3 at 10 but ends at 45, above its top at 50, so it
    // takes nothing. The next band ends exactly on the corner (10, 50), and that single shared
    // point is enough.
    drag(s, z, QPointF(0, 40), QPointF(10, 45));
    QVERIFY(w.Selection.empty());
    drag(s, z, QPointF(0, 40), QPointF(10, 50));
    QCOMPARE(w.Selection, (Sel{ c }));
    // Groups 1 and 3 exist: the new group is 2, and a click on one member selects both.
    w.Selection = { a, b };
    s->GroupSelection();
    QCOMPARE(a->GroupIndex, 2);
    QCOMPARE(b->GroupIndex, 2);
    QCOMPARE(d->GroupIndex, 3);
    w.Selection.clear();
    QTest::mouseClick(s, Qt::LeftButton, {}, (QPointF(65, 15) * z).toPoint());
    // The clicked element comes first and the rest of its group follows, hence String2 before
    // String1. String4 in group 3 stays out.
    QCOMPARE(w.Selection, (Sel{ b, a }));
    // A right-button press ends nothing but the gesture and opens nothing.
    QTest::mouseClick(s, Qt::RightButton, {}, (QPointF(15, 55) * z).toPoint());
    QCOMPARE(w.Selection, (Sel{ b, a }));
    QVERIFY(!QApplication::activePopupWidget());
}

void tst_TagsmithEdit::lockAndGroupEnabling_data()
{
    // Per selected element: 'L' locked, 'G' grouped, 'B' both, '-' neither. Expected enabling of
    // 锁定, 解锁, 组合, 解散.
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("enabled");
    // In the second column the position names the button: L for lock, U for unlock, G for group, U
    // for ungroup, and a dash where that button is disabled. Grouping takes at least two elements
    // that are not all grouped already, while a mixed selection offers both directions.
    QTest::newRow("nothing selected") << ""
                                      << "----";
    QTest::newRow("one element") << "-"
                                 << "L---";
    QTest::newRow("two free elements") << "--"
                                       << "L-G-";
    QTest::newRow("all grouped") << "GG"
                                 << "L--U";
    QTest::newRow("one of two grouped") << "G-"
                                        << "L-GU";
    QTest::newRow("all locked") << "LL"
                                << "-UG-";
    QTest::newRow("one locked") << "L-"
                                << "LUG-";
    QTest::newRow("locked and grouped") << "BB"
                                        << "-U-U";
}

void tst_TagsmithEdit::lockAndGroupEnabling()
{
    QFETCH(QString, elements);
    QFETCH(QString, enabled);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    // Emptied first so that the row without elements really tests an empty selection.
    w.Selection.clear();
    for (int i = 0; i < elements.size(); ++i) {
        auto *m = new TKorvaneMemoView(w.CurrentPage());
        m->SetName(QString("String%1").arg(i + 1));
        m->SetBounds(10, 10 + 30 * i, 20, 10);
        const QChar f = elements[i];
        if (f == 'L' || f == 'B')
            m->Restrictions = rfDontMove;
        if (f == 'G' || f == 'B')
            m->GroupIndex = 1;
    }
    w.ReloadObjects();
    for (TfrxComponent *obj : w.CurrentPage()->Objects())
        w.Selection.push_back(obj);
    w.UpdateControls();
    // The four states are joined into one string in the column order of the table, so a failure
    // shows all of them at once.
    QString got;
    got += e.button("btnLock")->isEnabled() ? 'L' : '-';
    got += e.button("btnUnLock")->isEnabled() ? 'U' : '-';
    got += e.button("btnGroup")->isEnabled() ? 'G' : '-';
    got += e.button("btnUnGroup")->isEnabled() ? 'U' : '-';
    QCOMPARE(got, enabled);
}

// Locks through the button, tries each way of changing the element, then unlocks it and repeats
// the move and the delete to show that only the lock held it back.
void tst_TagsmithEdit::lockedElementsStay()
{
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    auto *m = e.add<TKorvaneMemoView>("String1", 40, 40, 40, 20);
    auto *free = e.add<TKorvaneShapeView>("Shape1", 100, 40, 20, 20);
    w.ReloadObjects();
    // 全选 selects every element, 锁定 locks them, then only 解锁 is offered.
    e.button("btnSelectAll")->click();
    QCOMPARE(w.Selection.size(), size_t(2));
    e.button("btnLock")->click();
    // The value 15 has the lowest four bits set: the button sets several restrictions together,
    // not just rfDontMove.
    QCOMPARE(m->Restrictions, 15);
    QVERIFY(!e.button("btnLock")->isEnabled());
    QVERIFY(e.button("btnUnLock")->isEnabled());
    // Only the text stays selected from here on. The shape remains locked and must still be on the
    // page at the end.
    w.Selection = { m };
    w.UpdateControls();
    TfrxDesignerWorkspace *s = w.Workspace();
    const double z = s->Zoom();
    // Move, resize by a handle and delete leave it as it was.
    drag(s, z, QPointF(60, 50), QPointF(90, 70), Qt::AltModifier);
    drag(s, z, QPointF(80, 60), QPointF(100, 80), Qt::AltModifier);
    QCOMPARE(boxOf(m), QRectF(40, 40, 40, 20));
    e.button("btnDel")->click();
    QCOMPARE(w.CurrentPage()->Objects().size(), size_t(2));
    // The refused delete also keeps the element selected, so the unlock button below acts on it
    // without a new selection.
    QCOMPARE(w.Selection, std::vector<TfrxComponent *>{ m });
    // Unlocked, it moves and deletes again.
    e.button("btnUnLock")->click();
    QCOMPARE(m->Restrictions, 0);
    drag(s, z, QPointF(60, 50), QPointF(70, 50), Qt::AltModifier);
    QCOMPARE(m->Left(), 50.0);
    e.button("btnDel")->click();
    QCOMPARE(w.CurrentPage()->Objects(), std::vector<TfrxComponent *>{ free });
}

// The box column holds the geometry of String1 after the key press alone; the effect of the
// release is worked out in the test itself.
void tst_TagsmithEdit::arrowKeys_data()
{
    // String1 (40, 40, 20, 10) selected; String2 (100, 42, 20, 10) to its right, String3
    // (45, 100, 20, 10) below it.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("locked");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("right: the one ahead")
            << int(Qt::Key_Right) << 0 << 0 << "String2" << QRectF(40, 40, 20, 10);
    QTest::newRow("down: the one below")
            << int(Qt::Key_Down) << 0 << 0 << "String3" << QRectF(40, 40, 20, 10);
    QTest::newRow("left: nothing ahead")
            << int(Qt::Key_Left) << 0 << 0 << "String1" << QRectF(40, 40, 20, 10);
    QTest::newRow("up: nothing ahead")
            << int(Qt::Key_Up) << 0 << 0 << "String1" << QRectF(40, 40, 20, 10);
    QTest::newRow("ctrl moves one unit") << int(Qt::Key_Left) << int(Qt::ControlModifier) << 0
                                         << "String1" << QRectF(39, 40, 20, 10);
    QTest::newRow("shift grows") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 0 << "String1"
                                 << QRectF(40, 40, 20, 11);
    // String2 starts at 100 and String1 is 20 wide, so it stops at 80 with the two edges touching.
    // They overlap vertically, from 42 to 50, which makes String2 the neighbour in that direction.
    QTest::newRow("alt moves against the neighbour") << int(Qt::Key_Right) << int(Qt::AltModifier)
                                                     << 0 << "String1" << QRectF(80, 40, 20, 10);
    QTest::newRow("locked: ctrl leaves it")
            << int(Qt::Key_Left) << int(Qt::ControlModifier) << int(rfDontMove) << "String1"
            << QRectF(40, 40, 20, 10);
    QTest::newRow("locked: alt leaves it")
            << int(Qt::Key_Right) << int(Qt::AltModifier) << int(rfDontMove) << "String1"
            << QRectF(40, 40, 20, 10);
    // rfDontSize alone never holds a text (a one-line text carries it from the palette); a
    // text locked in place keeps its size too.
    QTest::newRow("rfDontSize: shift still grows a text")
            << int(Qt::Key_Down) << int(Qt::ShiftModifier) << int(rfDontSize) << "String1"
            << QRectF(40, 40, 20, 11);
    QTest::newRow("locked: shift leaves it")
            << int(Qt::Key_Down) << int(Qt::ShiftModifier) << int(rfDontSize | rfDontMove)
            << "String1" << QRectF(40, 40, 20, 10);
}

// Press and release are sent and checked separately, since each has its own effect on the
// selection.
void tst_TagsmithEdit::arrowKeys()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, locked);
    QFETCH(QString, selected);
    QFETCH(QRectF, box);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    auto add = [&](const QString &name, double l, double t) {
        auto *m = e.add<TKorvaneMemoView>(name, l, t, 20, 10);
        return m;
    };
    auto *c = add("String1", 40, 40);
    add("String2", 100, 42);
    add("String3", 45, 100);
    // Only String1 can be locked. When a key moves the selection on to a neighbour, the release
    // acts on an element that is free.
    c->Restrictions = locked;
    w.ReloadObjects();
    w.Selection = { c };
    TfrxDesignerWorkspace *s = w.Workspace();
    QTest::keyPress(s, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(w.Selection.size(), size_t(1));
    QCOMPARE(w.Selection.front()->Name(), selected);
    QCOMPARE(boxOf(c), box);
    // The window's release then nudges the selection half a pixel that way, unless it is
    // locked in place; either change is reported.
    TfrxComponent *picked = w.Selection.front();
    // The box is taken after the press, so the nudge is measured from there. In the Ctrl row
    // String1 goes from 40 to 39 on the press and to 38.5 on the release.
    const QRectF pressed = boxOf(picked);
    QTest::keyRelease(s, Qt::Key(key), Qt::KeyboardModifiers(mods));
    const QPointF half = key == Qt::Key_Left ? QPointF(-0.5, 0)
            : key == Qt::Key_Right           ? QPointF(0.5, 0)
            : key == Qt::Key_Up              ? QPointF(0, -0.5)
                                             : QPointF(0, 0.5);
    const bool nudged = !(picked->Restrictions & rfDontMove);
    QCOMPARE(boxOf(picked), nudged ? pressed.translated(half) : pressed);
    // A locked element that neither moves nor grows must leave the label unmodified. In the rows
    // where the press only picks an element, the nudge alone counts as the change.
    QCOMPARE(w.Modified(), nudged || box != QRectF(40, 40, 20, 10));
}

// The button steps from 0 to 90 to 270 and back to 0, and from 180 to 0. Width and height swap
// when the text turns between lying and standing, so 90 to 270 and 180 to 0 keep the size.
void tst_TagsmithEdit::rotation_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("restrictions");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSizeF>("size");
    // A text element 60 x 20.
    QTest::newRow("0 -> 90: sizes swap") << 0 << 1 << 0 << 90 << QSizeF(20, 60);
    QTest::newRow("twice: 270, swapped once") << 0 << 2 << 0 << 270 << QSizeF(20, 60);
    QTest::newRow("three times: back to 0 and its size") << 0 << 3 << 0 << 0 << QSizeF(60, 20);
    QTest::newRow("180 -> 0 without a swap") << 180 << 1 << 0 << 0 << QSizeF(60, 20);
    QTest::newRow("locked stays") << 0 << 1 << int(rfDontMove) << 0 << QSizeF(60, 20);
}

void tst_TagsmithEdit::rotation()
{
    QFETCH(int, start);
    QFETCH(int, presses);
    QFETCH(int, restrictions);
    QFETCH(int, angle);
    QFETCH(QSizeF, size);
    TagsmithEditor e;
    QVERIFY(e.open());
    TFrmMain &w = *e.window;
    auto *m = new TKorvaneMemoView(w.CurrentPage());
    m->SetName("String1");
    // Switched on only while the starting size is set, so the rotation has to swap the sizes with
    // it off.
    m->ResizeUnlocked = true;
    m->SetBounds(10, 10, 60, 20);
    m->ResizeUnlocked = false;
    m->SetRotation(start);
    m->Restrictions = restrictions;
    // The line is selected together with the text but must keep its box, as the command turns only
    // the text.
    auto *line = e.add<TKorvaneLineView>("Line1", 10, 50, 40, 0);
    w.ReloadObjects();
    w.Selection = { m, line };
    // The result is checked after the last press only, so the rows with one, two and three presses
    // together show each step of the cycle.
    for (int i = 0; i < presses; ++i)
        e.button("btnRotation")->click();
    QCOMPARE(m->Rotation(), angle);
    QCOMPARE(QSizeF(m->Width(), m->Height()), size);
    QCOMPARE(boxOf(line), QRectF(10, 50, 40, 0));
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TagsmithEdit)
#include "tst_tagsmithedit.moc"
