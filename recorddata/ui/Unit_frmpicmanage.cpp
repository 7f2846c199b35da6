/*
 * Shows the pictures of table picturelist as painted thumbnails and lets the user add, replace,
 * delete and send them. RefreshList reads the rows into m_pictures and fillGrid paints one cell
 * per entry, so a position in that list and a grid cell convert into each other by dividing by
 * Columns. Each change goes to the database first and then comes back through RefreshList: the
 * picture dialog triggers it with its saved signal, the delete handler calls it directly. Sending
 * does not use m_pictures for the data; it queries the table again and streams the rows into a
 * file.
 */
#include "recorddata/ui/Unit_frmpicmanage.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/ui/Unit_frmselpic.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/MonoBitmap.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

// Row y of the parsed bits goes to scan line y, so no flipping happens here and the parse result
// has to be in top-down order. Both the thumbnails and the picture dialog rely on the null result
// to recognise bytes they cannot show.
QImage MonoBmpImage(const QByteArray &bmp)
{
    const auto parsed = ParseMonoBmp(
            { reinterpret_cast<const uint8_t *>(bmp.constData()), std::size_t(bmp.size()) });
    if (!parsed)
        return {};
    // QImage turns null when a dimension is not positive or its memory cannot be allocated, so the
    // check must come before scanLine is used.
    QImage image(parsed->width, parsed->height, QImage::Format_Mono);
    if (image.isNull())
        return {};
    // The two colours are fixed here; none are taken from the parse result.
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    // Qt pads a mono scan line to 4 bytes: 100 dots need 13 bytes and occupy 16. Copying the
    // smaller of the two row lengths stays inside both buffers if the strides differ.
    const std::size_t rowBytes = std::min(parsed->stride, std::size_t(image.bytesPerLine()));
    for (int y = 0; y < parsed->height; ++y)
        std::copy_n(parsed->bits.data() + parsed->stride * std::size_t(y), rowBytes,
                    image.scanLine(y));
    return image;
}

TFrmPicManage::TFrmPicManage(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPicManage"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    N1 = form::named(PopupMenu1->addAction(QStringLiteral("仅清空")), "N1");
    N2 = form::named(PopupMenu1->addAction(QStringLiteral("仅下发")), "N2");
    N3 = form::named(PopupMenu1->addAction(QStringLiteral("清空 并 下发")), "N3");
    // The number handed over is the send mode that N1Click passes on to the file writer, so menu
    // order and mode must stay in step.
    connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
    connect(N3, &QAction::triggered, this, [this] { N1Click(2); });

    grid = form::named(new QTableWidget(0, Columns, this), "grid");
    // Hidden headers still govern the cell sizes, which is why their default section sizes are set
    // below.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(CellWidth);
    grid->verticalHeader()->setDefaultSectionSize(CellHeight);
    grid->setIconSize(QSize(CellWidth, CellHeight));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    // The panel is not handed to the layout below, so it keeps its own size and has to be centred
    // by hand in resizeEvent and RefreshList.
    pnlWait = form::waitPanel(this, "pnlWait", "lblWait", { 300, 60 },
                              QStringLiteral("数据预处理中,请稍候..."))
                      .panel;

    // The member grid does not hide the namespace of the same name: in front of :: only namespaces
    // and types are looked up.
    grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnTrans }, grid, nullptr);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPicManage::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPicManage::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPicManage::btnDeleteClick);
    connect(btnTrans, &QPushButton::clicked, this,
            [this] { listcmd::popupBelow(PopupMenu1, btnTrans); });
    // No read here: the main window calls RefreshList when it opens the screen.
}

void TFrmPicManage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    form::centreInParent(pnlWait);
}

void TFrmPicManage::RefreshList()
{
    // Must be taken before the list is cleared, because CurrentIndex checks the cell against the
    // size of m_pictures.
    const int current = CurrentIndex();
    m_pictures.clear();
    QSqlQuery q(m_dm.conn);
    q.setForwardOnly(true);
    // An error leaves the grid empty, unreported.
    if (q.exec(QStringLiteral("select id, picnr, pic from picturelist order by picnr"))) {
        while (q.next())
            m_pictures.append({ q.value(0).toInt(), q.value(1).toInt(), q.value(2).toByteArray() });
    }
    fillGrid();
    // The cursor is kept by position, not by id. With nine pictures and the cursor on index 8,
    // deleting that one leaves eight and clamp gives 7; with no cursor, -1 becomes 0. The empty
    // case is excluded because clamp needs an upper bound not below 0.
    if (!m_pictures.isEmpty())
        SelectPicture(std::clamp(current, 0, int(m_pictures.size()) - 1));
    form::centreInParent(pnlWait);
}

void TFrmPicManage::fillGrid()
{
    grid->clearContents();
    // Rounds up to whole rows: 9 pictures give (9 + 3) / 4 = 3 rows, 8 give 2, none give 0.
    grid->setRowCount(int((m_pictures.size() + Columns - 1) / Columns));
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < m_pictures.size(); ++i) {
        // The picture stretched to the cell, its number bold at the top left.
        QPixmap cell(CellWidth, CellHeight);
        // A new pixmap has undefined content. The white ground also serves a picture that cannot
        // be decoded: its cell shows just the number and can still be selected, replaced or
        // deleted.
        cell.fill(Qt::white);
        QPainter p(&cell);
        const QImage image = MonoBmpImage(m_pictures[i].pic);
        if (!image.isNull())
            p.drawImage(cell.rect(), image);
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRect(2, 2, CellWidth - 4, 20), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(m_pictures[i].nr));
        // Painting has to end before the pixmap is handed to the item.
        p.end();
        auto *item = new QTableWidgetItem;
        item->setData(Qt::DecorationRole, cell);
        item->setData(Qt::UserRole, m_pictures[i].nr);
        // Index 6 lands in row 1, column 2.
        grid->setItem(i / Columns, i % Columns, item);
    }
}

// Inverse of the placing in fillGrid. The last row may have cells without a picture: with 9
// pictures, row 2, column 1 gives 9, which is outside the list and returns -1. The handlers depend
// on this before they index m_pictures.
int TFrmPicManage::CurrentIndex() const
{
    const QModelIndex at = grid->currentIndex();
    if (!at.isValid())
        return -1;
    const int index = at.row() * Columns + at.column();
    return index < m_pictures.size() ? index : -1;
}

// Does no range check of its own; the index has to be one of m_pictures.
void TFrmPicManage::SelectPicture(int index)
{
    grid->setCurrentCell(index / Columns, index % Columns);
}

void TFrmPicManage::btnAppendClick()
{
    TFrmSelPic dialog(m_dm, this);
    dialog.EditMode = 1;
    // In add mode the dialog can save several pictures before it closes, and each save refreshes
    // the grid behind it.
    connect(&dialog, &TFrmSelPic::saved, this, &TFrmPicManage::RefreshList);
    dialog.exec();
}

void TFrmPicManage::btnModifyClick()
{
    const int index = CurrentIndex();
    if (index < 0)
        return;
    TFrmSelPic dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = m_pictures[index].id;
    dialog.edtNr->setText(QString::number(m_pictures[index].nr));
    // If the stored bytes cannot be decoded, the dialog opens without a picture, and one must be
    // chosen before it will save.
    dialog.SetPicture(m_pictures[index].pic);
    connect(&dialog, &TFrmSelPic::saved, this, &TFrmPicManage::RefreshList);
    dialog.exec();
}

void TFrmPicManage::btnDeleteClick()
{
    const int index = CurrentIndex();
    if (index < 0)
        return;
    if (msg::show(QStringLiteral("确认要删除当前记录吗？"), msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return;
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("delete from picturelist where id = ?"));
    // Deletes by row id, not by picture number. If the row is already gone the statement still
    // succeeds, and the refresh then drops the stale thumbnail.
    q.addBindValue(m_pictures[index].id);
    if (!q.exec())
        return ShowDbError(q.lastError());
    RefreshList();
}

// The third argument is false just for mode 0, clearing without pictures; the fourth tells whether
// the screen holds any pictures.
void TFrmPicManage::N1Click(int mode)
{
    listcmd::sendRows(
            m_dm, this, mode != 0, !m_pictures.isEmpty(), 1817,
            [this, mode](const QString &file, QString *error) {
                // Lives until the lambda returns, so the panel covers both the query and the
                // writing of the file.
                const listcmd::WaitPanelShown shown(m_dm, pnlWait);
                QSqlQuery rs(m_dm.conn);
                // Stays the result when the query fails; otherwise the writer's own result
                // replaces it.
                int rc = -1;
                if (rs.exec(QStringLiteral("select picnr, pic from picturelist order by picnr"))) {
                    QueryRowSource rows(rs);
                    rc = WritePictureFile(rows, file, mode, error, m_dm.WriterPump());
                }
                return rc;
            });
}
