// The main window's side of placing elements: the element palette and its drop, the creation of
// a new element with its defaults, the order of elements, the select and pan tools, the keys the
// window sees before its controls and the status bar's position and unit panels.

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace labeldesign::ui {

using namespace model;

namespace {

// What a drop arms per ShapeCode: class, width, height, flags.
struct ArmedSize
{
    // Must be one of the names createForDesign compares with, or the drop creates nothing.
    const char *className;
    double width, height;
    // Only TKorvaneShapeView receives these.
    int flags;
};
// ShapeCode is the index, so the order of the entries matters: code 3 is the 20 by 20 ellipse. A
// new entry also needs the upper limit of 5 in paletteDrop raised.
const ArmedSize kArmed[] = {
    { "TKorvaneMemoView", 50, 50, 0 },  { "TKorvaneLineView", 50, 0, 0 },
    { "TKorvaneShapeView", 30, 30, 0 }, { "TKorvaneShapeView", 20, 20, skEllipse },
    { "TKorvaneBarcode", 50, 20, 0 },   { "TKorvanePictureView", 30, 30, 0 },
};

// Gives null for a class outside these five, which InsertElement takes as nothing to place.
TfrxComponent *createForDesign(const QString &cls, TfrxComponent *owner, int flags)
{
    TfrxComponent *obj = nullptr;
    if (cls == QLatin1String("TKorvaneMemoView"))
        obj = new TKorvaneMemoView(owner);
    else if (cls == QLatin1String("TKorvaneLineView"))
        obj = new TKorvaneLineView(owner);
    else if (cls == QLatin1String("TKorvaneShapeView"))
        return TKorvaneShapeView::CreateForDesign(owner, flags);
    else if (cls == QLatin1String("TKorvaneBarcode"))
        obj = new TKorvaneBarcode(owner);
    else if (cls == QLatin1String("TKorvanePictureView"))
        obj = new TKorvanePictureView(owner);
    if (obj)
        obj->DesignMode = true;
    return obj;
}

// The five stems equal those of TfrxClipboard::PasteNameBase, so placed and pasted elements are
// named from the same base; change both together.
QString namePrefix(const TfrxComponent *obj)
{
    const QString cls = obj->className();
    if (cls == QLatin1String("TKorvaneLineView"))
        return QStringLiteral("Line");
    if (cls == QLatin1String("TKorvaneBarcode"))
        return QStringLiteral("Barcode");
    if (cls == QLatin1String("TKorvaneMemoView"))
        return QStringLiteral("String");
    if (cls == QLatin1String("TKorvanePictureView"))
        return QStringLiteral("Pic");
    if (cls == QLatin1String("TKorvaneShapeView"))
        return QStringLiteral("Shape");
    return obj->TypeStem();
}

// The look every new text takes from the sample: colour, font, frame, fill, alignments, line
// spacing and the parent-font flag.
void applySample(const TKorvaneMemoView &sample, TKorvaneMemoView &text)
{
    text.Color = sample.Color;
    text.SetFont(sample.Font);
    text.Frame = sample.Frame;
    text.BrushStyle = sample.BrushStyle;
    text.HAlign = sample.HAlign;
    text.VAlign = sample.VAlign;
    text.LineSpacing = sample.LineSpacing;
    text.SetParentFont(sample.ParentFont());
}

enum { vaTop = 0, vaCenter = 2 };

} // namespace

// Needs btnRotation, ScrollPanel, StatusPanel0 and m_workspace to exist already, as the new
// widgets and connections hang on them. ScrollPanel must sit directly in the splitter that takes
// the palette.
void TFrmMain::buildDesignerTools()
{
    QWidget *edit = btnRotation->parentWidget();
    btnBringToFront = toolButton(edit, "btnBringToFront", QStringLiteral("置前"), nullptr);
    connect(btnBringToFront, &QToolButton::clicked, this, [this] { btnBringToFrontClick(true); });
    btnSendToBack = toolButton(edit, "btnSendToBack", QStringLiteral("置后"), nullptr);
    connect(btnSendToBack, &QToolButton::clicked, this, [this] { btnBringToFrontClick(false); });

    // The palette on the right: its group filter above the entries.
    auto *body = qobject_cast<QSplitter *>(ScrollPanel->parentWidget());
    auto *right = new QWidget(body);
    right->setObjectName(QStringLiteral("pnlElements"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    cboDataField = new QComboBox(right);
    cboDataField->setObjectName(QStringLiteral("cboDataField"));
    cboDataField->addItems({ QStringLiteral("所有"), QStringLiteral("线框"), QStringLiteral("条码"),
                             QStringLiteral("图片"), QStringLiteral("文本") });
    tvTypeList = new QTreeWidget(right);
    // paletteDrop recognises its drag source by this object name, so the two strings must stay the
    // same.
    tvTypeList->setObjectName(QStringLiteral("tvTypeList"));
    tvTypeList->setHeaderHidden(true);
    tvTypeList->setRootIsDecorated(false);
    tvTypeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTypeList->setDragEnabled(true);
    tvTypeList->setDragDropMode(QAbstractItemView::DragOnly);
    rightLayout->addWidget(cboDataField);
    rightLayout->addWidget(tvTypeList, 1);
    body->addWidget(right);
    body->setSizes({ 220, 800, 160 });
    // Connected only after the items are in: adding the first one changes the current index, and
    // LoadElementType would run before tvTypeList was there. The first fill is therefore called by
    // hand.
    connect(cboDataField, &QComboBox::currentIndexChanged, this,
            [this](int index) { LoadElementType(index); });
    LoadElementType(0);

    StatusPanel0->installEventFilter(this);
    connect(m_workspace, &TfrxDesignerWorkspace::positionChanged, this,
            &TFrmMain::OnNotifyPosition);
    // The non-null sender tells InsertElement that the element was drawn on the surface and takes
    // no catalogue values.
    connect(m_workspace, &TfrxDesignerWorkspace::insertRequest, this,
            [this] { InsertElement(m_workspace); });
    connect(m_workspace, &TfrxDesignerWorkspace::dropRequest, this, &TFrmMain::paletteDrop);
}

void TFrmMain::LoadElementType(int filter)
{
    tvTypeList->clear();
    for (size_t i = 0; i < m_dm.Elements.size(); ++i) {
        const TSysElements &entry = m_dm.Elements[i];
        // Filter 0 shows everything; any other combo index is compared with ElementKind itself, so
        // index 2 lists the entries of kind 2. The order of the combo items has to follow the
        // kinds.
        if (filter != 0 && entry.ElementKind != filter)
            continue;
        auto *node = new QTreeWidgetItem(tvTypeList, { entry.CnName });
        // The node refers to the data module's entry by its place in the catalogue.
        node->setData(0, Qt::UserRole, static_cast<int>(i));
    }
}

void TFrmMain::paletteDrop(const QObject *source, double left, double top)
{
    if (!source || source->objectName() != QLatin1String("tvTypeList") || !CurrentPage()
        || tvTypeList->topLevelItemCount() == 0 || !tvTypeList->currentItem())
        return;
    m_settings.EditAfterInsert = true;
    // This is the catalogue index, not the row: under a filter the first row may hold entry 7.
    const int at = tvTypeList->currentItem()->data(0, Qt::UserRole).toInt();
    if (at < 0 || at >= m_dm.ElementCount())
        return;
    const TSysElements entry = m_dm.Elements[static_cast<size_t>(at)];
    if (entry.ShapeCode < 0 || entry.ShapeCode > 5)
        return;
    // The select tool comes first because ObjectSelectBClick disarms any insertion. Called after
    // BeginInsertion it would clear the class just armed, and InsertElement would return without
    // an object.
    ObjectSelectB->setChecked(true);
    ObjectSelectBClick();
    const ArmedSize &armed = kArmed[entry.ShapeCode];
    m_workspace->BeginInsertion(QLatin1String(armed.className), armed.width, armed.height,
                                armed.flags);
    // BeginInsertion takes only class, size and flags, so the drop point is written into the armed
    // insertion before InsertElement reads it.
    m_workspace->Insertion().Left = left;
    m_workspace->Insertion().Top = top;
    SetDroppedElement(entry);
}

void TFrmMain::SetDroppedElement(const TSysElements &entry)
{
    // Stored before the call, since InsertElement reads DroppedElement when its sender is null.
    DroppedElement = entry;
    InsertElement(nullptr);
}

// Creates the armed element on the current page, names it, gives it the defaults of its class and
// selects it. A null sender means a palette drop, whose text also takes the values of
// DroppedElement.
void TFrmMain::InsertElement(QObject *sender)
{
    const TInsertion in = m_workspace->Insertion();
    TKorvaneLabelPage *page = CurrentPage();
    // Only a size of zero both ways is refused; a horizontal line of 50 by 0 goes through.
    if (!page || !in.armed() || (in.Width == 0 && in.Height == 0))
        return;
    TfrxComponent *obj = createForDesign(in.ClassName, page, in.Flags);
    if (!obj)
        return;
    obj->MakeUniqueName(namePrefix(obj));
    obj->SetBounds(in.Left, in.Top, in.Width, in.Height);
    // The size set just above gives way here: a picture armed as 30 by 30 becomes 50 by 50 at the
    // same place.
    if (auto *pic = dynamic_cast<TKorvanePictureView *>(obj)) {
        pic->SetRotation(0);
        pic->PicNo = 0;
        pic->SetWidth(50);
        pic->SetHeight(50);
    } else if (auto *bar = dynamic_cast<TKorvaneBarcode *>(obj)) {
        bar->SetBarcodeNo(1);
        bar->Text = QStringLiteral("000");
        bar->Rotation = 0;
        // Ten millimetres in pixels at 96 to the inch, about 37.8, in place of the armed height.
        bar->SetHeight(10 * 96 / 25.4);
    } else if (auto *text = dynamic_cast<TKorvaneMemoView *>(obj)) {
        // The sample goes first so that the catalogue values of a dropped text can override its
        // font name, vertical alignment and line spacing.
        applySample(m_sample, *text);
        if (!sender) {
            const TSysElements &e = DroppedElement;
            const auto lineHeight = static_cast<double>(m_dm.LineHeights[1]);
            text->SetScaleDispStr(e.DispStr);
            LabelFont font = text->Font;
            font.Charset = 1;
            font.Name = QStringLiteral("Arial");
            text->SetFont(font);
            text->AutoWidth = false;
            // A value of 0 gives a wrapping text four lines high, any other a locked single line.
            // With a line height of 20 that is 80 against 20.
            if (e.LockOneLine == 0) {
                text->ScaleLimitOneLine = false;
                text->WordWrap = true;
                text->SetScaleFontSize(1);
                text->SetHeight(4 * lineHeight);
                text->VAlign = vaTop;
            } else {
                text->ScaleLimitOneLine = true;
                text->WordWrap = false;
                // A one-line text keeps its height: it is set once here, then locked.
                const bool unlocked = text->ResizeUnlocked;
                text->ResizeUnlocked = true;
                text->SetScaleFontSize(1);
                text->SetHeight(lineHeight);
                text->ResizeUnlocked = unlocked;
                text->VAlign = vaCenter;
                // Added with OR so that restrictions already set stay.
                text->Restrictions |= rfDontSize;
            }
            text->SetWidth(e.DefaultWidth);
            text->SetScaleFontNarrowFlag(false);
            text->LineSpacing = e.LineSpacing;
            text->WordBreak = e.WordBreakFlag == 1;
            text->ScaleObjTypeName = e.CnName;
            text->SetScaleDataSourceStr(e.DataSourceStr);
            text->SetScaleDispStr(e.DispStr);
            text->StaticStringFlag = e.StaticStringFlag;
            text->SetRotation(0);
        }
    }
    // Going in before the document entry keeps the order PageObjects promises: elements, document,
    // page.
    auto insertAt = std::find(PageObjects.begin(), PageObjects.end(),
                              static_cast<TfrxComponent *>(&DesignedLabel));
    PageObjects.insert(insertAt, obj);
    Selection = { obj };
    m_workspace->raise();
    // Back to the select tool, which also disarms, so one arming places one element.
    ObjectSelectB->setChecked(true);
    ObjectSelectBClick();
}

void TFrmMain::btnBringToFrontClick(bool toFront)
{
    bool any = false;
    // SelectedElements returns a separate vector, so reordering the page's objects cannot disturb
    // this loop.
    for (TfrxComponent *obj : SelectedElements()) {
        if (obj->Restrictions & rfDontMove)
            continue;
        if (toFront)
            obj->BringToFront();
        else
            obj->SendToBack();
        any = true;
    }
    // When every element is barred from moving, the label is not marked as changed.
    if (!any)
        return;
    ReloadObjects();
    OnSelectionChanged();
    SetModified(true);
}

void TFrmMain::ObjectSelectBClick()
{
    // The tool follows HandToolB, not ObjectSelectB, so callers that check ObjectSelectB rely on
    // that unchecking HandToolB.
    m_workspace->SetTool(HandToolB->isChecked() ? TfrxDesignerWorkspace::toolPan
                                                : TfrxDesignerWorkspace::toolSelect);
    // An empty class with zero size disarms the surface.
    m_workspace->BeginInsertion(QString(), 0, 0, 0);
    m_workspace->unsetCursor();
    m_workspace->RefreshView();
}

void TFrmMain::OnSelectionChanged()
{
    m_workspace->RefreshView();
    UpdateControls();
}

void TFrmMain::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Escape drops any armed insertion and returns to the select tool; the base class does not see
    // the key.
    if (key == Qt::Key_Escape) {
        ObjectSelectB->setChecked(true);
        ObjectSelectBClick();
        return;
    }
    const bool arrow =
            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // The in-place editor keeps its arrows for the text.
    if (!arrow || Selection.empty() || m_workspace->InplaceMemo()->isVisible()) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    // Each release nudges the selection by half a pixel.
    bool moved = false;
    for (TfrxComponent *obj : SelectedElements()) {
        if (obj->Restrictions & rfDontMove)
            continue;
        // The parent's offset is taken out again because SetTop and SetLeft are relative to the
        // parent. An object at 10 in a parent at 100 moves up to 110 - 0.5 - 100 = 9.5.
        const double parentTop = obj->AbsTop() - obj->Top();
        const double parentLeft = obj->AbsLeft() - obj->Left();
        if (key == Qt::Key_Up)
            obj->SetTop(obj->AbsTop() - 0.5 - parentTop);
        else if (key == Qt::Key_Down)
            obj->SetTop(obj->AbsTop() + 0.5 - parentTop);
        else if (key == Qt::Key_Left)
            obj->SetLeft(obj->AbsLeft() - 0.5 - parentLeft);
        else
            obj->SetLeft(obj->AbsLeft() + 0.5 - parentLeft);
        moved = true;
    }
    // Reported once for the whole selection, and not at all if nothing could move.
    if (moved)
        SetModified(true);
}

void TFrmMain::OnNotifyPosition(double left, double top, double width, double height)
{
    // Lengths arrive in pixels at 96 to the inch. For 96 pixels the units 0 to 4 show 25.4, 2.54,
    // 1, 96 and 10.
    auto x = [this](double v) {
        switch (m_units) {
        case 0:
            return v * 25.4 / 96;
        case 1:
            return v * 2.54 / 96;
        case 2:
            return v / 96;
        case 3:
            return v;
        default:
            return v / 9.6;
        }
    };
    // Only unit 4 has its own vertical scale, 17 pixels to one: 34 pixels down show as 2, while
    // the other units use x.
    auto y = [this, &x](double v) { return m_units == 4 ? v / 17 : x(v); };
    const QString position = QString::asprintf("%f; %f", x(left), y(top));
    // With the page first in the selection the size is left blank, except while a button is down.
    const bool pageOnly =
            !m_workspace->ButtonDown() && !Selection.empty() && Selection.front() == CurrentPage();
    const QString size = pageOnly ? QString() : QString::asprintf("%f; %f", x(width), y(height));
    StatusPanel1->SetTexts(position, size);
}

void TFrmMain::StatusBarDblClick()
{
    if (m_units == 4)
        return;
    // Steps 0, 1, 2 and back to 0. Unit 3 goes to 0 as well, and unit 4 has already returned
    // unchanged.
    const int next = m_units == 0 ? 1 : (m_units == 1 ? 2 : 0);
    m_savedUnits = next;
    SetUnits(next);
}

} // namespace labeldesign::ui
