/*
 * Lets the user pick a scale from the stored address list, reads its labels over the link and
 * writes them into the library. The list is loaded when the dialog is built and again after the
 * list editor closes. A retrieval checks the choice, asks the scale and writes the files in that
 * order. A failure at one of these steps shows a message and leaves the dialog open; the dialog
 * ends with OK after a write without error.
 */
#include "labeldesign/ui/Unit_frmretrievelabel.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormWidgets.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/Unit_frmeditscalelist.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace labeldesign::ui {

using namespace link;

TFrmRetrieveLabel::TFrmRetrieveLabel(model::TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmRetrieveLabel"));
    setWindowTitle(QStringLiteral("回收"));
    QLabel *label = form::label(this, "Label2", QStringLiteral("可选秤列表"));
    cboScaleList = form::combo(this, "cboScaleList");
    // An address may be typed, but NoInsert keeps typed text out of the items, so item i still
    // stands for m_scales[i].
    cboScaleList->setEditable(true);
    cboScaleList->setInsertPolicy(QComboBox::NoInsert);
    QPushButton *retrieve = form::button(this, "btnFrmRetrieve", QStringLiteral("回收"));
    QPushButton *edit = form::button(this, "btnEditScaleList", QStringLiteral("编辑秤列表"));
    QPushButton *back = form::button(this, "btnReturn", QStringLiteral("返回"));
    connect(retrieve, &QPushButton::clicked, this, &TFrmRetrieveLabel::btnFrmRetrieveClick);
    connect(edit, &QPushButton::clicked, this, [this] {
        TFrmEditScaleList editor(m_dm, this);
        editor.exec();
        LoadScaleList();
    });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(cboScaleList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addStretch();
    buttons->addWidget(retrieve);
    buttons->addWidget(back);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    LoadScaleList();
}

void TFrmRetrieveLabel::LoadScaleList()
{
    m_scales = loadScaleList(m_dm.AppPath + QStringLiteral("ScaleAddress.ini"));
    cboScaleList->clear();
    for (const TScaleInfo &s : m_scales)
        cboScaleList->addItem(s.Address);
}

void TFrmRetrieveLabel::btnFrmRetrieveClick()
{
    auto info = [](const QString &text) { msg::show(text, msg::Caption, msg::InfoBox); };
    // Typed text has to equal an item exactly; otherwise the index is -1 and the request is
    // refused. The index also selects the port, because LoadScaleList fills the items in the order
    // of m_scales.
    const int index = cboScaleList->findText(cboScaleList->currentText(), Qt::MatchExactly);
    if (index < 0 || cboScaleList->currentText().isEmpty())
        return info(QStringLiteral("请从列表中选择准备回收数据的秤！"));
    const TScaleInfo &scale = m_scales.at(static_cast<std::size_t>(index));
    ResultNames.clear();
    const RetrieveResult result = retrieveLabels(scale.Address, scale.Port, m_times);
    if (!result.ok)
        return info(result.message);
    QString error;
    ResultNames =
            writeRetrievedLabels(result.labels, m_dm.LabelPath, GroupName,
                                 QDateTime::currentDateTime().toString("yyMMddhhmmss"), &error);
    // Names that came back together with an error are dropped, so ResultNames does not report
    // labels after a failed write.
    if (!error.isEmpty()) {
        ResultNames.clear();
        return info(QStringLiteral("标签回收失败！"));
    }
    accept();
}

} // namespace labeldesign::ui
