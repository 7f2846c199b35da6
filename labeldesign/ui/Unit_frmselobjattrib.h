#pragma once
// The element property panel "属性": the rows of the selected kind of element, filled from the
// first selected element; every change goes back through the main window's panel edit, which
// writes the whole selection and records one undo step.

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

namespace labeldesign::ui {

class TfrxDesignerState;

class TFrmSelObjAttrib : public QWidget
{
    Q_OBJECT
public:
    // apply(code, value, text, number in the unit); unit() the designer's measuring unit.
    using ApplyFn = std::function<void(int, int, const QString &, double)>;
    TFrmSelObjAttrib(TfrxDesignerState &state, ApplyFn apply, std::function<int()> unit,
                     QWidget *parent = nullptr);

    static inline const QString LockedCaption = QStringLiteral("属性(此元素已锁定位置)");
    static inline const QString BadNumberText = QStringLiteral("输入的数据有误,请在检查后重试！");

    int PanelMode = 0;
    bool MultiLine = false;
    bool ElementLocked = false;
    QString ShownElementName;

    // Shows the rows of the mode and fills them from the first selected element.
    void ShowPanel(int mode, bool multiLine);
    void ClosePanel();
    // The mode for the designer's selection; -1 when nothing but the page is selected.
    static int ModeFor(const TfrxDesignerState &state, bool *multiLine);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void layOut();
    void fill();
    void parkFocus();
    void releaseFocus();
    // The shared handler: the value of the control that fired.
    void controlChanged(QWidget *control);
    void positionLeft(QLineEdit *edit);

    TfrxDesignerState &m_state;
    ApplyFn m_apply;
    std::function<int()> m_unit;
    bool m_filling = false;
    // Set by an Enter or line feed typed into a memo: the line break it adds is applied with the
    // next change, not on its own.
    bool m_breakTyped = false;

    QWidget *pnl1 = nullptr, *pnl2 = nullptr, *pnl3 = nullptr, *pnl4 = nullptr, *pnl5 = nullptr,
            *pnl6 = nullptr, *pnl31 = nullptr;
    QLineEdit *edtX = nullptr, *edtY = nullptr, *edtW = nullptr, *edtH = nullptr;
    QLineEdit *edtLostFocus = nullptr;
    QLineEdit *edtName = nullptr, *edtExample = nullptr, *edtData = nullptr, *edtLineGap = nullptr;
    QPlainTextEdit *edtExample1 = nullptr, *edtData1 = nullptr;
    QLabel *lblLimitOneLine = nullptr;
    QComboBox *cboFontSize = nullptr, *cboAngle2 = nullptr, *cboZoom3 = nullptr,
              *cboAngle3 = nullptr, *cboPicType = nullptr, *cboZoom1 = nullptr,
              *cboAngle1 = nullptr, *cboLineStyle = nullptr;
    QCheckBox *chkAutoFontSize = nullptr, *chkWordBreak = nullptr, *chkInvert2 = nullptr,
              *chkNarrow = nullptr, *chkBold = nullptr, *chkStrikeOut = nullptr,
              *chkPrintString = nullptr, *chkInvert1 = nullptr;
    QSpinBox *spinBarcode = nullptr, *spinErrLevel = nullptr, *spinPicNo = nullptr,
             *spinLineWidth = nullptr;
    QToolButton *hText[3]{}, *vText[3]{}, *hBar[3]{}, *vBar[3]{}, *hPic[3]{}, *vPic[3]{};
};

} // namespace labeldesign::ui
