/*
 * Shows the groups of one layout file in the order of their places and edits the current row. The
 * first show builds the picture folder, completes the places and opens the list; from then on
 * RS_GroupAfterScroll copies the current row into the name field and the picture label. The
 * editing handlers first ask hasGroup, write their change at once, and reload the list where the
 * change shows there. FileNr must be set before the show, since folder and query are derived from
 * it.
 */
#include "layouts/ui/Unit_frmlayoutgroupmanage.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"
#include "layouts/data/LayoutGroups.h"
#include "layouts/data/LayoutStore.h"
#include "layouts/ui/LayoutPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using msg::InfoBox;
const QSize PictureBox(160, 120);

// Just the value 1 counts as in use; null or a text that is no number converts to 0 and reads as
// not in use.
QString useText(const QVariant &value)
{
    return value.toInt() == 1 ? QStringLiteral("启用") : QStringLiteral("停用");
}

} // namespace

TFrmLayoutGroupManage::TFrmLayoutGroupManage(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutGroupManage"));
    setWindowTitle(QStringLiteral("布局商品组"));

    DBGridEh1 = form::named(new QTableView(this), "DBGridEh1");
    List = new grid::ListScreen(DBGridEh1, m_dm.conn, this);
    RS_Group = List->model();
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Up and down swap neighbouring rows, so the rows must stay in place order and not follow a
    // clicked column title.
    List->setTitleSort(false);
    List->setColumns(
            { { QStringLiteral("id"), QStringLiteral("ID"), false, 1, {}, true },
              { QStringLiteral("position"), QStringLiteral("序号") },
              { QStringLiteral("groupno"), QStringLiteral("组号") },
              { QStringLiteral("groupname"), QStringLiteral("组名") },
              { QStringLiteral("useflag"), QStringLiteral("是否启用"), false, 0, useText } });

    btnUp = form::button(this, "btnUp", QStringLiteral("上移"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下移"));
    edtGroupname = form::edit(this, "edtGroupname", 16);
    Image1 = form::named(new QLabel(this), "Image1");
    Image1->setFixedSize(PictureBox);
    Image1->setFrameShape(QFrame::Box);
    btnSaveGroupName = form::button(this, "btnSaveGroupName", QStringLiteral("保存组名"));
    btnSelPic = form::button(this, "btnSelPic", QStringLiteral("选择图片"));
    btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));

    auto *side = new QVBoxLayout;
    side->addStretch();
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(DBGridEh1, 1);
    top->addLayout(side);

    auto *fields = new QGridLayout;
    fields->addWidget(form::label(this, "lblGroupname", QStringLiteral("组名")), 0, 0);
    fields->addWidget(edtGroupname, 0, 1);
    fields->addWidget(btnSaveGroupName, 0, 2);
    fields->addWidget(form::label(this, "lblPicture", QStringLiteral("图片")), 1, 0, Qt::AlignTop);
    fields->addWidget(Image1, 1, 1, Qt::AlignLeft);
    fields->addWidget(btnSelPic, 1, 2, Qt::AlignTop);
    fields->setColumnStretch(1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnReturn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(fields);
    layout->addLayout(bottom);
    form::resizeWithinScreen(this, QSize(520, 620));

    connect(btnUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { move(1); });
    connect(btnSaveGroupName, &QPushButton::clicked, this,
            &TFrmLayoutGroupManage::btnSaveGroupNameClick);
    connect(btnSelPic, &QPushButton::clicked, this, &TFrmLayoutGroupManage::btnSelPicClick);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFrmLayoutGroupManage::DBGridEh1DblClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists once the view has its model, so this connection has to follow the
    // building of List.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmLayoutGroupManage::RS_GroupAfterScroll);
}

qint64 TFrmLayoutGroupManage::fileNr() const
{
    return FileNr.trimmed().toLongLong();
}

// Guard of the handlers: with a closed or empty list, or no current row, there is no key to write
// to.
bool TFrmLayoutGroupManage::hasGroup() const
{
    return List->isOpen() && List->rowCount() > 0 && List->currentKey().isValid();
}

void TFrmLayoutGroupManage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once: a dialog hidden and shown again keeps its place in the list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmLayoutGroupManage::FormShow()
{
    // AppPath is joined without a separator and so must end with one; FileNr 12 gives AppPath +
    // 12/PLUPics/.
    const QString fileFolder = m_dm.AppPath + FileNr.trimmed() + u'/';
    PicFolder = fileFolder + QStringLiteral("PLUPics/");
    QDir().mkpath(PicFolder);
    // The folder itself is tested, not the result of mkpath; without it the dialog still opens and
    // names, order and use can be edited.
    if (!QFileInfo(PicFolder).isDir())
        msg::show(QStringLiteral("图片目录创建失败，请在检查后重试！"), msg::Caption, InfoBox);

    List->setQuery(QStringLiteral("select id, position, groupno, groupname, useflag"
                                  " from layout_group where filenr = :file"),
                   { { QStringLiteral(":file"), fileNr() } }, QStringLiteral("position, id"));
    QSqlError error;
    // Runs before the list is opened, so that the places it writes are in the rows read. If it
    // fails, the error is shown and the list opens with what is stored.
    if (!layouts::data::FillGroupPlaces(m_dm.conn, fileNr(), &error))
        ShowDbError(error);
    if (!List->open() && List->lastError().isValid())
        ShowDbError(List->lastError());
    if (List->rowCount() > 0)
        List->selectRow(0);
    // Called directly because an empty list selects no row and sends no signal, yet the fields
    // must still be brought to their empty state.
    RS_GroupAfterScroll();
}

void TFrmLayoutGroupManage::RS_GroupAfterScroll()
{
    if (!hasGroup()) {
        edtGroupname->clear();
        showPicture({});
        return;
    }
    edtGroupname->setText(List->currentValue(QStringLiteral("groupname")).toString().trimmed());
    showPicture(layouts::data::GroupPicture(PicFolder,
                                            List->currentValue(QStringLiteral("groupno")).toInt()));
}

void TFrmLayoutGroupManage::showPicture(const QString &path)
{
    const QImage image = layouts::ui::loadStretched(path, Image1->size());
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
}

// Swaps the current group with the neighbour at step -1 or 1. In a list of 18 rows, up from row 0
// gives -1 and down from row 17 gives 18; both are outside and end the move.
void TFrmLayoutGroupManage::move(int step)
{
    if (!hasGroup())
        return;
    const int row = List->currentRow();
    const int other = row + step;
    if (other < 0 || other >= List->rowCount())
        return;
    // Taken before the reload, which rereads the rows; the key finds the group again at its new
    // row.
    const QVariant id = List->currentKey();
    QSqlError error;
    // A failed swap is reported and the reload still runs, so the list shows the stored order.
    if (!layouts::data::SwapGroupPlaces(
                m_dm.conn, id.toLongLong(),
                RS_Group->fieldValue(other, QStringLiteral("id")).toLongLong(), &error))
        ShowDbError(error);
    // The moved group stays current.
    List->reload(id);
    RS_GroupAfterScroll();
}

void TFrmLayoutGroupManage::btnSaveGroupNameClick()
{
    if (!hasGroup())
        return;
    const QString name = edtGroupname->text().trimmed();
    if (name.isEmpty()) {
        edtGroupname->setFocus();
        msg::show(QStringLiteral("组名不能为空！"), msg::Caption, msg::WarningBox);
        return;
    }
    QSqlError error;
    // On failure the list is not reloaded and the typed name stays in the field for another try.
    if (!layouts::data::SetGroupName(m_dm.conn, List->currentKey().toLongLong(), name, &error))
        return ShowDbError(error);
    List->reload();
    msg::show(QStringLiteral("保存成功！"), msg::Caption, InfoBox);
}

void TFrmLayoutGroupManage::DBGridEh1DblClick()
{
    if (!hasGroup())
        return;
    QSqlError error;
    if (!layouts::data::ToggleGroupUse(m_dm.conn, List->currentKey().toLongLong(), &error))
        return ShowDbError(error);
    List->reload();
}

void TFrmLayoutGroupManage::btnSelPicClick()
{
    if (!hasGroup())
        return;
    choose::FileRequest request = choose::FileRequest::open(
            QStringLiteral("All (*.png;*.jpg)|*.png;*.jpg|Portable Network Graphics (*.png)|*.png"
                           "|JPEG Image File (*.jpg)|*.jpg"));
    request.title = QStringLiteral("选择图片");
    request.name = QStringLiteral("OpenPictureDialog1");
    const QString chosen = choose::file(this, request);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // Made again here: the folder can have been removed, or its creation failed, since the dialog
    // opened.
    QDir().mkpath(PicFolder);
    if (!QFileInfo(PicFolder).isDir()) {
        msg::show(QStringLiteral("图片目录不存在，请在检查后重试！"), msg::Caption, InfoBox);
        return;
    }
    // A file that is no picture would only blank the group's picture on the scale.
    if (!layouts::ui::isPicture(chosen)) {
        msg::show(QStringLiteral("图片文件无法读取，请重新选择！"), msg::Caption, InfoBox);
        return;
    }
    // Reached after the checks above, so a refused file leaves the stored picture as it was. The
    // copy's path comes back, empty on failure, and the copy is what gets shown.
    const QString stored = layouts::data::StoreGroupPicture(
            PicFolder, List->currentValue(QStringLiteral("groupno")).toInt(), chosen);
    if (stored.isEmpty()) {
        msg::show(QStringLiteral("图片复制失败，请在检查后重试！"), msg::Caption, InfoBox);
        return;
    }
    showPicture(stored);
}
