/*
 * Lists the rows of plulist in a grid and runs commands on the current one. An import or receive
 * gets the file number from commandFile, holds m_busy through a BusyGuard, asks askEmptyFirst, and
 * then obtains a PLU text: a picked file, a scale's table or a converter's work file. These routes
 * meet in runImport, which lets ImportStandardText store the lines, opens the log window if lines
 * failed and reloads the list. The three line counters and the text in memLog carry results
 * between these steps, so their order matters.
 */
#include "products/ui/Unit_frmplulist.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "core/ui/SendStep.h"
#include "imports/ui/ImportLog.h"
#include "imports/ui/Unit_frmimportmain.h"
#include "products/convert/ConvertByScheme.h"
#include "products/convert/ForeignFiles.h"
#include "products/data/PluTextFile.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmplulistinput.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

namespace {

using msg::Caption;
using msg::InfoBox;
using msg::QuestionBox;

// The id is selected but gets no column in setColumns, so it is not among the fields listed for
// display.
const QString SelectSql = QStringLiteral("select filenr, datasource, filedesc, id from plulist");

// Turns the stored number into its label: 1 gives 导入, while an unlisted 7 is shown as "7". A null
// or non-numeric value converts to 0 and therefore reads 录入.
QString dataSourceText(const QVariant &v)
{
    switch (v.toInt()) {
    case 0:
        return QStringLiteral("录入");
    case 1:
        return QStringLiteral("导入");
    case 2:
        return QStringLiteral("回收");
    default:
        return v.toString();
    }
}

// Holds the screen's commands off while a receive or an import runs.
class BusyGuard
{
public:
    // The destructor sets the flag to false instead of restoring its earlier value, so guards must
    // not be nested: the inner one would release the screen while the outer command still runs.
    // Callers create it only after commandFile has turned down a busy screen.
    explicit BusyGuard(bool &busy) : m_busy(busy) { m_busy = true; }
    ~BusyGuard() { m_busy = false; }

private:
    bool &m_busy;
};

} // namespace

// Builds the widgets first, then the connections, and loads the list last, because openList needs
// List, RS and lblFooter to be set.
TFrmPluList::TFrmPluList(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluList"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnEditPlu = form::button(this, "btnEditPlu", QStringLiteral("编辑商品"));
    btnRecv = form::button(this, "btnRecv", QStringLiteral("回收"));
    // In a button caption a single ampersand marks a shortcut key; the doubled one is drawn as one
    // plain "&".
    btnImport = form::button(this, "btnImport", QStringLiteral("导入&& 导出"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnTrans->hide();

    grid = form::named(new QTableView(this), "grid");
    lblFooter = form::named(new QLabel(this), "lblFooter");
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setDatabaseMessage(true);
    List->setColumns(
            { { QStringLiteral("filenr"), QStringLiteral("文件编号"), true },
              { QStringLiteral("datasource"), QStringLiteral("数据来源"), true, 0, dataSourceText },
              { QStringLiteral("filedesc"), QStringLiteral("数据描述"), true } });
    List->setQuery(SelectSql, {}, QStringLiteral("filenr"));
    // A borrowed pointer to the model List works on; updateFooter reads the row count through it.
    RS = List->model();

    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "Label1", { 520, 300 });
    pnlWait = wait.panel;
    Label1 = wait.text;
    lblCurr = form::named(new QLabel(pnlWait), "lblCurr");
    // More than a display: runImport reads the log text back from this memo to fill the import log
    // window.
    memLog = form::named(new QPlainTextEdit(pnlWait), "memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wait.layout->addWidget(lblCurr);
    wait.layout->addWidget(memLog);

    PM1 = form::named(new QMenu(this), "PM1");
    auto item = [this](const char *name, const QString &caption) {
        return form::named(PM1->addAction(caption), name);
    };
    auto separator = [this](const char *name) { form::named(PM1->addSeparator(), name); };
    ImportTxt1 = item("ImportTxt1", QStringLiteral("导入标准格式文本"));
    ExportTxt1 = item("ExportTxt1", QStringLiteral("导出标准格式文本"));
    separator("N2");
    ImportTxt2 = item("ImportTxt2", QStringLiteral("导入14段SPCT格式文本(.plu)"));
    N14ET1 = item("N14ET1", QStringLiteral("导入14段传输接口格式(后面ET可选 .txt)"));
    separator("N5");
    ImportTxt3 = item("ImportTxt3", QStringLiteral("导入寺岗Top2000格式(.SCL)"));
    btnImportSpecialUserFmt1 =
            item("btnImportSpecialUserFmt1", QStringLiteral("导入鼎捷格式(.txt)"));
    separator("N1");
    N4 = item("N4", QStringLiteral("按分隔符自定义方案导入"));
    QAction *n3 = form::named(PM1->addSeparator(), "N3");
    // This separator stands directly above the two hidden Excel items, so it is hidden with them;
    // otherwise the menu would end in a loose line.
    n3->setVisible(false);
    ExportXls1 = item("ExportXls1", QStringLiteral("导出所有列到Excel...."));
    ExportXls2 = item("ExportXls2", QStringLiteral("导出基本数据列到Excel..."));
    ExportXls1->setVisible(false);
    ExportXls2->setVisible(false);

    grid::layOutListScreen(
            this,
            { btnAppend, btnModify, btnDelete, btnEditPlu, btnRecv, btnImport, btnPrint, btnTrans },
            grid, lblFooter);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPluList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPluList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPluList::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPluList::btnPrintClick);
    connect(btnEditPlu, &QPushButton::clicked, this, &TFrmPluList::btnEditPluClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmPluList::btnEditPluClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmPluList::btnRecvClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmPluList::btnImportClick);
    connect(btnTrans, &QPushButton::clicked, this, &TFrmPluList::btnTransClick);
    connect(ImportTxt1, &QAction::triggered, this, &TFrmPluList::ImportTxt1Click);
    connect(ExportTxt1, &QAction::triggered, this, &TFrmPluList::ExportTxt1Click);
    // The foreign formats of the menu.
    const struct
    {
        // Each row ties a menu item to its converter, its file filter and its two closing
        // messages. A further format needs a row here as well as its menu item, and
        // ConvertedImport does the rest.
        QAction *item;
        Converter convert;
        QString filter, okText, failText;
    } foreignFormats[] = {
        { ImportTxt2,
          [](const QString &source, const QString &plu, const QString &,
             const imports::solution::ConvertOptions &options,
             const imports::solution::LogSink &log) {
              // ConvertSpct14File takes no extra-text path, so this lambda drops that argument to
              // fit the Converter signature. It captures nothing, which is what lets it convert to
              // a plain function pointer.
              return products::convert::ConvertSpct14File(source, plu, options, log);
          },
          QStringLiteral("14段.PLU格式|*.plu"), QStringLiteral("导入14段文本格式数据成功！"),
          QStringLiteral("导入14段文本格式数据失败！") },
        { N14ET1, products::convert::ConvertTransfer14File,
          QStringLiteral("14段文本格式(ET可选)|*.txt;*.csv"),
          QStringLiteral("导入14段文本格式(ET可选)数据成功！"),
          QStringLiteral("导入14段文本格式(ET可选)数据失败！") },
        { ImportTxt3, products::convert::ConvertTop2000File, QStringLiteral("TOP2000格式|*.SCL"),
          QStringLiteral("导入寺岗Top2000文本格式(带ET)数据成功！"),
          QStringLiteral("导入寺岗Top2000文本格式(带ET)数据失败！") },
        { btnImportSpecialUserFmt1, products::convert::ConvertDigiwinFile,
          QStringLiteral("鼎捷格式|*.txt"), QStringLiteral("导入鼎捷文本格式(带ET)数据成功！"),
          QStringLiteral("导入鼎捷文本格式(带ET)数据失败！") },
    };
    // The inner lambda captures f by value, since the array is local and is gone by the time a
    // menu item is clicked.
    for (const auto &f : foreignFormats)
        connect(f.item, &QAction::triggered, this,
                [this, f] { ConvertedImport(f.convert, f.filter, f.okText, f.failText); });
    connect(N4, &QAction::triggered, this, &TFrmPluList::N4Click);
    connect(ExportXls1, &QAction::triggered, this, &TFrmPluList::ExportXlsClick);
    connect(ExportXls2, &QAction::triggered, this, &TFrmPluList::ExportXlsClick);

    openList({});
}

// Reloads the list, then recounts, so the footer shows the total of the fresh load.
void TFrmPluList::openList(const QVariant &selectId)
{
    List->open(selectId);
    updateFooter();
}

// Does nothing during a receive or an import, since runImport reopens the list at its end.
// Otherwise the current key is handed back as the record to select.
void TFrmPluList::RefreshList()
{
    if (!m_busy)
        openList(List->currentKey());
}

void TFrmPluList::updateFooter()
{
    lblFooter->setText(QStringLiteral("小计    %1").arg(RS->totalRows()));
}

// An empty string stands for "no file", whether the list is closed or has no current value;
// commandFile relies on this.
QString TFrmPluList::currentFileNr() const
{
    if (!List->isOpen())
        return {};
    const QVariant v = List->currentValue(QStringLiteral("filenr"));
    return v.isValid() ? v.toString() : QString();
}

void TFrmPluList::btnAppendClick()
{
    if (m_busy)
        return;
    TFrmPluListInput dialog(m_dm, this);
    // Connected before exec, which returns only once the dialog is closed. The list is reloaded at
    // each saved signal with the new id, even while the dialog stays open.
    connect(&dialog, &TFrmPluListInput::saved, this, [this](int id) { openList(id); });
    dialog.exec();
}

void TFrmPluList::btnModifyClick()
{
    const QVariant id = List->currentKey();
    if (m_busy || !List->isOpen() || !id.isValid())
        return;
    TFrmPluListInput dialog(m_dm, this);
    dialog.modifyCurrent(*List);
    connect(&dialog, &TFrmPluListInput::saved, this, [this](int saved) { openList(saved); });
    dialog.exec();
}

// A successful delete does not pass through openList, so the footer has to be recounted here.
void TFrmPluList::btnDeleteClick()
{
    if (m_busy)
        return;
    // Only the list row goes; the PLU records stay under the file's number.
    if (listcmd::deleteRows(m_dm, *List, "plulist", false,
                            QStringLiteral("确认要删除当前记录吗？")))
        updateFooter();
}

void TFrmPluList::btnPrintClick()
{
    if (m_busy)
        return;
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("商品数据组信息");
    grid::previewGrid(grid, settings, this);
}

// Also reached by a double click in the grid. The clicked index is not passed on, so the file
// opened is that of the current row.
void TFrmPluList::btnEditPluClick()
{
    listcmd::openFileRecords(m_dm, this, m_busy, currentFileNr(), &TFrmPluInfo::FileNrText);
}

void TFrmPluList::btnTransClick()
{
    // Hidden: only asks for the scales, as the command always did.
    choose::scales(this);
}

void TFrmPluList::ExportXlsClick()
{
    // Hidden items: they let the user pick a file and write nothing.
    const QString path =
            choose::file(this,
                         choose::FileRequest::save(QStringLiteral("文本格式|*.txt|CSV格式|*.csv"),
                                                   QStringLiteral("xls")));
    if (path.isEmpty() || !QFile::exists(path))
        return;
    if (msg::show(QStringLiteral("文件已存在，是否覆盖？"), Caption, QuestionBox) == msg::IDYES)
        QFile::remove(path);
}

void TFrmPluList::btnImportClick()
{
    if (m_busy)
        return;
    // The point (0, height) is the button's lower left corner, so the menu drops down below it.
    // popup returns at once, and the chosen item checks m_busy again through commandFile.
    PM1->popup(btnImport->mapToGlobal(QPoint(0, btnImport->height())));
}

void TFrmPluList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FrameResize();
}

void TFrmPluList::FrameResize()
{
    form::centreInParent(pnlWait);
}

// The check comes before the append. With the limit of 300 named in the header, the 301st line is
// still added to the full memo, and the 302nd empties it first and becomes its only line.
void TFrmPluList::AppendImportLog(const QString &text)
{
    if (memLog->document()->blockCount() > PluImportLog::MaxLines)
        memLog->clear();
    memLog->appendPlainText(PluImportLog::formatLine(text, QDateTime::currentDateTime()));
}

bool TFrmPluList::ExportStandardText(const QString &path, const QString &fileNrText, QString *error)
{
    // The leading :: picks the free function; without it the name would resolve to this member,
    // whose parameters differ. Text that is no number converts to file number 0.
    return ::ExportStandardText(m_dm.conn, path, fileNrText.toLongLong(), error);
}

bool TFrmPluList::ImportStandardText(const QString &path, bool emptyFirst,
                                     const QString &fileNrText)
{
    TDM::KeepAliveHold hold(m_dm);
    PluImportOptions options;
    options.emptyFirst = emptyFirst;
    // Passed as a pointer, so that a change of the flag made while the import is running can be
    // seen by it.
    options.cancel = &m_dm.CancelFlag;
    options.progress = [this](const PluImportProgress &p) {
        // A report without a status text leaves the last one standing, but messages are processed
        // either way to keep the window responding.
        if (!p.status.isEmpty())
            lblCurr->setText(p.status);
        m_dm.ProcessMessages();
    };
    // Cleared before the call, or a cancel left over from an earlier run would still be set when
    // this import starts.
    m_dm.CancelFlag = false;
    const PluImportResult result =
            ::ImportStandardText(m_dm.conn, path, fileNrText.toLongLong(), options);
    lblCurr->setText(result.status);
    // The counts are kept in members because the method returns only success or failure; runImport
    // and showImportLog read them afterwards.
    m_lastStored = result.stored;
    m_lastFailed = result.failed;
    // Failed lines on top, newest first, as they were met.
    for (const QString &line : result.memLog)
        memLog->appendPlainText(line);
    if (!result.error.isEmpty())
        memLog->appendPlainText(result.error);
    return result.ok;
}

// The common last stage of the receive and the imports. The caller must hold the BusyGuard,
// because messages are processed in here, and must have set m_sourceBadLines beforehand if lines
// were left out of the source.
bool TFrmPluList::runImport(const QString &path, bool emptyFirst, const QString &fileNrText)
{
    FrameResize();
    // What the conversion logged (lines of the source left out) stays for the import log.
    const QString converterLog = memLog->toPlainText();
    // Emptied only after its text was copied above, so that ImportStandardText appends to a blank
    // memo.
    memLog->clear();
    lblCurr->clear();
    listcmd::WaitPanelShown shown(m_dm, pnlWait);
    m_lastStored = m_lastFailed = 0;
    const bool ok = ImportStandardText(path, emptyFirst, fileNrText);
    shown.hide();
    // Lines left out by the conversion count too: with 0 failed and 2 left out the window still
    // opens. An import that fails with both counts at 0 opens none, and the caller's message is
    // the only notice.
    if (m_lastFailed + m_sourceBadLines > 0) {
        QString log = memLog->toPlainText();
        if (!converterLog.isEmpty())
            log = converterLog + u'\n' + log;
        showImportLog(log);
    }
    // Reset only after showImportLog has added it to the failed count. Left standing, it would be
    // counted again in the next import, which may have no conversion at all.
    m_sourceBadLines = 0;
    m_dm.ProcessMessages();
    List->open();
    return ok;
}

// Closes the previous window before opening the next. m_importLog is a QPointer and turns null
// when its window is destroyed, so the test is valid after the user has closed it.
void TFrmPluList::showImportLog(const QString &log)
{
    if (m_importLog)
        m_importLog->close();
    m_importLog =
            imports::ui::showImportLog(this, m_lastStored, m_lastFailed + m_sourceBadLines, log);
}

// Returns true only on an explicit yes. If the file has no records, or the query fails, no
// question is asked and the answer is false. Nothing is deleted here; the answer is only handed on
// to the import.
bool TFrmPluList::askEmptyFirst(const QString &fileNrText)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from pluinfo where filenr = ? limit 1"));
    q.addBindValue(fileNrText.toLongLong());
    if (!q.exec() || !q.next())
        return false;
    // The records are replaced inside the import's transaction, once the new data is in hand:
    // a failed or cancelled transfer or import keeps them.
    return msg::show(QStringLiteral("是否清空当前文件中所有商品信息？"), Caption, QuestionBox)
            == msg::IDYES;
}

// Call this before creating the BusyGuard: once the command's own guard has set m_busy, the result
// would be empty. A busy screen is turned down silently, a missing file with noneText.
QString TFrmPluList::commandFile(const QString &noneText)
{
    if (m_busy)
        return {};
    const QString fileNr = currentFileNr();
    if (fileNr.isEmpty())
        msg::show(noneText, Caption, InfoBox);
    return fileNr;
}

void TFrmPluList::btnRecvClick()
{
    const QString fileNr = commandFile(QStringLiteral("先选择一个待存放数据的文件！"));
    if (fileNr.isEmpty())
        return;
    const int scaleNo = choose::oneScale(this);
    // Without a usable scale number the command ends quietly, before the screen is marked busy.
    if (scaleNo <= 0)
        return;
    BusyGuard busy(m_busy);
    const bool emptyFirst = askEmptyFirst(fileNr);
    const QString file =
            listcmd::receiveToWorkFile(m_dm, scaleNo, 1207, QStringLiteral("Recv.plu"));
    // A named object lives to the end of the method, so it outlasts runImport, which still has to
    // read the received file.
    const WorkFiles remove{ file };
    if (file.isEmpty()) {
        msg::show(QStringLiteral("回收商品数据失败！"), Caption, InfoBox);
        return;
    }
    const bool ok = runImport(file, emptyFirst, fileNr);
    // The transfer itself has succeeded by now, so a failure here is reported as one of decoding,
    // unlike the message above.
    msg::show(ok ? QStringLiteral("回收商品数据成功！") : QStringLiteral("回收商品数据解码失败！"),
              Caption, InfoBox);
}

void TFrmPluList::ImportTxt1Click()
{
    const QString fileNr = commandFile(QStringLiteral("先选择一个待存放导入数据的文件！"));
    if (fileNr.isEmpty())
        return;
    BusyGuard busy(m_busy);
    const bool emptyFirst = askEmptyFirst(fileNr);
    const QString path =
            choose::file(this,
                         choose::FileRequest::open(QStringLiteral(
                                 "文本格式|*.txt;*.csv|Excel格式|*.xls|14段商品格式|*.plu|"
                                 "所有支持的格式|*.txt;*.csv;*.xls;*.plu")));
    // Cancelling the file choice leaves the records as they are, even after a yes to emptying
    // them, because emptyFirst takes effect only in the import.
    if (path.isEmpty())
        return;
    if (!QFile::exists(path)) {
        msg::show(QStringLiteral("文件不存在，请在检查后重试！"), Caption, msg::PlainBox);
        return;
    }
    // Every file is read as standard PLU text, whatever its extension.
    const bool ok = runImport(path, emptyFirst, fileNr);
    msg::show(ok ? QStringLiteral("导入标准格式文本数据成功！")
                 : QStringLiteral("导入标准格式文本数据失败！"),
              Caption, InfoBox);
}

// Runs one foreign format: choose the source, convert it into a work file, then import that file
// like standard text. The converter is given the log sink, so its lines are in memLog before
// runImport copies the memo.
void TFrmPluList::ConvertedImport(const Converter &convert, const QString &filter,
                                  const QString &okText, const QString &failText)
{
    const QString fileNr = commandFile(QStringLiteral("先选择一个待存放导入数据的文件！"));
    if (fileNr.isEmpty())
        return;
    BusyGuard busy(m_busy);
    const bool emptyFirst = askEmptyFirst(fileNr);
    const QString source = choose::file(this, choose::FileRequest::open(filter));
    if (source.isEmpty())
        return;
    if (!QFile::exists(source)) {
        msg::show(QStringLiteral("文件不存在，请在检查后重试！"), Caption, InfoBox);
        return;
    }
    const QString pluPath = m_dm.NewWorkFile(QStringLiteral(".txt"), TDM::WorkName::ImportStamp);
    // Cuts the four characters of ".txt" and puts ".Et" in their place, so "a.txt" is paired with
    // "a.Et". The 4 must follow the suffix given to NewWorkFile.
    const QString etPath = pluPath.chopped(4) + QStringLiteral(".Et");
    const WorkFiles remove{ pluPath, etPath };
    const imports::solution::ConvertResult converted =
            convert(source, pluPath, etPath, convertOptions(),
                    [this](const QString &text) { AppendImportLog(text); });
    // A foreign-format conversion counts as done when it wrote at least one PLU line.
    if (!converted.ran || converted.pluLines == 0) {
        msg::show(QStringLiteral("数据文件转换失败，请重新选择！"), Caption, InfoBox);
        return;
    }
    // Only the import's result decides the message here; the converter's count of left-out lines
    // is not taken into account, as it is in N4Click.
    const bool ok = runImport(pluPath, emptyFirst, fileNr);
    msg::show(ok ? okText : failText, Caption, InfoBox);
}

// Filled anew for each conversion, so it carries the data module's values of that moment.
imports::solution::ConvertOptions TFrmPluList::convertOptions() const
{
    imports::solution::ConvertOptions options;
    options.sheetReady = m_dm.SheetLibReady;
    options.maxColumns = m_dm.MaxImportColumns;
    return options;
}

void TFrmPluList::N4Click()
{
    const QString fileNr = commandFile(QStringLiteral("先选择一个待存放导入数据的文件！"));
    if (fileNr.isEmpty())
        return;
    BusyGuard busy(m_busy);
    const bool emptyFirst = askEmptyFirst(fileNr);
    const std::optional<TFrmImportMain::SolutionImport> chosen = TFrmImportMain::AskSolutionImport(
            m_dm.AppPath, m_dm.SheetLibReady,
            QStringLiteral("所有支持的格式|*.txt;*.csv;*.xls;*.xlsx;*.plu"), this);
    // No value means that no scheme and source were chosen; the command ends before a work file is
    // named.
    if (!chosen)
        return;
    const QString pluPath = m_dm.NewWorkFile(QStringLiteral(".txt"), TDM::WorkName::ImportStamp);
    const QString etPath = pluPath.chopped(4) + QStringLiteral(".Et");
    const WorkFiles remove{ pluPath, etPath };
    // Whatever a pass that took place wrote is imported, also an empty work file.
    const imports::solution::ConvertResult converted = products::convert::ConvertBySchemeFile(
            chosen->solution, chosen->source, pluPath, etPath, convertOptions(),
            [this](const QString &text) { AppendImportLog(text); });
    if (!converted.ran) {
        msg::show(QStringLiteral("数据文件转换失败，请重新选择！"), Caption, InfoBox);
        return;
    }
    // Must be set before runImport, which adds it to the failed count of the log window and then
    // resets it to 0.
    m_sourceBadLines = converted.badLines;
    // runImport stands first so that the import takes place even with bad lines. If 2 of 10 source
    // lines are left out and the other 8 are stored, the log counts 2 failed and the message
    // reports failure, though the 8 records stay. The test uses converted.badLines because the
    // member is already 0 again.
    const bool ok = runImport(pluPath, emptyFirst, fileNr) && converted.badLines == 0;
    msg::show(ok ? QStringLiteral("自定义方案导入数据成功！")
                 : QStringLiteral("自定义方案导入数据失败！"),
              Caption, InfoBox);
}

// Writes the current file's records as standard text. An empty path means the choice was
// cancelled, and an existing file needs a yes before the export starts.
void TFrmPluList::ExportTxt1Click()
{
    const QString fileNr = commandFile(QStringLiteral("先选择一个待导出数据的文件！"));
    if (fileNr.isEmpty())
        return;
    const QString path =
            choose::file(this,
                         choose::FileRequest::save(QStringLiteral("文本格式|*.txt|CSV格式|*.csv"),
                                                   QStringLiteral("txt")));
    if (path.isEmpty())
        return;
    if (QFile::exists(path)) {
        if (msg::show(QStringLiteral("文件已存在，是否覆盖？"), Caption, QuestionBox) != msg::IDYES)
            return;
        // The exporter replaces the file atomically, so a failed export keeps the old one.
    }
    // Filled by the exporter and shown on a second line below the failure message.
    QString error;
    if (ExportStandardText(path, fileNr, &error))
        msg::show(QStringLiteral("商品数据导出成功！"), Caption, InfoBox);
    else
        msg::show(QStringLiteral("商品数据导出失败！") + u'\n' + error, Caption, msg::ErrorBox);
}
