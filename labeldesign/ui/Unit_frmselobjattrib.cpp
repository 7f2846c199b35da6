/*
 * Shows the properties of the selected label elements in a floating tool window and turns each
 * user change into one coded edit. ModeFor reduces the selection to a mode, ShowPanel stores it,
 * layOut picks the rows for it and fill loads the values of the first selected element. In the
 * other direction a control's signal reaches controlChanged, which reads the control's edit code
 * and passes code, value, text and number to the apply callback. m_filling separates the two
 * directions: while it is set, changes are taken as the panel's own and not sent. ShownElementName
 * decides whether the field with the focus may be overwritten.
 */
#include "labeldesign/ui/Unit_frmselobjattrib.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormWidgets.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelObjects.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/PropertyList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

namespace labeldesign::ui {

using namespace model;

namespace {

// Name of the dynamic property that carries a control's edit code; tagged writes it and
// controlChanged reads it back.
const char *const kCode = "panelCode";
// The order matters: angleIndex and controlChanged both count on entry 1 being 90 and entry 2
// being 270.
const QStringList kAngles{ QStringLiteral("0度"), QStringLiteral("90度"), QStringLiteral("270度") };
// The position in this list is itself the zoom value, both when filled from ZoomRate and when
// sent, so entries can't be reordered freely.
const QStringList kZooms{ QStringLiteral("自适应"),  QStringLiteral("原始大小"),
                          QStringLiteral("放大2倍"), QStringLiteral("放大3倍"),
                          QStringLiteral("放大4倍"), QStringLiteral("放大5倍") };
constexpr int kHeaderHeight = 40;

// Stored 90 gives entry 2 (shown as 270) and stored 270 gives entry 1 (shown as 90); 0 and 180
// both give entry 0. controlChanged holds the reverse mapping, and the two must change together.
int angleIndex(int rotation)
{
    // The list names the turn as seen on the label, the inverse of the stored angle.
    switch (rotation / 90) {
    case 1:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// First, second, third button for left/top, centre, right/bottom (enumeration order left,
// right, centre).
int buttonOf(int align)
{
    // Align 1 (right) is the third button and 2 (centre) the second; other values fall to the
    // first, so the result is a valid index into three buttons.
    return align == 2 ? 1 : align == 1 ? 2 : 0;
}

// Reads with the C locale, so the decimal sign is a point whatever the system's language. Empty
// text and text such as 1.2.3 return false, with *value set to 0.
bool parseNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

} // namespace

// CustomizeWindowHint together with the title hint gives a title bar without the default buttons.
// Both callbacks are kept for the panel's life: apply receives the edits, and unit is asked anew
// at each fill.
TFrmSelObjAttrib::TFrmSelObjAttrib(TfrxDesignerState &state, ApplyFn apply,
                                   std::function<int()> unit, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_state(state),
      m_apply(std::move(apply)),
      m_unit(std::move(unit))
{
    setObjectName(QStringLiteral("FrmSelObjAttrib"));
    setWindowTitle(QStringLiteral("属性"));
    setFixedWidth(380);
    buildRows();
}

// Builds the controls once; later calls of layOut only show, hide and move them. The signals
// differ on purpose in effect: textEdited, clicked and activated come from the user alone, while
// the spin boxes' valueChanged and the text boxes' textChanged also fire when fill sets them and
// therefore depend on the guards.
void TFrmSelObjAttrib::buildRows()
{
    auto tagged = [](auto *w, int code) {
        w->setProperty(kCode, code);
        return w;
    };
    // The pattern still matches an empty text or 1.2.3, so each keystroke goes through parseNumber
    // in controlChanged. editingFinished adds a second check when the field is left or Enter is
    // pressed.
    auto numberEdit = [&](QWidget *parent, const char *name, int maxLength, int code, int x) {
        QLineEdit *e = tagged(form::edit(parent, name, maxLength, "[0-9.]*"), code);
        e->setGeometry(x, 12, 48, 22);
        connect(e, &QLineEdit::textEdited, this, [this, e] { controlChanged(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { positionLeft(e); });
        return e;
    };
    auto captionAt = [](QWidget *parent, const char *name, const QString &text, int x, int y) {
        form::label(parent, name, text)->move(x, y);
    };
    auto addCheck = [&](QWidget *parent, const char *name, const QString &caption, int code, int x,
                        int y) {
        QCheckBox *c = tagged(form::check(parent, name, caption), code);
        c->move(x, y);
        connect(c, &QCheckBox::clicked, this, [this, c] { controlChanged(c); });
        return c;
    };
    auto addList = [&](QWidget *parent, const char *name, const QStringList &items, int code, int x,
                       int y) {
        QComboBox *c = tagged(form::combo(parent, name, items), code);
        c->setGeometry(x, y, 100, 22);
        // The filter limits what can be typed on the list; see eventFilter.
        c->installEventFilter(this);
        connect(c, &QComboBox::activated, this, [this, c] { controlChanged(c); });
        return c;
    };
    auto spin = [&](QWidget *parent, const char *name, int lo, int hi, int code, int x, int y) {
        auto *s = tagged(form::named(new QSpinBox(parent), name), code);
        s->setRange(lo, hi);
        s->setGeometry(x, y, 70, 22);
        // Also fires on setValue, so fill must hold m_filling while it sets a spin box.
        connect(s, &QSpinBox::valueChanged, this, [this, s] { controlChanged(s); });
        return s;
    };
    auto alignButtons = [&](QWidget *parent, const char *names[3], int code, int y,
                            QToolButton *out[3]) {
        // Each call makes its own exclusive group, so a horizontal and a vertical choice can be
        // checked side by side, and checking one button releases its neighbour.
        auto *group = new QButtonGroup(parent);
        for (int i = 0; i < 3; ++i) {
            auto *b = tagged(form::named(new QToolButton(parent), names[i]), code);
            // All three buttons share one edit code and are told apart by this position, 0 to 2.
            // It is the position that is sent, not the stored align number: the right button sends
            // 2, though right is stored as 1.
            b->setProperty("button", i);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setText(QString::number(i + 1));
            b->setGeometry(80 + 26 * i, y, 24, 22);
            group->addButton(b);
            connect(b, &QToolButton::clicked, this, [this, b] { controlChanged(b); });
            out[i] = b;
        }
    };

    pnl1 = form::named(new QWidget(this), "pnl1");
    captionAt(pnl1, "lblPos", QStringLiteral("位置"), 4, 15);
    captionAt(pnl1, "lblX", QStringLiteral("X:"), 36, 15);
    edtX = numberEdit(pnl1, "edtX", 5, 0, 52);
    captionAt(pnl1, "lblY", QStringLiteral("Y:"), 104, 15);
    edtY = numberEdit(pnl1, "edtY", 5, 1, 120);
    captionAt(pnl1, "lblW", QStringLiteral("宽度:"), 172, 15);
    edtW = numberEdit(pnl1, "edtW", 4, 2, 204);
    captionAt(pnl1, "lblH", QStringLiteral("高度:"), 256, 15);
    edtH = numberEdit(pnl1, "edtH", 5, 3, 288);
    captionAt(pnl1, "lblUnit", QStringLiteral("mm"), 340, 15);

    pnl2 = form::named(new QWidget(this), "pnl2");
    captionAt(pnl2, "lblAlign", QStringLiteral("元素对齐"), 4, 15);
    const char *elementAligns[6] = { "btnHAlign13", "btnHAlign23", "btnHAlign33",
                                     "btnVAlign13", "btnVAlign23", "btnVAlign33" };
    // These buttons get the codes 60 to 65, one each, and have no button property, so they are
    // sent with value 0. They aren't checkable because they trigger an action and show no state.
    for (int i = 0; i < 6; ++i) {
        auto *b = tagged(form::named(new QToolButton(pnl2), elementAligns[i]), 60 + i);
        b->setAutoRaise(true);
        b->setText(QString::number(i + 1));
        b->setGeometry(80 + 30 * i, 12, 28, 22);
        connect(b, &QToolButton::clicked, this, [this, b] { controlChanged(b); });
    }

    pnl3 = form::named(new QWidget(this), "pnl3");
    edtName = form::edit(pnl3, "edtName");
    edtName->setReadOnly(true);
    edtName->setEnabled(false);
    edtName->setGeometry(50, 4, 150, 22);
    captionAt(pnl3, "lblName", QStringLiteral("名称"), 4, 7);
    lblLimitOneLine = form::label(pnl3, "lblLimitOneLine", QString());
    lblLimitOneLine->setGeometry(210, 7, 160, 18);
    captionAt(pnl3, "lblExample", QStringLiteral("示例"), 4, 33);
    edtExample = tagged(form::edit(pnl3, "edtExample", 500), 21);
    edtExample->setGeometry(50, 30, 310, 22);
    auto *lblData = form::label(pnl3, "lblData", QStringLiteral("数据"));
    lblData->move(4, 59);
    // Code 4 is used again for the barcode number, the picture type and the line style. The code
    // alone doesn't name the property; the kind of the selected element has to decide it.
    edtData = tagged(form::edit(pnl3, "edtData", 500), 4);
    edtData->setGeometry(50, 56, 310, 22);
    for (QLineEdit *e : { edtExample, edtData })
        connect(e, &QLineEdit::textEdited, this, [this, e] { controlChanged(e); });
    // The multi-line pair carries the same codes as the single-line pair, so the receiver need not
    // know which one was visible. layOut shows one pair at a time.
    edtExample1 = tagged(form::named(new QPlainTextEdit(pnl3), "edtExample1"), 21);
    edtExample1->setGeometry(50, 30, 310, 60);
    edtData1 = tagged(form::named(new QPlainTextEdit(pnl3), "edtData1"), 4);
    edtData1->setGeometry(50, 96, 310, 60);
    for (QPlainTextEdit *e : { edtExample1, edtData1 }) {
        e->installEventFilter(this);
        connect(e, &QPlainTextEdit::textChanged, this, [this, e] {
            // Without the focus the change comes from setPlainText in fill, not from typing.
            if (!e->hasFocus())
                return;
            // The change made by a typed line break is not sent by itself. Typing A, Enter, B
            // sends A, skips the break and then sends the whole text with both lines. The flag is
            // set in eventFilter, which sees the key before the text changes.
            if (m_breakTyped) {
                m_breakTyped = false;
                return;
            }
            controlChanged(e);
        });
    }

    pnl31 = form::named(new QWidget(pnl3), "pnl31");
    captionAt(pnl31, "lblTextAlign", QStringLiteral("对齐方式"), 4, 7);
    const char *textH[3] = { "btnHAlign11", "btnHAlign21", "btnHAlign31" };
    const char *textV[3] = { "btnVAlign11", "btnVAlign21", "btnVAlign31" };
    alignButtons(pnl31, textH, 10, 4, hText);
    alignButtons(pnl31, textV, 11, 4, vText);
    // The vertical buttons stay hidden but must exist, since setButtons in fill checks one of them
    // for texts as well.
    for (QToolButton *b : vText)
        b->hide();
    captionAt(pnl31, "lblFormat", QStringLiteral("文本格式"), 4, 33);
    cboFontSize =
            addList(pnl31, "cboFontSize",
                    { QStringLiteral("1号字"), QStringLiteral("2号字"), QStringLiteral("3号字"),
                      QStringLiteral("4号字"), QStringLiteral("5号字"), QStringLiteral("6号字") },
                    12, 80, 30);
    chkAutoFontSize = addCheck(pnl31, "chkAutoFontSize", QStringLiteral("字号自适应"), 13, 190, 32);
    chkWordBreak = addCheck(pnl31, "chkWordBreak", QStringLiteral("允许截词"), 15, 290, 32);
    captionAt(pnl31, "lblAngle2", QStringLiteral("角度"), 4, 59);
    cboAngle2 = addList(pnl31, "cboAngle2", kAngles, 17, 80, 56);
    chkInvert2 = addCheck(pnl31, "chkInvert2", QStringLiteral("反显"), 16, 190, 58);
    chkNarrow = addCheck(pnl31, "chkNarrow", QStringLiteral("窄体"), 18, 4, 84);
    chkBold = addCheck(pnl31, "chkBold", QStringLiteral("加粗"), 19, 80, 84);
    chkStrikeOut = addCheck(pnl31, "chkStrikeOut", QStringLiteral("删除线"), 20, 156, 84);
    captionAt(pnl31, "lblLineGap", QStringLiteral("行间距"), 240, 86);
    edtLineGap = tagged(form::edit(pnl31, "edtLineGap", 4), 22);
    edtLineGap->setGeometry(290, 84, 40, 22);
    connect(edtLineGap, &QLineEdit::textEdited, this, [this] { controlChanged(edtLineGap); });

    pnl5 = form::named(new QWidget(this), "pnl5");
    captionAt(pnl5, "lblBarcodeNo", QStringLiteral("条码号"), 4, 7);
    spinBarcode = spin(pnl5, "spinBarcode", 1, 99, 4, 80, 4);
    chkPrintString = addCheck(pnl5, "chkPrintString", QStringLiteral("打印文本"), 32, 190, 6);
    captionAt(pnl5, "lblErrLevel", QStringLiteral("纠错等级(仅QR码)"), 4, 33);
    spinErrLevel = spin(pnl5, "spinErrLevel", 1, 4, 33, 130, 30);
    captionAt(pnl5, "lblZoom3", QStringLiteral("放大倍数(仅QR码)"), 4, 59);
    cboZoom3 = addList(pnl5, "cboZoom3", kZooms, 34, 130, 56);
    captionAt(pnl5, "lblAngle3", QStringLiteral("角度"), 4, 85);
    cboAngle3 = addList(pnl5, "cboAngle3", kAngles, 35, 130, 82);
    captionAt(pnl5, "lblBarAlign", QStringLiteral("对齐方式"), 4, 111);
    const char *barH[3] = { "btnHAlign1", "btnHAlign2", "btnHAlign3" };
    const char *barV[3] = { "btnVAlign1", "btnVAlign2", "btnVAlign3" };
    alignButtons(pnl5, barH, 30, 108, hBar);
    alignButtons(pnl5, barV, 31, 134, vBar);

    pnl4 = form::named(new QWidget(this), "pnl4");
    captionAt(pnl4, "lblPicType", QStringLiteral("图片"), 4, 7);
    cboPicType = addList(pnl4, "cboPicType",
                         { QStringLiteral("标志图片"), QStringLiteral("商品图片1"),
                           QStringLiteral("商品图片2"), QStringLiteral("商品图片3") },
                         4, 80, 4);
    captionAt(pnl4, "lblPicNo", QStringLiteral("图片号"), 190, 7);
    spinPicNo = spin(pnl4, "spinPicNo", 0, 65535, 45, 240, 4);
    captionAt(pnl4, "lblZoom1", QStringLiteral("放大倍数"), 4, 33);
    cboZoom1 = addList(pnl4, "cboZoom1", kZooms, 42, 80, 30);
    captionAt(pnl4, "lblAngle1", QStringLiteral("角度"), 4, 59);
    cboAngle1 = addList(pnl4, "cboAngle1", kAngles, 43, 80, 56);
    chkInvert1 = addCheck(pnl4, "chkInvert1", QStringLiteral("反显"), 44, 190, 58);
    captionAt(pnl4, "lblPicAlign", QStringLiteral("对齐方式"), 4, 85);
    const char *picH[3] = { "btnHAlign12", "btnHAlign22", "btnHAlign32" };
    const char *picV[3] = { "btnVAlign12", "btnVAlign22", "btnVAlign32" };
    alignButtons(pnl4, picH, 40, 82, hPic);
    alignButtons(pnl4, picV, 41, 108, vPic);

    pnl6 = form::named(new QWidget(this), "pnl6");
    captionAt(pnl6, "lblLineStyle", QStringLiteral("线框样式"), 4, 7);
    cboLineStyle = addList(pnl6, "cboLineStyle",
                           { QStringLiteral("普通"), QStringLiteral("点划线") }, 4, 80, 4);
    captionAt(pnl6, "lblLineWidth", QStringLiteral("线宽"), 190, 7);
    spinLineWidth = spin(pnl6, "spinLineWidth", 1, 5, 51, 240, 4);

    // A focus placeholder outside the visible area. It stays disabled except while the focus is
    // being moved away, so the Tab key doesn't land on it.
    edtLostFocus = form::edit(this, "edtLostFocus");
    edtLostFocus->setGeometry(-100, -100, 10, 10);
    edtLostFocus->setEnabled(false);
}

// Gives 1 for one text, 3 for a barcode, 5 for a picture and 7 for a line or shape, and the next
// even number for several of one kind. Different kinds give 0; an empty selection, or one without
// these kinds, gives -1. multiLine may be null.
int TFrmSelObjAttrib::ModeFor(const TfrxDesignerState &state, bool *multiLine)
{
    int texts = 0, pictures = 0, barcodes = 0, lines = 0, shapes = 0;
    bool multi = false;
    for (TfrxComponent *obj : state.SelectedElements()) {
        if (auto *t = dynamic_cast<TKorvaneMemoView *>(obj)) {
            // The first text in the selection alone decides between the single-line and multi-line
            // fields, even when later texts differ.
            if (texts++ == 0)
                multi = !t->ScaleLimitOneLine;
        } else if (dynamic_cast<TKorvanePictureView *>(obj))
            ++pictures;
        else if (dynamic_cast<TKorvaneBarcode *>(obj))
            ++barcodes;
        else if (dynamic_cast<TKorvaneLineView *>(obj))
            ++lines;
        else if (dynamic_cast<TKorvaneShapeView *>(obj))
            ++shapes;
    }
    if (multiLine)
        *multiLine = multi;
    // The two arrays run in parallel. Lines and shapes share mode 7 but count as separate kinds:
    // two lines give 8, while one line and one shape give 0.
    const int counts[5] = { texts, barcodes, pictures, lines, shapes };
    const int singles[5] = { 1, 3, 5, 7, 7 };
    int kinds = 0, mode = -1;
    for (int i = 0; i < 5; ++i)
        if (counts[i] > 0) {
            ++kinds;
            mode = counts[i] == 1 ? singles[i] : singles[i] + 1;
        }
    return kinds >= 2 ? 0 : mode;
}

// Takes the focus out of the fields by way of the placeholder. processEvents lets queued events
// run before the focus is dropped, so other handlers can run inside this call. On a hidden panel
// it does nothing.
void TFrmSelObjAttrib::parkFocus()
{
    if (!isVisible())
        return;
    edtLostFocus->setEnabled(true);
    edtLostFocus->setFocus();
    QApplication::processEvents();
    releaseFocus();
}

void TFrmSelObjAttrib::releaseFocus()
{
    // Disabling the placeholder would pass the focus on to the next field; no field of the
    // panel may hold it once its element is gone.
    edtLostFocus->setEnabled(false);
    // Runs after the placeholder is disabled, because that step may already have moved the focus
    // to another child, and it is that child which must give it up.
    if (QWidget *w = focusWidget(); w && isAncestorOf(w))
        w->clearFocus();
}

// The name is cleared so that showing the same element again counts as a new one in fill. The
// focus is parked before hide, since parkFocus returns at once on a hidden panel.
void TFrmSelObjAttrib::ClosePanel()
{
    ShownElementName.clear();
    parkFocus();
    hide();
}

// Mode and multiLine are stored first because layOut and fill read them. show comes before fill,
// whose parkFocus needs a visible panel. The lock state is taken from the first selected element,
// also when several of one kind are selected.
void TFrmSelObjAttrib::ShowPanel(int mode, bool multiLine)
{
    PanelMode = mode;
    MultiLine = multiLine;
    show();
    const std::vector<TfrxComponent *> sel = m_state.SelectedElements();
    // A mixed selection has no lock state of its own: the alignments leave locked objects in
    // place, so the row stays usable.
    ElementLocked = mode != 0 && !sel.empty() && (sel.front()->Restrictions & rfDontMove) != 0;
    setWindowTitle(ElementLocked ? LockedCaption : QStringLiteral("属性"));
    layOut();
    fill();
}

void TFrmSelObjAttrib::layOut()
{
    // Odd modes stand for a single element and get the position row; even ones get the alignment
    // row. -1 % 2 is -1 in C++, so mode -1 would take the alignment row too.
    const bool single = PanelMode % 2 == 1;
    QWidget *header = single ? pnl1 : pnl2;
    pnl1->setVisible(single);
    pnl2->setVisible(!single);
    header->setGeometry(0, 0, width(), kHeaderHeight);
    QWidget *block = nullptr;
    int blockHeight = 0;
    switch (PanelMode) {
    case 1:
    case 2:
        block = pnl3;
        blockHeight = MultiLine ? 284 : 186;
        break;
    case 3:
    case 4:
        block = pnl5;
        blockHeight = 165;
        break;
    case 5:
    case 6:
        block = pnl4;
        blockHeight = 140;
        break;
    case 7:
    case 8:
        block = pnl6;
        blockHeight = 40;
        break;
    default:
        break;
    }
    for (QWidget *b : { pnl3, pnl4, pnl5, pnl6 })
        b->setVisible(b == block);
    if (block) {
        block->setGeometry(0, kHeaderHeight - 5, width(), blockHeight);
        if (block == pnl3) {
            edtExample->setVisible(!MultiLine);
            edtData->setVisible(!MultiLine);
            edtExample1->setVisible(MultiLine);
            edtData1->setVisible(MultiLine);
            pnl31->setGeometry(0, MultiLine ? 160 : 82, width(), 110);
            // Found by the object name given in buildRows; renaming the label there means renaming
            // it here, because the result is used without a null check.
            pnl3->findChild<QLabel *>(QStringLiteral("lblData"))->move(4, MultiLine ? 99 : 59);
        }
    }
    // The text block gives back 10 pixels: a single-line text makes 40 + 35 + 186 - 10 = 251 and a
    // multi-line one 349. A barcode makes 240, and a mixed selection, which has no block, 75.
    setFixedHeight(kHeaderHeight + 35 + blockHeight - (block == pnl3 ? 10 : 0));
    for (QWidget *row : { pnl1, pnl2, pnl3, pnl4, pnl5, pnl6 })
        row->setEnabled(!ElementLocked);
    // Disabling the rows can pass the focus on to another child, so for a locked element the
    // placeholder takes it and releaseFocus then drops it.
    if (ElementLocked) {
        edtLostFocus->setEnabled(true);
        edtLostFocus->setFocus();
        releaseFocus();
    }
}

// Loads the controls from the first selected element, which stands for the whole selection. An
// empty or mixed selection leaves the controls as they are.
void TFrmSelObjAttrib::fill()
{
    const std::vector<TfrxComponent *> sel = m_state.SelectedElements();
    if (sel.empty() || PanelMode == 0)
        return;
    TfrxComponent *first = sel.front();
    // For another element the focus is parked first, so put may write to every field. For the same
    // element the focused field is left alone: after typing 12 it isn't replaced by 12.0 under the
    // cursor.
    if (first->Name() != ShownElementName) {
        parkFocus();
        ShownElementName = first->Name();
    }
    // Set after parkFocus, so events handled there are not taken for filling. The code down to the
    // reset must not return early, or later user edits would be ignored.
    m_filling = true;
    const int unit = m_unit();
    // setText also clears the field's modified mark, which is how positionLeft tells a filled text
    // from a typed one.
    auto put = [](QLineEdit *e, const QString &text) {
        if (!e->hasFocus())
            e->setText(text);
    };
    // The flag is true for vertical measures: top, height and the line gap. Values are shown in
    // the designer unit with one decimal.
    auto shown = [unit](double pixels, bool down) {
        return FormatFixed(static_cast<long double>(PixelsToUnit(pixels, unit, down)), 1);
    };
    put(edtX, shown(first->Left(), false));
    put(edtY, shown(first->Top(), true));
    put(edtW, shown(first->Width(), false));
    put(edtH, shown(first->Height(), true));
    // setChecked doesn't emit clicked, so nothing is sent, and the exclusive group releases the
    // button checked before.
    auto setButtons = [](QToolButton *h[3], QToolButton *v[3], int hAlign, int vAlign) {
        h[buttonOf(hAlign)]->setChecked(true);
        v[buttonOf(vAlign)]->setChecked(true);
    };

    if (auto *t = dynamic_cast<TKorvaneMemoView *>(first)) {
        setButtons(hText, vText, t->HAlign, t->VAlign);
        edtName->setText(t->ScaleObjTypeName.trimmed());
        // Sizes count from 1 and list entries from 0: size 3 is entry 2. controlChanged adds the 1
        // again.
        cboFontSize->setCurrentIndex(t->ScaleFontSize() - 1);
        cboAngle2->setCurrentIndex(angleIndex(t->Rotation()));
        const QString source = t->ScaleDataSourceStr().trimmed();
        const QString sample = t->ScaleDispStr().trimmed();
        if (!MultiLine) {
            put(edtData, source);
            put(edtExample, sample);
            lblLimitOneLine->setText(QStringLiteral("此元素仅限单行"));
            edtLineGap->setText(QStringLiteral("0"));
            chkAutoFontSize->setEnabled(true);
            chkAutoFontSize->setChecked(t->ScaleFontAutoFill);
        } else {
            if (!edtData1->hasFocus())
                edtData1->setPlainText(source);
            if (!edtExample1->hasFocus())
                edtExample1->setPlainText(sample);
            lblLimitOneLine->setText(QStringLiteral("此元素支持多行"));
            put(edtLineGap, shown(double(t->ScaleLineGap), true));
            // Automatic font size is offered for single-line texts only; here the box is cleared
            // and disabled, and the other branch enables it again.
            chkAutoFontSize->setEnabled(false);
            chkAutoFontSize->setChecked(false);
        }
        for (QWidget *w :
             { pnl31->findChild<QWidget *>(QStringLiteral("lblLineGap")),
               static_cast<QWidget *>(edtLineGap), static_cast<QWidget *>(chkWordBreak) })
            w->setVisible(MultiLine);
        // Data and example can be edited for one selected text only; with several, the first one's
        // contents are shown but disabled.
        const bool one = sel.size() == 1;
        for (QWidget *w : { static_cast<QWidget *>(edtData), static_cast<QWidget *>(edtExample),
                            static_cast<QWidget *>(edtData1), static_cast<QWidget *>(edtExample1) })
            w->setEnabled(one);
        chkWordBreak->setChecked(t->WordBreak);
        chkNarrow->setChecked(t->ScaleFontNarrowFlag());
        chkBold->setChecked(t->ScaleFontBold());
        chkInvert2->setChecked(t->ScaleFontReverseDisp);
        chkStrikeOut->setChecked(t->ScaleFontStrikeOut());
    } else if (auto *p = dynamic_cast<TKorvanePictureView *>(first)) {
        spinPicNo->setValue(p->PicNo);
        cboPicType->setCurrentIndex(p->PicType);
        cboAngle1->setCurrentIndex(angleIndex(p->Rotation()));
        cboZoom1->setCurrentIndex(p->ZoomRate());
        chkInvert1->setChecked(p->ScaleReverseDisp);
        setButtons(hPic, vPic, p->HAlign, p->VAlign);
    } else if (auto *b = dynamic_cast<TKorvaneBarcode *>(first)) {
        spinBarcode->setValue(b->BarcodeNo());
        chkPrintString->setChecked(b->ShowText);
        spinErrLevel->setValue(b->ErrorLevel());
        cboZoom3->setCurrentIndex(b->ZoomRate());
        cboAngle3->setCurrentIndex(angleIndex(b->Rotation));
        setButtons(hBar, vBar, b->HAlign, b->VAlign);
    } else if (auto *l = dynamic_cast<TKorvaneLineView *>(first)) {
        spinLineWidth->setValue(l->LineWidth());
        // The list is shared with the shapes, whose branch may have disabled it, so it is enabled
        // again for a line.
        cboLineStyle->setEnabled(true);
        cboLineStyle->setCurrentIndex(l->DotLineFlag ? 1 : 0);
    } else if (auto *s = dynamic_cast<TKorvaneShapeView *>(first)) {
        // Only rectangles can be drawn dotted on the scale.
        if (s->Shape != skRectangle) {
            cboLineStyle->setEnabled(false);
            cboLineStyle->setCurrentIndex(0);
            s->DotLineFlag = false;
        } else {
            cboLineStyle->setEnabled(true);
            cboLineStyle->setCurrentIndex(s->DotLineFlag ? 1 : 0);
        }
        spinLineWidth->setValue(s->LineWidth());
    }
    m_filling = false;
}

// Collects the control's state into the one argument that fits its type and leaves the others at 0
// or empty. Input that can't be used yet, such as an emptied number field, returns before the
// callback, so the element keeps its last valid value.
void TFrmSelObjAttrib::controlChanged(QWidget *control)
{
    if (m_filling)
        return;
    const int code = control->property(kCode).toInt();
    int value = 0;
    QString text;
    double number = 0;
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        // These two line edits hold free text; the remaining ones, position, size and line gap,
        // are numbers.
        if (e == edtExample || e == edtData)
            text = e->text();
        else if (!parseNumber(e->text(), &number))
            return;
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(control)) {
        text = m->toPlainText();
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        // A text that matches no entry gives -1 and is not sent.
        const int index = c->findText(c->currentText());
        if (index < 0)
            return;
        if (c == cboFontSize)
            value = index + 1;
        else if (c == cboAngle1 || c == cboAngle2 || c == cboAngle3)
            value = index == 1 ? 270 : index == 2 ? 90 : 0;
        else
            value = index;
    } else if (auto *k = qobject_cast<QCheckBox *>(control)) {
        value = k->isChecked() ? 1 : 0;
    } else if (auto *s = qobject_cast<QSpinBox *>(control)) {
        // A spin box emptied while typing is not sent, though value() would still return a number.
        if (s->text().trimmed().isEmpty())
            return;
        value = s->value();
    } else if (auto *b = qobject_cast<QToolButton *>(control)) {
        value = b->property("button").toInt();
    }
    m_apply(code, value, text, number);
}

// Watches the lists and the two multi-line text boxes. Returning true drops the key; other events
// go on to the base class.
bool TFrmSelObjAttrib::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (qobject_cast<QPlainTextEdit *>(watched)) {
        // Set anew on each key press, so a mark left by an Enter that changed nothing is cleared
        // by the next ordinary key.
        m_breakTyped = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                || key->text() == QLatin1String("\n");
    } else if (qobject_cast<QComboBox *>(watched)) {
        // A list is changed by choosing an item; typing may only pick one by its number.
        const QString typed = key->text();
        // A digit passes, a letter is dropped, and so is input of several characters that starts
        // with a printable one. Keys without printable text, such as the arrows or Tab, pass.
        if (!typed.isEmpty() && typed.at(0).isPrint()
            && (typed.size() != 1 || typed.at(0) < u'0' || typed.at(0) > u'9'))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmSelObjAttrib::positionLeft(QLineEdit *edit)
{
    // Only a field the user typed into is applied again; the fill's own texts are not.
    if (m_filling || !isVisible() || ElementLocked || !edit->isModified())
        return;
    double number = 0;
    if (parseNumber(edit->text(), &number)) {
        // The mark is cleared before applying, so a further editingFinished for the same text
        // doesn't apply it twice.
        edit->setModified(false);
        controlChanged(edit);
        return;
    }
    // The text stays marked as modified and the focus returns to the field, so leaving it again
    // without a valid number brings the message back.
    msg::show(BadNumberText, msg::Caption, msg::InfoBox);
    edit->setFocus();
}

} // namespace labeldesign::ui
