#pragma once
// The visual editor of one smart-scale layout file: groups, pages of keys, PLU list.

#include <QDialog>
#include <QString>

class TDM;

class TFrmLayoutPlu : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutPlu(TDM &dm, QWidget *parent = nullptr);

    // The layout file's number as text, set before the dialog is shown.
    QString FileNr;

private:
    TDM &m_dm;
};
