#pragma once
// The commands the master-data list screens share: delete the selected rows, print the grid,
// send the table to scales and receive it back from one scale. Each screen composes them with
// its own table, writer, parser and messages:
//
//   listcmd::deleteRows(m_dm, *List, "tareinfo", false);
//   listcmd::sendRows(m_dm, this, List->rowCount() > 0, 1215, [&](const QString &file,
//                                                                 QString *error) { ... });
//   listcmd::ReceiveJob job{ 1215, "Recv.tare", "tareinfo", ... };
//   listcmd::receive(m_dm, this, *List, job);
//
// While a send or a receive runs, the screen is disabled (none of its commands can start
// again while the transfer keeps the window alive) and the keep-alive is held off.

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"

#include <QPointer>
#include <QString>
#include <Qt>

#include <functional>

class QMenu;
class QSqlError;
class QTableView;
class QWidget;
namespace grid {
class ListScreen;
}
namespace inputdrop {
class Filter;
}

namespace listcmd {

// Disables the screen while a transfer or a load keeps the window alive, so that none of its
// commands starts again meanwhile, and holds the keep-alive off. busy, when given, is true while
// the hold lasts.
class ScreenHold
{
public:
    ScreenHold(TDM &dm, QWidget *screen, bool *busy = nullptr);
    ~ScreenHold();
    ScreenHold(const ScreenHold &) = delete;
    ScreenHold &operator=(const ScreenHold &) = delete;

private:
    TDM::KeepAliveHold m_hold;
    QWidget *m_screen;
    bool *m_busy;
    bool m_wasEnabled;
};

// Shows a list's wait panel for a scope: raised over the list and painted before the long job
// starts, hidden on every way out of the scope (a return or an exception included). hide() takes
// it away earlier, before a message box or a transfer window, say.
class WaitPanelShown
{
public:
    WaitPanelShown(TDM &dm, QWidget *panel);
    ~WaitPanelShown();
    WaitPanelShown(const WaitPanelShown &) = delete;
    WaitPanelShown &operator=(const WaitPanelShown &) = delete;
    void hide();

private:
    QPointer<QWidget> m_panel;
};

// Holds off every other command while a long job pumps the window's messages: user input
// (mouse, keys, wheel, the close box) to every widget outside `open` (the job's progress panel
// with its stop button) is dropped rather than queued, in this window and in the main window
// alike, and the keep-alive is held off. A message box opened during the hold still takes its
// answer. busy, when given, is true while the hold lasts. Nestable.
class InputHold
{
public:
    InputHold(TDM &dm, QWidget *open, bool *busy = nullptr);
    ~InputHold();
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

private:
    TDM::KeepAliveHold m_hold;
    inputdrop::Filter *m_filter;
    bool *m_busy;
};

// Deletes the selected rows of the list (by their keys), or the current row when none is
// selected (multiSelect false: always the current row), after the matching question. All go in
// one transaction: a database that refuses any step, the commit included, keeps every row and
// is shown (ShowDbError). The list is read again and comes back to the row that was current, or
// to the row at its place when that one was deleted. Nothing happens on an empty list. True when
// rows were deleted. currentQuestion: the question about the current row, if the screen asks
// in words of its own.
bool deleteRows(TDM &dm, grid::ListScreen &list, form::SqlName table, bool multiSelect,
                const QString &currentQuestion = QStringLiteral("确认要删除当前的记录行吗？"));

// The page setup of a printed list: millimetres, 1 mm margins, the title in 宋体 at 19 pixels,
// at the left or in the centre.
grid::PrintSettings listPrintSettings(const QString &title, Qt::Alignment place);
// The print preview of a list grid with the page setup of the list screens and the title at
// the given place (left or centre). emptyToo: an empty list is printed as well.
void printList(grid::ListScreen &list, const QString &title, Qt::Alignment place, bool emptyToo,
               QWidget *parent);

// Opens a send popup just below the button's lower left corner.
void popupBelow(QMenu *menu, QWidget *button);

// A data-file writer of one send: writes the file and returns 0, or a writer's failure code.
using WriteStep = std::function<int(const QString &file, QString *error)>;

// The send of a list screen: nothing when the send carries data and the list has no rows;
// the several-scale chooser (cancelled or nothing ticked: nothing more); a work file ".bin" in
// tmp/; the writer through TDM::RunWriter; the transfer only when the writer returned 0; the
// work file removed in every case. No message of its own.
void sendRows(TDM &dm, QWidget *screen, bool carriesData, bool listHasRows, int tableCode,
              const WriteStep &write);

// For a send step that cannot read its records: shows the database error (ShowDbError) and
// returns -1, so that the send ends said rather than silently.
//   if (!q.exec()) return listcmd::sendReadFailed(q.lastError());
int sendReadFailed(const QSqlError &error);

// False, after "请先选中需要下发的记录！", when a send of the selected records finds none
// selected.
bool checkSendSelection(bool anySelected);

// The send of a record screen that reads its records while its wait panel shows: the
// several-scale chooser (cancelled or nothing ticked: nothing more); a work file ".bin" in tmp/;
// the wait panel shown over the screen and the window's messages let through once; the step
// through TDM::RunWriter with the keep-alive held off; the panel hidden; the transfer only when
// the step returned 0; the work file removed in every case. A step that cannot read its records
// returns waitPanelReadFailed.
void sendWithWaitPanel(TDM &dm, QWidget *screen, QWidget *waitPanel, int tableCode,
                       const WriteStep &write);
// For such a step that cannot read its records: hides the wait panel, shows the database error
// and returns -1.
int waitPanelReadFailed(QWidget *waitPanel, const QSqlError &error);

// Opens the records screen of a list's current data file and waits until it is closed; nothing
// while the list is busy or has no current file. fileField: the screen's member that takes the
// file number as text.
//   listcmd::openFileRecords(m_dm, this, m_busy, currentFileNr(), &TFrmPluInfo::FileNrText);
template <class Screen>
void openFileRecords(TDM &dm, QWidget *list, bool busy, const QString &fileNr,
                     QString Screen::*fileField)
{
    if (busy || fileNr.isEmpty())
        return;
    Screen screen(dm, list);
    screen.*fileField = fileNr;
    screen.exec();
}

// Receives table tableCode of one scale into the work file tmp/<fileName> (any older one removed
// first). Its path, or empty when the transfer failed (the file removed again). No message.
QString receiveToWorkFile(TDM &dm, int scaleNo, int tableCode, const QString &fileName);

// The receive of a list screen.
struct ReceiveJob
{
    int tableCode = 0;
    QString fileName; // in tmp/, e.g. "Recv.tare"
    form::SqlName table; // asked about for the clearing question
    QString failText; // the transfer failed
    QString okText;
    QString decodeFailText; // at least one line was not stored
    // Stores the received text; clearFirst empties the table inside the same transaction.
    // True when every line was stored.
    std::function<bool(const QString &path, bool clearFirst)> parse;
    // The received text holds secrets: kept private while it exists (it is removed once
    // parsed, as every received text is).
    bool secret = false;
};

// Nothing when the list is closed; the one-scale chooser (cancelled or confirmed empty:
// nothing more, nothing asked); "是否清空系统中现有数据？" when the table has rows; the transfer
// into tmp/<fileName>; on failure the file is removed and failText shown, every row kept; on
// success the parser runs with the answer, the file is removed and okText or decodeFailText is
// shown. The list is read again in both cases.
void receive(TDM &dm, QWidget *screen, grid::ListScreen &list, const ReceiveJob &job);

} // namespace listcmd
