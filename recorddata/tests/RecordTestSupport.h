#pragma once
// Helpers of the master-data screen tests: a data module on a fresh test database, the message
// recorder, a way to work a modal dialog that a click opens, a print probe, and simulated
// scales: scale 1 on 127.0.0.1 and scale 2 on a closed port of 127.0.0.2, reached through the
// real target chooser, which writes ScaleAddress.ini into the program folder.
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

#include "core/ui/ListScreen.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtEndian>

#include <memory>

struct SimScales
{
    simscale::SimScale scale;
    bool start(QSqlDatabase db)
    {
        if (!scale.start("127.0.0.1", 0))
            return false;
        QSqlQuery q(db);
        bool ok = q.exec("delete from scaleinfo");
        ok = ok
                && q.prepare("insert into scaleinfo (scaleno, scaleip, scaletypeno, port) values "
                             "(1, '127.0.0.1', 2, ?), (2, '127.0.0.2', 2, 1)"); // 1: no listener
        q.addBindValue(scale.port());
        if (!ok || !q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
        transfer::TransferSettings s;
        s.connectTimeoutMs = 500;
        s.answerTimeoutMs = 1000;
        s.retries = 0;
        transfer::SetTransferSettings(s);
        return true;
    }
};

// What the next scale chooser showed and how it was answered.
struct ChooserSeen
{
    bool shown = false;
    bool singleMode = false;
    bool selAllShown = false;
    bool onlyOneShown = false;
};

// Answers the next scale chooser as a user does: clicks the rows of the scales `nos` (marking
// them), then confirms, or closes it with "返回" when `confirm` is false. `more` runs after the
// first confirmation while the dialog is still open (single mode refusing two scales).
inline std::shared_ptr<ChooserSeen> answerChooser(QList<int> nos, bool confirm = true,
                                                  std::function<void(TFrmSelectScale *)> more = {})
{
    auto seen = std::make_shared<ChooserSeen>();
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, nos, confirm, more] {
        auto *d = qobject_cast<TFrmSelectScale *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->singleMode = d->SingleMode;
        seen->selAllShown = d->chkSelAll->isVisibleTo(d);
        seen->onlyOneShown = d->lblOnlySelOne->isVisibleTo(d);
        grid::ListModel *m = d->listModel();
        for (int no : nos) {
            for (int r = 0; r < m->rowCount(); ++r) {
                if (m->fieldValue(r, "scaleno").toInt() == no)
                    emit d->grid1->clicked(m->index(r, 2));
            }
        }
        (confirm ? d->btnConfirm : d->btnCancel)->click();
        if (more && d->isVisible())
            more(d);
        if (d->isVisible())
            d->reject();
    });
    timer->start();
    return seen;
}
