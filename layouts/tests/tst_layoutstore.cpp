/*
 * Runs the layout store's commands against a real database and compares the rows left behind with
 * an expected text; its place and paging arithmetic is checked without touching a row. Starting
 * keys are written in a short text notation, stored by insertKeys, changed by one command, and
 * read back by keysOf as one sorted string, so expected texts must follow that sort order. The
 * tests share one connection: init empties both tables and plants keys of group 2, and cleanup
 * checks that those keys are unchanged. One test adds a trigger that refuses a statement and
 * expects the failed command to leave keys and groups as they were.
 */
#include "layouts/data/LayoutStore.h"

#include "tests/support/TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Too large for 32 bits, so the file number has to stay a qint64 wherever it is bound or passed.
constexpr qint64 FileNr = 20260102030405LL;
// The commands work on this group; group 2 is reserved for the rows that must stay untouched.
constexpr int Group = 1;

// Keys of group 1 written as "position:subgroup:rectype:plu" separated by blanks.
void insertKeys(QSqlDatabase db, const QString &keys)
{
    // Skipping empty parts makes an empty text mean no keys. Otherwise "" would yield one part
    // without fields, and f[1] would be out of range.
    for (const QString &key : keys.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList f = key.split(u':');
        QSqlQuery q(db);
        // The name is the constant 'k' because keysOf does not read names; a changed name
        // therefore does not show in a comparison.
        q.prepare("insert into layout_subgroup_plu (filenr, position, groupno, subgroupno,"
                  " rectype, plunr, plunameorsubgroupname) values (?, ?, ?, ?, ?, ?, 'k')");
        q.addBindValue(FileNr);
        q.addBindValue(f[0].toInt());
        q.addBindValue(Group);
        q.addBindValue(f[1].toInt());
        q.addBindValue(f[2].toInt());
        q.addBindValue(f[3].toInt());
        QVERIFY(q.exec());
    }
}

// The keys of a group in the same notation, ordered by subgroup, kind and place.
QString keysOf(QSqlDatabase db, int group = Group)
{
    QSqlQuery q(db);
    // The id settles the order of rows that share a place, so duplicates appear as separate
    // entries in insertion-independent notation but a stable order.
    q.prepare("select position, subgroupno, rectype, plunr from layout_subgroup_plu"
              " where filenr = ? and groupno = ? order by subgroupno, rectype, position, id");
    q.addBindValue(FileNr);
    q.addBindValue(group);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1:%2:%3:%4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt());
    return out.join(u' ');
}

// Product keys with PLU p at places p + moved for p in from..to.
QString pluKeys(int from, int to, int moved = 0)
{
    // With moved = -1, the range 2..10 gives "1:0:1:2" up to "9:0:1:10": the PLU numbers stay and
    // the places drop by one, as after deleting place 1.
    QStringList out;
    for (int p = from; p <= to; ++p)
        out << QStringLiteral("%1:0:1:%2").arg(p + moved).arg(p);
    return out.join(u' ');
}

} // namespace

// Qt Test calls the private slots itself. A slot with a _data twin runs once per row of that twin,
// with init before and cleanup after each run, so rows do not depend on each other's data.
class tst_LayoutStore : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

private slots:
    // Runs once, before the other slots. If the check on the open connection fails, Qt Test does
    // not go on to the test functions.
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_layoutstore");
        QVERIFY(m_db.isOpen());
    }

    void init()
    {
        // A refusal test that fails returns before it drops its trigger. Both tables are therefore
        // freed of it here, and before the deletes, because a leftover delete trigger would refuse
        // them.
        testdb::exec(m_db, "drop trigger if exists refuse on layout_subgroup_plu");
        testdb::exec(m_db, "drop trigger if exists refuse on layout_group");
        testdb::exec(m_db, "delete from layout_subgroup_plu");
        testdb::exec(m_db, "delete from layout_group");
        // A key of another group at every place the tests touch: no command may reach it.
        testdb::exec(m_db,
                     QStringLiteral("insert into layout_subgroup_plu (filenr, position,"
                                    " groupno, subgroupno, rectype, plunr) values"
                                    " (%1, 1, 2, 0, 1, 9), (%1, 144, 2, 5, 2, 0),"
                                    " (%1, 1, 2, 5, 1, 9)")
                             .arg(FileNr));
    }

    // The expected text is sorted by subgroup and kind, not in the order init inserts. A delete at
    // place 1 that ignored the group number would take "1:0:1:9" with it and fail here, even if
    // group 1 looks right.
    void cleanup() { QCOMPARE(keysOf(m_db, 2), QStringLiteral("1:0:1:9 1:5:1:9 144:5:2:0")); }

    // Places run from 1 to 144 over 6 pages of 24 keys, while keys on a page count from 0. Page 3,
    // key 6 is 2 * 24 + 6 + 1 = 55. Pages outside 1..6 are held to the nearest end, so page 7, key
    // 0 gives 5 * 24 + 1 = 121.
    void keyPosition_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::newRow("page 3, second column, third row") << 3 << 6 << 55;
        QTest::newRow("first key") << 1 << 0 << 1;
        QTest::newRow("last key of page 1") << 1 << 23 << 24;
        QTest::newRow("last key of the level") << 6 << 23 << 144;
        QTest::newRow("page 0 counts as 1") << 0 << 0 << 1;
        QTest::newRow("page 7 counts as 6") << 7 << 0 << 121;
    }
    void keyPosition()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, position);
        QCOMPARE(layouts::data::KeyPosition(page, key), position);
    }

    // One editor command on one level of group 1: the group's keys before and after.
    void commands_data()
    {
        // With rectype 1 the subgroup field is the level the product key lies on, 0 being the
        // group's own level. With rectype 2 it is the subgroup that the key opens, while the key
        // itself sits on the group's level. So "4:5:2:0" is a key at place 4 of level 0, and
        // "4:5:1:504" is a product at place 4 inside subgroup 5.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("subgroup"); // level shown
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");

        // Places 2..10 close up to 1..9, so PLU 2 ends at place 1 and place 10 is left empty.
        QTest::newRow("delete at 1 of 1..10")
                << pluKeys(1, 10) << 0 << "delete" << 1 << pluKeys(2, 10, -1);
        // The key at 144 has no place to move to. It goes, and 501 and 502 inside subgroup 5 go
        // with it; subgroup 6 has its key at place 3, before the insertion, and keeps its content.
        QTest::newRow("insert at 144 pushes a subgroup out with its keys")
                << "143:0:1:43 144:5:2:0 1:5:1:501 2:5:1:502 3:6:2:0 1:6:1:601" << 0 << "insert"
                << 144 << "143:0:1:43 1:6:1:601 3:6:2:0";
        // Places from 9 on move up by one: 9 to 10 and 143 to 144, while the old 144 drops out.
        // Place 3 lies before 9 and stays, and so does PLU 601, which is on another level.
        QTest::newRow("insert pushes a product key out, moves the others")
                << "9:0:1:9 143:0:1:43 144:0:1:44 3:6:2:0 1:6:1:601" << 0 << "insert" << 9
                << "10:0:1:9 144:0:1:43 1:6:1:601 3:6:2:0";
        // The key "2:5:2:0" carries subgroup number 5 and place 2 but belongs to the group's
        // level, so a shift inside subgroup 5 must select by rectype too. Only 502 moves to 3, and
        // 544 falls off the end.
        QTest::newRow("insert inside a subgroup leaves the group's level")
                << "2:0:1:2 2:5:2:0 2:5:1:502 144:5:1:544" << 5 << "insert" << 2
                << "2:0:1:2 3:5:1:502 2:5:2:0";
        // Deleting closes the gap on the group's level, 3 to 2, and also removes what was inside
        // subgroup 5.
        QTest::newRow("delete a subgroup key with its keys")
                << "1:0:1:10 2:5:2:0 3:0:1:30 1:5:1:501" << 0 << "delete" << 2
                << "1:0:1:10 2:0:1:30";
        QTest::newRow("delete inside a subgroup")
                << "1:0:1:10 3:0:1:30 1:5:1:501 2:5:1:502 3:5:1:503" << 5 << "delete" << 2
                << "1:0:1:10 3:0:1:30 1:5:1:501 2:5:1:503";
        // Saving must leave a single row even when the place already holds two.
        QTest::newRow("two rows at one place become one")
                << "7:0:1:70 7:0:1:71" << 0 << "plu 99" << 7 << "7:0:1:99";
        // The inner keys go by subgroup number, not by place: 501 at 1 and 509 at 9 both disappear
        // when place 4 is overwritten.
        QTest::newRow("drop on a subgroup key removes its keys")
                << "4:5:2:0 1:5:1:501 9:5:1:509" << 0 << "plu 88" << 4 << "4:0:1:88";
        // The number decides whether the content survives. Saving 5 over 5 keeps 501, while 6 over
        // 5, in the next row, removes it.
        QTest::newRow("renaming a subgroup with its number keeps its keys")
                << "4:5:2:0 1:5:1:501" << 0 << "sub 5" << 4 << "1:5:1:501 4:5:2:0";
        QTest::newRow("another subgroup number drops the old keys")
                << "4:5:2:0 1:5:1:501" << 0 << "sub 6" << 4 << "4:6:2:0";
        // Place 4 is in use on the group's level by a product and by the subgroup's own key.
        // Saving at place 4 inside subgroup 5 must replace neither.
        QTest::newRow("a product key inside a subgroup")
                << "4:5:2:0 4:0:1:4" << 5 << "plu 77" << 4 << "4:0:1:4 4:5:1:77 4:5:2:0";
        // Unlike delete, emptying removes just the key at the place: 504 inside the subgroup
        // stays, and in the next row the key at 5 does not move up.
        QTest::newRow("emptying a subgroup key keeps the inner key at its place")
                << "4:5:2:0 4:5:1:504" << 0 << "empty" << 4 << "4:5:1:504";
        QTest::newRow("emptying a product key")
                << "4:0:1:4 5:0:1:5" << 0 << "empty" << 4 << "5:0:1:5";
        // Clear has no place, so the position column is a filler 0. On level 0 it reaches into the
        // subgroups; on a subgroup's level it stops at the subgroup's content.
        QTest::newRow("clearing the group's level takes every key of the group")
                << "4:5:2:0 4:5:1:504 1:0:1:1" << 0 << "clear" << 0 << "";
        QTest::newRow("clearing a subgroup keeps its key")
                << "4:5:2:0 4:5:1:504 1:0:1:1" << 5 << "clear" << 0 << "1:0:1:1 4:5:2:0";
    }
    void commands()
    {
        QFETCH(QString, before);
        QFETCH(int, subgroup);
        QFETCH(QString, command);
        QFETCH(int, position);
        QFETCH(QString, after);
        insertKeys(m_db, before);
        const layouts::data::Level level{ FileNr, Group, subgroup };
        // The first word selects the call and a second word, if present, is the number to save: a
        // PLU for "plu", the subgroup to open for "sub". A word not listed in the chain ends in
        // the "sub" branch, which needs that second word.
        const QStringList c = command.split(u' ');
        QSqlError error;
        bool ok = false;
        if (c[0] == "delete")
            ok = layouts::data::DeletePlace(m_db, level, position, nullptr, &error);
        else if (c[0] == "insert")
            ok = layouts::data::InsertPlace(m_db, level, position, nullptr, &error);
        else if (c[0] == "empty")
            ok = layouts::data::EmptyPlace(m_db, level, position, nullptr, &error);
        else if (c[0] == "clear")
            ok = layouts::data::ClearLevel(m_db, level, &error);
        else if (c[0] == "plu")
            ok = layouts::data::SaveLayoutKey(m_db, level, subgroup, "n", c[1].toInt(),
                                              layouts::data::RecPlu, position, &error);
        else
            ok = layouts::data::SaveLayoutKey(m_db, level, c[1].toInt(), "s", 0,
                                              layouts::data::RecSubgroup, position, &error);
        // The store's error text is shown on failure, so a refused statement can be told apart
        // from a wrong result.
        QVERIFY2(ok, qPrintable(error.text()));
        QCOMPARE(keysOf(m_db), after);
    }

    // The start is the place of the key on its page. The end is start + count - 1, cut at 144 when
    // spilling and at the page's last place otherwise: 30 products from key 20 of page 1 start at
    // 21 and end at 50 or at 24. The question arises when the products overrun the page and a
    // later page exists, so exactly 4 from key 20 does not ask, nor does page 6.
    void tilingPlan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("spill");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("30 from k 20, spilling") << 30 << 20 << 1 << true << true << 21 << 50;
        QTest::newRow("30 from k 20, not spilling") << 30 << 20 << 1 << false << true << 21 << 24;
        QTest::newRow("page 6 never asks") << 30 << 20 << 6 << true << false << 141 << 144;
        QTest::newRow("fits on the page") << 4 << 20 << 1 << false << false << 21 << 24;
        QTest::newRow("spilling stops at 144") << 200 << 0 << 5 << true << true << 97 << 144;
    }
    void tilingPlan()
    {
        QFETCH(int, count);
        QFETCH(int, key);
        QFETCH(int, page);
        QFETCH(bool, spill);
        QFETCH(bool, asks);
        QFETCH(int, start);
        QFETCH(int, end);
        QCOMPARE(layouts::data::TilingAsks(count, key, page), asks);
        const layouts::data::TilingPlan plan = layouts::data::PlanTiling(count, key, page, spill);
        QCOMPARE(plan.start, start);
        QCOMPARE(plan.end, end);
    }

    // Tiling over a subgroup key takes the keys inside it along; keys outside the plan stay and
    // products beyond the plan are not placed.
    void tiling()
    {
        // The plan covers places 21..24. The subgroup key at 22 lies within it, while the keys at
        // 20 and 25 sit just outside both ends.
        insertKeys(m_db, "20:0:1:20 22:5:2:0 1:5:1:501 25:0:1:25");
        std::vector<layouts::data::PluItem> plus;
        for (int i = 1; i <= 30; ++i)
            plus.push_back({ 1000 + i, QStringLiteral("p%1").arg(i) });
        const layouts::data::Level level{ FileNr, Group, 0 };
        // Without spilling, 30 products get four places, so 1001 to 1004 are stored and the other
        // 26 are left out.
        const auto plan = layouts::data::PlanTiling(30, 20, 1, false);
        QSqlError error;
        QVERIFY2(layouts::data::TilePlus(m_db, level, plan, plus, &error),
                 qPrintable(error.text()));
        QCOMPARE(keysOf(m_db),
                 QStringLiteral("20:0:1:20 21:0:1:1001 22:0:1:1002 23:0:1:1003"
                                " 24:0:1:1004 25:0:1:25"));
    }

    // The bar shows 6 groups a page, and first is a zero-based index: page 3 of 13 groups starts
    // at 12 and shows 1. A request below 1 gives page 1 and one above 3 counts as 3; if that is
    // still beyond the last filled page, it wraps to 1. Hence 7 groups with request 3 return to
    // page 1, but 18 groups with request 4 stay on page 3. No groups gives page 0.
    void groupBar_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("paging");
        QTest::newRow("none") << 0 << 1 << 0 << 0 << 0 << false;
        QTest::newRow("6") << 6 << 1 << 1 << 0 << 6 << false;
        QTest::newRow("6, next wraps") << 6 << 2 << 1 << 0 << 6 << false;
        QTest::newRow("7, page 2") << 7 << 2 << 2 << 6 << 1 << true;
        QTest::newRow("7, after the last") << 7 << 3 << 1 << 0 << 6 << true;
        QTest::newRow("12, page 2") << 12 << 2 << 2 << 6 << 6 << true;
        QTest::newRow("13, page 3") << 13 << 3 << 3 << 12 << 1 << true;
        QTest::newRow("13, before the first") << 13 << 0 << 1 << 0 << 6 << true;
        QTest::newRow("18, past page 3") << 18 << 4 << 3 << 12 << 6 << true;
    }
    void groupBar()
    {
        QFETCH(int, groups);
        QFETCH(int, requested);
        QFETCH(int, page);
        QFETCH(int, first);
        QFETCH(int, shown);
        QFETCH(bool, paging);
        const layouts::data::GroupBar bar = layouts::data::PageGroupBar(groups, requested);
        QCOMPARE(bar.page, page);
        QCOMPARE(bar.first, first);
        QCOMPARE(bar.shown, shown);
        QCOMPARE(bar.paging, paging);
    }

    // The group places of a file: "position:groupno:useflag:name" in place order.
    void groupPlaces_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QStringList empty;
        // In an empty file each of the 18 places gets its own number as group number, useflag 0
        // and the placeholder name.
        for (int i = 1; i <= 18; ++i)
            empty << QStringLiteral("%1:%1:0:未命名").arg(i);
        QTest::newRow("empty file") << "" << empty.join(u' ');
        QStringList gaps;
        // Existing groups keep place and number, and the free places take the lowest unused
        // numbers in turn. With 1 and 3 in use at places 2 and 5, place 1 gets 2, place 3 gets 4
        // and place 4 gets 5; from place 6 on, place and number agree again.
        const int numbers[] = { 2, 1, 4, 5, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
        for (int i = 1; i <= 18; ++i)
            gaps << QStringLiteral("%1:%2:%3:%4")
                            .arg(i)
                            .arg(numbers[i - 1])
                            .arg(i == 2 || i == 5 ? 1 : 0)
                            .arg(i == 2           ? "Fruit"
                                         : i == 5 ? "Meat"
                                                  : "未命名");
        QTest::newRow("gaps") << "2:1:1:Fruit 5:3:1:Meat" << gaps.join(u' ');
    }
    void groupPlaces()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Blanks separate groups and colons separate fields, so names in the test data must
        // contain neither.
        for (const QString &g : before.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList f = g.split(u':');
            QSqlQuery q(m_db);
            q.prepare("insert into layout_group (filenr, position, groupno, useflag, groupname)"
                      " values (?, ?, ?, ?, ?)");
            q.addBindValue(FileNr);
            for (const QString &v : f)
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
        QSqlError error;
        QVERIFY2(layouts::data::FillGroupPlaces(m_db, FileNr, &error), qPrintable(error.text()));
        QSqlQuery q(m_db);
        q.prepare("select position, groupno, useflag, groupname from layout_group"
                  " where filenr = ? order by position, id");
        q.addBindValue(FileNr);
        QVERIFY(q.exec());
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1:%2:%3:%4")
                            .arg(q.value(0).toInt())
                            .arg(q.value(1).toInt())
                            .arg(q.value(2).toInt())
                            .arg(q.value(3).toString());
        QCOMPARE(rows.join(u' '), after);
        // Opening again adds nothing.
        QVERIFY(layouts::data::FillGroupPlaces(m_db, FileNr));
        QSqlQuery count(m_db);
        count.exec(
                QStringLiteral("select count(*) from layout_group where filenr = %1").arg(FileNr));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 18);
    }

    // A statement the database refuses part-way through a command: false, the database's words
    // in the error, and the file's keys and groups as they were.
    void refusedStatementChangesNothing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("refused");
        // Place 10 has to move to 11 and the key at 144 has to go. The trigger refuses that
        // delete, so 10 must be found at 10 again.
        QTest::newRow("insert: the shift is undone when the pushed-out key cannot go")
                << "10:0:1:10 144:0:1:144"
                << "insert" << 10 << "before delete on layout_subgroup_plu for each row";
        // Removing place 3 is allowed, but moving 4 to 3 is an update and is refused, so the
        // removed key has to return.
        QTest::newRow("delete: the key comes back when the shift is refused")
                << "3:0:1:3 4:0:1:4"
                << "delete" << 3 << "before update on layout_subgroup_plu for each row";
        // Deletes are allowed here, so 71 and 72 can already be gone when the update of the key
        // itself is refused.
        QTest::newRow("save over a subgroup key: its inside comes back")
                << "5:7:2:0 1:7:1:71 2:7:1:72"
                << "plu 99" << 5 << "before update on layout_subgroup_plu for each row";
        // The plan for this command covers places 1..3. Clearing 1 and 2 passes and the first
        // insert is refused.
        QTest::newRow("tiling: the cleared places come back")
                << "1:0:1:1 2:0:1:2"
                << "tile" << 1 << "before insert on layout_subgroup_plu for each row";
        QTest::newRow("empty place")
                << "3:0:1:3"
                << "empty" << 3 << "before delete on layout_subgroup_plu for each row";
        // The condition lets earlier places in and refuses only the last, so there are added rows
        // to undo.
        QTest::newRow("group places: the places added first go again")
                << ""
                << "groups" << 0
                << "before insert on layout_group for each row when (new.position = 18)";
    }

    void refusedStatementChangesNothing()
    {
        QFETCH(QString, before);
        QFETCH(QString, command);
        QFETCH(int, position);
        QFETCH(QString, refused);
        insertKeys(m_db, before);
        // Place 1 is stored before the trigger exists, giving the group count a starting value of
        // 1 that must be unchanged afterwards.
        testdb::exec(m_db,
                     QStringLiteral("insert into layout_group (filenr, position, groupno,"
                                    " groupname, useflag) values (%1, 1, 1, 'G', 1)")
                             .arg(FileNr));
        // Groups are compared by count alone, keys by their full text.
        const auto state = [this] {
            QSqlQuery q(m_db);
            q.exec("select count(*) from layout_group");
            q.next();
            return keysOf(m_db) + QStringLiteral(" | groups ") + q.value(0).toString();
        };
        const QString was = state();
        // The function outlives the data row, and "or replace" lets the next row define it again.
        // Its message is the text looked for in the returned error.
        testdb::exec(m_db,
                     "create or replace function refuse_change() returns trigger language plpgsql"
                     " as $$ begin raise exception 'layout locked'; end $$");
        testdb::exec(m_db,
                     "create trigger refuse " + refused + " execute function refuse_change()");

        const layouts::data::Level level{ FileNr, Group, 0 };
        const std::vector<layouts::data::PluItem> plus{ { 201, "a" }, { 202, "b" }, { 203, "c" } };
        QSqlError error;
        bool ok = true;
        if (command == "insert")
            ok = layouts::data::InsertPlace(m_db, level, position, nullptr, &error);
        else if (command == "delete")
            ok = layouts::data::DeletePlace(m_db, level, position, nullptr, &error);
        else if (command == "empty")
            ok = layouts::data::EmptyPlace(m_db, level, position, nullptr, &error);
        else if (command == "tile")
            ok = layouts::data::TilePlus(m_db, level, layouts::data::PlanTiling(3, 0, 1, false),
                                         plus, &error);
        else if (command == "groups")
            ok = layouts::data::FillGroupPlaces(m_db, FileNr, &error);
        else
            ok = layouts::data::SaveLayoutKey(m_db, level, 0, "n", command.section(u' ', 1).toInt(),
                                              layouts::data::RecPlu, position, &error);
        QVERIFY(!ok);
        QVERIFY2(error.text().contains("layout locked"), qPrintable(error.text()));
        // PostgreSQL drops a trigger by name and table. The table is the fourth word of the
        // refused text, so new rows must keep the form "before ... on table".
        testdb::exec(m_db, "drop trigger refuse on " + refused.section(u' ', 3, 3));
        QCOMPARE(state(), was);
    }

    // Group numbers run from 1 to 18 and the lowest unused one is returned. When 1..18 are taken
    // the answer falls back to 1. The last case holds 0..17: the 0 is not counted as a group
    // number, and 18 is found as the one left.
    void firstFreeGroupNo()
    {
        QCOMPARE(layouts::data::FirstFreeGroupNo({}), 1);
        QCOMPARE(layouts::data::FirstFreeGroupNo({ 1, 2, 4 }), 3);
        std::set<int> all;
        for (int i = 1; i <= 18; ++i)
            all.insert(i);
        QCOMPARE(layouts::data::FirstFreeGroupNo(all), 1);
        all.insert(0);
        all.erase(18);
        QCOMPARE(layouts::data::FirstFreeGroupNo(all), 18);
    }
};

// Supplies a main function with a QCoreApplication, enough for SQL without a window. The moc
// include below it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_LayoutStore)
#include "tst_layoutstore.moc"
