/*
 * Draws one preset key with one or two layers and turns mouse and drag events into signals for its
 * host. Setters store a value and call UpdateUI, which lays out the labels and composes their
 * captions; the colour setters go straight to applyColors. Clicks reach the key through an event
 * filter on its labels, where the label tells the layer, while drops reach the key itself, where
 * the height tells it. A drop changes nothing here: the host decides on it while the signal is
 * being handled.
 */
#include "layouts/ui/Unit_presetkey.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

const QString TPresetKey::MimeType = QStringLiteral("application/x-merchdesk-presetkey-layer");

namespace {

// One hook serves all keys. It is returned by reference so that SetDragHook can replace it, and it
// is created at first use, independent of the start order of other statics.
std::function<void(const QMimeData &)> &dragHook()
{
    static std::function<void(const QMimeData &)> hook;
    return hook;
}

// The dotted divider between the layers.
class Divider : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        p.drawLine(0, 0, width() - 1, 0);
    }
};

QLabel *layerLabel(QWidget *key, const char *name)
{
    auto *label = new QLabel(key);
    label->setObjectName(QLatin1String(name));
    // Without the filled background a label would not show the back colour of its layer.
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // With tracking on, moves arrive without a pressed button, and eventFilter can keep the
    // current layer up to date.
    label->setMouseTracking(true);
    return label;
}

} // namespace

TPresetKey::TPresetKey(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Only the key accepts drops, not its labels, so drop positions arrive in the key's own
    // coordinates as layerAt expects.
    setAcceptDrops(true);
    shpDivider = new Divider(this);
    shpDivider->setObjectName(QStringLiteral("shpDivider"));
    // The line must not take clicks itself; they pass through to what lies beneath.
    shpDivider->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblLayer1 = layerLabel(this, "lblLayer1");
    lblLayer2 = layerLabel(this, "lblLayer2");
    // The labels cover nearly the whole key and receive its mouse events, so the key watches them
    // through its filter.
    for (QLabel *label : { lblLayer1, lblLayer2 })
        label->installEventFilter(this);
    applyColors();
    UpdateUI();
}

// Packs the source as text: layer 2 of the key in row 3, column 5 becomes 3,5,2. The caller owns
// the returned object.
QMimeData *TPresetKey::layerDragData(const LayerDrag &drag)
{
    auto *mime = new QMimeData;
    mime->setData(
            MimeType,
            QStringLiteral("%1,%2,%3").arg(drag.row).arg(drag.col).arg(drag.layer).toLatin1());
    return mime;
}

// Reads back what layerDragData wrote. Null data, another format, a count of parts other than
// three, a part that is no number or a layer other than 1 and 2 give nullopt. Row and column are
// not checked against the keyboard, so the reader has to find out whether such a key exists.
std::optional<TPresetKey::LayerDrag> TPresetKey::readLayerDrag(const QMimeData *data)
{
    if (!data || !data->hasFormat(MimeType))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(MimeType).split(',');
    if (parts.size() != 3)
        return std::nullopt;
    LayerDrag drag;
    bool ok[3] = {};
    drag.row = parts[0].toInt(&ok[0]);
    drag.col = parts[1].toInt(&ok[1]);
    drag.layer = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || (drag.layer != 1 && drag.layer != 2))
        return std::nullopt;
    return drag;
}

// An empty function removes the hook, and RunDrag starts real drags again.
void TPresetKey::SetDragHook(std::function<void(const QMimeData &)> hook)
{
    dragHook() = std::move(hook);
}

// Joins the parts without separators: show type 2 with value 12, text Tea, prefix ( and suffix )
// gives (12Tea). Types other than 1 to 3 show the text alone, as type 0 does.
QString TPresetKey::ComposeCaption(int showType, const QString &value, const QString &desc,
                                   const QString &prefix, const QString &suffix)
{
    QString content;
    switch (showType) {
    case 1:
        content = value;
        break;
    case 2:
        content = value + desc;
        break;
    case 3:
        content = desc + value;
        break;
    default:
        content = desc;
        break;
    }
    return prefix + content + suffix;
}

// For a height of 50, 46 pixels are usable. One layer takes them all; with two, each label gets
// 23, the divider lies at 25 and the second label starts at 26 and ends at 48, just inside the
// frame on row 49.
TPresetKey::Geometry TPresetKey::LayerGeometry(int keyHeight, int layerNum)
{
    Geometry g;
    const int usable = keyHeight - 4;
    g.labelHeight = layerNum == 2 ? (usable + 1) / 2 : usable;
    g.dividerTop = 1 + g.labelHeight + 1;
    g.layer2Top = 1 + g.labelHeight + 2;
    return g;
}

void TPresetKey::UpdateUI()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(m_fontSize);
    lblLayer1->setFont(font);
    lblLayer2->setFont(font);
    // One pixel on each side stays free for the dotted frame.
    const int labelWidth = width() - 2;
    const Geometry g = LayerGeometry(height(), m_layerNum);
    // Any other layer count leaves sizes and visibility as they were.
    if (m_layerNum == 1) {
        lblLayer1->setGeometry(1, 1, labelWidth, g.labelHeight);
        lblLayer2->hide();
        shpDivider->hide();
    } else if (m_layerNum == 2) {
        lblLayer1->setGeometry(1, 1, labelWidth, g.labelHeight);
        lblLayer2->setGeometry(1, g.layer2Top, labelWidth, g.labelHeight);
        lblLayer2->show();
        shpDivider->show();
    } else {
        lblLayer1->setGeometry(1, 1, labelWidth, lblLayer1->height());
    }
    // Taken from the label as it now stands and not from the computed geometry, so the divider
    // also fits when the layer count is neither 1 nor 2.
    shpDivider->setGeometry(0, lblLayer1->y() + lblLayer1->height() + 1, lblLayer1->width(), 1);

    const Layer &one = m_layer[0];
    lblLayer1->setText(ComposeCaption(one.showType, one.value, one.desc, one.prefix, one.suffix));
    // With one layer the second caption keeps what it had.
    if (m_layerNum == 2) {
        const Layer &two = m_layer[1];
        lblLayer2->setText(
                ComposeCaption(two.showType, two.value, two.desc, two.prefix, two.suffix));
    }
    applyColors();
    // The frame is painted by the key itself, so a changed selection shows only after this
    // repaint.
    update();
}

void TPresetKey::applyColors()
{
    QLabel *labels[2] = { lblLayer1, lblLayer2 };
    for (int i = 0; i < 2; ++i) {
        // Starting from the label's own palette keeps all its other colours.
        QPalette pal = labels[i]->palette();
        pal.setColor(QPalette::Window, m_layer[i].back);
        pal.setColor(QPalette::WindowText, m_layer[i].fore);
        labels[i]->setPalette(pal);
    }
}

QColor TPresetKey::frameColor() const
{
    return m_selFlag ? QColor(Qt::red) : QColor(Qt::blue);
}

void TPresetKey::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(frameColor(), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // made one pixel smaller to keep them visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TPresetKey::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Label sizes and the divider depend on the size of the key and have to be worked out again.
    UpdateUI();
}

// The result 0 marks an object that is not a layer label; eventFilter leaves such events to the
// base class.
int TPresetKey::layerOf(const QObject *label) const
{
    if (label == lblLayer1)
        return 1;
    if (label == lblLayer2)
        return 2;
    return 0;
}

// Used for drags, which come to the key and not to a label. The divider's own row still counts as
// layer 1, and a key with one layer has no other answer.
int TPresetKey::layerAt(const QPoint &pos) const
{
    if (m_layerNum == 2 && pos.y() > shpDivider->y())
        return 2;
    return 1;
}

bool TPresetKey::eventFilter(QObject *watched, QEvent *event)
{
    const int layer = layerOf(watched);
    if (layer == 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        m_currentLayer = layer;
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press with Shift starts a drag at once. The remembered press is dropped, so the
        // release does not count as a click, and the label does not see the event.
        if (mouse->modifiers() & Qt::ShiftModifier) {
            m_pressed = nullptr;
            startDrag(layer);
            return true;
        }
        m_pressed = watched;
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the pressed label even when the pointer has left it, so the
        // position is tested too. A click needs press and release on the same label, inside it,
        // with the left button.
        const bool inside =
                static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint());
        if (m_pressed == watched && inside && mouse->button() == Qt::LeftButton)
            emit keyClicked(this, layer, mouse->modifiers());
        m_pressed = nullptr;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double click follows a first full click, so keyClicked has already been sent once.
        // Clearing the press keeps the second release from sending it again.
        m_pressed = nullptr;
        emit keyDoubleClicked(this, layer);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TPresetKey::startDrag(int layer)
{
    RunDrag(this, layerDragData({ m_row, m_col, layer }));
}

// Takes over the mime data: QDrag owns it in a real drag, and with a hook it is deleted right
// after the call, so the hook must not keep a reference to it.
void TPresetKey::RunDrag(QWidget *source, QMimeData *mime)
{
    if (dragHook()) {
        dragHook()(*mime);
        delete mime;
        return;
    }
    auto *drag = new QDrag(source);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void TPresetKey::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TPresetKey::dragMoveEvent(QDragMoveEvent *event)
{
    const int layer = layerAt(event->position().toPoint());
    m_currentLayer = layer;
    // Refused unless the host takes it.
    event->ignore();
    // The host answers by accepting the event inside its slot. The pointer is valid only during
    // this call, so the connection must be a direct one.
    emit keyDragOver(this, layer, event);
}

void TPresetKey::dropEvent(QDropEvent *event)
{
    const int layer = layerAt(event->position().toPoint());
    // As with the move, the drop counts as refused until the host's slot accepts it.
    event->ignore();
    emit keyDropped(this, layer, event);
}

// A row outside 1 to 10 is ignored and the old one stays; SaveFCol does the same with 1 to 20.
void TPresetKey::SaveFRow(int row)
{
    if (row >= 1 && row <= 10)
        m_row = row;
}

void TPresetKey::SaveFCol(int col)
{
    if (col >= 1 && col <= 20)
        m_col = col;
}

void TPresetKey::SaveFSelFlag(bool on)
{
    m_selFlag = on;
    UpdateUI();
}

void TPresetKey::SaveFPresetKeyLayerNum(int layers)
{
    // The count is stored unchecked; UpdateUI handles values other than 1 and 2 by leaving the
    // layout mostly alone.
    m_layerNum = layers;
    UpdateUI();
}

void TPresetKey::SaveFFontSize(int size)
{
    // Sizes beyond the limits are pulled to the nearest one, so 40 becomes 38.
    m_fontSize = std::clamp(size, 9, 38);
    UpdateUI();
}

// Makes a setter that stores one field of a layer and redraws. The layer argument is the array
// index, so 0 stands for layer 1 and 1 for layer 2.
#define PRESETKEY_SETTER(name, layer, field, type) \
  void TPresetKey::name(type v)                    \
  {                                                \
    m_layer[layer].field = v;                      \
    UpdateUI();                                    \
  }

PRESETKEY_SETTER(SaveFShowType1, 0, showType, int)
PRESETKEY_SETTER(SaveFPrefixDesc1, 0, prefix, const QString &)
PRESETKEY_SETTER(SaveFSuffixDesc1, 0, suffix, const QString &)
PRESETKEY_SETTER(SaveFKeyValue1, 0, value, const QString &)
PRESETKEY_SETTER(SaveFKeyDesc1, 0, desc, const QString &)
PRESETKEY_SETTER(SaveFShowType2, 1, showType, int)
PRESETKEY_SETTER(SaveFPrefixDesc2, 1, prefix, const QString &)
PRESETKEY_SETTER(SaveFSuffixDesc2, 1, suffix, const QString &)
PRESETKEY_SETTER(SaveFKeyValue2, 1, value, const QString &)
PRESETKEY_SETTER(SaveFKeyDesc2, 1, desc, const QString &)
#undef PRESETKEY_SETTER

void TPresetKey::SaveFKeyType1(int keyType)
{
    // An unknown type leaves the old one in place. The type is not part of the caption.
    if (keyType >= 0 && keyType <= 10)
        m_layer[0].keyType = keyType;
    UpdateUI();
}

void TPresetKey::SaveFKeyType2(int keyType)
{
    if (keyType >= 0 && keyType <= 10)
        m_layer[1].keyType = keyType;
    UpdateUI();
}

// Colours apply to their label at once, without the rest of a redraw.
void TPresetKey::SaveFBackColor1(const QColor &color)
{
    m_layer[0].back = color;
    applyColors();
}

void TPresetKey::SaveFForeColor1(const QColor &color)
{
    m_layer[0].fore = color;
    applyColors();
}

void TPresetKey::SaveFBackColor2(const QColor &color)
{
    // The colour is also set on the label while a one-layer key hides it, so it is right once the
    // second layer is shown.
    m_layer[1].back = color;
    applyColors();
}

void TPresetKey::SaveFForeColor2(const QColor &color)
{
    m_layer[1].fore = color;
    applyColors();
}
