#pragma once
// The frame the data-file lists share (preset-key files, layout files, recognition data files,
// advertisement picture sets, photo folders): a button row, a read-only grid of one table's
// files selecting whole rows, the footer "小计" with the row count, title clicks sorting
// descending first, and the commands every such list has in the same form.
//
//   class TFrmPresetkeyList : public FileListFrame
//   {
//       TFrmPresetkeyList(TDM &dm, QWidget *parent)
//           : FileListFrame(dm, "FrmPresetkeyList", "presetkeylist", parent)
//       {
//           btnAppend = addButton("btnAppend", QStringLiteral("添加"));      // in row order
//           setUpList(QStringLiteral("select id, filenr, keyboardtype, datasource, filedesc"
//                                    " from presetkeylist"),
//                     { fileNrColumn(), { "keyboardtype", "键盘类型", true },
//                       dataSourceColumn(), fileDescColumn() });
//       }
//   };
//
// The select names the table's columns, "id" and "filenr" among them; the list is ordered by
// "filenr" until a title is clicked. Nothing is read before the main window calls RefreshList.

#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"

#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QSqlDatabase;
class QTableView;
class TDM;

class FileListFrame : public QWidget
{
    Q_OBJECT

public:
    // Reads the list again in file-number order, keeping the current file when it is still
    // there; a failing read leaves the grid empty and marked as failed ("读取失败" as the
    // count), without a message.
    void RefreshList();

    // The current file (a list that is closed or empty has none).
    bool hasCurrentFile() const;
    QVariant currentId() const;
    qint64 currentFileNr() const; // 0 when there is none
    QVariant currentValue(const QString &field) const;

    // "录入", "导入", "回收" for 0, 1, 2; any other value as stored.
    static QString dataSourceText(const QVariant &value);
    // The columns every file list has: "文件编号", "数据来源" (as text), "数据描述"; all sortable.
    static grid::Column fileNrColumn();
    static grid::Column dataSourceColumn();
    static grid::Column fileDescColumn();

    QTableView *grid;
    QLabel *lblCount;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

protected:
    FileListFrame(TDM &dm, const char *objectName, form::SqlName table, QWidget *parent);

    // Appends a button to the button row, in the order of the calls.
    QPushButton *addButton(const char *name, const QString &caption);
    // Columns and select (without ORDER BY) of the list; once, in the constructor.
    void setUpList(const QString &select, std::vector<grid::Column> columns);
    // The frame's layout, for a panel of its own below the grid.
    QBoxLayout *frameLayout() const { return m_layout; }

    // What hangs on a file (its keys, its records), removed before the file's row: false with
    // *error when a statement failed.
    using Dependents = std::function<bool(QSqlDatabase db, qint64 fileNr, QSqlError *error)>;
    // Asks question (Yes and No) and deletes the current file's row, its dependents first,
    // inside one transaction, so either both go or nothing does. Only the current row, however
    // many are selected. The list is read again and stays at the row's place. False when
    // nothing was deleted (no current file, No, or a database error, which has been shown).
    bool deleteCurrentFile(const QString &question, const Dependents &dependents = {});

    // The panel shown over the grid while received data is stored: pnlWait, 420 x 80, with
    // lblWait "数据解析导入中,请稍候..." in large bold letters in its middle; hidden. Keep it in
    // the middle with form::centreInParent from resizeEvent.
    QFrame *addLargeWaitPanel();

    // The print preview of the list with the page header (centred), empty lists too.
    void printFiles(const QString &header);

    TDM &m_dm;

private:
    form::SqlName m_table;
    QBoxLayout *m_bar;
    QBoxLayout *m_layout;
};
