#pragma once
// Simulated scales for the screen tests of every subsystem: scale 1 on 127.0.0.1 and scale 2 on a closed port of
// 127.0.0.2, registered in scaleinfo. The screens reach them through the real target chooser,
// which writes ScaleAddress.ini into the program folder, where the transfer layer reads it.

#include "core/tests/ScreenTestSupport.h"

#include "core/ui/ListScreen.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtEndian>

#include <memory>

struct SimScales
{
    transfer::sim::SimScale scale;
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
        transfer::link::TransferSettings s;
        s.connectTimeoutMs = 500;
        s.answerTimeoutMs = 1000;
        s.retries = 0;
        transfer::link::SetTransferSettings(s);
        return true;
    }
    // PLU numbers the scale holds, in its key order.
    QList<int> pluNumbers() const
    {
        QList<int> list;
        for (const auto &r : scale.records(1207))
            list << qFromLittleEndian<qint32>(r.data());
        return list;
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

// Answers the next scale chooser with the scales nos and clicks button, which opens it; the
// milliseconds until the click returned (the whole exchange with the scales).
inline qint64 timedChosenClick(QAbstractButton *button, QList<int> nos)
{
    QElapsedTimer clock;
    clock.start();
    answerChooser(std::move(nos));
    button->click();
    return clock.elapsed();
}
