#pragma once
// The two name dialogs of the label library: the name of a group (a folder of the library) and
// the name of a label inside a group (its .Label file).

#include <QDialog>

class QLineEdit;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmInputGroupName : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmInputGroupName(model::TDM &dm, QWidget *parent = nullptr);
    // The accepted name, trimmed.
    QString GroupName;

private:
    void btnOkClick();

    model::TDM &m_dm;
    QLineEdit *edtGroupName;
};

class TFrmInputFileName : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmInputFileName(model::TDM &dm, QWidget *parent = nullptr);

    // Input: the group the label belongs to.
    QString GroupName;
    // Output: the full path of the label file, and whether no label of that name existed. An
    // existing file is left in place: the caller replaces it by a safe save.
    QString FilePath;
    bool IsNewName = true;

    // The characters a label name never holds (typed or pasted ones are dropped).
    static bool isForbidden(QChar c);

private:
    void btnOkClick();

    model::TDM &m_dm;
    QLineEdit *edtFileName;
};

} // namespace labeldesign::ui
