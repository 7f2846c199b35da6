/*
 * Lists the extracttext rows of one file number in a grid and runs the commands on them. The
 * caller sets FileNr before showing; each show event then runs FormShow, which binds that number
 * to the list's query and opens it. Adding and modifying go through TFrmETInfoInput, which writes
 * the row itself and reports it by its saved signal, on which the list reloads. Sending reads the
 * rows with a query of its own, so its order does not follow the sorting chosen in the grid.
 */
#include "recorddata/ui/Unit_frmetinfo.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFind.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "core/ui/Unit_frmcolumnselect.h"
#include "recorddata/ui/Unit_frmetinfoinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QTableView>

namespace {
// Index k is the title of column ettext(k + 1), so the order here must follow the columns. The
// strings are read as UTF-8 by the constructor.
const char *const TextTitles[] = { "第一段文本", "第二段文本", "第三段文本", "第四段文本",
                                   "第五段文本", "第六段文本", "第七段文本", "第八段文本" };
}

// Builds the widgets and the column set only. No record is read here, since FileNr is not known
// until the caller has set it after construction.
TFrmETInfo::TFrmETInfo(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmETInfo"));
    setWindowTitle(QStringLiteral("附加信息"));
    form::fillWorkArea(this);
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnSelColumn = form::button(this, "btnSelColumn", QStringLiteral("列选"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    // A push button in a QDialog is auto-default unless told otherwise, which lets Enter press it.
    // This takes the add button out of that choice.
    btnAppend->setAutoDefault(false);

    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    N1 = form::named(PopupMenu1->addAction(QStringLiteral("仅清空")), "N1");
    N2 = form::named(PopupMenu1->addAction(QStringLiteral("仅下发")), "N2");
    N3 = form::named(PopupMenu1->addAction(QStringLiteral("清空 并 下发")), "N3");
    connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
    connect(N3, &QAction::triggered, this, [this] { N1Click(2); });

    grid = form::named(new QTableView(this), "grid");
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Before "::" the name grid means the namespace, while the argument is the table view member
    // of the same name.
    List = new grid::ListScreen(grid, m_dm.conn, this);
    std::vector<grid::Column> columns{ { QStringLiteral("etnr"), QStringLiteral("附加信息号"),
                                         true } };
    // k = 0 gives ettext1 with the first title, k = 7 gives ettext8 with the last.
    for (int k = 0; k < 8; ++k)
        columns.push_back(
                { QStringLiteral("ettext%1").arg(k + 1), QString::fromUtf8(TextTitles[k]), true });
    List->setColumns(std::move(columns));
    RS = List->model();

    pnlWait = form::waitPanel(this, "pnlWait", "lblWait", { 300, 60 },
                              QStringLiteral("数据预处理中,请稍候..."))
                      .panel;

    lblCount = grid::layOutListScreen(
            this,
            { btnAppend, btnModify, btnDelete, btnSelColumn, btnDown, btnPrint,
              form::label(this, "lblHint1", QStringLiteral("点击表格标题栏，可进行排序！")),
              form::label(this, "lblHint2", QStringLiteral("点选表格，按Ctrl+F可打开查找对话框")) },
            List);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmETInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmETInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmETInfo::btnDeleteClick);
    connect(btnSelColumn, &QPushButton::clicked, this, &TFrmETInfo::btnSelColumnClick);
    // The button only opens the menu; the sending starts from its three actions, which pass the
    // mode to N1Click.
    connect(btnDown, &QPushButton::clicked, this,
            [this] { listcmd::popupBelow(PopupMenu1, btnDown); });
    connect(btnPrint, &QPushButton::clicked, this, &TFrmETInfo::btnPrintClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmETInfo::btnModifyClick);
    // The shortcut works only while the grid or a child of it has the focus, so Ctrl+F elsewhere
    // in the dialog does not open the search.
    auto *find = new QShortcut(QKeySequence::Find, grid);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { grid::findInGrid(grid, this); });
}

// The name is appended directly, so ConfigPath has to end with its separator. FormShow and
// btnSelColumnClick both take the path from here.
QString TFrmETInfo::columnFile() const
{
    return m_dm.ConfigPath + QStringLiteral("ColumnSelect.ini");
}

// Loading belongs here and not in the constructor because FileNr is set between the two. Every
// further show event runs the query again.
void TFrmETInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmETInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The wait panel is not among the widgets given to the layout, so its place is worked out anew
    // at each resize.
    form::centreInParent(pnlWait);
}

// The query must be set before the list is opened. FileNr text that is not a number converts to 0,
// and the query then looks for filenr 0. The id is selected although it has no grid column, and it
// also orders rows that share one etnr.
void TFrmETInfo::FormShow()
{
    // The records of this file only; a title click orders them by its column in the database.
    List->setQuery(QStringLiteral("select etnr, ettext1, ettext2, ettext3, ettext4, ettext5, "
                                  "ettext6, ettext7, ettext8, id from extracttext "
                                  "where filenr = :filenr"),
                   { { QStringLiteral(":filenr"), FileNr.toLongLong() } },
                   QStringLiteral("etnr, id"));
    List->open();
    form::centreInParent(pnlWait);
    ApplyColumnSelection(grid, columnFile(), QStringLiteral("ExtractTextGrid"));
}

// The entry dialog stays open after each insert and emits saved every time, so the list can reload
// several times within one exec.
void TFrmETInfo::btnAppendClick()
{
    TFrmETInfoInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    dialog.FileNr = FileNr;
    connect(&dialog, &TFrmETInfoInput::saved, this, [this](int, bool) { List->reloadToLast(); });
    dialog.exec();
}

// Does nothing without an open list, a row or a valid key. The mode, id and file number are set
// before exec because the dialog reads them when it is shown and when it saves. The texts come
// from the grid's current row, not from a new read of the table.
void TFrmETInfo::btnModifyClick()
{
    const QVariant id = List->currentKey();
    if (!List->isOpen() || List->rowCount() == 0 || !id.isValid())
        return;
    TFrmETInfoInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    dialog.FileNr = FileNr;
    QStringList texts;
    for (int k = 1; k <= 8; ++k)
        texts << List->currentValue(QStringLiteral("ettext%1").arg(k)).toString();
    dialog.FillRecord(List->currentValue(QStringLiteral("etnr")).toInt(), texts);
    // The current row is asked for when saved arrives, not when the connection is made.
    connect(&dialog, &TFrmETInfoInput::saved, this,
            [this](int, bool) { List->reloadToRow(List->currentRow()); });
    dialog.exec();
}

void TFrmETInfo::btnDeleteClick()
{
    listcmd::deleteRows(m_dm, *List, "extracttext", true);
}

// File and section must be the same as those FormShow gives to ApplyColumnSelection, or the
// chooser and the form would work on different stored choices.
void TFrmETInfo::btnSelColumnClick()
{
    TFrmColumnSelect chooser(this);
    chooser.ColumnFile = columnFile();
    chooser.GridSection = QStringLiteral("ExtractTextGrid");
    chooser.TargetGrid = grid;
    chooser.exec();
}

// FileNr is used as text here: file 12 gives the title "附加信息_12".
void TFrmETInfo::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("附加信息_") + FileNr, Qt::AlignLeft, true, this);
}

// Hands sendRows a function that writes the records to the file it is given. "mode != 0" sets the
// two modes that carry records apart from the one that only clears, and the next argument tells
// whether the list has rows at all.
void TFrmETInfo::N1Click(int mode)
{
    listcmd::sendRows(m_dm, this, mode != 0, List->isOpen() && List->rowCount() > 0, 1209,
                      [this, mode](const QString &file, QString *error) {
                          // Declared first, so it lives until the function returns, through the
                          // query and the writing, whichever way they end.
                          const listcmd::WaitPanelShown shown(m_dm, pnlWait);
                          QSqlQuery RS_Down(m_dm.conn);
                          RS_Down.prepare(QStringLiteral(
                                  "select etnr, ettext1, ettext2, ettext3, ettext4, ettext5, "
                                  "ettext6, ettext7, ettext8 from extracttext where filenr = ? "
                                  "order by etnr, id"));
                          // The nine selected fields are the number and the eight texts; the id
                          // serves only the order, which keeps records of one number in a fixed
                          // sequence.
                          RS_Down.addBindValue(FileNr.toLongLong());
                          // Stays -1 when the query fails; otherwise the writer's result is
                          // returned.
                          int rc = -1;
                          if (RS_Down.exec()) {
                              QueryRowSource rows(RS_Down);
                              rc = WriteExtraTextFile(rows, file, mode, error);
                          }
                          return rc;
                      });
}
