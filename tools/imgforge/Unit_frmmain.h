#pragma once
// Imgforge's one window: source and target folder, target format and size, the list of the
// source folder's pictures, the gauge, 转换 and 终止.

#include "tools/imgforge/PictureConvert.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class TFrmImgforge : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmImgforge(QWidget *parent = nullptr);

    QString SourceFolder;
    QString TargetFolder;
    bool StopRequested = false;

    // Points the list at a folder (also what opening the window does with the program folder).
    void setSourceFolder(const QString &folder);

    void btn1Click();
    void btn2Click();
    void btnConvertClick();
    void Button1Click();

signals:
    // A picture has been written; emitted before the window takes pending events.
    void pictureConverted(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *rbFmt;
    QLineEdit *edtW;
    QLineEdit *edtH;
    QLineEdit *edt1;
    QPushButton *btn1;
    QLineEdit *edt2;
    QPushButton *btn2;
    QProgressBar *CGauge1;
    QListWidget *FileListBox1;
    QPushButton *btnConvert;
    QPushButton *Button1;
    QLabel *img;
    bool m_shown = false;
};
