#pragma once
// Adds a label picture or replaces one: its number and a monochrome bitmap chosen from a file,
// shown in a preview. In add mode the dialog stays open for the next picture.

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TDM;

class TFrmSelPic : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSelPic(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the picture being replaced

    // The picture shown (the BMP file's bytes), e.g. the current one when modifying.
    void SetPicture(const QByteArray &bmp);
    const QByteArray &Picture() const { return m_picture; }

    QLineEdit *edtNr;
    QPushButton *btnSelPic;
    QLabel *img;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    void saved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void btnSelPicClick();
    void btnSaveClick();
    void clearPreview();

    QByteArray m_picture;
};
