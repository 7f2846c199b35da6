#pragma once
// The entry dialog of one data file of a file list (PLU, extra-text, layout, preset-key,
// picture and recognition data files): number (the creation time as 14 digits, read-only), data
// source and description, then "保存" and "返回". Adding stays open for the next file, with a
// new number; modifying closes once saved.
//
//   class TFrmLayoutListInput : public FileRowDialog
//   {
//       TFrmLayoutListInput(TDM &dm, QWidget *parent)
//           : FileRowDialog(dm, { "FrmLayoutListInput", QStringLiteral("布局文件"),
//                                 QStringLiteral("数据编号") }, parent)
//       {
//           connect(btnSave, &QPushButton::clicked, this, [this] {
//               saveFile("layoutlist", QStringLiteral("布局文件已不存在,请在检查后重试!"));
//           });
//       }
//   };

#include "core/ui/FormKit.h"
#include "core/ui/RowEntryDialog.h"

#include <QString>

#include <functional>

class QComboBox;
class QFormLayout;
class QLineEdit;
namespace grid {
class ListScreen;
}

class FileRowDialog : public RowEntryDialog
{
    Q_OBJECT

public:
    QLineEdit *edtNo;
    QComboBox *cboDataSource; // "录入", "导入", "回收"
    QLineEdit *edtDesc;

    // Sets the dialog up to modify the list's current file: its id, number, description and
    // data source (none for a value that is not an item).
    void modifyCurrent(const grid::ListScreen &list);

protected:
    struct Look
    {
        const char *objectName;
        QString title;
        QString numberCaption; // "文件编号" or "数据编号"
        bool noSourceChosen = false; // the data source starts empty instead of at "录入"
        bool enterSaves = true; // off: Enter presses neither button
    };
    FileRowDialog(TDM &dm, const Look &look, QWidget *parent);

    // The dialog's rows, for a row of its own between the number and the data source.
    QFormLayout *fields() const { return m_fields; }

    // Further columns of a table and their values.
    using Columns = std::vector<std::pair<form::SqlName, QVariant>>;
    // The save: form::checkFileRow (with `between` after the number), then the row with the
    // further columns `more`, inserted or updated (goneText: the row was deleted meanwhile);
    // saved() is emitted, then an added file leaves the dialog ready for the next one and a
    // modified one closes it.
    void saveFile(form::SqlName table, const QString &goneText,
                  const std::function<bool()> &between = {}, const Columns &more = {});

    void showEvent(QShowEvent *event) override;

private:
    QFormLayout *m_fields;
};
