/*
 * Collects the time range, scale and kind of lines for a transaction search. Showing the dialog
 * sets both dates to today; the search button checks the scale number, puts the dates in order and
 * fills Condition, and only then accepts. A failed check or a cancel leaves Condition as it was.
 */
#include "recorddata/ui/Unit_frmflowinfosearch.h"

#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {
// One value for all dialogs of the process. A default QDate is invalid, which stands for "use the
// real date".
QDate &fixedToday()
{
    static QDate d;
    return d;
}
} // namespace

QString flowNoteText()
{
    return QStringLiteral("需在秤上也配置好流水及上传服务器IP及端口等信息，并同时在服务器上配置好流"
                          "水接收服务器程序，"
                          "并在防火墙中配置相应端口允许数据通过。");
}

TFrmFlowInfoSearch::TFrmFlowInfoSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFlowInfoSearch"));
    setWindowTitle(QStringLiteral("流水查询"));
    dtSt = form::named(new QDateEdit(this), "dtSt");
    dtTo = form::named(new QDateEdit(this), "dtTo");
    stTime = form::named(new QTimeEdit(QTime(13, 48, 46), this), "stTime");
    toTime = form::named(new QTimeEdit(QTime(23, 59, 59), this), "toTime");
    for (QDateEdit *d : { dtSt, dtTo }) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : { stTime, toTime })
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    chkScale = form::check(this, "chkScale", QStringLiteral("指定秤号"));
    edtScaleNo = form::edit(this, "edtScaleNo", 3);
    rb01 = form::named(new QRadioButton(QStringLiteral("查询明细及小计"), this), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("仅查明细"), this), "rb02");
    rb03 = form::named(new QRadioButton(QStringLiteral("仅查小计"), this), "rb03");
    rb01->setChecked(true);
    btnSearch = form::button(this, "btnSearch", QStringLiteral("查询"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消"));
    auto *note = form::blueNote(this, "lblNote", flowNoteText());
    note->setWordWrap(true);

    auto *start = new QHBoxLayout;
    start->addWidget(dtSt);
    start->addWidget(stTime);
    auto *end = new QHBoxLayout;
    end->addWidget(dtTo);
    end->addWidget(toTime);
    auto *scale = new QHBoxLayout;
    scale->addWidget(chkScale);
    scale->addWidget(edtScaleNo);
    auto *kinds = new QHBoxLayout;
    for (QRadioButton *rb : { rb01, rb02, rb03 })
        kinds->addWidget(rb);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("起始时间"), start);
    fields->addRow(QStringLiteral("结束时间"), end);
    fields->addRow(scale);
    fields->addRow(kinds);
    fields->addRow(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(btnSearch, &QPushButton::clicked, this, &TFrmFlowInfoSearch::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmFlowInfoSearch::SetToday(const QDate &day)
{
    fixedToday() = day;
}

void TFrmFlowInfoSearch::showEvent(QShowEvent *event)
{
    // The dates are set at showing and not in the constructor, so a dialog shown again starts from
    // today, while the times keep what was entered.
    QDialog::showEvent(event);
    const QDate today = fixedToday().isValid() ? fixedToday() : QDate::currentDate();
    dtSt->setDate(today);
    dtTo->setDate(today);
}

void TFrmFlowInfoSearch::btnSearchClick()
{
    // 0 means "no particular scale". It can't clash with a typed number, as the check accepts 1 to
    // 255 only, and it stays when the box is not ticked because && then skips the check.
    int scaleNo = 0;
    if (chkScale->isChecked()
        && !CheckIntEdit(edtScaleNo, false, scaleNo, 1, 255, QStringLiteral("秤号")))
        return;
    // Only the dates change places; each time stays at its end. From 10 May 08:00 to 3 May 20:00
    // becomes 3 May 08:00 to 10 May 20:00.
    if (dtSt->date() > dtTo->date()) {
        const QDate st = dtSt->date();
        dtSt->setDate(dtTo->date());
        dtTo->setDate(st);
    }
    const QTime st = stTime->time();
    const QTime to = toTime->time();
    // Rebuilt from hour, minute and second, so both limits are whole seconds.
    Condition.from = QDateTime(dtSt->date(), QTime(st.hour(), st.minute(), st.second()));
    Condition.to = QDateTime(dtTo->date(), QTime(to.hour(), to.minute(), to.second()));
    Condition.scaleNo = scaleNo;
    // rb01 needs no test: the three buttons share a parent and exclude each other, so All is what
    // remains.
    Condition.kind = rb02->isChecked() ? recorddata::data::FlowCondition::DetailOnly
            : rb03->isChecked()        ? recorddata::data::FlowCondition::SubtotalOnly
                                       : recorddata::data::FlowCondition::All;
    // Comes last because the caller reads Condition as soon as exec returns Accepted.
    accept();
}
