/*
 * Stateless arithmetic on boxes, with each result depending on the arguments alone. For a resize,
 * handleAt finds the grip by trying the points of handlePoint, applyHandle changes the box, and
 * swapHandle renames the grip by the signs of the new extents. For the arrow keys, stripAhead and
 * meets decide which candidates lie straight ahead, nearestScore rates them, the two pickers keep
 * the lowest score, and placeAgainst lines a box up with the neighbour found. Overlap tests need
 * non-negative extents, so the pickers normalise the candidates, but take c as it comes.
 */
#include "labeldesign/ui/DesignerRules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace labeldesign::ui {

namespace {

// Stands for infinity on the open side of a strip or half-plane. It is only compared, in meets,
// and never enters a score.
constexpr double kFar = std::numeric_limits<double>::max() / 4;

// Touching counts as meeting.
bool meets(const DocBox &a, double l, double t, double r, double b)
{
    return a.left <= r && l <= a.right() && a.top <= b && t <= a.bottom();
}

// The strip ahead of c as left, top, right, bottom.
void stripAhead(ArrowDirection dir, const DocBox &c, double &l, double &t, double &r, double &b)
{
    // The strip begins at the rear edge of c, not at its front, so an object overlapping c still
    // counts as ahead.
    switch (dir) {
    case dirRight:
        l = c.left, t = c.top, r = kFar, b = c.bottom();
        break;
    case dirLeft:
        l = -kFar, t = c.top, r = c.right(), b = c.bottom();
        break;
    case dirDown:
        l = c.left, t = c.top, r = c.right(), b = kFar;
        break;
    case dirUp:
        l = c.left, t = -kFar, r = c.right(), b = c.bottom();
        break;
    }
}

bool horizontal(ArrowDirection dir)
{
    return dir == dirLeft || dir == dirRight;
}

} // namespace

DocBox DocBox::normalized() const
{
    DocBox b = *this;
    // The far edge becomes the origin: left 100 with width -30 turns into left 70 with width 30,
    // covering the same area.
    if (b.width < 0) {
        b.left += b.width;
        b.width = -b.width;
    }
    if (b.height < 0) {
        b.top += b.height;
        b.height = -b.height;
    }
    return b;
}

SnappedDelta snapDelta(double dx, double dy, double gridX, double gridY, bool snapToGrid,
                       bool altHeld)
{
    // Equal flags mean no snapping: on with Alt held, or off without it. A grid step of zero or
    // less also lets the delta through unchanged, which keeps the divisions below valid.
    if (snapToGrid == altHeld || gridX <= 0 || gridY <= 0)
        return { true, dx, dy };
    // The gesture waits only while both axes are short of a step. With a grid of 4, a drag of (9,
    // 3) passes and gives (8, 0), and -9 gives -8.
    if (std::fabs(dx) < gridX && std::fabs(dy) < gridY)
        return { false, 0, 0 };
    return { true, std::trunc(dx / gridX) * gridX, std::trunc(dy / gridY) * gridY };
}

void applyHandle(int handle, double dx, double dy, DocBox &box)
{
    // Per handle: factors of dx for left and width, of dy for top and height.
    struct Row
    {
        int left, top, width, height;
    };
    // Indexed by handle number, so the rows must stay in the order of the Handle enum. Where left
    // or top moves, the extent changes by the opposite amount, which keeps the far edge still:
    // dragging the left middle by 5 adds 5 to left and takes 5 from width.
    static const Row rows[] = {
        { 0, 0, 0, 0 }, // none
        { 1, 1, -1, -1 }, // top-left
        { 0, 0, 1, 1 }, // bottom-right
        { 0, 1, 1, -1 }, // top-right
        { 1, 0, -1, 1 }, // bottom-left
        { 0, 0, 1, 0 }, // right middle
        { 1, 0, -1, 0 }, // left middle
        { 0, 1, 0, -1 }, // top middle
        { 0, 0, 0, 1 }, // bottom middle
        { 1, 1, -1, -1 }, // line start
        { 0, 0, 1, 1 }, // line end
    };
    // An unknown handle leaves the box untouched.
    if (handle < 0 || handle > hLineEnd)
        return;
    const Row &r = rows[handle];
    box.left += r.left * dx;
    box.top += r.top * dy;
    box.width += r.width * dx;
    box.height += r.height * dy;
}

int swapHandle(int handle, bool widthNegative, bool heightNegative)
{
    using Pairs = std::initializer_list<std::pair<int, int>>;
    // Each pair works in both directions. Dragging the right middle past the left edge makes the
    // width negative, and the left middle takes over. Handles absent from the chosen list, such as
    // the line ends, keep their number.
    const Pairs both{ { hTopLeft, hBottomRight }, { hTopRight, hBottomLeft } };
    const Pairs widthOnly{ { hTopLeft, hTopRight },
                           { hBottomRight, hBottomLeft },
                           { hRight, hLeft } };
    const Pairs heightOnly{ { hTopLeft, hBottomLeft },
                            { hBottomRight, hTopRight },
                            { hTop, hBottom } };
    const Pairs *pairs = widthNegative && heightNegative ? &both
            : widthNegative                              ? &widthOnly
            : heightNegative                             ? &heightOnly
                                                         : nullptr;
    if (pairs)
        for (const auto &[a, b] : *pairs) {
            if (handle == a)
                return b;
            if (handle == b)
                return a;
        }
    return handle;
}

void handlePoint(int handle, const DocBox &box, double &x, double &y)
{
    const double midX = box.left + box.width / 2;
    const double midY = box.top + box.height / 2;
    switch (handle) {
    case hTopLeft:
    case hLineStart:
        x = box.left, y = box.top;
        break;
    case hBottomRight:
    case hLineEnd:
        x = box.right(), y = box.bottom();
        break;
    case hTopRight:
        x = box.right(), y = box.top;
        break;
    case hBottomLeft:
        x = box.left, y = box.bottom();
        break;
    case hRight:
        x = box.right(), y = midY;
        break;
    case hLeft:
        x = box.left, y = midY;
        break;
    case hTop:
        x = midX, y = box.top;
        break;
    case hBottom:
        x = midX, y = box.bottom();
        break;
    // No handle, or an unknown one, yields the origin.
    default:
        x = y = 0;
        break;
    }
}

int handleAt(const DocBox &box, double x, double y, bool isLine)
{
    // Handles are tried in enum order and the first hit wins, so on a tiny box the corners hide
    // the middles. A line stops after the first two, whose points are its ends, and gets them back
    // under their line names.
    for (int h = hTopLeft; h <= hBottom; ++h) {
        if (isLine && h > hBottomRight)
            break;
        double hx = 0, hy = 0;
        handlePoint(h, box, hx, hy);
        if (x >= hx - 2 && x <= hx + 3 && y >= hy - 2 && y <= hy + 3)
            return isLine ? (h == hTopLeft ? hLineStart : hLineEnd) : h;
    }
    return hNone;
}

Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case hTopLeft:
    case hBottomRight:
        return Qt::SizeFDiagCursor;
    case hTopRight:
    case hBottomLeft:
        return Qt::SizeBDiagCursor;
    case hRight:
    case hLeft:
        return Qt::SizeHorCursor;
    case hTop:
    case hBottom:
        return Qt::SizeVerCursor;
    case hLineStart:
    case hLineEnd:
        return Qt::CrossCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool hitsBox(const DocBox &box, double x, double y, bool isLine)
{
    DocBox b = box.normalized();
    // The signed extents of the original box are used here, because normalising would mirror a
    // line that rises to the right.
    if (isLine && box.width != 0 && box.height != 0) {
        // The distance below is to the endless line, so this check cuts it off near the two ends.
        if (x < b.left - 5 || x > b.right() + 5 || y < b.top - 5 || y > b.bottom() + 5)
            return false;
        // Cross product over length: for a line from (0, 0) with extents 30 and 40, the point (20,
        // 20) gives 200 / 50 = 4, a hit.
        const double distance = std::fabs(box.height * (x - box.left) - box.width * (y - box.top))
                / std::hypot(box.width, box.height);
        return distance < 5;
    }
    if (b.width == 0) {
        b.left -= 4;
        b.width = 8;
    } else if (b.height == 0) {
        b.top -= 4;
        b.height = 8;
    }
    return x >= b.left && x <= b.right() && y >= b.top && y <= b.bottom();
}

bool bandTakes(const DocBox &band, const DocBox &box, bool isLine)
{
    const DocBox b = box.normalized();
    if (!meets(b, band.left, band.top, band.right(), band.bottom()))
        return false;
    if (!isLine || box.width == 0 || box.height == 0)
        return true;
    // Counts the band's corners on each side of the line. Four on one side means the band lies in
    // an empty corner of the line's box: a line from (0, 0) to (100, 100) is not taken by a band
    // spanning 60 to 80 across and 10 to 30 down. A corner exactly on the line counts for neither
    // side, so touching takes it.
    int above = 0, below = 0;
    for (double cx : { band.left, band.right() })
        for (double cy : { band.top, band.bottom() }) {
            const double side = box.height * (cx - box.left) - box.width * (cy - box.top);
            above += side > 0;
            below += side < 0;
        }
    return above < 4 && below < 4;
}

double nearestScore(ArrowDirection dir, const DocBox &c, const DocBox &o, double surfaceSpan)
{
    double l = 0, t = 0, r = 0, b = 0;
    stripAhead(dir, c, l, t, r, b);
    if (meets(o, l, t, r, b)) {
        // Compares the same edge of both boxes, rear to rear, and leaves the result unscaled.
        switch (dir) {
        case dirRight:
            return o.left - c.left;
        case dirLeft:
            return c.right() - o.right();
        case dirDown:
            return o.top - c.top;
        case dirUp:
            return c.bottom() - o.bottom();
        }
    }
    // The half-plane ahead, where both coordinates are 0 or more.
    switch (dir) {
    case dirRight:
        l = std::max(c.left, 0.0), t = 0, r = kFar, b = kFar;
        break;
    case dirLeft:
        l = 0, t = 0, r = c.right(), b = kFar;
        break;
    case dirDown:
        l = 0, t = std::max(c.top, 0.0), r = kFar, b = kFar;
        break;
    case dirUp:
        l = 0, t = 0, r = kFar, b = c.bottom();
        break;
    }
    if (!meets(o, l, t, r, b))
        return kNoScore;
    // The gap between facing edges along the move, and the gap across it.
    double ahead = 0, aside = 0;
    switch (dir) {
    case dirRight:
        ahead = o.left - c.right();
        break;
    case dirLeft:
        ahead = c.left - o.right();
        break;
    case dirDown:
        ahead = o.top - c.bottom();
        break;
    case dirUp:
        ahead = c.top - o.bottom();
        break;
    }
    if (horizontal(dir))
        aside = o.top <= c.top ? c.top - o.bottom() : o.top - c.bottom();
    else
        aside = o.left <= c.left ? c.left - o.right() : o.left - c.right();
    // Limits the search to 45 degrees either side. Moving right from a 10 by 10 box at the origin,
    // an object at (40, 30) has gaps 30 and 20 and scores about 36.06 times the span; at (25, 30)
    // the gaps are 15 and 20 and it is dropped.
    if (ahead < aside || (ahead == 0 && aside == 0))
        return kNoScore;
    return std::sqrt(ahead * ahead + aside * aside) * surfaceSpan;
}

// Starting from kNoScore with a strict comparison rejects unscored candidates and lets the earlier
// of two equals stand. The list should not hold c itself, which would meet its own strip and score
// 0.
int pickNearest(ArrowDirection dir, const DocBox &c, const std::vector<DocBox> &candidates,
                double surfaceSpan)
{
    int best = -1;
    double bestScore = kNoScore;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double s = nearestScore(dir, c, candidates[i].normalized(), surfaceSpan);
        if (s < bestScore) {
            bestScore = s;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int pickNeighbour(ArrowDirection dir, const DocBox &c, const std::vector<DocBox> &candidates)
{
    int best = -1;
    double bestScore = kNoScore;
    double l = 0, t = 0, r = 0, b = 0;
    stripAhead(dir, c, l, t, r, b);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const DocBox o = candidates[i].normalized();
        if (!meets(o, l, t, r, b))
            continue;
        // The candidate has already met the strip, so the span is not used and 0 will do.
        const double s = nearestScore(dir, c, o, 0);
        if (s < bestScore) {
            bestScore = s;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Moves c along one axis until the facing edges touch, keeping its size: going right with o at 100
// and c 30 wide gives left 70. Both boxes need non-negative extents for the edges to be the facing
// ones.
DocBox placeAgainst(ArrowDirection dir, const DocBox &c, const DocBox &o)
{
    DocBox out = c;
    switch (dir) {
    case dirRight:
        out.left = o.left - c.width;
        break;
    case dirLeft:
        out.left = o.left + o.width;
        break;
    case dirDown:
        out.top = o.top - c.height;
        break;
    case dirUp:
        out.top = o.top + o.height;
        break;
    }
    return out;
}

int smallestFreeGroup(const std::vector<int> &used)
{
    // Counting starts at 1, so zero or negative entries have no effect. An empty list gives 1, and
    // 1, 2, 4 gives 3; order and duplicates do not matter.
    int n = 1;
    while (std::find(used.begin(), used.end(), n) != used.end())
        ++n;
    return n;
}

} // namespace labeldesign::ui
