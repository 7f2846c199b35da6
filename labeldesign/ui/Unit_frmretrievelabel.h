#pragma once
// The retrieval dialog: asks one scale for every label it holds and writes each as a label file
// into the chosen group of the library.

#include "labeldesign/link/LabelLink.h"

#include <QDialog>

#include <vector>

class QComboBox;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmRetrieveLabel : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmRetrieveLabel(model::TDM &dm, QWidget *parent = nullptr);

    // Set before showing: the group the labels go into. Read after OK: the names written.
    QString GroupName;
    QStringList ResultNames;

    void LoadScaleList();
    void btnFrmRetrieveClick();
    void setTimes(const link::LinkTimes &times) { m_times = times; }

private:
    model::TDM &m_dm;
    link::LinkTimes m_times;
    std::vector<link::TScaleInfo> m_scales;
    QComboBox *cboScaleList;
};

} // namespace labeldesign::ui
