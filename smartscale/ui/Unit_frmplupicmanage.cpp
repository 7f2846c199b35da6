/*
 * Runs the dialog that lists one photo folder's PLUs with thumbnails and exchanges their pictures
 * with scales over FTP. The caller sets FileNr and RootDir before showing it; showEvent() then
 * calls FormShow(), which prepares the query that reopen() repeats after changes. The pictures are
 * files in RootDir, looked up while the grid paints, so a changed file needs a repaint and not a
 * new query. Long commands show pnlState, pump messages and hand &m_busy to an InputHold; handlers
 * that change data or start transfers return early while m_busy is set.
 */
#include "smartscale/ui/Unit_frmplupicmanage.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFind.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "layouts/data/LayoutFiles.h"
#include "smartscale/data/PhotoStore.h"
#include "smartscale/data/PictureExchange.h"
#include "smartscale/ui/PhotoImage.h"
#include "smartscale/ui/PictureProgress.h"
#include "smartscale/ui/Unit_frmselplupic.h"
#include "transfer/ftp/FtpAccount.h"

#include <QAction>
#include <QCache>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

using msg::InfoBox;
using msg::QuestionBox;
using msg::WarningBox;
// The folder on the scale, shared by the listing, the download and the upload, so that pictures
// are read back from where they were sent.
const QString Remote = QStringLiteral("PLUPics");

// The screen keeps its width and takes the work area's height: centred across the work area,
// its frame from the top of the work area to its bottom (a title bar and borders are left room
// for, as for the windows that fill the work area).
void fillWorkAreaHeight(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A 1920x1040 work area at 0,0 becomes 1904x1000 at 8,32. A window 947 wide then goes to x = 8
    // + (1904 - 947) / 2 = 486 and gets the full 1000 in height. setGeometry() places the client
    // area without its frame, hence the margins.
    const QRect area = screen->availableGeometry().adjusted(8, 32, -8, -8);
    const int width = std::min(window->width(), area.width());
    window->setGeometry(area.x() + (area.width() - width) / 2, area.y(), width, area.height());
}

// The photo column: the PLU's photo file drawn over the cell, decoded at the cell's size. The
// decoded thumbnails are kept by path, size and time of change, so a repaint reads a file again
// only when it has changed.
class PhotoDelegate : public QStyledItemDelegate
{
public:
    // Thumbnails are inserted at QCache's default cost of 1, so 400 is the number of them kept
    // before the least recently used are dropped.
    PhotoDelegate(const QString *dir, grid::ListScreen *list, QObject *parent)
        : QStyledItemDelegate(parent),
          m_dir(dir),
          m_list(list),
          m_cache(400)
    {
    }

    // Draws the picture alone: the base class is not called, so the file name held in the cell
    // does not appear. A null image from photo(), whatever its reason, is replaced by the "no
    // picture" image, and either one is scaled to the cell less one pixel on each side.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect r = option.rect.adjusted(1, 1, -1, -1);
        const QImage image = photo(index.row(), r.size());
        painter->drawImage(r, image.isNull() ? m_noPic : image);
    }

private:
    // Looks in the directory at each call, so a file added or removed since the last repaint is
    // noticed; the cache saves the decoding, not the lookup. A null result means there is nothing
    // to draw.
    QImage photo(int row, QSize size) const
    {
        if (m_dir->isEmpty())
            return {};
        const qint64 pluNr = m_list->model()->fieldValue(row, QStringLiteral("plunr")).toLongLong();
        const QString name = smartscale::data::FindPhoto(*m_dir, pluNr);
        if (name.isEmpty())
            return {};
        QString path = QDir(*m_dir).filePath(name);
        QString key = cacheKey(path, size);
        // Tried before FixExtension(), so a cached thumbnail skips both that step and the
        // decoding.
        if (const QImage *hit = m_cache.object(key))
            return *hit;
        // A picture of the other format under this name gets the other extension.
        const QString fixed = smartscale::ui::FixExtension(path);
        // The key contains the path, so it is made again after a change of name. Stored under the
        // old path, the thumbnail would be missed by the next paint, which finds the new name.
        if (fixed != path) {
            path = fixed;
            key = cacheKey(path, size);
        }
        const QImage image = smartscale::ui::LoadFitted(path, size);
        // The cache owns the heap copy and may delete it at a later insert, so the caller gets the
        // local image, which shares the same pixels. A null image is stored as well, so a file
        // that cannot be loaded is not tried again until it changes.
        m_cache.insert(key, new QImage(image));
        return image;
    }

    // Joins what decides the thumbnail, as in "D:/pics/12.jpg|20480|1700000000000|98x78" for a
    // file of 20480 bytes drawn at 98 by 78. A rewritten photo changes the size or the time, a
    // resized column the last part, and the old entry no longer matches.
    static QString cacheKey(const QString &path, QSize size)
    {
        const QFileInfo info(path);
        return path + u'|' + QString::number(info.size()) + u'|'
                + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|'
                + QString::number(size.width()) + u'x' + QString::number(size.height());
    }

    // Points at the dialog's RootDir, so a newly chosen directory counts from the next repaint
    // without a new delegate.
    const QString *m_dir;
    grid::ListScreen *m_list;
    // Mutable because paint() is const and still has to store thumbnails.
    mutable QCache<QString, QImage> m_cache;
    QImage m_noPic = smartscale::ui::NoPicture();
};

// Formats the price column with two decimals: 3.5 gives "3.50", a null value "0.00".
QString money(const QVariant &v)
{
    return QString::number(v.toDouble(), 'f', 2);
}

} // namespace

// Builds the widgets and connects them last, so filling them here reaches no handler. No query
// runs yet, because the caller sets FileNr and RootDir afterwards; FormShow() does that part.
TFrmPluPicManage::TFrmPluPicManage(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluPicManage"));
    setWindowTitle(QStringLiteral("智能秤商品图片管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品数据文件"), this));
    cboFileList = form::combo(this, "cboFileList");
    cboFileList->setEditable(true);
    cboFileList->setMinimumWidth(200);
    top->addWidget(cboFileList);
    top->addWidget(new QLabel(QStringLiteral("图片存放目录"), this));
    edtPicDir = form::named(new QLineEdit(this), "edtPicDir");
    edtPicDir->setReadOnly(true);
    top->addWidget(edtPicDir, 1);
    btnSelPicDir = form::button(this, "btnSelPicDir", QStringLiteral("..."));
    top->addWidget(btnSelPicDir);
    btnReadFromScale = form::button(this, "btnReadFromScale", QStringLiteral("读取秤内图片"));
    btnSendToScale = form::button(this, "btnSendToScale", QStringLiteral("下传图片到秤"));
    btnAutoMatchPic = form::button(this, "btnAutoMatchPic", QStringLiteral("智能配图"));
    btnSearch = form::button(this, "btnSearch", QStringLiteral("查找"));
    btnRefresh = form::button(this, "btnRefresh", QStringLiteral("刷新"));
    QLabel *hint = new QLabel(QStringLiteral("点击表格标题栏，可进行排序！"), this);
    hint->setStyleSheet(QStringLiteral("color: blue"));

    pmSend = form::named(new QMenu(this), "pmSend");
    btnDownSel = form::named(pmSend->addAction(QStringLiteral("下发选中")), "btnDownSel");
    btnDownSel->setData(1);
    btnDownAll = form::named(pmSend->addAction(QStringLiteral("下发全部")), "btnDownAll");
    btnDownAll->setData(0);

    grid = form::named(new QTableView(this), "grid");
    List = new grid::ListScreen(grid, m_dm.conn, this);
    // The field names must match those selected in FormShow(): the handlers read plunr and name1
    // by name, and the photo delegate is attached to the filename column.
    List->setColumns({ { QStringLiteral("id"), QStringLiteral("ID"), false, 1, {}, true },
                       { QStringLiteral("plunr"), QStringLiteral("商品编号"), true },
                       { QStringLiteral("name1"), QStringLiteral("品名"), true },
                       { QStringLiteral("class1"), QStringLiteral("大类"), true },
                       { QStringLiteral("class2"), QStringLiteral("子类"), true },
                       { QStringLiteral("unitprice1"), QStringLiteral("单价"), true, 0, money },
                       { QStringLiteral("filename"), QStringLiteral("图片"), true } });
    // Several rows can be marked at once, for the command that sends the selected ones.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->verticalHeader()->setDefaultSectionSize(80);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Has to come before the file and directory row is inserted, since the cast below relies on
    // the dialog having a box layout by then.
    lblCount = grid::layOutListScreen(
            this,
            { btnReadFromScale, btnSendToScale, btnAutoMatchPic, btnSearch, btnRefresh, hint },
            List);
    // The file and the picture folder stand above the command row.
    static_cast<QBoxLayout *>(layout())->insertLayout(0, top);
    // Stands in no layout: it floats over the other widgets, and showState() places it by hand.
    pnlState = new PictureProgress(m_dm, this);
    pnlState->resize(520, 320);
    form::resizeWithinScreen(this, QSize(947, 530));

    connect(cboFileList, &QComboBox::currentTextChanged, this,
            &TFrmPluPicManage::cboFileListChange);
    connect(btnSelPicDir, &QPushButton::clicked, this, &TFrmPluPicManage::btnSelPicDirClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmPluPicManage::btnRefreshClick);
    connect(btnSearch, &QPushButton::clicked, this, &TFrmPluPicManage::btnSearchClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmPluPicManage::gridDblClick);
    connect(btnAutoMatchPic, &QPushButton::clicked, this, &TFrmPluPicManage::btnAutoMatchPicClick);
    connect(btnReadFromScale, &QPushButton::clicked, this,
            &TFrmPluPicManage::btnReadFromScaleClick);
    connect(btnSendToScale, &QPushButton::clicked, this, &TFrmPluPicManage::btnSendToScaleClick);
    // Both menu entries share one handler; the flag tells the selected rows from the whole
    // directory.
    connect(btnDownSel, &QAction::triggered, this, [this] { btnDownSelClick(true); });
    connect(btnDownAll, &QAction::triggered, this, [this] { btnDownSelClick(false); });
}

// Text that is empty or not a number gives 0, which then goes to the queries as the folder number.
qint64 TFrmPluPicManage::folderNr() const
{
    return FileNr.trimmed().toLongLong();
}

// The name is appended as it is, so AppPath has to end with a separator already.
QString TFrmPluPicManage::PicLibPath() const
{
    return m_dm.AppPath + QStringLiteral("PicLib/");
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Loading on those would reset the file box and the list in the middle of work.
void TFrmPluPicManage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// A list that cannot be reloaded is closed rather than left with old rows. The commands that work
// on rows test isOpen() and then do nothing.
void TFrmPluPicManage::reopen()
{
    if (!List->reload())
        List->close();
}

// The folder number is bound into the list's query here, so a FileNr changed later reaches the
// list only at the next show.
void TFrmPluPicManage::FormShow()
{
    fillWorkAreaHeight(this);
    RootDir = smartscale::data::WithSeparator(RootDir);
    edtPicDir->setText(RootDir);
    {
        // Without the block, the first addItem() on the empty box would make that entry current,
        // and cboFileListChange() could ask to import it while the dialog is still opening.
        const QSignalBlocker quiet(cboFileList);
        cboFileList->clear();
        QSqlQuery q(m_dm.conn);
        if (q.exec(QStringLiteral("select filenr, filedesc from plulist order by filenr")))
            while (q.next())
                cboFileList->addItem(q.value(0).toString() + u' ' + q.value(1).toString());
        // Undoes the choice the box makes by itself when filled, so that picking the first entry
        // later counts as a change too.
        cboFileList->setCurrentIndex(-1);
        cboFileList->setEditText(QString());
    }
    // A view does not take ownership of its delegates, so the grid is made the parent.
    grid->setItemDelegateForColumn(List->model()->columnOf(QStringLiteral("filename")),
                                   new PhotoDelegate(&RootDir, List, grid));
    List->setQuery(QStringLiteral("select id, plunr, name1, class1, class2, unitprice1, filename"
                                  " from plupicinfo where filenr = :filenr"),
                   { { QStringLiteral(":filenr"), folderNr() } }, QStringLiteral("plunr"));
    reopen();
}

// Called at each change of the text, typed or picked, so unfinished input has to pass without a
// message: text that is no number, or a number DataFileHasPlus() turns down, returns quietly. Only
// then is the user asked, and any answer but yes imports nothing.
void TFrmPluPicManage::cboFileListChange(const QString &text)
{
    if (m_busy)
        return;
    const QString number = text.trimmed().left(14).trimmed();
    if (number.isEmpty())
        return;
    // toLongLong() returns 0 on failure, so ok is what tells bad text from a real 0.
    bool ok = false;
    const qint64 pluFile = number.toLongLong(&ok);
    if (!ok || !smartscale::data::DataFileHasPlus(m_dm.conn, pluFile))
        return;
    if (msg::show(QStringLiteral("确认要导入当前选择的商品数据文件中的商品？"), msg::Caption,
                  QuestionBox)
        != msg::IDYES)
        return;
    QString error;
    // A negative result marks failure. The text is wrapped in a QSqlError because ShowDbError() is
    // given one, and the list is reloaded after either outcome.
    if (smartscale::data::ImportFolderPlus(m_dm.conn, folderNr(), pluFile, &error) < 0)
        ShowDbError(QSqlError(QString(), error, QSqlError::StatementError));
    reopen();
}

void TFrmPluPicManage::btnSelPicDirClick()
{
    if (m_busy)
        return;
    choose::FileRequest request = choose::FileRequest::folder(edtPicDir->text().trimmed());
    request.name = QStringLiteral("SelectFolder");
    const QString chosen = choose::file(this, request);
    if (chosen.isEmpty())
        return;
    // cleanPath() drops a trailing slash, so the separator is put back after it: "D:/a/../pics/"
    // becomes "D:/pics" and then "D:/pics/". The delegate sees the new value through its pointer.
    RootDir = smartscale::data::WithSeparator(QDir::cleanPath(chosen));
    edtPicDir->setText(RootDir);
    QSqlQuery q(m_dm.conn);
    // The placeholders are positional: the directory is bound first, the folder number second.
    q.prepare(QStringLiteral("update plupiclist set rootdir = ? where filenr = ?"));
    q.addBindValue(RootDir);
    q.addBindValue(folderNr());
    // The directory serves this screen either way; the user hears when the folder does not
    // keep it.
    ExecRowUpdate(q, smartscale::data::FolderNotStoredText());
    smartscale::data::RemovePngTwins(RootDir,
                                     smartscale::data::FolderPluNrs(m_dm.conn, folderNr()));
    reopen();
}

void TFrmPluPicManage::btnRefreshClick()
{
    reopen();
}

void TFrmPluPicManage::btnSearchClick()
{
    grid->setFocus();
    // The member and the namespace share the name grid; before "::" only namespaces, types and
    // templates are looked up, so the call still finds the namespace.
    grid::findInGrid(grid, this);
}

// PicDir and PluNr are set before exec(), because the dialog reads them when it is shown. Its
// result is ignored, since clearing a photo takes effect even if the dialog is then left with
// "返回". Files change here and not rows, so a repaint is enough: the cache key notices the new size
// or time.
void TFrmPluPicManage::gridDblClick()
{
    if (m_busy)
        return;
    if (!List->isOpen() || List->rowCount() == 0 || !List->currentKey().isValid())
        return;
    TFrmSelPluPic dialog(m_dm, this);
    dialog.PicDir = RootDir;
    dialog.PluNr = List->currentValue(QStringLiteral("plunr")).toLongLong();
    dialog.lblPluName->setText(List->currentValue(QStringLiteral("name1")).toString());
    dialog.exec();
    grid->viewport()->update();
}

// Centres the panel at each showing, as the dialog may have been resized: in a width of 947 the
// 520 wide panel goes to x = (947 - 520) / 2 = 213. raise() puts it above its siblings.
void TFrmPluPicManage::showState(bool on)
{
    if (on) {
        pnlState->move((width() - pnlState->width()) / 2, (height() - pnlState->height()) / 2);
        pnlState->show();
        pnlState->raise();
    } else {
        pnlState->hide();
    }
}

// The index file and the directory are checked first, so a refusal leaves the pictures and the
// panel untouched. Matching then runs inside this call and reports back through the callbacks in
// run.
void TFrmPluPicManage::btnAutoMatchPicClick()
{
    if (m_busy)
        return;
    if (!List->isOpen() || List->rowCount() == 0)
        return;
    const QString csv = PicLibPath() + QStringLiteral("metadata-classify.csv");
    if (!QFileInfo(csv).isFile()) {
        msg::show(QStringLiteral("图片配置文件不存在，请在检查后重试！"), msg::Caption, InfoBox);
        return;
    }
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly)) {
        msg::show(QStringLiteral("图片配置文件访问失败，请在检查后重试！"), msg::Caption, InfoBox);
        return;
    }
    RootDir = smartscale::data::WithSeparator(RootDir);
    if (RootDir.isEmpty() || !QFileInfo(RootDir).isDir()) {
        msg::show(QStringLiteral("图片存放目录不存在，请在检查后重试！"), msg::Caption, InfoBox);
        return;
    }
    // The index is read whole and cut up beforehand, so the gauge has its total before the
    // matching starts.
    const QList<QByteArray> pieces = smartscale::data::IndexPieces(file.readAll());
    file.close();
    QString error;
    showState(true);
    pnlState->start();
    int done = 0;
    const int total = static_cast<int>(pieces.size());
    pnlState->gauge(0, total);
    m_dm.ProcessMessages();
    const QStringList old = layouts::data::ListPictures(
            RootDir, { QStringLiteral("*.jpg"), QStringLiteral("*.png") });
    // Asked only when there are old pictures; any answer but yes keeps them.
    if (!old.isEmpty()
        && msg::show(QStringLiteral("是否需要清空当前目前中已有图片？"), msg::Caption, QuestionBox)
                == msg::IDYES) {
        pnlState->log(QStringLiteral("图片目录中旧图片清理中,请稍等..."));
        QDir dir(RootDir);
        for (auto it = old.crbegin(); it != old.crend(); ++it)
            dir.remove(*it);
    }
    // Kept in an optional so that reset() can end it before the list is reloaded and a message
    // appears, instead of at the end of the method.
    std::optional<listcmd::InputHold> hold(std::in_place, m_dm, pnlState, &m_busy);
    m_dm.ProcessMessages();
    pnlState->log(QStringLiteral("系统配图中,请稍等..."));
    smartscale::data::MatchRun run;
    run.db = m_dm.conn;
    run.folderNr = folderNr();
    run.photoDir = RootDir;
    run.picLib = PicLibPath();
    run.stop = [this] { return pnlState->stopRequested(); };
    // Besides moving the gauge, this pumps messages, which gives a click on the panel the chance
    // to become the stop request that run.stop reports.
    run.lineDone = [&] {
        pnlState->gauge(++done, total);
        m_dm.ProcessMessages();
    };
    const bool ok = smartscale::data::AutoMatch(run, pieces, &error);
    hold.reset();
    showState(false);
    reopen();
    if (!ok)
        msg::show(QStringLiteral("智能配图失败，原有图片和配图结果未改变！\n") + error,
                  msg::Caption, msg::WarningBox);
}

// The common gate of both transfers: it tells the user what is wrong with the directory before a
// scale is chosen or contacted.
bool TFrmPluPicManage::directoryReady()
{
    if (RootDir.isEmpty()) {
        msg::show(QStringLiteral("还没有指定图片本地存放目录，请在指定后重试！"), msg::Caption,
                  WarningBox);
        return false;
    }
    if (!QFileInfo(RootDir).isDir()) {
        msg::show(QStringLiteral("当前指定的图片本地存放目录不存在，请在检查后重试！"),
                  msg::Caption, WarningBox);
        return false;
    }
    return true;
}

void TFrmPluPicManage::btnReadFromScaleClick()
{
    if (m_busy)
        return;
    if (!directoryReady())
        return;
    // Nothing ticked in the single-scale chooser counts as a cancel.
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    const QStringList addresses =
            smartscale::data::ScaleAddresses(m_dm.conn, QString::number(scaleNo));
    if (addresses.isEmpty())
        return;
    // Pictures are read from one scale, so only the first address found for it is used.
    const transfer::ftp::FtpAccount account = m_dm.SmartScaleFtpAccount(addresses.first());
    showState(true);
    pnlState->start();
    std::optional<listcmd::InputHold> hold(std::in_place, m_dm, pnlState, &m_busy);
    m_dm.ProcessMessages();
    pnlState->log(QStringLiteral("准备读取图片文件列表..."));
    QStringList names;
    // Fills names with the jpg and png files on the scale; the download below fetches exactly that
    // list into RootDir.
    if (!m_dm.FtpListDir(account, Remote, names, QStringLiteral("*.jpg"),
                         QStringLiteral("*.png"))) {
        // Input is released and the panel hidden before the message, as the early return would
        // otherwise leave the panel showing.
        hold.reset();
        showState(false);
        msg::show(QStringLiteral("图片文件列表读取失败,请在检查后重试！！"), msg::Caption,
                  WarningBox);
        return;
    }
    pnlState->log(QStringLiteral("读取图片文件列表成功,共%1个文件.").arg(names.size()));
    pnlState->log(QStringLiteral("开始读取图片,请稍候..."));
    if (!m_dm.FtpGetFiles(account, Remote, names, RootDir,
                          [this](int done, int total) { pnlState->gauge(done, total); })) {
        hold.reset();
        showState(false);
        msg::show(QStringLiteral("图片文件读取失败！"), msg::Caption, WarningBox);
        return;
    }
    pnlState->log(QStringLiteral("图片文件读取完成！"));
    const QList<qint64> plus = smartscale::data::FolderPluNrs(m_dm.conn, folderNr());
    // RemovePngTwins() is given no progress callback, so the gauge can only jump: with 30 PLUs it
    // shows 0 of 30, then 30 of 30.
    pnlState->gauge(0, static_cast<int>(plus.size()));
    smartscale::data::RemovePngTwins(RootDir, plus);
    pnlState->gauge(static_cast<int>(plus.size()), static_cast<int>(plus.size()));
    reopen();
    showState(false);
}

// Only opens the menu below the button. popup() returns at once and the command runs later from
// the chosen action, so btnDownSelClick() tests m_busy and the rows again.
void TFrmPluPicManage::btnSendToScaleClick()
{
    if (m_busy)
        return;
    if (!directoryReady())
        return;
    if (List->isOpen() && List->rowCount() > 0)
        pmSend->popup(btnSendToScale->mapToGlobal(QPoint(0, btnSendToScale->height())));
}

// Relies on btnSendToScaleClick() having checked RootDir before the menu opened; it does not
// repeat that check.
void TFrmPluPicManage::btnDownSelClick(bool selected)
{
    if (m_busy)
        return;
    if (!List->isOpen() || List->rowCount() == 0)
        return;
    QList<int> rows = List->selectedRows();
    if (selected && rows.isEmpty()) {
        msg::show(QStringLiteral("请先选中需要下发图片的记录行！"), msg::Caption, WarningBox);
        return;
    }
    const QString nos = choose::scales(this).trimmed();
    if (nos.isEmpty())
        return;
    const QStringList addresses = smartscale::data::ScaleAddresses(m_dm.conn, nos);
    QStringList pictures;
    if (selected) {
        // The selection comes in no promised order, so it is sorted from the bottom row up: rows
        // 2, 7, 4 are handled as 7, 4, 2.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        QList<qint64> plus;
        for (int row : rows)
            plus << List->model()->fieldValue(row, QStringLiteral("plunr")).toLongLong();
        pictures = smartscale::data::PhotoNames(RootDir, plus);
    } else {
        // Takes the jpg and png files of the directory itself, without asking which PLUs the list
        // holds.
        pictures = layouts::data::ListPictures(
                RootDir, { QStringLiteral("*.jpg"), QStringLiteral("*.png") });
    }
    if (pictures.isEmpty()) {
        msg::show(QStringLiteral("系统中未检测到有效图片!"), msg::Caption, InfoBox);
        return;
    }
    // Must succeed before the upload, because pic.lst is sent from the same directory along with
    // the pictures it was written for.
    if (!layouts::data::WritePicList(RootDir, pictures)) {
        msg::show(smartscale::data::PicListFailedText(), msg::Caption, WarningBox);
        return;
    }
    showState(true);
    pnlState->start();
    m_dm.ProcessMessages();
    // pic.lst goes last. With 3 pictures n is 4, and n - 1 = 3 counts the pictures alone;
    // SendToScales() is given both.
    const QStringList sendList = QStringList(pictures) << QStringLiteral("pic.lst");
    const int n = static_cast<int>(sendList.size());
    QString summary;
    smartscale::data::SendEnd end = smartscale::data::SendEnd::AllTried;
    {
        // The block ends the hold before the summary is shown. The lambdas capture locals by
        // reference, so they must not be kept beyond this call.
        listcmd::InputHold hold(m_dm, pnlState, &m_busy);
        end = smartscale::data::SendToScales(
                addresses, n, n - 1,
                [&](const QString &address) {
                    return m_dm.FtpPutFiles(
                            m_dm.SmartScaleFtpAccount(address), Remote, sendList, RootDir,
                            [this](int done, int total) { pnlState->gauge(done, total); });
                },
                [this] { return pnlState->stopRequested(); },
                [this](const QString &line) { pnlState->log(line); },
                smartscale::data::PhotoTexts(), &summary,
                [&] { return smartscale::data::MissingFilesText(RootDir, sendList); });
    }
    // A stop by the user replaces whatever summary the sending wrote.
    if (end == smartscale::data::SendEnd::Stopped)
        summary = QStringLiteral("图片下发已被人为中止！");
    // Shown while the panel is still up, so its log can be read next to the result; the panel is
    // hidden afterwards.
    msg::show(summary, msg::Caption, InfoBox);
    showState(false);
}
