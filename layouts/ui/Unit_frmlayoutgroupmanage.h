#pragma once
// The 18 groups of one layout file: order, names, use and pictures, stored at once.

#include <QDialog>
#include <QString>

class TDM;

class TFrmLayoutGroupManage : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutGroupManage(TDM &dm, QWidget *parent = nullptr);

    // The layout file's number as text, set before the dialog is shown.
    QString FileNr;

private:
    TDM &m_dm;
};
