#pragma once
// The import wizard ("导入方案设置"): step 1 the file format, step 2 the example file and the
// line structure, step 3 the mapping of columns (delimited text, spreadsheet) or byte positions
// (fixed width) to the 38 fields; then the solution file is written and its name listed.

#include "imports/solution/ImportSolutionFile.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFrmImportSetting : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmImportSetting(const QString &appPath, QWidget *parent = nullptr);

    // Set by the caller before showing: 1 new solution, 2 modify SolutionName.
    int Mode = 1;
    QString SolutionName;
    // Whether spreadsheets can be read (the data module's SheetLibReady).
    bool SheetLibReady = true;
    // Names a new solution; the default shows TFrmImportSaveSolution. False = cancelled.
    std::function<bool(QWidget *parent, QString &name)> AskSolutionName;
    // The caller's list of names, copied in before showing and read back afterwards.
    QComboBox *cboImportSolution;

    int step() const { return m_step; }
    static QString columnRuler();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildStep1();
    void buildStep2();
    void buildDelimitedPage();
    void buildFixedPage();
    void loadForModify();
    void showPage(QWidget *page);
    void setFormatControls();

    void btnNextClick();
    void btnPrevClick();
    void btnSelFileClick();
    void edtFileNameChange();
    void memExample2Caret();
    void previewChange(int field);

    bool ReadTextExample(const QString &file, const std::string &separator, int row);
    bool ReadSheetExample(const QString &file, int row);
    void FillColumnCombos();
    bool SaveImportSolution(const QString &name);
    int fileFormatChoice() const;

    QString m_appPath;
    int m_step = 1;
    int m_fileFormat = 0;
    bool m_delimited = true;
    std::string m_separator;
    std::string m_sampleLine;
    std::array<std::string, 64> m_columns;
    int m_columnCount = 0;

    QPushButton *btnPrev, *btnNext, *btnCancel;
    QGroupBox *rgImportFileFmt;
    QRadioButton *rgTxt, *rgXls;
    QGroupBox *gbSelExampleFile;
    QLineEdit *edtFileName;
    QPushButton *btnSelFile;
    QLabel *lblStartRow;
    QSpinBox *spinStartRow, *spinRowLength;
    QPlainTextEdit *memTxt;
    QRadioButton *rbFmt01, *rbFmt02, *rb01, *rb02;
    QLineEdit *edtOtherSeparator;

    QGroupBox *gbItemMap;
    std::array<QComboBox *, imports::solution::FieldCount> m_cboData{};
    QPlainTextEdit *edtCountData1, *memExample1;
    QComboBox *cboData_unitprice11_rate, *cboData_specialprice_rate;
    std::array<QLineEdit *, 3> m_weight1{};
    std::array<QLineEdit *, 4> m_flag1{};

    QGroupBox *gbItemMap2;
    QLabel *lblCol;
    std::array<QSpinBox *, imports::solution::FieldCount> m_spinStart{}, m_spinEnd{};
    std::array<QLineEdit *, imports::solution::FieldCount> m_preview{};
    QPlainTextEdit *edtCountData2, *memExample2;
    QComboBox *cbo_unitprice1_rate, *cbo_specialprice_rate;
    std::array<QLineEdit *, 3> m_weight2{};
    std::array<QLineEdit *, 4> m_flag2{};
};
