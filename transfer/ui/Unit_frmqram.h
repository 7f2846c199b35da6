#pragma once
// The memory image dialog: receives a scale's whole data memory into an .SRAM file and sends
// such a file to scales (table code 1999).

#include <QDialog>

#include <functional>

class QFileDialog;
class QPushButton;

class TFrmQRAM : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmQRAM(QWidget *parent = nullptr);

    QPushButton *btnRecv = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnClose = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

    // Shows one of the two file dialogs; the chosen path, or an empty text when it was not
    // confirmed. Tests put their own answer here.
    std::function<QString(QFileDialog *)> AskFile;

    // tmp/Recv.qram under the program folder: where a receive lands first.
    static QString WorkFile();

private:
    void btnRecvClick();
    void btnDownClick();
    void btnCloseClick();
};
