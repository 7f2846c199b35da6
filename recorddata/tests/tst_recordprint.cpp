// Every master-data grid printed: the page header's text and place, the rows, and a PDF made
// from the preview's pages.
#include "RecordTestSupport.h"

#include "recorddata/ui/Unit_frmbarckword.h"
#include "recorddata/ui/Unit_frmbarcodeinfo.h"
#include "recorddata/ui/Unit_frmbarcodekeywordlist.h"
#include "recorddata/ui/Unit_frmoperator.h"
#include "recorddata/ui/Unit_frmtareinfo.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace {

// A screen ready to print: the widget and its print button.
struct Screen
{
    // The struct owns the whole screen, while print only points at a button inside it, so the
    // button may be used only as long as widget lives.
    std::unique_ptr<QWidget> widget;
    QPushButton *print = nullptr;
};

// The tab is chosen before the screen is handed out, because the print command of this frame takes
// its title and rows from the active tab: 0 is public, 1 is private.
Screen traceCodes(int tab)
{
    auto *frame = new TFrmBarckword(*DM);
    frame->PageControl1->setCurrentIndex(tab);
    return { std::unique_ptr<QWidget>(frame), frame->btnPrint };
}

Screen barcodes()
{
    auto *frame = new TFrmBarcodeInfo(*DM);
    return { std::unique_ptr<QWidget>(frame), frame->btnPrint };
}

Screen snippets()
{
    auto *list = new TFrmBarcodeKeywordList(*DM);
    list->show(); // the snippets are read when the list is shown
    return { std::unique_ptr<QWidget>(list), list->btnPrint };
}

Screen operators()
{
    auto *frame = new TFrmOperator(*DM);
    return { std::unique_ptr<QWidget>(frame), frame->btnPrint };
}

Screen tares()
{
    // The tare list is filled by an explicit call here, the same refresh that its registration
    // hands to the main window.
    auto *frame = new TFrmTareInfo(*DM);
    frame->RefreshList();
    return { std::unique_ptr<QWidget>(frame), frame->btnPrint };
}

// The position in this array is the "screen" number used by both data tables below, from 0 for
// public trace codes to 5 for tares, so an entry may not move without changing those numbers. The
// entries are functions, so a screen is built only when a test asks for it, after initTestCase has
// opened the database.
const std::function<Screen()> Screens[] = {
    [] { return traceCodes(0); },
    [] { return traceCodes(1); },
    barcodes,
    snippets,
    operators,
    tares,
};

} // namespace

class tst_RecordPrint : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

private slots:
    // Runs once, before the other slots, so all of them share these rows. Qt Test runs slots in
    // the order they are declared, and emptyLists deletes rows that printed looks for, so printed
    // has to stay ahead of it.
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_recordprint"));
        // The angle brackets are there on purpose: the expected cell is "Pub &lt;A&gt;", which
        // shows that cell text is escaped on its way into the HTML.
        testdb::exec(m_fx.db,
                     "insert into publictraceinfo (traceindex, tracecode) "
                     "values ('7', 'Pub <A>')");
        // The index follows the rule for private codes: PLU 12 written with nine digits is
        // 000000012, and batch 3 after it gives 0000000123.
        testdb::exec(m_fx.db,
                     "insert into privatetraceinfo (pluno, batchno, traceindex, "
                     "tracecode) values (12, 3, '0000000123', 'Priv B')");
        testdb::exec(m_fx.db, "insert into vendorinfo (vendornr, vendorname) values (5, 'Ann')");
        testdb::exec(m_fx.db, "insert into tareinfo (tarenr, tarevalue) values (3, 150)");
    }

    void printed_data()
    {
        // Each row pairs a screen number with the title, alignment and one cell expected in its
        // print. The cells expected for the two barcode screens are not among the rows
        // initTestCase inserts. Only the tare title is centred.
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("cell"); // a cell the print holds
        const int left = int(Qt::AlignLeft), centre = int(Qt::AlignHCenter);
        QTest::newRow("public trace codes") << 0 << "公有追溯码信息" << left << "Pub &lt;A&gt;";
        QTest::newRow("private trace codes") << 1 << "私有追溯码信息" << left << "Priv B";
        QTest::newRow("barcode formats") << 2 << "条码信息" << left << "21AAAAABBBBBC";
        QTest::newRow("barcode snippets") << 3 << "常用条码格式信息" << left << "校验位";
        QTest::newRow("operators") << 4 << "操作员信息" << left << "Ann";
        QTest::newRow("tares") << 5 << "皮重信息" << centre << "150";
    }
    void printed()
    {
        QFETCH(int, screen);
        QFETCH(QString, header);
        QFETCH(int, place);
        QFETCH(QString, cell);
        // Created before the screen, so that it is already in place for a message raised while the
        // screen is built as well as for one raised by the click.
        MsgRecorder rec;
        Screen s = Screens[screen]();
        bool printed = false;
        const QString pdfPath = m_fx.dir.filePath(QString("print%1.pdf").arg(screen));
        // The checks run inside the click, when the preview hands over its view and settings. A
        // failing QCOMPARE leaves only this lambda, not the test function, but it still marks the
        // test as failed, and the PDF is then not written.
        grid::setPreviewObserver([&](QTableView *view, const grid::PrintSettings &settings) {
            // Set before the first check, so that the flag tells whether a preview came at all,
            // not whether its contents were right.
            printed = true;
            QCOMPARE(settings.header, header);
            QCOMPARE(int(settings.headerAlignment), place);
            QCOMPARE(settings.marginsMm, QMarginsF(1, 1, 1, 1));
            QCOMPARE(settings.headerFontPixels, 19);
            QCOMPARE(view->selectionMode(), QAbstractItemView::NoSelection);
            QVERIFY2(grid::gridToHtml(view).contains("<td>" + cell + "</td>"),
                     qPrintable(grid::gridToHtml(view)));
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(pdfPath);
            QCOMPARE(grid::printGrid(view, settings, &pdf), 1);
        });
        s.print->click();
        // The observer holds references to locals of this function, so it must be removed before
        // they go out of scope.
        grid::setPreviewObserver({});
        QVERIFY(printed);
        // A missing file has size 0, so this also catches a PDF that was never written.
        QVERIFY(QFileInfo(pdfPath).size() > 1000);
        QVERIFY(rec.texts.isEmpty());
    }

    // The tares print on an empty list too; the other lists print nothing then.
    void emptyLists_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("printed");
        QTest::newRow("public trace codes") << 0 << false;
        QTest::newRow("operators") << 4 << false;
        QTest::newRow("tares") << 5 << true;
    }
    void emptyLists()
    {
        QFETCH(int, screen);
        QFETCH(bool, printed);
        // All three tables are emptied for each data row, before the screen is built, since the
        // trace code frame reads its rows in its constructor.
        testdb::exec(m_fx.db, "delete from publictraceinfo");
        testdb::exec(m_fx.db, "delete from vendorinfo");
        testdb::exec(m_fx.db, "delete from tareinfo");
        Screen s = Screens[screen]();
        bool seen = false;
        grid::setPreviewObserver(
                [&seen](QTableView *, const grid::PrintSettings &) { seen = true; });
        s.print->click();
        grid::setPreviewObserver({});
        QCOMPARE(seen, printed);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(tst_RecordPrint)
#include "tst_recordprint.moc"
