#pragma once
// One row of a data-file list (advertisement picture folders "adpiclist", product photo
// folders "plupiclist", recognition data files "AIPluList"): file number from the clock,
// data source and description. The caller passes the table's name and its list grid; the name
// only selects one of the known tables and is never put into a statement as given.

#include "core/ui/FileRowDialog.h"

#include <QString>

class FileListFrame;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmXXXListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmXXXListInput(TDM &dm, QWidget *parent = nullptr);
    ~TFrmXXXListInput() override;

    QString ListTable; // "adpiclist", "plupiclist" or "AIPluList"
    grid::ListScreen *ListData = nullptr; // the caller's list, re-read after a save; not owned

    // The table behind a list name (letter case ignored), empty for any other name.
    static QString ListTableName(const QString &listTable);

    // "添加" and "修改" of the lists this dialog serves: the dialog with its caption, for a new
    // file of listTable or for the list's current file (nothing without one); after a modify
    // the list is read again at the same row.
    static void AppendFile(TDM &dm, FileListFrame &list, const QString &listTable,
                           const QString &caption);
    static void ModifyFile(TDM &dm, FileListFrame &list, const QString &listTable,
                           const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
};
