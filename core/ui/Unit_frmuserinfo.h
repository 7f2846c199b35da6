#pragma once
// The users list: the program users who may log in, without the reserved administrator.

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmUserInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmUserInfo(TDM &dm, QWidget *parent = nullptr);
    ~TFrmUserInfo() override;

    // (Re)reads the list; an error leaves it empty without a message.
    void RefreshList();

    grid::ListScreen *List() const { return m_list; }

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void updateFooter();

    TDM &m_dm;
    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnPrint;
    QTableView *gridUserInfo;
    QLabel *lblSubtotal;
    QLabel *lblRowCount;
    grid::ListScreen *m_list;
};
