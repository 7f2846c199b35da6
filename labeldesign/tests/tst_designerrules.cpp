// The surface's geometry rules on their own: snapping, the handle table and its swaps, handle
// zones, hit and band tests, the arrow keys' choice of the next object, group numbers.
#include "labeldesign/ui/DesignerRules.h"

#include <QTest>

using namespace labeldesign::ui;

// Lets QTest carry DocBox as a table value between addColumn and QFETCH. The macro has to stand
// outside every namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(labeldesign::ui::DocBox)

namespace {
// Grid step handed to snapDelta for both axes; expected values are written as multiples of it so
// that they follow the step.
constexpr double kMM = 3.77953;

// The tolerance is absolute because some expected deltas are 0, where QCOMPARE's relative
// comparison of doubles would accept nothing but an exact match.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}
} // namespace

// Feeds plain numbers and boxes to the free functions of the rules and compares what they return,
// with no window or label involved. QTest finds the private slots by name and runs a slot once per
// row of the table built by the slot of the same name ending in _data. Column names and types
// there must therefore match the QFETCH lines of the test. A DocBox lists left, top, width and
// height, so right and bottom edges in the rows have to be added up.
class TestDesignerRules : public QObject
{
    Q_OBJECT
private slots:
    void snap_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("snapOn");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("move");
        QTest::addColumn<double>("outX");
        QTest::addColumn<double>("outY");
        // 10 / 3.77953 is about 2.65, which is cut to 2 whole steps, or 7.55906. Rounding to the
        // nearest step would give 3 and fail here.
        QTest::newRow("two whole steps") << 10.0 << 0.0 << true << false << true << 2 * kMM << 0.0;
        QTest::newRow("alt gives the exact delta")
                << 10.0 << 0.0 << true << true << true << 10.0 << 0.0;
        // Alt inverts the snapping switch for the drag: with snapping on it passes 10 through
        // unchanged, with snapping off it yields the 2 steps of the next row.
        QTest::newRow("alt snaps when snapping is off")
                << 10.0 << 0.0 << false << true << true << 2 * kMM << 0.0;
        QTest::newRow("snapping off") << 10.0 << 0.0 << false << false << true << 10.0 << 0.0;
        // -10 becomes -2 steps and not -3, so dragging left and right by the same distance moves
        // equally far.
        QTest::newRow("toward zero when negative")
                << -10.0 << 5.0 << true << false << true << -2 * kMM << kMM;
        // 3.7 is less than one step in either direction, so both axes cut to 0 and the result says
        // not to move at all.
        QTest::newRow("below a step on both axes waits")
                << 3.7 << -3.7 << true << false << false << 0.0 << 0.0;
        QTest::newRow("one axis past a step moves, the other stays")
                << 3.0 << 4.0 << true << false << true << 0.0 << kMM;
    }
    void snap()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, snapOn);
        QFETCH(bool, alt);
        QFETCH(bool, move);
        QFETCH(double, outX);
        QFETCH(double, outY);
        const SnappedDelta d = snapDelta(dx, dy, kMM, kMM, snapOn, alt);
        QCOMPARE(d.move, move);
        // The deltas are compared only when a move is reported; the zeros in a row that waits are
        // placeholders.
        if (move) {
            QVERIFY2(near(d.dx, outX), qPrintable(QString::number(d.dx, 'g', 12)));
            QVERIFY2(near(d.dy, outY), qPrintable(QString::number(d.dy, 'g', 12)));
        }
    }

    // Box (10, 20, 30, 40) dragged by (2, 3) on each handle.
    void handleTable_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<DocBox>("expected");
        // Dragging the top-left corner takes from the size what it adds to the position: 12 + 28
        // is still 40 and 23 + 37 still 60, so the opposite corner stays put.
        QTest::newRow("1 top-left") << 1 << DocBox{ 12, 23, 28, 37 };
        QTest::newRow("2 bottom-right") << 2 << DocBox{ 10, 20, 32, 43 };
        QTest::newRow("3 top-right") << 3 << DocBox{ 10, 23, 32, 37 };
        QTest::newRow("4 bottom-left") << 4 << DocBox{ 12, 20, 28, 43 };
        // A middle handle works on one axis only, so the vertical 3 of the drag is ignored.
        QTest::newRow("5 right middle") << 5 << DocBox{ 10, 20, 32, 40 };
        QTest::newRow("6 left middle") << 6 << DocBox{ 12, 20, 28, 40 };
        QTest::newRow("7 top middle") << 7 << DocBox{ 10, 23, 30, 37 };
        QTest::newRow("8 bottom middle") << 8 << DocBox{ 10, 20, 30, 43 };
        // The two line ends follow the same arithmetic as handles 1 and 2.
        QTest::newRow("9 line start") << 9 << DocBox{ 12, 23, 28, 37 };
        QTest::newRow("10 line end") << 10 << DocBox{ 10, 20, 32, 43 };
        QTest::newRow("0 none") << 0 << DocBox{ 10, 20, 30, 40 };
    }
    void handleTable()
    {
        QFETCH(int, handle);
        QFETCH(DocBox, expected);
        DocBox box{ 10, 20, 30, 40 };
        applyHandle(handle, 2, 3, box);
        QCOMPARE(box.left, expected.left);
        QCOMPARE(box.top, expected.top);
        QCOMPARE(box.width, expected.width);
        QCOMPARE(box.height, expected.height);
    }

    void handleSwap_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("widthNeg");
        QTest::addColumn<bool>("heightNeg");
        QTest::addColumn<int>("expected");
        // A negative width means the drag crossed the opposite side, so the handle becomes its
        // left-right mirror: bottom-right 2 turns into bottom-left 4. The top middle handle 7 has
        // no such mirror and stays.
        const int w[][2] = { { 1, 3 }, { 3, 1 }, { 2, 4 }, { 4, 2 }, { 5, 6 }, { 6, 5 }, { 7, 7 } };
        for (const auto &r : w)
            QTest::addRow("width %d", r[0]) << r[0] << true << false << r[1];
        const int h[][2] = { { 1, 4 }, { 4, 1 }, { 2, 3 }, { 3, 2 }, { 7, 8 }, { 8, 7 }, { 5, 5 } };
        for (const auto &r : h)
            QTest::addRow("height %d", r[0]) << r[0] << false << true << r[1];
        // With both extents negative a corner becomes the diagonally opposite one, the same as
        // applying the width swap and then the height swap: 1 to 3 to 2.
        const int b[][2] = { { 1, 2 }, { 2, 1 }, { 3, 4 }, { 4, 3 } };
        for (const auto &r : b)
            QTest::addRow("both %d", r[0]) << r[0] << true << true << r[1];
        QTest::newRow("neither") << 6 << false << false << 6;
    }
    void handleSwap()
    {
        QFETCH(int, handle);
        QFETCH(bool, widthNeg);
        QFETCH(bool, heightNeg);
        QFETCH(int, expected);
        QCOMPARE(swapHandle(handle, widthNeg, heightNeg), expected);
    }

    // Handle zones reach 2 units before and 3 after the handle point.
    void handleZones_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("line");
        QTest::addColumn<int>("expected");
        // The handle point is (10, 20), so its zone runs from 8 to 13 across and 18 to 23 down.
        // This row and the next hit its extreme corners, which shows that the limits are
        // inclusive.
        QTest::newRow("top-left, 2 before") << 8.0 << 18.0 << false << 1;
        QTest::newRow("top-left, 3 after") << 13.0 << 23.0 << false << 1;
        QTest::newRow("just outside") << 7.9 << 20.0 << false << 0;
        QTest::newRow("bottom-right") << 40.0 << 60.0 << false << 2;
        // The right middle point lies at (40, 40), half way down the height of 40 from top 20.
        QTest::newRow("right middle") << 41.0 << 40.0 << false << 5;
        QTest::newRow("top middle") << 25.0 << 19.0 << false << 7;
        QTest::newRow("line start") << 10.0 << 20.0 << true << 9;
        QTest::newRow("line end") << 40.0 << 60.0 << true << 10;
        // The same point that gives handle 5 on a box gives none on a line, which has handles at
        // its two ends only.
        QTest::newRow("line has no middles") << 41.0 << 40.0 << true << 0;
    }
    void handleZones()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, line);
        QFETCH(int, expected);
        QCOMPARE(handleAt(DocBox{ 10, 20, 30, 40 }, x, y, line), expected);
    }

    void hitAndBand_data()
    {
        QTest::addColumn<DocBox>("box");
        QTest::addColumn<bool>("line");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("hit");
        QTest::newRow("inside") << DocBox{ 10, 10, 20, 20 } << false << 15.0 << 15.0 << true;
        QTest::newRow("outside") << DocBox{ 10, 10, 20, 20 } << false << 31.0 << 15.0 << false;
        // The line runs from (30, 30) back to (10, 10). The point touches the edge of the box
        // around it but is more than 10 units from the line itself.
        QTest::newRow("negative extents")
                << DocBox{ 30, 30, -20, -20 } << true << 15.0 << 30.0 << false;
        // A line without width would be nearly impossible to click, so 3.5 units beside it still
        // counts. The horizontal rows bracket the limit with 3.5 units as a hit and 5 as a miss.
        QTest::newRow("vertical line widened by 4")
                << DocBox{ 10, 10, 0, 20 } << true << 13.5 << 15.0 << true;
        QTest::newRow("horizontal line widened by 4")
                << DocBox{ 10, 10, 20, 0 } << true << 15.0 << 6.5 << true;
        QTest::newRow("horizontal line, 5 away")
                << DocBox{ 10, 10, 20, 0 } << true << 15.0 << 15.0 << false;
        // The point is 2 units below the diagonal, about 1.4 measured squarely to it; the next
        // point is about 21 away and misses although the surrounding box contains it.
        QTest::newRow("slanting line, on it")
                << DocBox{ 0, 0, 40, 40 } << true << 20.0 << 22.0 << true;
        QTest::newRow("slanting line, in its box but off it")
                << DocBox{ 0, 0, 40, 40 } << true << 35.0 << 5.0 << false;
    }
    void hitAndBand()
    {
        QFETCH(DocBox, box);
        QFETCH(bool, line);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, hit);
        QCOMPARE(hitsBox(box, x, y, line), hit);
    }

    void band_data()
    {
        QTest::addColumn<DocBox>("band");
        QTest::addColumn<DocBox>("box");
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("taken");
        // The band ends at 10 exactly where the box begins, and sharing that edge is enough; a gap
        // of 0.5 in the next row is not.
        QTest::newRow("touching the edge")
                << DocBox{ 0, 0, 10, 10 } << DocBox{ 10, 5, 20, 20 } << false << true;
        QTest::newRow("apart") << DocBox{ 0, 0, 10, 10 } << DocBox{ 10.5, 5, 20, 20 } << false
                               << false;
        QTest::newRow("slanting line crossed")
                << DocBox{ 15, 15, 10, 10 } << DocBox{ 0, 0, 40, 40 } << true << true;
        // The band covers 30 to 38 across and 0 to 8 down, well above the diagonal, so overlapping
        // the line's box alone does not select it.
        QTest::newRow("slanting line, band in its box beside it")
                << DocBox{ 30, 0, 8, 8 } << DocBox{ 0, 0, 40, 40 } << true << false;
        QTest::newRow("straight line in the band")
                << DocBox{ 0, 0, 30, 30 } << DocBox{ 5, 10, 10, 0 } << true << true;
    }
    void band()
    {
        QFETCH(DocBox, band);
        QFETCH(DocBox, box);
        QFETCH(bool, line);
        QFETCH(bool, taken);
        QCOMPARE(bandTakes(band, box, line), taken);
    }

    // c = (100, 100, 20, 20); surface span 1000.
    void nearest_data()
    {
        QTest::addColumn<int>("dir");
        QTest::addColumn<std::vector<DocBox>>("candidates");
        QTest::addColumn<int>("expected");
        using V = std::vector<DocBox>;
        QTest::newRow("right, nothing ahead")
                << int(dirRight) << V{ { 10, 100, 20, 20 }, { 100, 300, 20, 20 } } << -1;
        // The strip is the range 100 to 120 that c covers across the direction of travel. The
        // second box overlaps it at 110 and wins with a gap of 280 over the first, which is only
        // 10 away but starts at 125.
        QTest::newRow("right, strip beats a nearer one in the cone")
                << int(dirRight) << V{ { 130, 125, 10, 10 }, { 400, 110, 10, 10 } } << 1;
        QTest::newRow("right, cone candidate when the strip is empty")
                << int(dirRight) << V{ { 150, 130, 10, 10 } } << 0;
        // The box is 5 units to the right but 80 below c, far steeper than 45 degrees.
        QTest::newRow("right, outside the 45 degree cone")
                << int(dirRight) << V{ { 125, 200, 10, 10 } } << -1;
        // Both boxes lie in the strip with the same gap of 80, so the order of the candidates
        // decides.
        QTest::newRow("right, equal scores: the earlier")
                << int(dirRight) << V{ { 200, 100, 10, 10 }, { 200, 110, 10, 10 } } << 0;
        QTest::newRow("left, strip")
                << int(dirLeft) << V{ { 10, 105, 10, 10 }, { 60, 105, 10, 10 } } << 1;
        QTest::newRow("down, strip")
                << int(dirDown) << V{ { 105, 300, 10, 10 }, { 105, 150, 10, 10 } } << 1;
        QTest::newRow("up, nothing above") << int(dirUp) << V{ { 105, 150, 10, 10 } } << -1;
        // The box begins at 120, exactly c's right edge, and is still found 80 units above.
        QTest::newRow("up, touching the strip") << int(dirUp) << V{ { 120, 10, 10, 10 } } << 0;
    }
    void nearest()
    {
        QFETCH(int, dir);
        QFETCH(std::vector<DocBox>, candidates);
        QFETCH(int, expected);
        QCOMPARE(pickNearest(ArrowDirection(dir), DocBox{ 100, 100, 20, 20 }, candidates, 1000),
                 expected);
    }

    void neighbour()
    {
        const DocBox c{ 100, 100, 20, 20 };
        // Only strip candidates count for Alt+arrow; the nearest in the cone is ignored.
        const std::vector<DocBox> others{ { 130, 130, 10, 10 },
                                          { 300, 105, 30, 10 },
                                          { 200, 90, 10, 40 } };
        // The first box starts at 130, below the strip. Of the other two, the gap to index 2 is
        // 200 - 120 = 80 against 180 for index 1.
        const int i = pickNeighbour(dirRight, c, others);
        QCOMPARE(i, 2);
        const DocBox moved = placeAgainst(dirRight, c, others[2]);
        // The moved box keeps its size and ends where the neighbour begins: 200 - 20 = 180. Its
        // top is left alone, as the move is along one axis.
        QCOMPARE(moved.left, 180.0);
        QCOMPARE(moved.top, 100.0);
        // Going up, the top lands on the neighbour's bottom, 10 + 30 = 40. Placing does not ask
        // for an overlap: this neighbour spans 0 to 5, far left of c.
        QCOMPARE(placeAgainst(dirUp, c, DocBox{ 0, 10, 5, 30 }).top, 40.0);
        QCOMPARE(pickNeighbour(dirLeft, c, others), -1);
    }

    void groupNumbers_data()
    {
        QTest::addColumn<std::vector<int>>("used");
        QTest::addColumn<int>("expected");
        // Zero stands for no group and does not count as used, so numbering begins at 1.
        QTest::newRow("none") << std::vector<int>{ 0, 0 } << 1;
        // The numbers come unsorted and may repeat, as 2 does in the next row, so the search
        // cannot rely on neighbouring entries or on the length of the list.
        QTest::newRow("gap between 1 and 3") << std::vector<int>{ 3, 0, 1 } << 2;
        QTest::newRow("after a run") << std::vector<int>{ 1, 2, 2, 3 } << 4;
    }
    void groupNumbers()
    {
        QFETCH(std::vector<int>, used);
        QFETCH(int, expected);
        QCOMPARE(smallestFreeGroup(used), expected);
    }
};

// No application object is created, which suffices while the rules work on plain values; a test
// needing widgets or an event loop does not belong in this class.
QTEST_APPLESS_MAIN(TestDesignerRules)
#include "tst_designerrules.moc"
