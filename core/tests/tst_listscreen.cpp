#include "DmTestSupport.h"

#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <thread>

// The list grid helper over a small table: title-click sort, the current key kept across
// reloads, selected keys.
class tst_ListScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_db = testdb::createEmptyDatabase("tst_listscreen");
        testdb::exec(m_db,
                     "create table goods (id serial primary key, name text, price integer, "
                     "secret text)");
        testdb::exec(m_db,
                     "insert into goods (name, price, secret) values ('apple', 30, 's1'), "
                     "('pear', 10, 's2'), ('fig', 20, 's3'), ('kiwi', 20, 's4')");
    }

    void init()
    {
        m_view = std::make_unique<QTableView>();
        m_list = std::make_unique<grid::ListScreen>(m_view.get(), m_db);
        m_tester = std::make_unique<QAbstractItemModelTester>(
                m_list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_list->setColumns({ { "name", "品名", true },
                             { "price", "单价", true, 1 },
                             { "id", "序号", false } });
        m_list->setQuery("select id, name, price, secret from goods where price >= :min",
                         { { ":min", 0 } }, "id");
    }

    void columnsAndRoles()
    {
        QVERIFY(m_list->reload());
        auto *m = m_list->model();
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("单价"));
        QCOMPARE(m->headerData(1, Qt::Horizontal, grid::FieldNameRole).toString(),
                 QString("price"));
        QCOMPARE(m->headerData(1, Qt::Horizontal, grid::TagRole).toInt(), 1);
        QCOMPARE(column(0), QStringList({ "apple", "pear", "fig", "kiwi" }));
        QCOMPARE(m_list->currentRow(), 0);
        // A field that is selected but not shown is still readable.
        QCOMPARE(m_list->currentValue("secret").toString(), QString("s1"));
    }

    // A list page stacks its rows above the grid, the count footer under the grid and its own
    // rows below; a screen's button row takes layouts (stacked fields) between its buttons, and
    // a screen may have no footer.
    void layoutsKeepTheirOrder()
    {
        QWidget page;
        auto *view = new QTableView(&page);
        grid::ListScreen list(view, m_db);
        list.setColumns({ { "name", "品名" } });
        list.setQuery("select id, name from goods", {}, "id");
        auto *chooser = new QLabel("file", &page);
        auto *find = new QPushButton("find", &page);
        auto *search = new QHBoxLayout;
        search->addWidget(find);
        auto *below = new QPushButton("below", &page);
        QLabel *count = grid::layOutListPage(&page, { chooser, search, nullptr }, &list, { below });
        page.resize(400, 400);
        page.show();
        QVERIFY(list.reload());
        QCOMPARE(count->objectName(), QString("lblCount"));
        QCOMPARE(count->text(), QString("4"));
        const QList<QWidget *> down = { chooser, find, view, count, below };
        for (qsizetype i = 1; i < down.size(); ++i)
            QVERIFY2(down[i - 1]->geometry().bottom() < down[i]->y(),
                     qPrintable(QString::number(i)));

        QWidget screen;
        auto *first = new QPushButton("first", &screen);
        auto *upper = new QLabel("upper", &screen);
        auto *lower = new QLabel("lower", &screen);
        auto *last = new QPushButton("last", &screen);
        auto *stacked = new QVBoxLayout;
        stacked->addWidget(upper);
        stacked->addWidget(lower);
        auto *body = new QTableView(&screen);
        grid::layOutListScreen(&screen, { first, stacked, last }, body, nullptr);
        screen.resize(600, 400);
        screen.show();
        QVERIFY(first->geometry().right() < upper->x() && upper->x() == lower->x());
        QVERIFY(upper->geometry().right() < last->x() && upper->y() < lower->y());
        QVERIFY(lower->geometry().bottom() < body->y());
        QCOMPARE(body->geometry().bottom(),
                 screen.height() - 1 - screen.layout()->contentsMargins().bottom());
    }

    void titleClickSorts()
    {
        QVERIFY(m_list->reload());
        QVERIFY(m_list->selectKey(3)); // fig
        QHeaderView *h = m_view->horizontalHeader();
        emit h->sectionClicked(1); // descending first, ties by the default order
        QCOMPARE(column(0), QStringList({ "apple", "fig", "kiwi", "pear" }));
        QCOMPARE(m_list->currentKey().toInt(), 3); // still on fig
        emit h->sectionClicked(1);
        QCOMPARE(column(0), QStringList({ "pear", "fig", "kiwi", "apple" }));
        emit h->sectionClicked(0); // another column starts descending again
        QCOMPARE(column(0), QStringList({ "pear", "kiwi", "fig", "apple" }));
        QCOMPARE(m_list->currentValue("name").toString(), QString("fig"));
        emit h->sectionClicked(2); // not sortable: nothing changes
        QCOMPARE(column(0), QStringList({ "pear", "kiwi", "fig", "apple" }));
        QCOMPARE(m_list->sortColumn(), 0);
        QCOMPARE(m_list->sortOrder(), Qt::DescendingOrder);
    }

    void markersStayPerColumn()
    {
        QVERIFY(m_list->reload());
        QHeaderView *h = m_view->horizontalHeader();
        emit h->sectionClicked(1); // price descending
        emit h->sectionClicked(1); // price ascending
        emit h->sectionClicked(0); // name: a column not sorted yet starts descending
        QCOMPARE(m_list->sortOrder(), Qt::DescendingOrder);
        emit h->sectionClicked(1); // price turns from its own marker, not from name's
        QCOMPARE(m_list->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(column(0), QStringList({ "apple", "fig", "kiwi", "pear" }));
        // Ties follow the tie order when it differs from the default order.
        m_list->setTieOrder("id desc");
        QVERIFY(m_list->reload());
        QCOMPARE(column(0), QStringList({ "apple", "kiwi", "fig", "pear" }));
        // Back to the default order, the markers kept.
        m_list->resetOrder();
        QVERIFY(m_list->reload());
        QCOMPARE(column(0), QStringList({ "apple", "pear", "fig", "kiwi" }));
        emit h->sectionClicked(1);
        QCOMPARE(m_list->sortOrder(), Qt::AscendingOrder);
    }

    void hiddenColumnAndTexts()
    {
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setColumns({ { "id", "ID", true, 0, {}, true },
                             { "name", "品名|名称", true },
                             { "price", "单价", true, 0, [](const QVariant &v) {
                                  return QString("%1元").arg(v.toInt());
                              } } });
        m_list->model()->setTextAlignment(Qt::AlignCenter);
        QVERIFY(m_list->reload());
        auto *m = m_list->model();
        QVERIFY(m_view->isColumnHidden(0));
        QCOMPARE(m->headerData(0, Qt::Horizontal, grid::TagRole).toInt(), 1);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("品名\n名称"));
        QCOMPARE(m->index(0, 2).data().toString(), QString("30元"));
        QCOMPARE(m->index(0, 2).data(Qt::EditRole).toInt(), 30);
        QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(m->columnOf("PRICE"), 2);
        // The current row sits on the first column shown; the hidden one stays hidden after
        // every read.
        QCOMPARE(m_view->currentIndex().column(), 1);
        QVERIFY(m_list->reloadToRow(7));
        QCOMPARE(m_list->currentValue("name").toString(), QString("kiwi"));
        QVERIFY(m_view->isColumnHidden(0));
    }

    // A file number's 14 digits fit its column, after every read.
    void fileNumberColumnFits()
    {
        m_list->setColumns({ { "filenr", "文件编号", true }, { "name", "品名", true } });
        m_list->setQuery("select 20260305120000::bigint + id as filenr, name, id from goods", {},
                         "id");
        const QString digits = "20260305120004";
        const int margin =
                m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view.get())
                + 1;
        const int need = m_view->fontMetrics().horizontalAdvance(digits) + 2 * margin;
        for (int read = 0; read < 2; ++read) {
            QVERIFY(m_list->reload());
            QCOMPARE(m_list->model()->index(3, 0).data().toString(), digits);
            QVERIFY2(m_view->columnWidth(0) >= need,
                     qPrintable(QString("%1 < %2").arg(m_view->columnWidth(0)).arg(need)));
        }
    }

    void largeListFindsKeysAndCounts()
    {
        testdb::exec(m_db, "create table many (id integer primary key, label text)");
        testdb::exec(m_db,
                     "insert into many select n, 'row ' || n from generate_series(1, 3000) n");
        m_list->setColumns({ { "label", "名称", true } });
        m_list->setQuery("select id, label from many", {}, "id");
        QVERIFY(m_list->open());
        QCOMPARE(m_list->rowCount(), 3000);
        QCOMPARE(m_list->currentRow(), -1); // open selects nothing unless told
        QCOMPARE(m_list->model()->fieldValue(2999, "label").toString(), QString("row 3000"));

        QVERIFY(m_list->selectKey(2500));
        QCOMPARE(m_list->currentRow(), 2499);
        QVERIFY(m_list->reload()); // the key is found again beyond the first rows read
        QCOMPARE(m_list->currentKey().toInt(), 2500);
        QVERIFY(m_list->open(2800));
        QCOMPARE(m_list->currentRow(), 2799);
        QVERIFY(m_list->open(99999)); // no such key: no row is current
        QCOMPARE(m_list->currentRow(), -1);
        QVERIFY(m_list->reloadToLast());
        QCOMPARE(m_list->currentKey().toInt(), 3000);
        QVERIFY(m_list->reloadToRow(-5));
        QCOMPARE(m_list->currentKey().toInt(), 1);

        // The count label follows every read; a failed one is no count of nothing.
        QLabel count;
        m_list->setCountLabel(&count);
        QVERIFY(m_list->reload());
        QCOMPARE(count.text(), QString("3000"));
        testdb::exec(m_db, "drop table many");
        QVERIFY(!m_list->reload());
        QCOMPARE(count.text(), QString("读取失败"));
        QVERIFY(m_list->model()->lastError().isValid());
    }

    void reloadKeepsKey()
    {
        QVERIFY(m_list->reload());
        QVERIFY(m_list->selectKey(2));
        testdb::exec(m_db, "insert into goods (name, price) values ('banana', 5)");
        QVERIFY(m_list->reload());
        QCOMPARE(m_list->rowCount(), 5);
        QCOMPARE(m_list->currentKey().toInt(), 2);
        QVERIFY(m_list->reloadToLast());
        QCOMPARE(m_list->currentValue("name").toString(), QString("banana"));
        // The current row deleted: the first row is current.
        testdb::exec(m_db, "delete from goods where name = 'banana'");
        QVERIFY(m_list->reload());
        QCOMPARE(m_list->currentRow(), 0);

        m_view->setSelectionMode(QAbstractItemView::MultiSelection);
        m_view->clearSelection();
        m_view->selectRow(3);
        m_view->selectRow(1);
        QCOMPARE(m_list->selectedKeys(), QVariantList({ 2, 4 }));
    }

    // A read that fails empties the list and marks the grid as failed, over the whole
    // viewport, so that it does not pass for a table without rows, in one read or in pages; the
    // next read that works takes the mark away, and a list closed on purpose is no failure.
    void failingQueryEmptiesList_data()
    {
        QTest::addColumn<int>("pageRows");
        QTest::newRow("one read") << 0;
        QTest::newRow("paged") << 2;
    }

    void failingQueryEmptiesList()
    {
        QFETCH(int, pageRows);
        m_list->setPageRows(pageRows);
        m_view->resize(400, 300);
        m_view->show();
        QLabel count;
        m_list->setCountLabel(&count);
        const auto failMark = [this] {
            return m_view->viewport()->findChild<QLabel *>("lblReadFailed");
        };
        QVERIFY(m_list->reload());
        QVERIFY(!m_list->readFailed());
        QVERIFY(!failMark() || !failMark()->isVisible());

        m_list->setQuery("select id, name from no_such_table", {}, "id");
        QVERIFY(!m_list->reload());
        QVERIFY(m_list->lastError().isValid());
        QVERIFY(!m_list->isOpen());
        QVERIFY(m_list->readFailed());
        QCOMPARE(m_list->rowCount(), 0);
        QVERIFY(!m_list->currentKey().isValid());
        QCOMPARE(count.text(), QString("读取失败"));
        QVERIFY(failMark() && failMark()->isVisible());
        QCOMPARE(failMark()->text(), QString("数据读取失败"));
        QCOMPARE(failMark()->geometry(), m_view->viewport()->rect());
        m_view->resize(500, 350);
        QTRY_VERIFY(m_view->viewport()->width() > 400);
        QCOMPARE(failMark()->geometry(), m_view->viewport()->rect());

        m_list->setQuery("select id, name, price, secret from goods", {}, "id");
        QVERIFY(m_list->reload());
        QVERIFY(!m_list->readFailed());
        QVERIFY(!failMark()->isVisible());
        QCOMPARE(count.text(), QString("4"));

        m_list->setQuery("select id, name from no_such_table", {}, "id");
        QVERIFY(!m_list->reload());
        m_list->close();
        QVERIFY(!m_list->readFailed());
        QVERIFY(!failMark()->isVisible());
    }

    // A list printed or read to its end before its read ever ran (a screen whose search was
    // cancelled, or whose read failed) holds no rows and must not wait for more.
    void unreadListEndsWithNoRows_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("never read") << 0;
        QTest::newRow("read failed") << 1;
        QTest::newRow("read") << 2;
    }

    void unreadListEndsWithNoRows()
    {
        QFETCH(int, state);
        if (state == 1)
            m_list->setQuery("select id, name from no_such_table", {}, "id");
        if (state != 0)
            m_list->reload();
        const int expected = state == 2 ? 4 : 0;

        // A read that never ends fails the test rather than hanging it.
        std::atomic<bool> done = false;
        std::thread watchdog([&done] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done)
                qFatal("reading an unread list to its end did not return");
        });
        int printed = -1;
        grid::setPreviewObserver([&printed](QTableView *view, const grid::PrintSettings &) {
            printed = view->model()->rowCount();
        });
        grid::previewGrid(m_view.get(), grid::PrintSettings{}, nullptr);
        grid::setPreviewObserver({});
        m_list->model()->fetchAll();
        done = true;
        watchdog.join();

        QCOMPARE(printed, expected);
        QCOMPARE(m_list->model()->rowCount(), expected);
        QVERIFY(!m_list->model()->canFetchMore());
    }

    // A list read page by page lists exactly the rows of the one read in the same order,
    // whichever page the grid reaches first: NULLs, equal values and both directions across
    // the page boundaries.
    void pagedReadMatchesOneRead_data()
    {
        QTest::addColumn<int>("column"); // title clicked; -1: the default order
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("order"); // the same order in SQL
        QTest::addColumn<QString>("access");
        const QStringList accesses = { "forward", "backward", "jumps" };
        struct Sort
        {
            const char *name;
            int column;
            int clicks;
            const char *order;
        };
        const Sort sorts[] = {
            { "default", -1, 0, "id" },           { "name desc", 0, 1, "name desc, id" },
            { "name asc", 0, 2, "name asc, id" }, { "price desc", 1, 1, "price desc, id" },
            { "day desc", 2, 1, "day desc, id" }, { "day asc", 2, 2, "day asc, id" },
        };
        for (const Sort &sort : sorts) {
            for (const QString &access : accesses)
                QTest::addRow("%s, %s", sort.name, qPrintable(access))
                        << sort.column << sort.clicks << QString(sort.order) << access;
        }
    }

    void pagedReadMatchesOneRead()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QString, order);
        QFETCH(QString, access);
        createPagedTable();
        const QVariantList expected = ids("select id from paged order by " + order);
        QCOMPARE(expected.size(), 230);

        m_list->setColumns(
                { { "name", "名称", true }, { "price", "单价", true }, { "day", "日期", true } });
        m_list->setQuery("select id, name, price, day from paged where price >= :min",
                         { { ":min", 0 } }, "id");
        m_list->setPageRows(20);
        QVERIFY(m_list->open());
        grid::ListModel *m = m_list->model();
        QCOMPARE(m->rowCount(), 20); // the first page, uncounted
        QVERIFY(!m->isCounted() && m->canFetchMore());
        for (int i = 0; i < clicks; ++i)
            emit m_view->horizontalHeader()->sectionClicked(column);
        QCOMPARE(m->totalRows(), 230);
        QCOMPARE(m->rowCount(), 230);
        QVERIFY(!m->canFetchMore());

        QList<int> rows;
        for (int r = 0; r < 230; ++r)
            rows << r;
        if (access == "backward")
            std::reverse(rows.begin(), rows.end());
        if (access == "jumps") // the middle first, then its neighbours, the end, the rest
            rows = QList<int>({ 117, 96, 140, 229, 201, 59 }) + rows;
        QVariantList got(230);
        for (int r : rows)
            got[r] = m->fieldValue(r, "id");
        QCOMPARE(got, expected);
        QCOMPARE(m->index(229, 0).data(), m->fieldValue(229, "name"));

        // A key far down is found without reading the rows before it.
        QVERIFY(m_list->open(expected.at(213)));
        QCOMPARE(m_list->currentRow(), 213);
        QCOMPARE(m_list->currentKey(), expected.at(213));
        // All selected: keys and count of rows never read.
        m_view->selectAll();
        QCOMPARE(m_list->selectedCount(), 230);
        QCOMPARE(m_list->selectedKeys(), expected);
        m_view->clearSelection();
        m_view->selectionModel()->select(m->index(3, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_view->selectionModel()->select(QItemSelection(m->index(150, 0), m->index(160, 2)),
                                         QItemSelectionModel::Select);
        QCOMPARE(m_list->selectedCount(), 12);
        QCOMPARE(m_list->selectedKeys(), QVariantList({ expected.at(3) }) + expected.mid(150, 11));
    }

    // A paged read that fails empties the list like any read; one that fits a page is counted
    // at once.
    void pagedReadFailsAndFits()
    {
        createPagedTable();
        m_list->setPageRows(20);
        m_list->setColumns({ { "name", "名称", true } });
        m_list->setQuery("select id, name from paged where price = :p and name is null",
                         { { ":p", 7 } }, "id");
        QVERIFY(m_list->open());
        QVERIFY(m_list->model()->isCounted());
        QCOMPARE(m_list->rowCount(), 4);
        m_list->setQuery("select id, name from no_such_table", {}, "id");
        QVERIFY(!m_list->reload());
        QVERIFY(!m_list->isOpen() && m_list->lastError().isValid());
        QCOMPARE(m_list->rowCount(), 0);
    }

private:
    // 230 rows; names repeat and some are NULL, as are some days.
    void createPagedTable()
    {
        testdb::exec(m_db, "drop table if exists paged");
        testdb::exec(m_db,
                     "create table paged (id serial primary key, name text, price integer, "
                     "day timestamp(0))");
        testdb::exec(m_db,
                     "insert into paged (name, price, day) select case when n % 7 = 0 then null "
                     "else 'n' || (n % 13) end, n % 10, case when n % 5 = 0 then null else "
                     "timestamp '2024-01-01 08:00:00' + (n % 17) * interval '1 day 1 second' "
                     "end from generate_series(1, 230) n");
    }

    QVariantList ids(const QString &sql) const
    {
        QVariantList out;
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next())
            out << q.value(0);
        return out;
    }

    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < m_list->model()->rowCount(); ++r)
            out << m_list->model()->index(r, c).data().toString();
        return out;
    }

    QSqlDatabase m_db;
    std::unique_ptr<QTableView> m_view;
    std::unique_ptr<grid::ListScreen> m_list;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QTEST_MAIN(tst_ListScreen)
#include "tst_listscreen.moc"
