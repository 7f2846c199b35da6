/*
 * Builds and runs the dialog that edits the ten recognition names and frequencies of one record.
 * The constructor creates the fields, and the opener is expected to set InputMode, FileNr and the
 * field contents before showing it, because FormShow acts on the mode as the window appears.
 * Saving checks the PLU number and all ten slots into local arrays first, then hands them to the
 * store in one call. A failed check or write leaves the dialog open with the input as typed; a
 * successful write emits saved() and closes it.
 */
#include "smartscale/ui/Unit_frmaipluinfoinput.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "smartscale/data/RecognitionStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A name as stored: no blanks around it, apostrophes as U+2019.
QString storedName(const QString &text)
{
    // Each apostrophe is swapped one for one, so the text never grows past the 28 characters the
    // name field allows.
    return TrimControls(text).replace(QLatin1Char('\''), QChar(0x2019));
}

} // namespace

TFrmAIPluInfoInput::TFrmAIPluInfoInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmAIPluInfoInput"));
    setWindowTitle(QStringLiteral("AI商品识别信息修改"));
    edtPluNr = form::edit(this, "edtPluNr", 8, "[0-9]*");
    edtPluNr->setReadOnly(true);
    edtPluName = form::edit(this, "edtPluName", 28);
    edtPluName->setReadOnly(true);
    edtUnitPrice = form::edit(this, "edtUnitPrice");
    edtUnitPrice->setReadOnly(true);
    edtGroup = form::edit(this, "edtGroup", 13);
    cboPluType =
            form::combo(this, "cboPluType", { QStringLiteral("计重"), QStringLiteral("计数") });
    cboPluType->setEnabled(false);
    edtCategory = form::edit(this, "edtCategory", 150);
    // These have a parent but no place in the grid. Without an explicit hide, Qt would show them
    // along with the dialog, on top of the laid-out fields.
    for (QWidget *w : { static_cast<QWidget *>(edtUnitPrice), static_cast<QWidget *>(edtGroup),
                        static_cast<QWidget *>(cboPluType), static_cast<QWidget *>(edtCategory) })
        w->hide();

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("商品编号"), this), 0, 0);
    fields->addWidget(edtPluNr, 0, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("品名"), this), 1, 0);
    fields->addWidget(edtPluName, 1, 1, 1, 3);
    // Object names count from 1 and grid rows start below the number and the name: k = 0 gives
    // edtAI_key_keyname1 on row 2, k = 9 gives edtAI_key_keyname10 on row 11.
    for (int k = 0; k < 10; ++k) {
        const QString n = QString::number(k + 1);
        edtAI_key_keyname[size_t(k)] =
                form::named(new QLineEdit(this), QStringLiteral("edtAI_key_keyname") + n);
        edtAI_key_keyname[size_t(k)]->setMaxLength(28);
        edtAI_key_keyFrq[size_t(k)] =
                form::named(new QLineEdit(this), QStringLiteral("edtAI_key_keyFrq") + n);
        // Eight digits at most, which matches the upper limit of 99999999 checked on save. The
        // pattern also accepts an empty field.
        edtAI_key_keyFrq[size_t(k)]->setMaxLength(8);
        edtAI_key_keyFrq[size_t(k)]->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edtAI_key_keyFrq[size_t(k)]));
        edtAI_key_key[size_t(k)] =
                form::named(new QLineEdit(this), QStringLiteral("edtAI_key_key") + n);
        edtAI_key_key[size_t(k)]->setMaxLength(6);
        edtAI_key_key[size_t(k)]->hide();
        cboAI_key_Prio[size_t(k)] =
                form::named(new QComboBox(this), QStringLiteral("cboAI_key_Prio") + n);
        cboAI_key_Prio[size_t(k)]->addItems({ QStringLiteral("低"), QStringLiteral("高") });
        cboAI_key_Prio[size_t(k)]->hide();
        const int row = k + 2;
        fields->addWidget(new QLabel(QStringLiteral("识别") + n, this), row, 0);
        fields->addWidget(new QLabel(QStringLiteral("识别名称"), this), row, 1);
        fields->addWidget(edtAI_key_keyname[size_t(k)], row, 2);
        fields->addWidget(new QLabel(QStringLiteral("识别频率"), this), row, 3);
        fields->addWidget(edtAI_key_keyFrq[size_t(k)], row, 4);
    }
    const form::EntryButtons b = form::layOutEntryDialog(this, fields);
    btnSave = b.save;
    btnCancel = b.cancel;
    setFixedSize(482, 432);
    connect(btnSave, &QPushButton::clicked, this, &TFrmAIPluInfoInput::btnSaveClick);
}

void TFrmAIPluInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmAIPluInfoInput::FormShow()
{
    // Mode 2 keeps the number the opener filled in and greys it out. Any other mode clears it at
    // every show, so a number set beforehand is lost.
    if (InputMode == 2) {
        edtPluNr->setEnabled(false);
    } else {
        edtPluNr->clear();
        edtPluNr->setFocus();
    }
}

void TFrmAIPluInfoInput::btnSaveClick()
{
    int pluNr = 0;
    if (!CheckIntEdit(edtPluNr, false, pluNr, 1, 99999999, QStringLiteral("商品编号")))
        return;
    std::array<QString, 10> names;
    // Zero-initialised, so a slot the check leaves unwritten goes to the store as 0.
    std::array<int, 10> frequencies{};
    // Every field is checked before anything is written: a bad slot 7 leaves slots 1..6 too.
    for (int k = 0; k < 10; ++k) {
        names[size_t(k)] = storedName(edtAI_key_keyname[size_t(k)]->text());
        if (!CheckIntEdit(edtAI_key_keyFrq[size_t(k)], true, frequencies[size_t(k)], 0, 99999999,
                          QStringLiteral("识别%1频率").arg(k + 1)))
            return;
    }
    QSqlError error;
    // The record is addressed by file number and PLU number, not by RowID. FileNr is text, and
    // text that is not a number converts to 0.
    if (!smartscale::data::UpdateSlotNames(m_dm.conn, FileNr.toLongLong(), pluNr, names,
                                           frequencies, &error)) {
        ShowDbError(error);
        return;
    }
    // Emitted before accept(), so a directly connected slot rereads its list while the dialog is
    // still open.
    emit saved();
    accept();
}
