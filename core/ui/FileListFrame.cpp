/*
 * Builds the common frame of the file lists and carries out their shared commands on the current
 * row. A subclass adds its buttons and calls setUpList in its constructor; RefreshList then reads
 * the rows through List. The current-file getters and deleteCurrentFile all depend on
 * hasCurrentFile, and deletion runs on the connection that the list is also given.
 */
#include "core/ui/FileListFrame.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

FileListFrame::FileListFrame(TDM &dm, const char *objectName, form::SqlName table, QWidget *parent)
    : QWidget(parent),
      m_dm(dm),
      m_table(table)
{
    setObjectName(QLatin1String(objectName));
    grid = form::named(new QTableView(this), "grid");
    List = new grid::ListScreen(grid, m_dm.conn, this);
    RS = List->model();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    // Has to come before layout() is asked for below; the cast there relies on the frame's layout
    // being a QBoxLayout.
    m_bar = grid::layOutListScreen(this, {}, grid, nullptr);
    m_layout = static_cast<QBoxLayout *>(layout());
    lblCount = grid::addCountFooter(m_layout, this);
    List->setCountLabel(lblCount);
}

QPushButton *FileListFrame::addButton(const char *name, const QString &caption)
{
    QPushButton *b = form::button(this, name, caption);
    // Before the stretch that keeps the row at the left.
    m_bar->insertWidget(m_bar->count() - 1, b);
    return b;
}

void FileListFrame::setUpList(const QString &select, std::vector<grid::Column> columns)
{
    List->setColumns(std::move(columns));
    List->setQuery(select, {}, QStringLiteral("filenr"));
}

void FileListFrame::RefreshList()
{
    List->resetOrder();
    // A read that fails leaves the list closed and marked as failed, not as a list of no files.
    List->reload();
    lblCount->setText(List->readFailed() ? QStringLiteral("读取失败")
                                         : QString::number(List->isOpen() ? List->rowCount() : 0));
}

bool FileListFrame::hasCurrentFile() const
{
    return List->isOpen() && List->rowCount() > 0 && List->currentKey().isValid();
}

QVariant FileListFrame::currentId() const
{
    return hasCurrentFile() ? List->currentKey() : QVariant();
}

qint64 FileListFrame::currentFileNr() const
{
    return hasCurrentFile() ? List->currentValue(QStringLiteral("filenr")).toLongLong() : 0;
}

QVariant FileListFrame::currentValue(const QString &field) const
{
    return hasCurrentFile() ? List->currentValue(field) : QVariant();
}

QString FileListFrame::dataSourceText(const QVariant &value)
{
    if (value.isNull())
        return {};
    bool number = false;
    switch (value.toInt(&number)) {
    // toInt() also returns 0 for text that is no number, so the flag tells a stored 0 from, say,
    // "abc", which is shown as it is.
    case 0:
        return number ? QStringLiteral("录入") : value.toString();
    case 1:
        return QStringLiteral("导入");
    case 2:
        return QStringLiteral("回收");
    default:
        return value.toString();
    }
}

grid::Column FileListFrame::fileNrColumn()
{
    return { QStringLiteral("filenr"), QStringLiteral("文件编号"), true };
}

grid::Column FileListFrame::dataSourceColumn()
{
    return { QStringLiteral("datasource"), QStringLiteral("数据来源"), true, 0, dataSourceText };
}

grid::Column FileListFrame::fileDescColumn()
{
    return { QStringLiteral("filedesc"), QStringLiteral("数据描述"), true };
}

bool FileListFrame::deleteCurrentFile(const QString &question, const Dependents &dependents)
{
    if (!hasCurrentFile())
        return false;
    // Taken before the question, so the answer applies to the file that was current when it was
    // asked.
    const QVariant id = List->currentKey();
    const qint64 fileNr = currentFileNr();
    const int row = List->currentRow();
    if (msg::show(question, msg::Caption, msg::QuestionBox) != msg::IDYES)
        return false;

    QSqlDatabase db = m_dm.conn;
    // Declared before the transaction starts and alive until the function returns, so it spans
    // commit, rollback and the reload.
    TDM::KeepAliveHold hold(m_dm);
    if (!db.transaction()) {
        ShowDbError(db.lastError());
        return false;
    }
    QSqlError error;
    // Without dependents this step counts as done; when it fails, the file's own row is not
    // touched.
    bool ok = !dependents || dependents(db, fileNr, &error);
    if (ok) {
        QSqlQuery q(db);
        // A table name cannot be a bound value, so it is put into the text; the id is bound.
        q.prepare(QStringLiteral("delete from %1 where id = ?").arg(QLatin1String(m_table.text)));
        q.addBindValue(id);
        ok = q.exec();
        if (!ok)
            error = q.lastError();
    }
    // The commit is tried only when the deletes succeeded. Its error is fetched before rollback(),
    // which could replace db.lastError().
    if (!ok || !db.commit()) {
        if (ok)
            error = db.lastError();
        db.rollback();
        ShowDbError(error);
        return false;
    }
    List->reloadToRow(row);
    return true;
}

QFrame *FileListFrame::addLargeWaitPanel()
{
    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "lblWait", { 420, 80 });
    // font() gives a copy to change, so it has to be set again to take effect.
    QFont big = wait.text->font();
    big.setPointSize(16);
    big.setBold(true);
    wait.text->setFont(big);
    wait.text->setAlignment(Qt::AlignCenter);
    return wait.panel;
}

void FileListFrame::printFiles(const QString &header)
{
    listcmd::printList(*List, header, Qt::AlignHCenter, true, this);
}
