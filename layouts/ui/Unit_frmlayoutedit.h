#pragma once
// The dialog of one place of a layout: a product key or a subgroup key with its number, caption
// and picture, or the wish to empty the place, to insert an empty place there or to delete it.
// It stores nothing: the editor reads the result fields after an accepted run.

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDM;

class TFrmLayoutEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutEdit(TDM &dm, QWidget *parent = nullptr);

    enum Action { Save = 0, Empty = 1, Insert = 2, Delete = 3 };

    // Set by the editor before showing.
    QString PluFileNr; // limits the PLU name look-up; empty: any PLU data file
    QString EditLayoutFileNr;
    int EditGroupNo = 0;
    int EditSubgroupNo = 0; // 0 on a group's own level
    int EditPosition = 0;
    // The key before editing; after an accepted save, the key to store.
    int EditKeyType = 1; // 1 product key or empty place, 2 subgroup key
    QString EditKeyValue;
    QString EditKeyName;
    // The result of an accepted run.
    int EditAction = Save;

    // The key's present picture: path field and preview. A file that does not decode leaves the
    // preview empty; false then.
    bool SetPicture(const QString &path);
    // The preview of a picture file at most `box` large, read at that size so that a huge
    // picture costs neither time nor memory; a null image when it cannot be read, or when it is
    // too large to decode for a preview (*tooLarge set then).
    static QImage ReadPreview(const QString &path, QSize box, bool *tooLarge = nullptr);

    QLabel *lblPosition;
    QRadioButton *rb01;
    QRadioButton *rb02;
    QLabel *lblValue;
    QLineEdit *edtKeyValue;
    QLabel *lblDesc;
    QLineEdit *edtKeyDesc;
    QLineEdit *edtPicFileName;
    QLabel *Image1;
    QPushButton *btnSelPic;
    QPushButton *btnEmpty;
    QPushButton *btnInsert;
    QPushButton *btnDelete;
    QPushButton *btnSave;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void setType(int type);
    void rbClick(int type);
    void edtKeyValueChange();
    void btnSelPicClick();
    void btnSaveClick();
    void ask(const QString &question, Action action);
    void clearPicture();

    TDM &m_dm;
    int m_type = 1;
    bool m_shown = false;
};
