#pragma once
// The look-up server's settings dialog: the product source (UserDBType) and its parameters.
// Saving writes the section ServerInfo of config.ini and replaces the running settings at once.

#include "servers/lookup/LookupServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFrmUserDB : public QDialog
{
    Q_OBJECT
public:
    // db: a connection of the window's thread for the data-file list.
    TFrmUserDB(servers::lookup::LookupServer *server, QSqlDatabase db, const QString &iniPath,
               QWidget *parent = nullptr);

    void cboUserDBChange();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    servers::lookup::LookupServer *m_server;
    QSqlDatabase m_db;
    QString m_iniPath;
    bool m_shown = false;

    QLabel *Label1;
    QComboBox *cboUserDB;
    QLabel *Label2;
    QLineEdit *edtStoreNo;
    QLabel *Label3;
    QComboBox *cboChangePrice;
    QComboBox *cboDataFile;
    QLineEdit *edtHeadStoreNo;
    QCheckBox *chkGetHeadStoreDataFlag;
    QPushButton *btnSave;
    QPushButton *btnClose;
};
