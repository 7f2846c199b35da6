#include "core/ui/ListCommands.h"

#include "core/base/InputDrop.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"
#include "core/ui/SendStep.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTableView>
#include <QWidget>

namespace listcmd {

namespace {

using msg::InfoBox;
using msg::QuestionBox;

} // namespace

ScreenHold::ScreenHold(TDM &dm, QWidget *screen, bool *busy)
    : m_hold(dm),
      m_screen(screen),
      m_busy(busy),
      m_wasEnabled(screen->isEnabled())
{
    if (m_busy)
        *m_busy = true;
    screen->setEnabled(false);
}

ScreenHold::~ScreenHold()
{
    m_screen->setEnabled(m_wasEnabled);
    if (m_busy)
        *m_busy = false;
}

namespace {

// Input passes to the open panel and to a message box (or any modal window) the job itself
// opens; everything else is dropped, so that nothing the user clicked during the job runs in
// the middle of it or after it.
std::function<bool(const QObject *)> inputHoldPasses(QWidget *open)
{
    QPointer<QWidget> panel(open);
    QPointer<QWidget> modalBefore(QApplication::activeModalWidget());
    return [panel, modalBefore](const QObject *receiver) {
        // Shortcuts of actions and shortcut objects: dropped, wherever they sit.
        if (!receiver->isWidgetType())
            return false;
        const auto *widget = static_cast<const QWidget *>(receiver);
        if (panel && (widget == panel || panel->isAncestorOf(widget)))
            return true;
        const QWidget *modal = QApplication::activeModalWidget();
        return modal && modal != modalBefore && widget->window() == modal;
    };
}

} // namespace

InputHold::InputHold(TDM &dm, QWidget *open, bool *busy)
    : m_hold(dm),
      m_filter(new inputdrop::Filter(inputHoldPasses(open))),
      m_busy(busy)
{
    if (m_busy)
        *m_busy = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(m_filter);
}

InputHold::~InputHold()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(m_filter);
    delete m_filter;
    if (m_busy)
        *m_busy = false;
}

WaitPanelShown::WaitPanelShown(TDM &dm, QWidget *panel) : m_panel(panel)
{
    panel->show();
    panel->raise();
    dm.ProcessMessages();
}

WaitPanelShown::~WaitPanelShown()
{
    hide();
}

void WaitPanelShown::hide()
{
    if (m_panel)
        m_panel->hide();
    m_panel = nullptr;
}

bool deleteRows(TDM &dm, grid::ListScreen &list, form::SqlName table, bool multiSelect,
                const QString &currentQuestion)
{
    if (!list.isOpen() || list.rowCount() == 0)
        return false;
    const int currentRow = list.currentRow();
    const QVariant current = list.currentKey();
    QVariantList keys = multiSelect ? list.selectedKeys() : QVariantList();
    // A single selected row that is the current row is what "selected" means to a user too.
    const bool selection = multiSelect && !keys.isEmpty();
    if (!selection) {
        if (!current.isValid())
            return false;
        keys = { current };
    }
    // Keys first, before the question: the rows asked about are the rows deleted.
    const QString question =
            selection ? QStringLiteral("确认要删除选中的记录吗？") : currentQuestion;
    if (msg::show(question, msg::Caption, QuestionBox) != msg::IDYES)
        return false;

    QSqlDatabase db = dm.conn;
    TDM::KeepAliveHold hold(dm);
    if (!db.transaction()) {
        ShowDbError(db.lastError());
        return false;
    }
    // One statement for all the keys: a selection of a whole large list is one round trip.
    QStringList ids;
    ids.reserve(keys.size());
    for (const QVariant &key : std::as_const(keys))
        ids << QString::number(key.toLongLong());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from %1 where id = any(cast(? as bigint[]))")
                      .arg(QLatin1String(table.text)));
    q.addBindValue(QString(u'{' + ids.join(u',') + u'}'));
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        db.rollback();
        ShowDbError(error);
        return false;
    }
    if (!db.commit()) {
        // Refused at the end (a deferred check, a lost connection): nothing was deleted.
        const QSqlError error = db.lastError();
        db.rollback();
        list.reload();
        ShowDbError(error);
        return false;
    }
    if (current.isValid() && !keys.contains(current))
        list.reload(current);
    else
        list.reloadToRow(std::max(0, currentRow));
    return true;
}

grid::PrintSettings listPrintSettings(const QString &title, Qt::Alignment place)
{
    grid::PrintSettings settings;
    settings.header = title;
    settings.headerAlignment = place;
    settings.marginsMm = { 1, 1, 1, 1 };
    settings.headerFontFamily = QStringLiteral("SimSun");
    settings.headerFontPixels = 19;
    return settings;
}

void printList(grid::ListScreen &list, const QString &title, Qt::Alignment place, bool emptyToo,
               QWidget *parent)
{
    if (!emptyToo && (!list.isOpen() || list.rowCount() == 0))
        return;
    // The preview switches row and multiple selection off while it is shown.
    grid::previewGrid(list.view(), listPrintSettings(title, place), parent);
}

void popupBelow(QMenu *menu, QWidget *button)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void sendRows(TDM &dm, QWidget *screen, bool carriesData, bool listHasRows, int tableCode,
              const WriteStep &write)
{
    if (carriesData && !listHasRows)
        return;
    const QString scales = choose::scales(screen);
    if (scales.isEmpty())
        return;
    ScreenHold hold(dm, screen);
    const QString file = dm.NewWorkFile(QStringLiteral(".bin"));
    const WorkFiles remove{ file };
    const int rc = dm.RunWriter([&](QString *error) { return write(file, error); });
    if (rc == 0)
        sendstep::toScale(dm, scales, tableCode, file, 1);
}

bool checkSendSelection(bool anySelected)
{
    if (!anySelected)
        msg::show(QStringLiteral("请先选中需要下发的记录！"), msg::Caption, InfoBox);
    return anySelected;
}

void sendWithWaitPanel(TDM &dm, QWidget *screen, QWidget *waitPanel, int tableCode,
                       const WriteStep &write)
{
    const QString scales = choose::scales(screen);
    if (scales.isEmpty())
        return;
    const QString file = dm.NewWorkFile(QStringLiteral(".bin"));
    const WorkFiles remove{ file };
    WaitPanelShown shown(dm, waitPanel);
    int rc = 0;
    {
        TDM::KeepAliveHold hold(dm);
        rc = dm.RunWriter([&](QString *error) { return write(file, error); });
    }
    shown.hide();
    // A data file that could not be written completely is not sent.
    if (rc == 0)
        sendstep::toScale(dm, scales, tableCode, file, 1);
}

int sendReadFailed(const QSqlError &error)
{
    ShowDbError(error);
    return -1;
}

int waitPanelReadFailed(QWidget *waitPanel, const QSqlError &error)
{
    waitPanel->hide();
    return sendReadFailed(error);
}

QString receiveToWorkFile(TDM &dm, int scaleNo, int tableCode, const QString &fileName)
{
    QDir().mkpath(dm.AppPath + QStringLiteral("tmp"));
    const QString file = dm.AppPath + QStringLiteral("tmp/") + fileName;
    QFile::remove(file);
    if (dm.RecvFromScale(scaleNo, tableCode, 0, 0, file) == 0)
        return file;
    QFile::remove(file);
    return {};
}

void receive(TDM &dm, QWidget *screen, grid::ListScreen &list, const ReceiveJob &job)
{
    if (!list.isOpen())
        return;
    const int scaleNo = choose::oneScale(screen);
    if (scaleNo <= 0)
        return;
    QSqlQuery count(dm.conn);
    if (!count.exec(QStringLiteral("select exists (select 1 from %1)")
                            .arg(QLatin1String(job.table.text)))
        || !count.next()) {
        ShowDbError(count.lastError());
        return;
    }
    // Only asked here: the table is emptied inside the parser's transaction, after the data is
    // in hand, so a failed transfer keeps every row.
    const bool clearFirst = count.value(0).toBool()
            && msg::show(QStringLiteral("是否清空系统中现有数据？"), msg::Caption, QuestionBox)
                    == msg::IDYES;

    ScreenHold hold(dm, screen);
    const QString file = receiveToWorkFile(dm, scaleNo, job.tableCode, job.fileName);
    const WorkFiles remove{ file };
    if (file.isEmpty()) {
        list.reload();
        msg::show(job.failText, msg::Caption, InfoBox);
        return;
    }
    if (job.secret)
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const bool ok = job.parse(file, clearFirst);
    list.reload();
    msg::show(ok ? job.okText : job.decodeFailText, msg::Caption, InfoBox);
}

} // namespace listcmd
