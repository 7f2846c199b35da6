#pragma once
// The memory image dialog: receives a scale's whole data memory into an .SRAM file and sends
// such a file to scales (table code 1999).

#include "core/ui/Choosers.h"

#include <QDialog>

class QPushButton;

class TDM;

class TFrmQRAM : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmQRAM(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnRecv = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnClose = nullptr;
    // The two file dialogs, asked through choose::file (tests answer them by name).
    choose::FileRequest SaveDialog1;
    choose::FileRequest OpenDialog1;

    // tmp/Recv.qram under the program folder: where a receive lands first.
    static QString WorkFile(const TDM &dm);

private:
    TDM &m_dm;
    void btnRecvClick();
    void btnDownClick();
    void btnCloseClick();
};
