#include "labeldesign/ui/DesignSurface.h"

#include "labeldesign/convert/LabelUnits.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace labelui {

using namespace labelmodel;

namespace {

int rnd(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

// --- sheet ----------------------------------------------------------------------------------

TMarginsPanel::TMarginsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MarginsPanel"));
    setAutoFillBackground(false);
}

void TMarginsPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QColor(0x505050));
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 0);
    p.setPen(QColor(0x808080));
    p.drawPoint(0, h - 1);
    p.drawPoint(w - 1, 0);
    QPen dotted(QColor(Qt::lightGray));
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.drawRect(m_printable.adjusted(-1, -1, 0, 0));
}

// --- surface --------------------------------------------------------------------------------

TfrxDesignerWorkspace::TfrxDesignerWorkspace(TfrxDesignerState &state, QWidget *parent)
    : QWidget(nullptr),
      m_state(state),
      m_sheet(new TMarginsPanel(parent))
{
    setObjectName(QStringLiteral("DesignSurface"));
    setParent(m_sheet);
    m_sheet->m_surface = this;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    applyZoom();
}

void TfrxDesignerWorkspace::SetZoom(double zoom)
{
    m_zoom = zoom;
    applyZoom();
}

void TfrxDesignerWorkspace::SetPageArea(int paperWidth, int paperHeight, int left, int top,
                                        int right, int bottom)
{
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    applyZoom();
}

QSize TfrxDesignerWorkspace::sheetSize() const
{
    return QSize(rnd(m_paperWidth * m_zoom), rnd(m_paperHeight * m_zoom));
}

void TfrxDesignerWorkspace::applyZoom()
{
    const QSize sheet = sheetSize();
    m_sheet->resize(sheet);
    const int l = rnd(m_left * m_zoom);
    const int t = rnd(m_top * m_zoom);
    const int w = sheet.width() - rnd((m_left + m_right) * m_zoom);
    const int h = sheet.height() - rnd((m_top + m_bottom) * m_zoom);
    setGeometry(l, t, std::max(w, 0), std::max(h, 0));
    m_sheet->m_printable = QRect(l, t, sheet.width() - rnd(m_right * m_zoom) - l,
                                 sheet.height() - rnd(m_bottom * m_zoom) - t);
    m_sheet->update();
    update();
}

void TfrxDesignerWorkspace::SetSheetOrigin(const QPoint &origin)
{
    m_sheet->move(origin);
    emit surfaceMoved();
}

void TfrxDesignerWorkspace::SetBackColor(const QColor &color)
{
    m_backColor = color;
    QPalette pal = m_sheet->palette();
    pal.setColor(QPalette::Window, color);
    m_sheet->setPalette(pal);
    update();
}

void TfrxDesignerWorkspace::SetGridKind(int kind)
{
    m_gridKind = kind;
    update();
}

void TfrxDesignerWorkspace::SetGridVisible(bool visible)
{
    m_gridVisible = visible;
    update();
}

void TfrxDesignerWorkspace::LockUpdates()
{
    m_locked = true;
    update();
}

void TfrxDesignerWorkspace::UnlockUpdates()
{
    m_locked = false;
    update();
}

void TfrxDesignerWorkspace::HideSurface()
{
    m_sheet->hide();
}

void TfrxDesignerWorkspace::ShowSurface()
{
    m_sheet->show();
    show();
}

void TfrxDesignerWorkspace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_backColor);
    if (m_gridVisible)
        paintGrid(p);
    TKorvaneLabelPage *page = m_state.CurrentPage();
    if (m_locked || !page)
        return;
    // Guides never persist on a label page, and the page re-aligns its children each time.
    page->HGuides.clear();
    page->VGuides.clear();
    page->ApplyAlign();
    const double k = labelunits::kPixelsPerMm;
    page->Draw(p, m_zoom, m_zoom, -page->LeftMargin * k * m_zoom, -page->TopMargin * k * m_zoom);
    for (TfrxComponent *obj : m_state.PageObjects) {
        if (obj == page || obj == &m_state.DesignedLabel)
            continue;
        p.save();
        obj->Draw(p, m_zoom, m_zoom, -page->AbsLeft() * m_zoom, -page->AbsTop() * m_zoom);
        p.restore();
        if (MarkUnframed)
            paintCornerMarks(p, obj);
    }
    if (!m_buttonDown)
        paintHandles(p);
    if (m_gesture == gsBand && m_buttonDown) {
        QPen dotted(QColor(Qt::lightGray));
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawRect(QRectF(m_bandStart, m_bandEnd).normalized());
    }
}

void TfrxDesignerWorkspace::paintGrid(QPainter &p)
{
    const int w = width();
    const int h = height();
    const int limit = std::max(w, h);
    auto lines = [&](double pitch, int lightEvery, int darkEvery) {
        for (int i = 0;; ++i) {
            const double at = i * pitch * m_zoom;
            if (at >= limit)
                break;
            QColor colour;
            if (i % darkEvery == 0)
                colour = darkLineColor();
            else if (i % lightEvery == 0)
                colour = lightLineColor();
            else
                continue;
            p.setPen(colour);
            const int x = rnd(at);
            p.drawLine(x, 0, x, h);
            p.drawLine(0, x, w, x);
        }
    };
    auto dots = [&](const QColor &colour) {
        const double sx = GridX * m_zoom;
        const double sy = GridY * m_zoom;
        if (sx <= 2 || sy <= 2)
            return;
        p.setPen(colour);
        for (double y = 0; y < h; y += sy)
            for (double x = 0; x < w; x += sx)
                p.drawPoint(rnd(x), rnd(y));
    };
    switch (m_gridKind) {
    case gtPoints:
    case gtChar:
        dots(QColor(0x808080));
        break;
    case gtDialog:
        dots(Qt::black);
        break;
    case gtMM:
        lines(0.755906, 5, 10);
        break;
    case gtCM:
        lines(3.77953, 5, 10);
        break;
    case gtInch:
        lines(9.6, 1, 10);
        break;
    default:
        break;
    }
}

void TfrxDesignerWorkspace::paintCornerMarks(QPainter &p, TfrxComponent *obj)
{
    auto *view = dynamic_cast<TfrxView *>(obj);
    if (!view || dynamic_cast<TKorvaneLineView *>(obj) || (view->Frame.Typ & 15) == 15)
        return;
    const int l = rnd(obj->AbsLeft() * m_zoom);
    const int t = rnd(obj->AbsTop() * m_zoom);
    const int r = rnd((obj->AbsLeft() + obj->Width()) * m_zoom);
    const int b = rnd((obj->AbsTop() + obj->Height()) * m_zoom);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(l, t + 3, l, t);
    p.drawLine(l, t, l + 4, t);
    p.drawLine(l, b - 3, l, b);
    p.drawLine(l, b, l + 4, b);
    p.drawLine(r - 3, t, r, t);
    p.drawLine(r, t, r, t + 4);
    p.drawLine(r - 3, b, r, b);
    p.drawLine(r, b, r, b - 4);
}

void TfrxDesignerWorkspace::paintHandles(QPainter &p)
{
    const auto selected = m_state.SelectedElements();
    if (selected.empty())
        return;
    const int n = m_zoom < 0.7 ? 3 : (m_zoom <= 1.7 ? 5 : 7);
    // With several selected, the object with the greatest right edge (then bottom edge)
    // carries the handle that scales them all.
    TfrxComponent *scaleObject = nullptr;
    if (selected.size() > 1)
        for (TfrxComponent *obj : selected) {
            const double r = obj->AbsLeft() + obj->Width();
            const double b = obj->AbsTop() + obj->Height();
            if (!scaleObject || r > scaleObject->AbsLeft() + scaleObject->Width()
                || (r == scaleObject->AbsLeft() + scaleObject->Width()
                    && b > scaleObject->AbsTop() + scaleObject->Height()))
                scaleObject = obj;
        }
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    auto square = [&](double x, double y, const QColor &colour) {
        p.fillRect(rnd(x * m_zoom) - n / 2, rnd(y * m_zoom) - n / 2, n, n, colour);
    };
    for (TfrxComponent *obj : selected) {
        const double l = obj->AbsLeft();
        const double t = obj->AbsTop();
        const double r = l + obj->Width();
        const double b = t + obj->Height();
        const bool line = dynamic_cast<TKorvaneLineView *>(obj) != nullptr;
        square(l, t, Qt::white);
        square(r, b, obj == scaleObject ? QColor(Qt::darkCyan) : QColor(Qt::white));
        if (line)
            continue;
        square(r, t, Qt::white);
        square(l, b, Qt::white);
        if (selected.size() == 1) {
            square((l + r) / 2, t, Qt::white);
            square((l + r) / 2, b, Qt::white);
            square(l, (t + b) / 2, Qt::white);
            square(r, (t + b) / 2, Qt::white);
        }
    }
}

void TfrxDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double click stands in for the second press, so it never starts a move.
    emit doubleClicked();
    if (m_state.Selection.size() == 1)
        emit editRequest();
    event->accept();
}

// --- gestures -------------------------------------------------------------------------------

namespace {
double round8(double v)
{
    return std::round(v * 1e8) / 1e8;
}
bool isLine(const TfrxComponent *obj)
{
    return dynamic_cast<const TKorvaneLineView *>(obj) != nullptr;
}
} // namespace

DocBox TfrxDesignerWorkspace::boxOf(const TfrxComponent *obj) const
{
    const TKorvaneLabelPage *page = m_state.CurrentPage();
    const double ox = page ? page->AbsLeft() : 0;
    const double oy = page ? page->AbsTop() : 0;
    return DocBox{ obj->AbsLeft() - ox, obj->AbsTop() - oy, obj->Width(), obj->Height() };
}

bool TfrxDesignerWorkspace::isElement(const TfrxComponent *obj) const
{
    return obj != m_state.CurrentPage() && obj != &m_state.DesignedLabel;
}

void TfrxDesignerWorkspace::hover(double x, double y)
{
    const auto selected = m_state.SelectedElements();
    m_gesture = gsNone;
    m_handle = hNone;
    if (selected.size() == 1) {
        m_handle = handleAt(boxOf(selected.front()), x, y, isLine(selected.front()));
        if (m_handle != hNone)
            m_gesture = gsResize;
    }
    setCursor(handleCursor(m_handle));
}

void TfrxDesignerWorkspace::mousePressEvent(QMouseEvent *event)
{
    if (m_locked || !m_state.CurrentPage())
        return;
    if (event->button() == Qt::RightButton) {
        m_gesture = gsNone;
        m_buttonDown = false;
        update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const auto before = m_state.Selection;
    setFocus();
    m_buttonDown = true;
    m_changed = false;
    m_lastX = event->position().x() / m_zoom;
    m_lastY = event->position().y() / m_zoom;
    if (m_gesture == gsResize)
        return;
    const auto mods = event->modifiers();
    auto startBand = [&] {
        m_state.Selection.clear();
        m_gesture = gsBand;
        m_bandStart = m_bandEnd = event->position();
    };
    if (mods & Qt::ShiftModifier) {
        startBand();
    } else {
        TfrxComponent *found = nullptr;
        for (auto it = m_state.PageObjects.rbegin(); it != m_state.PageObjects.rend(); ++it)
            if (isElement(*it) && hitsBox(boxOf(*it), m_lastX, m_lastY, isLine(*it))) {
                found = *it;
                break;
            }
        if (!found) {
            startBand();
        } else {
            if (mods & Qt::ControlModifier) {
                if (m_state.isSelected(found))
                    std::erase(m_state.Selection, found);
                else
                    m_state.Selection.push_back(found);
            } else if (!m_state.isSelected(found)) {
                m_state.Selection = { found };
            }
            m_gesture = m_state.SelectedElements().empty() ? gsNone : gsMove;
        }
    }
    if (m_state.Selection != before)
        SelectionChanged();
    else
        update();
}

void TfrxDesignerWorkspace::moveSelection(double dx, double dy)
{
    for (TfrxComponent *obj : m_state.SelectedElements()) {
        if (obj->Restrictions & rfDontMove)
            continue;
        obj->SetLeft(obj->Left() + dx);
        if (!m_state.isSelected(obj->Parent()))
            obj->SetTop(obj->Top() + dy);
        // Something of a dragged element always stays on the page.
        if (obj->Top() + obj->Height() < 0)
            obj->SetTop(2 - obj->Height());
        if (obj->Left() < 0)
            obj->SetLeft(0);
        if (obj->Left() > m_paperWidth - 2)
            obj->SetLeft(m_paperWidth - 2);
        if (obj->Top() > m_paperHeight - 2)
            obj->SetTop(m_paperHeight - 2);
    }
}

void TfrxDesignerWorkspace::resizeSelection(double dx, double dy)
{
    const auto selected = m_state.SelectedElements();
    if (selected.size() != 1)
        return;
    TfrxComponent *obj = selected.front();
    if (obj->Restrictions & rfDontSize)
        return;
    DocBox box{ obj->Left(), obj->Top(), obj->Width(), obj->Height() };
    applyHandle(m_handle, dx, dy, box);
    // A label line may run backwards; anything else turns its handle over instead.
    if (!isLine(obj) && (box.width < 0 || box.height < 0)) {
        m_handle = swapHandle(m_handle, box.width < 0, box.height < 0);
        box = box.normalized();
    }
    if (box.left < 0)
        box.left = 0;
    obj->SetBounds(box.left, box.top, box.width, box.height);
}

void TfrxDesignerWorkspace::mouseMoveEvent(QMouseEvent *event)
{
    if (m_locked || !m_state.CurrentPage())
        return;
    const double x = event->position().x() / m_zoom;
    const double y = event->position().y() / m_zoom;
    if (!(event->buttons() & Qt::LeftButton) || !m_buttonDown) {
        hover(x, y);
        return;
    }
    if (m_gesture == gsBand) {
        m_bandEnd = event->position();
        update();
        return;
    }
    if (m_gesture != gsMove && m_gesture != gsResize)
        return;
    const SnappedDelta d = snapDelta(x - m_lastX, y - m_lastY, GridX, GridY, GridAlign,
                                     event->modifiers() & Qt::AltModifier);
    if (!d.move)
        return;
    if (m_gesture == gsMove)
        moveSelection(d.dx, d.dy);
    else
        resizeSelection(d.dx, d.dy);
    m_changed = true;
    m_lastX += d.dx;
    m_lastY += d.dy;
    update();
}

void TfrxDesignerWorkspace::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_locked || !m_state.CurrentPage())
        return;
    const auto before = m_state.Selection;
    m_buttonDown = false;
    if (m_gesture == gsBand) {
        m_bandEnd = event->position();
        const QRectF r = QRectF(m_bandStart, m_bandEnd).normalized();
        const DocBox band{ r.left() / m_zoom, r.top() / m_zoom, r.width() / m_zoom,
                           r.height() / m_zoom };
        m_state.Selection.clear();
        for (TfrxComponent *obj : m_state.PageObjects)
            if (isElement(obj) && bandTakes(band, boxOf(obj), isLine(obj)))
                m_state.Selection.push_back(obj);
    } else if (m_gesture == gsMove || m_gesture == gsResize) {
        for (TfrxComponent *obj : m_state.SelectedElements())
            obj->SetBounds(round8(obj->Left()), round8(obj->Top()), round8(obj->Width()),
                           round8(obj->Height()));
    }
    if (m_state.Selection != before)
        SelectionChanged();
    else
        update();
    if (m_changed) {
        m_changed = false;
        emit modified();
    }
    m_handle = hNone;
    m_gesture = gsNone;
}

void TfrxDesignerWorkspace::moveEvent(QMoveEvent *)
{
    emit surfaceMoved();
}

// --- rulers ---------------------------------------------------------------------------------

TfrxRuler::TfrxRuler(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(28);
    else
        setFixedWidth(28);
}

void TfrxRuler::SetUnits(TfrxRulerUnits units)
{
    m_units = units;
    update();
}

void TfrxRuler::SetScale(double scale)
{
    m_scale = scale;
    update();
}

void TfrxRuler::SetOffset(int offset)
{
    m_offset = offset;
    update();
}

void TfrxRuler::SetStart(int start)
{
    m_start = start;
    update();
}

void TfrxRuler::SetPosition(double position)
{
    m_position = position;
    update();
}

double TfrxRuler::tickStep() const
{
    switch (m_units) {
    case ruMM:
        return 0.377953 * m_scale;
    case ruCM:
        return 3.77953 * m_scale;
    case ruInches:
        return 9.6 * m_scale;
    case ruChars:
        return (m_orientation == Qt::Horizontal ? 9.6 : 17.0) * m_scale / 10;
    case ruPixels:
        break;
    }
    return m_scale;
}

void TfrxRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool horz = m_orientation == Qt::Horizontal;
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int length = horz ? width() : height();
    const int across = horz ? height() : width();
    if (horz)
        p.fillRect(QRect(m_offset, 3, width() - m_offset, height() - 8),
                   palette().color(QPalette::Base));
    else
        p.fillRect(QRect(3, m_offset, width() - 8, height() - m_offset),
                   palette().color(QPalette::Base));

    const double step = tickStep();
    if (step <= 0)
        return;
    const bool pixels = m_units == ruPixels;
    const int mid = pixels ? 50 : 5;
    const int longGroup = pixels ? 100 : 10;
    const double span = longGroup * step;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics fm(font);
    const long biggest = std::lround((length + m_start) / step) + m_start;
    const int w = fm.horizontalAdvance(QString::number(pixels ? biggest : biggest / 10));
    const int numberEvery = w > 1.5 * span ? 4 : (w > 0.7 * span ? 2 : 1);
    const double shift = m_units == ruChars ? (horz ? 9.6 : 17.0) * m_scale / 2 : 0;
    p.setPen(palette().color(QPalette::WindowText));
    auto tick = [&](double at, int from, int len) {
        const int a = static_cast<int>(std::lround(at));
        if (horz)
            p.drawLine(a, from, a, from + len - 1);
        else
            p.drawLine(from, a, from + len - 1, a);
    };
    for (int i = 0; i * step < length + m_start; ++i) {
        const double at = m_offset - m_start + i * step + shift;
        if (i == 0 || at < m_offset)
            continue;
        int g = 0;
        if (i % longGroup == 0)
            g = 6;
        else if (i % mid == 0)
            g = span < 21 ? 0 : 4;
        else
            g = (pixels || span < 41) ? 0 : 2;
        if (g == 0)
            continue;
        if (g == 6 && (i / longGroup) % numberEvery == 0) {
            tick(at, (13 - 6) / 2 + 3, 12);
            const QString text = QString::number(pixels ? i : i / 10);
            const int tw = fm.horizontalAdvance(text);
            if (horz) {
                p.drawText(QPointF(at - tw / 2.0 + 1, 20), text);
            } else {
                p.save();
                p.translate(across - fm.height() - 6 + fm.ascent(), at + tw / 2.0 + 1);
                p.rotate(-90);
                p.drawText(QPointF(0, 0), text);
                p.restore();
            }
            continue;
        }
        tick(at, (13 - g) / 2 + 3, g);
    }
    if (m_position >= 0) {
        const double at = m_offset + m_position * step * (pixels ? 1 : 10);
        if (at >= m_offset)
            tick(at, 3, 13);
    }
}

// --- keys -----------------------------------------------------------------------------------

void TfrxDesignerWorkspace::keyPressEvent(QKeyEvent *event)
{
    if (m_locked || !m_state.CurrentPage()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_state.Selection.size() == 1)
            emit editRequest();
        return;
    }
    if (key == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    int dx = 0, dy = 0;
    ArrowDirection dir = dirRight;
    switch (key) {
    case Qt::Key_Left:
        dx = -1, dir = dirLeft;
        break;
    case Qt::Key_Right:
        dx = 1, dir = dirRight;
        break;
    case Qt::Key_Up:
        dy = -1, dir = dirUp;
        break;
    case Qt::Key_Down:
        dy = 1, dir = dirDown;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const auto selected = m_state.SelectedElements();
    const auto mods = event->modifiers();
    const double fx = m_gridKind == gtChar ? 9.6 : 1;
    const double fy = m_gridKind == gtChar ? 17 : 1;
    if (mods & Qt::ControlModifier) {
        for (TfrxComponent *obj : selected)
            if (!(obj->Restrictions & rfDontMove)) {
                obj->SetLeft(obj->Left() + dx * fx);
                obj->SetTop(obj->Top() + dy * fy);
                m_changed = true;
            }
    } else if (mods & Qt::ShiftModifier) {
        for (TfrxComponent *obj : selected) {
            if (obj->Restrictions & rfDontSize)
                continue;
            const double w = obj->Width() + dx * fx;
            const double h = obj->Height() + dy * fy;
            // A change that would turn an extent over is not made.
            if (w < 0 || h < 0)
                continue;
            obj->SetWidth(w);
            obj->SetHeight(h);
            m_changed = true;
        }
    } else if (selected.size() == 1) {
        TfrxComponent *c = selected.front();
        std::vector<TfrxComponent *> others;
        std::vector<DocBox> boxes;
        for (TfrxComponent *obj : m_state.PageObjects)
            if (isElement(obj) && obj != c) {
                others.push_back(obj);
                boxes.push_back(boxOf(obj));
            }
        const DocBox cb = boxOf(c).normalized();
        if (mods & Qt::AltModifier) {
            const int i = pickNeighbour(dir, cb, boxes);
            if (i >= 0 && !(c->Restrictions & rfDontMove)) {
                const DocBox to = placeAgainst(dir, cb, boxes[static_cast<size_t>(i)].normalized());
                c->SetLeft(c->Left() + to.left - cb.left);
                c->SetTop(c->Top() + to.top - cb.top);
                m_changed = true;
            }
        } else {
            const int i = pickNearest(dir, cb, boxes, width() + height());
            if (i >= 0) {
                m_state.Selection = { others[static_cast<size_t>(i)] };
                SelectionChanged();
            }
        }
    }
    update();
}

void TfrxDesignerWorkspace::keyReleaseEvent(QKeyEvent *event)
{
    if (m_changed && !event->isAutoRepeat()) {
        m_changed = false;
        emit modified();
    }
    QWidget::keyReleaseEvent(event);
}

// --- editing --------------------------------------------------------------------------------

void TfrxDesignerWorkspace::DeleteSelection()
{
    std::vector<TfrxComponent *> kept;
    for (TfrxComponent *obj : m_state.Selection) {
        const bool element = obj != m_state.CurrentPage() && obj != &m_state.DesignedLabel;
        if (!element || (obj->Restrictions & rfDontDelete)) {
            kept.push_back(obj);
            continue;
        }
        // A deleted parent takes its children along, selected or not.
        std::vector<TfrxComponent *> gone = obj->AllObjects();
        gone.push_back(obj);
        for (TfrxComponent *g : gone) {
            std::erase(m_state.PageObjects, g);
            std::erase(kept, g);
        }
    }
    // Children go before their parents, so nothing is destroyed twice.
    std::vector<TfrxComponent *> doomed;
    for (TfrxComponent *obj : m_state.Selection)
        if (std::find(kept.begin(), kept.end(), obj) == kept.end())
            doomed.push_back(obj);
    m_state.Selection = kept;
    for (TfrxComponent *obj : doomed) {
        bool insideAnother = false;
        for (TfrxComponent *other : doomed)
            if (other != obj) {
                const auto inner = other->AllObjects();
                insideAnother |= std::find(inner.begin(), inner.end(), obj) != inner.end();
            }
        if (!insideAnother)
            delete obj;
    }
    emit modified();
    SelectionChanged();
}

void TfrxDesignerWorkspace::GroupSelection()
{
    const auto selected = m_state.SelectedElements();
    for (TfrxComponent *obj : selected)
        obj->GroupIndex = 0;
    std::vector<int> used;
    for (TfrxComponent *obj : m_state.PageObjects)
        used.push_back(obj->GroupIndex);
    const int group = smallestFreeGroup(used);
    for (TfrxComponent *obj : selected)
        obj->GroupIndex = group;
    emit modified();
    SelectionChanged();
}

void TfrxDesignerWorkspace::UngroupSelection()
{
    for (TfrxComponent *obj : m_state.SelectedElements())
        obj->GroupIndex = 0;
    emit modified();
    SelectionChanged();
}

void TfrxDesignerWorkspace::SelectionChanged()
{
    const std::vector<TfrxComponent *> picked = m_state.SelectedElements();
    for (TfrxComponent *obj : picked) {
        if (obj->GroupIndex == 0)
            continue;
        for (TfrxComponent *member : m_state.PageObjects)
            if (member->GroupIndex == obj->GroupIndex && !m_state.isSelected(member))
                m_state.Selection.push_back(member);
    }
    emit selectionChanged();
    update();
}

} // namespace labelui
