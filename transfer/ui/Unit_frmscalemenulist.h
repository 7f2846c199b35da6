#pragma once
// The picture of the scales' menu tree ("menulist.jpg" in the program folder), shown maximised;
// a double click closes it.

#include <QDialog>

class QLabel;

class TDM;

class TFrmScaleMenuList : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmScaleMenuList(TDM &dm, QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TDM &m_dm;
};
