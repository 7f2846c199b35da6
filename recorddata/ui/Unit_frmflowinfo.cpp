/*
 * Shows stored sale lines that match a search, with their count and sums in the footer. The search
 * dialog fills m_condition, and openCondition runs it for the grid and then for the totals.
 * Deleting marks one line and runs the same condition again, so grid and footer stay in step. The
 * export works from m_condition too, not from the grid's rows, which is why it first checks that a
 * search is open.
 */
#include "recorddata/ui/Unit_frmflowinfo.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/ui/Unit_frmflowinfosearch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Builds a column's text function with the number of decimals stored inside it. 3.5 becomes "3.50"
// with fixed(2) and "3.500" with fixed(3); a null stays blank, so that it can't be taken for a
// zero.
std::function<QString(const QVariant &)> fixed(int decimals)
{
    return [decimals](const QVariant &v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', decimals);
    };
}

QString paperText(const QVariant &v)
{
    // Codes without a text of their own are shown as they are: 2 appears as "2".
    switch (v.toInt()) {
    case 0:
        return QStringLiteral("收据");
    case 1:
        return QStringLiteral("标签");
    default:
        return v.toString();
    }
}

} // namespace

TFrmFlowInfo::TFrmFlowInfo(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFlowInfo"));
    btnSearch = form::button(this, "btnSearch", QStringLiteral("查询"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnExport = form::button(this, "btnExport", QStringLiteral("导出"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    auto *note = form::label(this, "lblNote", flowNoteText());
    note->setStyleSheet(QStringLiteral("color: blue"));
    note->setWordWrap(true);

    grid = form::named(new QTableView(this), "grid");
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The member grid does not hide the namespace here: a name before :: is looked up among
    // namespaces and types only.
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setTitleSort(false);
    // Titles go through fromUtf8 because they hold Chinese text; field names are plain ASCII, for
    // which fromLatin1 is enough.
    const auto hidden = [](const char *field, const char *title) {
        grid::Column c{ QString::fromLatin1(field), QString::fromUtf8(title) };
        c.hidden = true;
        c.tag = 1;
        return c;
    };
    // Without a third argument the text function stays empty, and the column has no conversion of
    // its own.
    auto column = [](const char *field, const char *title,
                     std::function<QString(const QVariant &)> text = {}) {
        return grid::Column{ QString::fromLatin1(field), QString::fromUtf8(title), false, 0,
                             std::move(text) };
    };
    // Several codes come in pairs: the raw field, such as pricetype, is hidden, and its desc field
    // is shown under the same title. A change to one title belongs in both.
    List->setColumns({ hidden("id", ""),
                       column("tradetime", "交易时间"),
                       column("flownr", "流水号"),
                       column("plunr", "商品编码"),
                       column("ean_nr", "货号"),
                       column("pluname", "品名"),
                       column("oldprice", "原单价", fixed(2)),
                       column("currentprice", "单价", fixed(2)),
                       column("weight", "重量", fixed(3)),
                       column("count", "数量"),
                       column("totalprice", "商品总价", fixed(2)),
                       column("totalprice2", "收据总价", fixed(2)),
                       column("byweighttext", "计价方式"),
                       hidden("pricetype", "单价类型"),
                       column("pricetypedesc", "单价类型"),
                       column("operatorno", "操作员号"),
                       column("scalenr", "秤号"),
                       hidden("tradetype", "交易类型"),
                       column("tradetypedesc", "交易类型"),
                       hidden("weightorcounttype", "计量方法"),
                       column("weightorcounttypedesc", "计量方法"),
                       column("papertype", "纸张", paperText),
                       hidden("inserttime", "接收数据时间"),
                       hidden("delflag", "删除标志") });
    RS = List->model();
    lblFooter = form::named(new QLabel(this), "lblFooter");

    pnlWait = form::waitPanel(this, "pnlWait", "lblWait", { 300, 60 },
                              QStringLiteral("流水数据导出中,请稍候..."))
                      .panel;

    // The note takes the row's width, so that its lines wrap there.
    grid::layOutListScreen(this, { btnSearch, btnDelete, btnExport, btnPrint, note }, grid,
                           lblFooter)
            ->setStretchFactor(note, 1);

    connect(btnSearch, &QPushButton::clicked, this, &TFrmFlowInfo::btnSearchClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmFlowInfo::btnDeleteClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrmFlowInfo::btnExportClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmFlowInfo::btnPrintClick);
    // Closed until the first search.
    List->close();
}

void TFrmFlowInfo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FrameResize();
}

void TFrmFlowInfo::FrameResize()
{
    form::centreInParent(pnlWait);
}

void TFrmFlowInfo::openCondition(int row)
{
    // The where text and its values are both built from m_condition and have to match each other,
    // so the condition must not change between the calls. The row is raised to at least 0 below,
    // which lets a caller pass -1 for "no current row".
    List->setQuery(recorddata::data::flowSelect() + QStringLiteral(" where ")
                           + recorddata::data::flowWhere(m_condition),
                   recorddata::data::flowValues(m_condition), recorddata::data::flowOrder());
    // An error leaves the grid empty and marked as failed, without a message.
    List->reloadToRow(std::max(0, row));
    // Must follow the reload, whose outcome isOpen reports. If the list did not open, fresh totals
    // replace the old ones, so the footer can't show the sums of an earlier search.
    m_totals = List->isOpen() ? recorddata::data::flowTotals(m_dm.conn, m_condition)
                              : recorddata::data::FlowTotals{};
    showTotals();
}

void TFrmFlowInfo::showTotals()
{
    // Each arg call fills the lowest marker left, so the order of the calls is the order of %1 to
    // %5. Weights get three decimals and money two: 1.5 shows as "1.500" or "1.50".
    lblFooter->setText(QStringLiteral("小计  流水号: %1  重量: %2  数量: %3  商品总价: %4  "
                                      "收据总价: %5")
                               .arg(m_totals.count)
                               .arg(QString::number(m_totals.weight, 'f', 3))
                               .arg(m_totals.pieces)
                               .arg(QString::number(m_totals.totalPrice, 'f', 2),
                                    QString::number(m_totals.totalPrice2, 'f', 2)));
}

void TFrmFlowInfo::btnSearchClick()
{
    // A cancelled dialog changes neither m_condition nor the grid, so the last search stays in
    // force for deleting and exporting.
    TFrmFlowInfoSearch dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_condition = dialog.Condition;
    openCondition(0);
}

void TFrmFlowInfo::btnDeleteClick()
{
    const QVariant id = List->currentKey();
    if (!List->isOpen() || List->rowCount() == 0 || !id.isValid())
        return;
    if (msg::show(QStringLiteral("确认要删除当前记录吗？"), msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return;
    // The row number is kept rather than the key, since the marked line may no longer be among
    // those found.
    const int row = List->currentRow();
    QString error;
    if (!recorddata::data::markFlowDeleted(m_dm.conn, id.toInt(), &error)) {
        msg::show(error, msg::Caption, msg::WarningBox);
        return;
    }
    // Runs the whole condition again instead of dropping one grid row, which also renews the
    // totals.
    openCondition(row);
}

void TFrmFlowInfo::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("交易流水信息"), Qt::AlignLeft, true, this);
}

bool TFrmFlowInfo::ExportFlowCsv(const QString &path, QString *error)
{
    // Reads the database again with the last condition, so the file follows the data at the time
    // of the export.
    return recorddata::data::ExportFlowCsv(m_dm.conn, m_condition, path, error);
}

void TFrmFlowInfo::btnExportClick()
{
    if (!List->isOpen() || List->rowCount() == 0)
        return;
    choose::FileRequest request =
            choose::FileRequest::save(QStringLiteral("CSV格式|*.csv"), QStringLiteral("csv"));
    request.title = QStringLiteral("流水导出...");
    const QString path = choose::file(this, request);
    if (path.isEmpty())
        return;
    // The panel is centred before it becomes visible; the export then runs with the panel up.
    FrameResize();
    listcmd::WaitPanelShown shown(m_dm, pnlWait);
    QString error;
    const bool ok = ExportFlowCsv(path, &error);
    // Hidden by hand, ahead of the object's end of scope, so that the wait text is gone before the
    // result box opens.
    shown.hide();
    msg::show(ok ? QStringLiteral("流水导出成功！")
                 : QStringLiteral("流水导出失败，请在检查后重试！") + u'\n' + error,
              msg::Caption, msg::PlainBox);
}
