/*
 * Shows public and private trace codes in two tabs, each with its own grid, list and row count.
 * The commands first ask which tab is active and then work on that tab's list and table. Adding
 * and modifying go through the entry dialog, whose saved signal makes the list of the written kind
 * read its rows again. Deleting, printing and sending go through the shared list commands. For
 * sending, this code supplies a callback that reads the table and writes the file.
 */
#include "recorddata/ui/Unit_frmbarckword.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/ui/Unit_frmbackwordinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

namespace {

// These numbers are also the entry dialog's TraceKind values and come back as the kind in its
// saved signal, so both sides must agree on them.
constexpr int PublicKind = 1;
constexpr int PrivateKind = 2;

// A tab page with its grid and the "小计" footer.
QWidget *tabPage(QTableView *grid, QLabel *&count, const char *countName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The grids are created without a parent; from here on the page owns them.
    grid->setParent(page);
    layout->addWidget(grid);
    // The label is handed back through the reference parameter, so the caller's member is set only
    // once this function has run.
    count = grid::addCountFooter(layout, page);
    count->setObjectName(QLatin1String(countName));
    return page;
}

} // namespace

TFrmBarckword::TFrmBarckword(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBarckword"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    N1 = form::named(PopupMenu1->addAction(QStringLiteral("仅清空")), "N1");
    N2 = form::named(PopupMenu1->addAction(QStringLiteral("仅下发")), "N2");
    N3 = form::named(PopupMenu1->addAction(QStringLiteral("清空 并 下发")), "N3");

    grid1 = form::named(new QTableView, "grid1");
    grid2 = form::named(new QTableView, "grid2");
    PageControl1 = form::named(new QTabWidget(this), "PageControl1");
    TabSheet1 = form::named(tabPage(grid1, lblCount1, "lblCount1"), "TabSheet1");
    TabSheet2 = form::named(tabPage(grid2, lblCount2, "lblCount2"), "TabSheet2");
    PageControl1->addTab(TabSheet1, QStringLiteral("公有追溯码"));
    PageControl1->addTab(TabSheet2, QStringLiteral("私有追溯码"));

    // Neither grid sorts on a title click: no column is a sort button.
    List1 = new grid::ListScreen(grid1, m_dm.conn, this);
    List1->setColumns({ { QStringLiteral("traceindex"), QStringLiteral("批次号") },
                        { QStringLiteral("tracecode"), QStringLiteral("追溯码") },
                        { QStringLiteral("tracedesc"), QStringLiteral("描述") } });
    // The id is selected without being a shown column: modify needs it to name the row, and
    // reload(id) uses it after a save.
    List1->setQuery(QStringLiteral("select traceindex, tracecode, tracedesc, id "
                                   "from publictraceinfo"),
                    {}, QStringLiteral("traceindex, tracecode"));
    List2 = new grid::ListScreen(grid2, m_dm.conn, this);
    // The key is part of the list but hidden, since the PLU and batch columns already show what it
    // is made of.
    grid::Column index{ QStringLiteral("traceindex"), QStringLiteral("索引号") };
    index.hidden = true;
    List2->setColumns({ { QStringLiteral("pluno"), QStringLiteral("PLU号") },
                        { QStringLiteral("batchno"), QStringLiteral("批次号") },
                        { QStringLiteral("tracecode"), QStringLiteral("追溯码") },
                        { QStringLiteral("tracedesc"), QStringLiteral("描述") },
                        index });
    // The index is text that starts with the PLU padded to nine digits, so sorting by it puts PLU
    // 2 before PLU 10. Within one PLU the batches sort as text, so batch 10 comes before batch 2.
    List2->setQuery(QStringLiteral("select pluno, batchno, tracecode, tracedesc, traceindex, id "
                                   "from privatetraceinfo"),
                    {}, QStringLiteral("traceindex, tracecode"));
    RS = List1->model();
    RS1 = List2->model();
    // The labels exist only because tabPage has run above; the lists must be given them after
    // that.
    List1->setCountLabel(lblCount1);
    List2->setCountLabel(lblCount2);
    // A double click takes the same path as the modify button, including its check for a current
    // row.
    for (QTableView *g : { grid1, grid2 }) {
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(g, &QTableView::doubleClicked, this, &TFrmBarckword::btnModifyClick);
    }

    grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnTrans, btnPrint },
                           PageControl1, nullptr);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmBarckword::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmBarckword::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBarckword::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBarckword::btnPrintClick);
    connect(btnTrans, &QPushButton::clicked, this,
            [this] { listcmd::popupBelow(PopupMenu1, btnTrans); });
    // The number passed here decides what is sent: 0 clears, 1 sends, 2 clears and then sends.
    connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
    connect(N3, &QAction::triggered, this, [this] { N1Click(2); });

    // Read once here and after each save; the main window refreshes nothing.
    List1->reload();
    List2->reload();
    PageControl1->setCurrentIndex(0);
}

bool TFrmBarckword::publicTab() const
{
    return PageControl1->currentIndex() == 0;
}

grid::ListScreen &TFrmBarckword::activeList() const
{
    return publicTab() ? *List1 : *List2;
}

void TFrmBarckword::saved(int kind, int id, bool added)
{
    // The list is picked by the kind in the signal, not by the active tab, so the reload fits the
    // table that was written.
    grid::ListScreen &list = kind == PublicKind ? *List1 : *List2;
    // A new row is looked for at the end of the list, while a modified one is found again by its
    // id.
    if (added)
        list.reloadToLast();
    else
        list.reload(id);
}

// One dialog can store several codes in a row. Each sends the signal, so the list behind it is
// reloaded while the dialog is still open.
void TFrmBarckword::btnAppendClick()
{
    TFrmBackwordInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    dialog.TraceKind = publicTab() ? PublicKind : PrivateKind;
    connect(&dialog, &TFrmBackwordInput::saved, this, &TFrmBarckword::saved);
    dialog.exec();
}

void TFrmBarckword::btnModifyClick()
{
    grid::ListScreen &list = activeList();
    // With no current row the key is invalid and the command does nothing, so the dialog never
    // starts without a row to modify.
    const QVariant id = list.currentKey();
    if (!list.isOpen() || !id.isValid())
        return;
    const auto value = [&list](const char *field) {
        return list.currentValue(QLatin1String(field)).toString();
    };
    // All fields must be filled before exec, since the dialog copies them into its boxes when it
    // is shown.
    TFrmBackwordInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    if (publicTab()) {
        dialog.setWindowTitle(QStringLiteral("公有追溯码录入"));
        dialog.TraceKind = PublicKind;
        // A public code has no batch column of its own: its key is the batch number as typed,
        // leading zeros included.
        dialog.BatchNoText = value("traceindex");
    } else {
        dialog.setWindowTitle(QStringLiteral("私有追溯码录入"));
        dialog.TraceKind = PrivateKind;
        dialog.PluNoText = value("pluno");
        dialog.BatchNoText = value("batchno");
    }
    dialog.CodeText = value("tracecode");
    dialog.DescText = value("tracedesc");
    connect(&dialog, &TFrmBackwordInput::saved, this, &TFrmBarckword::saved);
    dialog.exec();
}

void TFrmBarckword::btnDeleteClick()
{
    // List and table name must belong together, since the ids taken from the list are the ones
    // deleted from the table.
    if (publicTab())
        listcmd::deleteRows(m_dm, *List1, "publictraceinfo", true);
    else
        listcmd::deleteRows(m_dm, *List2, "privatetraceinfo", true);
}

void TFrmBarckword::btnPrintClick()
{
    const QString title =
            publicTab() ? QStringLiteral("公有追溯码信息") : QStringLiteral("私有追溯码信息");
    // Title and list both come from the active tab, so the heading fits the rows printed under it.
    listcmd::printList(activeList(), title, Qt::AlignLeft, false, this);
}

// Tags 1 and 2 need rows to send, so the command is told both that rows are required and whether
// the open list has any. The rows written come from a fresh query on the whole table, so the
// selection in the grid plays no part.
void TFrmBarckword::N1Click(int tag)
{
    const bool isPublic = publicTab();
    const grid::ListScreen &list = activeList();
    // Clear only (tag 0) runs on an empty list too.
    listcmd::sendRows(m_dm, this, tag != 0, list.isOpen() && list.rowCount() > 0,
                      isPublic ? 1832 : 1837, [&](const QString &file, QString *error) {
                          // The query must outlive the writer, because the row source below reads
                          // from it while the file is being written.
                          QSqlQuery RS_Down(m_dm.conn);
                          // Both kinds select the same three columns in the same order, so one
                          // writer can serve both; isPublic tells it which kind it has.
                          const QString sql = isPublic
                                  ? QStringLiteral("select traceindex, tracecode, tracedesc "
                                                   "from publictraceinfo "
                                                   "order by traceindex, tracecode")
                                  : QStringLiteral("select traceindex, tracecode, tracedesc "
                                                   "from privatetraceinfo "
                                                   "order by traceindex, tracecode");
                          // A failed read leaves before the writer is called, so a database error
                          // is not mistaken for an empty table.
                          if (!RS_Down.exec(sql))
                              return listcmd::sendReadFailed(RS_Down.lastError());
                          QueryRowSource rows(RS_Down);
                          return WriteTraceCodeFile(rows, file, isPublic, tag, error);
                      });
}
