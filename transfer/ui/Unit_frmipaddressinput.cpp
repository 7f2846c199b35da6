/*
 * Takes in one scale or a run of scales, checks the input and stores it in the table scaleinfo.
 * btnSaveClick picks the path: saveSingle adds or updates one row, saveBatch adds a row for each
 * free address of a range. Both check the scale number, then the address, then model and port, and
 * stop at the first check that fails. NormalizeScaleIp leaves the address prefix and the last part
 * in members, which saveBatch reads afterwards. The caller must set EditMode and, for a
 * modification, EditId and the fields before the dialog is shown, because FormShow decides by the
 * mode what to clear.
 */
#include "transfer/ui/Unit_frmipaddressinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "transfer/link/ScaleRecord.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

using msg::Caption;

// The values of one scale row, as the insert and the update name them.
void bindScale(QSqlQuery &q, int scaleNo, const QString &ip, int type, int port,
               const QString &notes)
{
    q.bindValue(QStringLiteral(":no"), scaleNo);
    q.bindValue(QStringLiteral(":ip"), ip);
    q.bindValue(QStringLiteral(":type"), type);
    q.bindValue(QStringLiteral(":port"), port);
    // Never NULL: the column takes an empty text.
    q.bindValue(QStringLiteral(":notes"), notes.isEmpty() ? QStringLiteral("") : notes);
}

} // namespace

TFrmIpAddressInput::TFrmIpAddressInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmIpAddressInput"));
    setWindowTitle(QStringLiteral("秤地址信息录入"));

    rb01 = form::named(new QRadioButton(QStringLiteral("单台依次录入"), this), "rb01");
    rb01->setChecked(true);
    rb02 = form::named(new QRadioButton(QStringLiteral("多台连续IP批量录入"), this), "rb02");

    // Only digits, the point and deletions reach the address boxes.
    pnlSingle = form::named(new QWidget(this), "pnlSingle");
    edtScaleNo = form::edit(pnlSingle, "edtScaleNo", 3, "[0-9]*");
    edtScaleIP = form::edit(pnlSingle, "edtScaleIP", 15, "[0-9.]*");
    auto *single = new QFormLayout(pnlSingle);
    single->setContentsMargins(0, 0, 0, 0);
    single->addRow(QStringLiteral("秤  号"), edtScaleNo);
    single->addRow(QStringLiteral("IP地址"), edtScaleIP);

    pnlBatch = form::named(new QWidget(this), "pnlBatch");
    edtScaleNo1 = form::edit(pnlBatch, "edtScaleNo1", 3, "[0-9]*");
    edtIPA = form::edit(pnlBatch, "edtIPA", 15, "[0-9.]*");
    spinIP = form::named(new QSpinBox(pnlBatch), "spinIP");
    // The upper end matches NormalizeScaleIp, which accepts 254 as the highest last part.
    spinIP->setRange(2, 254);
    spinIP->setValue(100);
    auto *range = new QHBoxLayout;
    range->addWidget(edtIPA);
    range->addWidget(new QLabel(QStringLiteral("-"), pnlBatch));
    range->addWidget(spinIP);
    auto *batch = new QFormLayout(pnlBatch);
    batch->setContentsMargins(0, 0, 0, 0);
    batch->addRow(QStringLiteral("起始秤号"), edtScaleNo1);
    batch->addRow(QStringLiteral("IP地址范围"), range);

    cboScaleTypeNo = form::named(new QComboBox(this), "cboScaleTypeNo");
    cboScaleTypeNo->addItems(transfer::link::comboItems());
    cboScaleTypeNo->setCurrentIndex(transfer::link::ComboPresetIndex);
    edtPort = form::edit(this, "edtPort", 5, "[0-9]*");
    edtPort->setText(QStringLiteral("3001"));
    edtNotes = form::edit(this, "edtNotes", transfer::link::NotesMaxLength, nullptr);
    auto *common = new QFormLayout;
    common->addRow(QStringLiteral("秤类型"), cboScaleTypeNo);
    common->addRow(QStringLiteral("通讯端口"), edtPort);
    common->addRow(QStringLiteral("备  注"), edtNotes);

    auto *radios = new QHBoxLayout;
    radios->addWidget(rb01);
    radios->addWidget(rb02);
    auto *main = new QVBoxLayout(this);
    main->addLayout(radios);
    main->addWidget(pnlSingle);
    main->addWidget(pnlBatch);
    main->addLayout(common);
    const form::EntryButtons buttons = form::addEntryButtons(main, this, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
    // Matches rb01 being checked above; from here on the two click handlers keep exactly one panel
    // visible.
    pnlBatch->hide();

    connect(rb01, &QRadioButton::clicked, this, &TFrmIpAddressInput::rb01Click);
    connect(rb02, &QRadioButton::clicked, this, &TFrmIpAddressInput::rb02Click);
    connect(btnSave, &QPushButton::clicked, this, &TFrmIpAddressInput::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmIpAddressInput::btnCancelClick);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Running FormShow for them would wipe what the user has typed so far.
void TFrmIpAddressInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Prepares the fields for the mode. Adding starts with empty number, address and notes but keeps
// the model and port, so they carry over between showings. Modifying clears nothing, because the
// caller has already filled in the row's values.
void TFrmIpAddressInput::FormShow()
{
    if (EditMode == 1) {
        edtScaleNo->clear();
        edtScaleIP->clear();
        edtNotes->clear();
        rb02->show();
        if (rb02->isChecked())
            rb02Click();
        else
            rb01Click();
    } else {
        // Modification is always of one scale.
        rb01->setChecked(true);
        // setChecked does not emit clicked, so the panels have to be switched by a direct call.
        rb01Click();
        rb02->hide();
    }
    edtScaleNo->setFocus();
}

void TFrmIpAddressInput::rb01Click()
{
    pnlBatch->hide();
    pnlSingle->show();
}

void TFrmIpAddressInput::rb02Click()
{
    pnlSingle->hide();
    pnlBatch->show();
}

QString TFrmIpAddressInput::NormalizeScaleIp(const QString &text)
{
    // The first three points split the text; whatever follows the third is the fourth part.
    QStringList parts;
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = text.indexOf(u'.', from);
        if (dot < 0) {
            // Fewer than three points: dropping the parts found so far makes the size test below
            // refuse the text.
            parts.clear();
            break;
        }
        parts << text.mid(from, dot - from);
        from = dot + 1;
    }
    if (parts.size() != 3)
        return QString();
    parts << text.mid(from);

    int n[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString p = TrimControls(parts[i]);
        // The digits are tested first because toInt alone would also take a sign. A fifth part
        // fails here too: "1.2.3.4.5" leaves "4.5" as the fourth part. A number too large for an
        // int clears ok in toInt.
        bool ok = !p.isEmpty();
        for (QChar c : p)
            ok = ok && c >= u'0' && c <= u'9';
        const int v = ok ? p.toInt(&ok) : -1;
        if (!ok || v < 0 || v >= 255)
            return QString();
        n[i] = v;
    }
    m_ipPrefix = QStringLiteral("%1.%2.%3.").arg(n[0]).arg(n[1]).arg(n[2]);
    m_startOctet = n[3];
    return m_ipPrefix + QString::number(n[3]);
}

void TFrmIpAddressInput::complain(QWidget *control, const QString &text)
{
    control->setFocus();
    msg::show(text, Caption, msg::InfoBox);
}

// exceptId leaves out the row being modified, so a scale may keep its own number. Adding passes 0,
// which excludes no stored scale, as appendScale keeps 0 for failure.
bool TFrmIpAddressInput::scaleNoTaken(int scaleNo, int exceptId)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from scaleinfo where scaleno = :no and id <> :id"));
    q.bindValue(QStringLiteral(":no"), scaleNo);
    q.bindValue(QStringLiteral(":id"), exceptId);
    return q.exec() && q.next();
}

bool TFrmIpAddressInput::scaleIpTaken(const QString &ip, int exceptId)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from scaleinfo where scaleip = :ip and id <> :id"));
    q.bindValue(QStringLiteral(":ip"), ip);
    q.bindValue(QStringLiteral(":id"), exceptId);
    return q.exec() && q.next();
}

int TFrmIpAddressInput::appendScale(int scaleNo, const QString &ip, int type, int port,
                                    const QString &notes)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("insert into scaleinfo (scaleno, scaleip, scaletypeno, port, notes, "
                             "selflag) values (:no, :ip, :type, :port, :notes, 0) returning id"));
    bindScale(q, scaleNo, ip, type, port, notes);
    // The insert returns the new id as a result row, so next() must succeed as well before
    // value(0) can be read.
    if (!q.exec() || !q.next()) {
        ShowDbError(q.lastError());
        return 0;
    }
    const int id = q.value(0).toInt();
    // The row is stored by now, so the list screen finds it when it reads its list again.
    if (ListChanged)
        ListChanged(id, true);
    return id;
}

void TFrmIpAddressInput::btnSaveClick()
{
    // The mode is tested too, so a modification can never end up in the batch path.
    if (rb02->isChecked() && EditMode == 1)
        saveBatch();
    else
        saveSingle();
}

bool TFrmIpAddressInput::checkScaleNo(QLineEdit *edit, int exceptId, int &scaleNo)
{
    if (!CheckIntEdit(edit, false, scaleNo, transfer::link::MinScaleNo, transfer::link::MaxScaleNo,
                      QStringLiteral("秤号")))
        return false;
    if (!scaleNoTaken(scaleNo, exceptId))
        return true;
    complain(edit, QStringLiteral("秤号已经存在,请在检查后重试!"));
    return false;
}

QString TFrmIpAddressInput::checkScaleIp(QLineEdit *edit, int exceptId)
{
    const QString typed = CheckTextEdit(edit, QStringLiteral("IP地址"));
    if (typed.isEmpty())
        return {};
    const QString ip = NormalizeScaleIp(typed);
    if (ip.isEmpty() || ip == QLatin1String("0.0.0.0")) {
        complain(edit, QStringLiteral("输入的秤地址不合法,请在检查后重试!"));
        return {};
    }
    if (scaleIpTaken(ip, exceptId)) {
        complain(edit, QStringLiteral("秤地址已经存在,请在检查后重试!"));
        return {};
    }
    return ip;
}

// The && stops at the model, so a missing model and a bad port do not bring two messages at once.
bool TFrmIpAddressInput::checkTypeAndPort(int &type, int &port)
{
    return CheckComboItem(cboScaleTypeNo, type, QStringLiteral("秤类型"))
            && CheckIntEdit(edtPort, false, port, 1, 65535, QStringLiteral("通讯端口"));
}

// Adding leaves the dialog open for the next scale, while a modification closes it once the update
// has succeeded. A failed check or database error leaves the dialog open with the input in place.
void TFrmIpAddressInput::saveSingle()
{
    int scaleNo = 0;
    if (!checkScaleNo(edtScaleNo, EditId, scaleNo))
        return;
    const QString ip = checkScaleIp(edtScaleIP, EditId);
    if (ip.isEmpty())
        return;
    int type = 0;
    int port = 0;
    if (!checkTypeAndPort(type, port))
        return;
    const QString notes = TrimControls(edtNotes->text());

    if (EditMode == 1) {
        if (!appendScale(scaleNo, ip, type, port, notes))
            return;
        // Proposes the next number, for example 8 after 7. It is not checked here; the next save
        // does that. The address stays in its box for the user to edit.
        edtScaleNo->setText(QString::number(scaleNo + 1));
        edtNotes->clear();
        edtScaleNo->setFocus();
        return;
    }

    // The row is found by its id, so a changed scale number renumbers it (the number was
    // checked against every other row above).
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update scaleinfo set scaleno = :no, scaleip = :ip, "
                             "scaletypeno = :type, port = :port, notes = :notes where id = :id"));
    bindScale(q, scaleNo, ip, type, port, notes);
    // bindScale leaves out :id because the insert has no such placeholder.
    q.bindValue(QStringLiteral(":id"), EditId);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return;
    }
    if (ListChanged)
        ListChanged(EditId, false);
    accept();
}

void TFrmIpAddressInput::saveBatch()
{
    int scaleNo = 0;
    if (!checkScaleNo(edtScaleNo1, 0, scaleNo))
        return;
    // Sets m_ipPrefix and m_startOctet from the first address of the range.
    if (checkScaleIp(edtIPA, 0).isEmpty())
        return;
    int type = 0;
    int port = 0;
    if (!checkTypeAndPort(type, port))
        return;
    const QString notes = TrimControls(edtNotes->text());
    const QString prefix = m_ipPrefix;

    // The end of the range is read again before every round.
    for (int octet = m_startOctet; octet <= spinIP->value(); ++octet) {
        const QString ip = prefix + QString::number(octet);
        if (scaleIpTaken(ip, 0))
            continue; // registered already: no row, no number used
        // appendScale has shown the error already. The rows added in earlier rounds stay.
        if (!appendScale(scaleNo, ip, type, port, notes))
            break;
        ++scaleNo;
        // Only the first number was checked by checkScaleNo, so later ones must step over numbers
        // in use: with 11 and 12 taken, 10 is followed by 13.
        while (scaleNo <= 254 && scaleNoTaken(scaleNo, 0))
            ++scaleNo;
        if (scaleNo > 254) {
            msg::show(QStringLiteral("秤号已达上限！"), Caption, msg::InfoBox);
            break;
        }
    }
    edtScaleNo1->setFocus();
    edtNotes->clear();
}

void TFrmIpAddressInput::btnCancelClick()
{
    reject();
}
