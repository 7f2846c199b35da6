/*
 * Holds what entry dialogs share; btnSave and btnCancel stay null until layOutEntry has run, so
 * connect them only afterwards.
 */
#include "core/ui/RowEntryDialog.h"

#include "core/ui/FormWidgets.h"

RowEntryDialog::RowEntryDialog(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm) { }

void RowEntryDialog::layOutEntry(QLayout *fields, bool enterSaves)
{
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, enterSaves);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
}
