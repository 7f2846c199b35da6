/*
 * Loads the look-up settings into input fields on the first show, swaps the fields to suit the
 * chosen product source, and on saving checks them, hands them to the server and writes
 * config.ini. The product source is the position of the chosen entry in its list, found by
 * comparing texts. The dialog does not own the server, which must outlive it. The database
 * connection serves just to fill the list of data files.
 */
#include "servers/fetchpost/Unit_frmuserdb.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The position in this list becomes UserDBType, so the entries must stay in the order of their
// leading numbers, without gaps.
const QStringList UserDbEntries = {
    QStringLiteral("0,Korvane条码秤管理系统"),    QStringLiteral("1,思迅商超版(商云/商锐)"),
    QStringLiteral("2,思迅新零售版(秤心管家)"),   QStringLiteral("3,方象5000"),
    QStringLiteral("4,SqlServerKorvane标准视图"), QStringLiteral("5,科脉-御商v9"),
};

// The boxes are editable, so their text need not belong to the entry that currentIndex() names.
// Comparing the text tells typed input that matches no entry, giving -1.
int entryIndex(const QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return i;
    return -1;
}

} // namespace

TFrmUserDB::TFrmUserDB(servers::lookup::LookupServer *server, QSqlDatabase db,
                       const QString &iniPath, QWidget *parent)
    : QDialog(parent),
      m_server(server),
      m_db(std::move(db)),
      m_iniPath(iniPath)
{
    setWindowTitle(QStringLiteral("用户系统数据库设置"));
    resize(385, 182);
    Label1 = form::label(this, "Label1", QStringLiteral("用户系统数据库："));
    cboUserDB = form::named(new QComboBox(this), "cboUserDB");
    cboUserDB->setEditable(true);
    cboUserDB->addItems(UserDbEntries);
    Label2 = form::label(this, "Label2", QStringLiteral("分店编号："));
    edtStoreNo = form::named(new QLineEdit(this), "edtStoreNo");
    cboDataFile = form::named(new QComboBox(this), "cboDataFile");
    cboDataFile->setEditable(true);
    cboDataFile->hide();
    Label3 = form::label(this, "Label3", QStringLiteral("允许改价条件："));
    cboChangePrice = form::named(new QComboBox(this), "cboChangePrice");
    cboChangePrice->setEditable(true);
    cboChangePrice->addItems({ QStringLiteral("0,思迅--允许前台议价"),
                               QStringLiteral("1,思迅--允许分店改价+允许前台议价") });
    // Stays hidden and outside the layout, but carries HeadStoreNo from loading to saving, so a
    // save keeps the value.
    edtHeadStoreNo = form::named(new QLineEdit(this), "edtHeadStoreNo");
    edtHeadStoreNo->hide();
    chkGetHeadStoreDataFlag = form::check(this, "chkGetHeadStoreDataFlag",
                                          QStringLiteral("总店编号（分店无数据时取总店）："));
    chkGetHeadStoreDataFlag->hide();
    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnClose = form::button(this, "btnClose", QStringLiteral("返回"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cboUserDB, 0, 1);
    grid->addWidget(Label2, 1, 0);
    // The data-file list takes the place of the branch number when shown.
    auto *storeCell = new QHBoxLayout;
    storeCell->addWidget(edtStoreNo);
    storeCell->addWidget(cboDataFile);
    grid->addLayout(storeCell, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(cboChangePrice, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Connected after the box is filled, since adding the first entry already changes its text and
    // would run the slot before the widgets it switches exist.
    connect(cboUserDB, &QComboBox::currentTextChanged, this, &TFrmUserDB::cboUserDBChange);
    connect(btnSave, &QPushButton::clicked, this, &TFrmUserDB::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmUserDB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show keeps what the user has entered instead of loading the settings again.
    if (m_shown)
        return;
    m_shown = true;
    const servers::lookup::LookupSettings s = m_server->settings();
    // Holds back the box's signals while the fields are half filled; cboUserDBChange() is called
    // once at the end instead.
    const QSignalBlocker block(cboUserDB);
    cboUserDB->removeItem(5);
    // With entry 5 removed, a stored type outside 0 to 4 selects nothing, and saving is refused
    // until the user picks an entry.
    cboUserDB->setCurrentIndex(s.UserDBType >= 0 && s.UserDBType <= 4 ? s.UserDBType : -1);
    if (cboUserDB->currentIndex() < 0)
        cboUserDB->setEditText(QString());
    edtStoreNo->setText(s.SubStoreNo);
    edtHeadStoreNo->setText(s.HeadStoreNo);
    cboChangePrice->setCurrentIndex(
            s.PriceChangeFlag == 0 || s.PriceChangeFlag == 1 ? s.PriceChangeFlag : -1);
    chkGetHeadStoreDataFlag->setChecked(s.GetHeadStoreDataFlag == 1);

    cboDataFile->clear();
    QSqlQuery q(m_db);
    // If the query fails the list stays empty, and type 0 cannot be saved, because its data file
    // must be in the list.
    if (q.exec(QStringLiteral("select filenr from plulist order by filenr"))) {
        while (q.next())
            cboDataFile->addItem(q.value(0).toString());
    }
    // The saved data file, where it is still in the list; else the first.
    const int saved = entryIndex(cboDataFile, s.DataFileNr);
    // With files 1, 2 and 3 in the list, a saved 3 gives index 2 and a saved 9 gives index 0.
    cboDataFile->setCurrentIndex(saved >= 0 ? saved : (cboDataFile->count() ? 0 : -1));
    cboUserDBChange();
}

void TFrmUserDB::cboUserDBChange()
{
    const int type = entryIndex(cboUserDB, cboUserDB->currentText().trimmed());
    switch (type) {
    case 0:
    case 3:
        Label2->setText(QStringLiteral("数据文件："));
        Label3->setText(QStringLiteral("-"));
        edtStoreNo->hide();
        cboChangePrice->hide();
        cboDataFile->show();
        break;
    case 4:
        Label2->setText(QStringLiteral("-"));
        Label3->setText(QStringLiteral("-"));
        edtStoreNo->hide();
        cboChangePrice->hide();
        cboDataFile->hide();
        break;
    case 1:
    case 2:
        Label2->setText(QStringLiteral("分店编号："));
        Label3->setText(QStringLiteral("允许改价条件："));
        edtStoreNo->show();
        cboChangePrice->show();
        cboDataFile->hide();
        break;
    // Text that matches no entry, such as a half-typed one, leaves the fields as they were.
    default:
        break;
    }
}

void TFrmUserDB::btnSaveClick()
{
    const int type = entryIndex(cboUserDB, cboUserDB->currentText());
    if (type < 0) {
        cboUserDB->setFocus();
        msg::show(QStringLiteral("请从列表中选择系统数据库！"), msg::Caption, msg::InfoBox);
        return;
    }
    if (type == 0 && entryIndex(cboDataFile, cboDataFile->currentText()) < 0) {
        cboDataFile->setFocus();
        msg::show(QStringLiteral("请从列表中选择存在的数据文件！"), msg::Caption, msg::InfoBox);
        return; // nothing applied until every check passed
    }
    // Starting from the current settings keeps DBType and LocalServerPort, which the dialog does
    // not show.
    servers::lookup::LookupSettings s = m_server->settings();
    s.UserDBType = type;
    s.DataFileNr = cboDataFile->currentText();
    s.SubStoreNo = edtStoreNo->text();
    s.HeadStoreNo = edtHeadStoreNo->text();
    s.PriceChangeFlag = entryIndex(cboChangePrice, cboChangePrice->currentText());
    s.GetHeadStoreDataFlag = 0;
    // The server takes the settings before the file is written, so they stay in force for this run
    // even when writing fails.
    m_server->setSettings(s);
    QString error;
    if (!s.saveServerInfo(m_iniPath, &error)) {
        msg::show(QStringLiteral("config.ini: ") + error, msg::Caption, msg::WarningBox);
        return;
    }
    msg::show(QStringLiteral("修改过的参数将在程序重启后生效！"), msg::Caption, msg::InfoBox);
}
