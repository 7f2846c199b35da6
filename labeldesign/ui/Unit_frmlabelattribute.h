#pragma once
// The label-attribute dialog: number, size and feed direction of a new label (mode 1) or of the
// open label (mode 2). Values travel through the data module's exchange fields.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmLabelAttribute : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLabelAttribute(model::TDM &dm, QWidget *parent = nullptr);

    enum { NewLabel = 1, ModifyLabel = 2 };
    int DialogMode = NewLabel;

    static inline const QString Forward = QStringLiteral("正向");
    static inline const QString Backward = QStringLiteral("反向");

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOkClick();

    model::TDM &m_dm;
    QSpinBox *spinLableNo;
    QSpinBox *spinWidth;
    QSpinBox *spinHeight;
    QComboBox *cboDirection;
    QLineEdit *edtLabelDesc;
};

} // namespace labeldesign::ui
