#pragma once
// Helpers of the screen tests of every subsystem: a data module on a fresh test database, a
// message recorder, a print recorder and a way to work a modal dialog that a click opens.

#include "core/tests/DmTestSupport.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"

#include <QApplication>
#include <QDialog>
#include <QPrintPreviewDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// A data module over database `name` in a temporary program folder, published as DM.
struct DmFixture
{
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    QSqlDatabase db;

    bool open(const QString &name)
    {
        if (!dir.isValid())
            return false;
        SecretStore::setKeyFile(dir.filePath("secret.key"));
        db = testdb::createDatabase(name);
        writeFile(dir.filePath("config.ini"), dbSection(name));
        MsgRecorder quiet;
        dm = std::make_unique<TDM>(dir.path());
        if (!dm->DataModuleCreate())
            return false;
        DM = dm.get();
        return true;
    }
    ~DmFixture()
    {
        if (DM == dm.get())
            DM = nullptr;
    }
};

// Runs `work` on the next modal dialog as soon as it is shown (the click that opens it
// blocks in exec()). The dialog is closed afterwards if work left it open.
inline void onModal(std::function<void(QDialog *)> work, bool closeAfter = true)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, work, closeAfter] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(dialog);
        if (closeAfter && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// onModal for a dialog of class Dialog, handed to work as such; another dialog fails the test.
template <class Dialog>
void onModalOf(std::function<void(Dialog *)> work, bool closeAfter = true)
{
    onModal(
            [work](QDialog *d) {
                auto *dialog = qobject_cast<Dialog *>(d);
                QVERIFY(dialog);
                work(dialog);
            },
            closeAfter);
}

// Watches the next print preview of a grid: whether it opened, the grid's selection mode
// meanwhile and what it prints (the grid as HTML); the preview is then closed.
struct PreviewProbe
{
    bool shown = false;
    QAbstractItemView::SelectionMode during = QAbstractItemView::ExtendedSelection;
    QString html;
    explicit PreviewProbe(QTableView *grid)
    {
        QTimer::singleShot(0, grid, [this, grid] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            shown = preview != nullptr;
            during = grid->selectionMode();
            html = grid::gridToHtml(grid);
            if (preview)
                preview->reject();
        });
    }
};

inline QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qWarning() << sql << q.lastError().text();
    return q.value(0);
}
