#pragma once
// The geometry rules of the design surface that need no widget: snapping of a drag, the resize
// handles and how they swap when an extent turns negative, the choice of the nearest object for
// the arrow keys, hit and band tests, and the number a new group gets. All values are document
// units (pixels at 96 per inch).

#include <Qt>

#include <vector>

namespace labeldesign::ui {

// An object's box: left, top, width, height (width and height may be negative for lines).
struct DocBox
{
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    // The same box with non-negative extents.
    DocBox normalized() const;
};

// A drag delta after snapping; move false: below one grid step, the gesture waits.
struct SnappedDelta
{
    bool move = true;
    double dx = 0, dy = 0;
};

// Snap applies when snapping is on and Alt is not held, or snapping is off and Alt is held: the
// delta then moves by whole grid steps toward zero.
SnappedDelta snapDelta(double dx, double dy, double gridX, double gridY, bool snapToGrid,
                       bool altHeld);

// Handles: 0 none, 1 top-left, 2 bottom-right, 3 top-right, 4 bottom-left, 5 right middle,
// 6 left middle, 7 top middle, 8 bottom middle, 9 line start, 10 line end.
enum Handle {
    hNone = 0,
    hTopLeft,
    hBottomRight,
    hTopRight,
    hBottomLeft,
    hRight,
    hLeft,
    hTop,
    hBottom,
    hLineStart,
    hLineEnd
};

// Applies a handle's drag to a box.
void applyHandle(int handle, double dx, double dy, DocBox &box);
// The handle that takes over when a resize made the width and/or height negative.
int swapHandle(int handle, bool widthNegative, bool heightNegative);
// Where a handle sits on a box.
void handlePoint(int handle, const DocBox &box, double &x, double &y);
// The handle under a point of a single selected object; a line knows only its two ends.
int handleAt(const DocBox &box, double x, double y, bool isLine);
Qt::CursorShape handleCursor(int handle);

// Whether a point hits an object's box: zero extents widen it by 4 units, a slanting line is hit
// within 5 units of it.
bool hitsBox(const DocBox &box, double x, double y, bool isLine);
// Whether a rubber band (document units, normalised) takes an object: its box meets the band,
// touching included; a slanting line only when the band's corners lie on both sides of it.
bool bandTakes(const DocBox &band, const DocBox &box, bool isLine);

enum ArrowDirection { dirLeft, dirRight, dirUp, dirDown };

// No score: the candidate is not ahead.
inline constexpr double kNoScore = 1e10;
// The score of a candidate o for a move from c; candidates meeting the strip ahead of c score
// their offset, others in the cone ahead their distance x surfaceSpan, so strip ones come first.
double nearestScore(ArrowDirection dir, const DocBox &c, const DocBox &o, double surfaceSpan);
// The index of the candidate the arrow goes to, -1 when none; earlier ones win a tie.
int pickNearest(ArrowDirection dir, const DocBox &c, const std::vector<DocBox> &candidates,
                double surfaceSpan);
// The neighbour an Alt+arrow moves c against (strip candidates only), -1 when none; and c's
// box placed against it.
int pickNeighbour(ArrowDirection dir, const DocBox &c, const std::vector<DocBox> &candidates);
DocBox placeAgainst(ArrowDirection dir, const DocBox &c, const DocBox &o);

// The smallest positive group number not among `used`.
int smallestFreeGroup(const std::vector<int> &used);

} // namespace labeldesign::ui
