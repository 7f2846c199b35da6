/*
 * Edits an import solution in three steps: the file format, a sample file with its layout, and the
 * mapping of fields to columns or positions. m_step holds the current step; btnNextClick() checks
 * it and moves on, and at the last step SaveImportSolution() writes the solution file and the
 * list. The sample is cut into m_columns for delimited files and sheets, or kept whole in
 * m_sampleLine for fixed positions. Both hold GBK bytes, while the controls hold Unicode. Mode and
 * SolutionName must be set before the dialog is shown, as showEvent() acts on them.
 */
#include "imports/ui/Unit_frmimportsetting.h"

#include "core/base/SheetReader.h"
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "imports/solution/ConvertSupport.h"
#include "imports/solution/CutFixedField.h"
#include "imports/solution/SolutionStore.h"
#include "imports/ui/Unit_frmimportsavesolution.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace imports::solution;

namespace {

// A solution stores the index of the chosen entry, not its text: "*100" is stored as 2. A changed
// order would give stored solutions another rate.
const QStringList RateItems = { QStringLiteral("不变"), QStringLiteral("*10"),
                                QStringLiteral("*100"), QStringLiteral("*1000"),
                                QStringLiteral("/10"),  QStringLiteral("/100"),
                                QStringLiteral("/1000") };
// The order is that of the Flag values: edit i is saved and loaded as Flag(i). The keys also form
// the edits' object names.
const char *const FlagKeys[4] = { "changepriceflag", "discountflag", "specialpriceflag",
                                  "traceablityprintflag" };
const QString CountWordsDefault = QStringLiteral(
        "1,PCS,个,只,件,包,盒,袋,箱,筐,瓶,打,张,双,对,碗,套,升,罐,令,加仑,托,箩,车,块,碗,杯,桶,"
        "框,篮,斗,堆,扎");

QString plain(const char *text)
{
    return QString::fromUtf8(text);
}

// An empty memo gives no lines, where split() alone would give one empty line and pass the check
// against start row 1.
QStringList memoLines(const QPlainTextEdit *m)
{
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

QLineEdit *valueEdit(QWidget *parent, const QString &name, int maxLength)
{
    QLineEdit *e = form::named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

QComboBox *rateCombo(QWidget *parent, const QString &name)
{
    QComboBox *c = form::named(new QComboBox(parent), name);
    c->setEditable(true);
    c->addItems(RateItems);
    return c;
}

// Index of a combo box's text among its entries, -1 when none.
int textIndex(const QComboBox *c)
{
    // The text is looked up again because typing into an editable combo box does not move its
    // current index.
    return c->currentText().isEmpty() ? -1 : c->findText(c->currentText(), Qt::MatchExactly);
}

// An index outside the entries, such as the -1 of a field without a choice, blanks the box.
// textIndex() then gives -1 again on saving.
void selectIndex(QComboBox *c, int index)
{
    if (index >= 0 && index < c->count())
        c->setCurrentIndex(index);
    else {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

std::string gbkOf(const QString &s)
{
    return toGbk(s);
}

} // namespace

// Builds the line shown above the sample of a fixed file. Each multiple of ten starts in its own
// column: 10 has its '1' at index 9, which is column 10.
QString TFrmImportSetting::columnRuler()
{
    // 1000 starts at index 999 and has four digits, so the last one lands on index 1002 and the
    // string needs 1003 characters.
    QString r(1003, u' ');
    r[0] = u'1';
    for (int n = 10; n <= 1000; n += 10) {
        const QString digits = QString::number(n);
        for (int i = 0; i < digits.size(); ++i)
            r[n - 1 + i] = digits[i];
    }
    return r;
}

TFrmImportSetting::TFrmImportSetting(const QString &appPath, QWidget *parent)
    : QDialog(parent),
      m_appPath(appPath)
{
    setWindowTitle(QStringLiteral("导入方案设置"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    auto *root = new QVBoxLayout(this);
    for (const char *hint :
         { "商品信息和附加信息共用配置：", "如仅导入商品数据，可忽略附加信息部分！",
           "如仅导入附加信息，可忽略商品数据部分！" }) {
        auto *l = new QLabel(plain(hint), this);
        l->setStyleSheet(QStringLiteral("color: blue"));
        root->addWidget(l);
    }
    // Holds the names of the stored solutions, filled by the caller. SaveImportSolution() writes
    // the list from here, so the box is needed though it is hidden.
    cboImportSolution = form::named(new QComboBox(this), "cboImportSolution");
    cboImportSolution->hide();
    buildStep1();
    buildStep2();
    buildDelimitedPage();
    buildFixedPage();
    // The pages scroll inside the dialog: the longest is taller than a 1366x768 screen, which
    // would push the buttons below its edge.
    auto *pages = form::named(new QScrollArea(this), "scrPages");
    pages->setWidgetResizable(true);
    pages->setFrameShape(QFrame::NoFrame);
    auto *pageHolder = new QWidget(pages);
    auto *pageLayout = new QVBoxLayout(pageHolder);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *page :
         { static_cast<QWidget *>(rgImportFileFmt), static_cast<QWidget *>(gbSelExampleFile),
           static_cast<QWidget *>(gbItemMap), static_cast<QWidget *>(gbItemMap2) })
        pageLayout->addWidget(page, 1);
    pages->setWidget(pageHolder);
    root->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    btnPrev = form::button(this, "btnPrev", QStringLiteral("<上一步"));
    btnNext = form::button(this, "btnNext", QStringLiteral("下一步>"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消"));
    buttons->addStretch();
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    // Returns false when the name dialog is cancelled and leaves the name as it was. Being a
    // member, the function can be replaced to supply a name without the dialog.
    AskSolutionName = [this](QWidget *p, QString &name) {
        TFrmImportSaveSolution dlg(m_appPath, p);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        name = dlg.SolutionName;
        return true;
    };

    connect(btnNext, &QPushButton::clicked, this, &TFrmImportSetting::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TFrmImportSetting::btnPrevClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelFile, &QPushButton::clicked, this, &TFrmImportSetting::btnSelFileClick);
    connect(edtFileName, &QLineEdit::textChanged, this, &TFrmImportSetting::edtFileNameChange);
    connect(memExample2, &QPlainTextEdit::cursorPositionChanged, this,
            &TFrmImportSetting::memExample2Caret);
    for (int f = 0; f < FieldCount; ++f) {
        connect(m_spinStart[static_cast<std::size_t>(f)], &QSpinBox::valueChanged, this,
                [this, f] { previewChange(f); });
        connect(m_spinEnd[static_cast<std::size_t>(f)], &QSpinBox::valueChanged, this,
                [this, f] { previewChange(f); });
    }
}

void TFrmImportSetting::buildStep1()
{
    rgImportFileFmt =
            form::named(new QGroupBox(QStringLiteral("导入文件格式"), this), "rgImportFileFmt");
    auto *l = new QVBoxLayout(rgImportFileFmt);
    rgTxt = new QRadioButton(QStringLiteral("ASCII格式的文本/CSV文件(*.txt;*.csv)"),
                             rgImportFileFmt);
    rgTxt->setObjectName("rgImportFileFmt_0");
    rgXls = new QRadioButton(QStringLiteral("Excel文件(*.xls;*.xlsx) "), rgImportFileFmt);
    rgXls->setObjectName("rgImportFileFmt_1");
    rgTxt->setChecked(true);
    l->addWidget(rgTxt);
    l->addWidget(rgXls);
    l->addStretch();
}

void TFrmImportSetting::buildStep2()
{
    gbSelExampleFile = form::named(new QGroupBox(this), "gbSelExampleFile");
    auto *g = new QGridLayout(gbSelExampleFile);
    auto *label1 = new QLabel(QStringLiteral("文件名"), gbSelExampleFile);
    edtFileName = form::named(new QLineEdit(gbSelExampleFile), "edtFileName");
    btnSelFile = form::button(gbSelExampleFile, "btnSelFile", QStringLiteral("..."));
    lblStartRow = form::label(gbSelExampleFile, "lblStartRow", QStringLiteral("数据起始行号"));
    spinStartRow = form::named(new QSpinBox(gbSelExampleFile), "spinStartRow");
    // Three is the limit because a solution keeps three example lines, and loadForModify() needs
    // the one at the start row to rebuild the columns.
    spinStartRow->setRange(1, 3);
    memTxt = form::named(new QPlainTextEdit(gbSelExampleFile), "memTxt");
    memTxt->setLineWrapMode(QPlainTextEdit::NoWrap);
    rbFmt01 = form::named(new QRadioButton(QStringLiteral("分隔符格式文件"), gbSelExampleFile),
                          "rbFmt01");
    rbFmt02 = form::named(new QRadioButton(QStringLiteral("定长格式文件"), gbSelExampleFile),
                          "rbFmt02");
    rbFmt01->setChecked(true);
    auto *label50 = new QLabel(QStringLiteral("每行数据总长"), gbSelExampleFile);
    spinRowLength = form::named(new QSpinBox(gbSelExampleFile), "spinRowLength");
    spinRowLength->setRange(20, 1024);
    spinRowLength->setValue(128);
    spinRowLength->setReadOnly(true);
    auto *sepBox = new QWidget(gbSelExampleFile); // rb01/rb02 form a group of their own
    auto *sepLayout = new QHBoxLayout(sepBox);
    rb01 = form::named(new QRadioButton(QStringLiteral("TAB分隔符"), sepBox), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("其它分隔符"), sepBox), "rb02");
    rb02->setChecked(true);
    edtOtherSeparator =
            form::named(new QLineEdit(QStringLiteral(","), sepBox), "edtOtherSeparator");
    edtOtherSeparator->setMaxLength(8);
    sepLayout->addWidget(rb01);
    sepLayout->addWidget(rb02);
    sepLayout->addWidget(edtOtherSeparator);
    g->addWidget(label1, 0, 0);
    g->addWidget(edtFileName, 0, 1, 1, 3);
    g->addWidget(btnSelFile, 0, 4);
    g->addWidget(lblStartRow, 1, 0);
    g->addWidget(spinStartRow, 1, 1);
    g->addWidget(memTxt, 2, 0, 1, 5);
    g->addWidget(rbFmt01, 3, 0);
    g->addWidget(rbFmt02, 3, 1);
    g->addWidget(label50, 3, 2);
    g->addWidget(spinRowLength, 3, 3);
    g->addWidget(sepBox, 4, 0, 1, 5);
}

void TFrmImportSetting::buildDelimitedPage()
{
    gbItemMap = new QGroupBox(
            QStringLiteral("分隔符格式文件---数据项/列对应关系（保持空将使用默认值）"), this);
    gbItemMap->setObjectName("gbItemMap");
    auto *outer = new QVBoxLayout(gbItemMap);
    auto *scroll = new QScrollArea(gbItemMap);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *g = new QGridLayout(inner);
    int row = 0;
    // Combo box f belongs to Field(f); loading, saving and the captions rely on this same index.
    for (int f = 0; f < FieldCount; ++f) {
        auto *c = new QComboBox(inner);
        c->setObjectName(QStringLiteral("cboData_") + QLatin1String(FieldKeys[std::size_t(f)]));
        c->setEditable(true);
        m_cboData[std::size_t(f)] = c;
        g->addWidget(new QLabel(plain(FieldCaptions[std::size_t(f)]), inner), row, 0);
        g->addWidget(c, row, 1);
        ++row;
    }
    edtCountData1 = form::named(new QPlainTextEdit(CountWordsDefault, inner), "edtCountData1");
    edtCountData1->setLineWrapMode(QPlainTextEdit::NoWrap);
    cboData_unitprice11_rate = rateCombo(inner, "cboData_unitprice11_rate");
    cboData_specialprice_rate = rateCombo(inner, "cboData_specialprice_rate");
    g->addWidget(new QLabel(QStringLiteral("计数可能含有数据"), inner), row, 0);
    g->addWidget(edtCountData1, row++, 1);
    g->addWidget(cboData_unitprice11_rate, row++, 1);
    g->addWidget(cboData_specialprice_rate, row++, 1);
    const char *weightCaptions[3] = { "元/克    可能值", "元/100克 可能值", "元/500克 可能值" };
    for (int i = 0; i < 3; ++i) {
        m_weight1[std::size_t(i)] =
                valueEdit(inner, QStringLiteral("edt_weightunitflag%1").arg(i + 1), 32);
        g->addWidget(new QLabel(plain(weightCaptions[i]), inner), row, 0);
        g->addWidget(m_weight1[std::size_t(i)], row++, 1);
    }
    g->addWidget(new QLabel(QStringLiteral("其它值均默认为 元/千克"), inner), row++, 1);
    for (int i = 0; i < 4; ++i) {
        m_flag1[std::size_t(i)] = valueEdit(
                inner, QStringLiteral("edt_%1_value1").arg(QLatin1String(FlagKeys[i])), 32);
        g->addWidget(new QLabel(QStringLiteral("可能值"), inner), row, 0);
        g->addWidget(m_flag1[std::size_t(i)], row++, 1);
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll, 3);
    memExample1 = form::named(new QPlainTextEdit(gbItemMap), "memExample1");
    memExample1->setReadOnly(true);
    memExample1->setLineWrapMode(QPlainTextEdit::NoWrap);
    outer->addWidget(memExample1, 1);
}

// Gives each field a start and an end box and a read-only preview of what they cut from the sample
// line. Unlike the other page, it stores its texts in Block::Position, so its count words, rates
// and flags are separate controls.
void TFrmImportSetting::buildFixedPage()
{
    gbItemMap2 = form::named(
            new QGroupBox(QStringLiteral("数据项/位置对应关系（0-0将使用默认值）"), this),
            "gbItemMap2");
    auto *outer = new QVBoxLayout(gbItemMap2);
    lblCol = form::label(gbItemMap2, "lblCol", QStringLiteral("当前列号:-"));
    outer->addWidget(lblCol);
    outer->addWidget(new QLabel(QStringLiteral("第1行光标列号为准！"), gbItemMap2));
    auto *scroll = new QScrollArea(gbItemMap2);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *g = new QGridLayout(inner);
    int row = 0;
    for (int f = 0; f < FieldCount; ++f) {
        const QString key = QLatin1String(FieldKeys[std::size_t(f)]);
        auto *s1 = new QSpinBox(inner);
        auto *s2 = new QSpinBox(inner);
        s1->setObjectName(QStringLiteral("spin_") + key + u'1');
        s2->setObjectName(QStringLiteral("spin_") + key + u'2');
        s1->setRange(0, 1024);
        s2->setRange(0, 1024);
        auto *p = new QLineEdit(inner);
        p->setObjectName(QStringLiteral("edt_") + key);
        p->setReadOnly(true);
        m_spinStart[std::size_t(f)] = s1;
        m_spinEnd[std::size_t(f)] = s2;
        m_preview[std::size_t(f)] = p;
        g->addWidget(new QLabel(plain(FieldCaptions[std::size_t(f)]), inner), row, 0);
        g->addWidget(s1, row, 1);
        g->addWidget(s2, row, 2);
        g->addWidget(p, row++, 3);
    }
    edtCountData2 = form::named(new QPlainTextEdit(CountWordsDefault, inner), "edtCountData2");
    cbo_unitprice1_rate = rateCombo(inner, "cbo_unitprice1_rate");
    cbo_specialprice_rate = rateCombo(inner, "cbo_specialprice_rate");
    g->addWidget(edtCountData2, row++, 1, 1, 3);
    g->addWidget(cbo_unitprice1_rate, row++, 1);
    g->addWidget(cbo_specialprice_rate, row++, 1);
    for (int i = 0; i < 3; ++i) {
        m_weight2[std::size_t(i)] =
                valueEdit(inner, QStringLiteral("edt_weightunitflag%11").arg(i + 1), 32);
        g->addWidget(m_weight2[std::size_t(i)], row++, 1, 1, 3);
    }
    for (int i = 0; i < 4; ++i) {
        m_flag2[std::size_t(i)] = valueEdit(
                inner, QStringLiteral("edt_%1_value2").arg(QLatin1String(FlagKeys[i])), 32);
        g->addWidget(m_flag2[std::size_t(i)], row++, 1, 1, 3);
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll, 3);
    memExample2 = form::named(new QPlainTextEdit(gbItemMap2), "memExample2");
    memExample2->setReadOnly(true);
    memExample2->setLineWrapMode(QPlainTextEdit::NoWrap);
    outer->addWidget(memExample2, 1);
}

void TFrmImportSetting::showPage(QWidget *page)
{
    for (QWidget *p :
         { static_cast<QWidget *>(rgImportFileFmt), static_cast<QWidget *>(gbSelExampleFile),
           static_cast<QWidget *>(gbItemMap), static_cast<QWidget *>(gbItemMap2) })
        p->setVisible(p == page);
}

int TFrmImportSetting::fileFormatChoice() const
{
    return rgXls->isChecked() ? 1 : 0;
}

// Starts the wizard over at the first step each time it is shown, whatever step it was left at.
// Mode 2 fills the pages from the stored solution; the other case clears the file name and the
// sample.
void TFrmImportSetting::showEvent(QShowEvent *e)
{
    form::resizeWithinScreen(this, QSize(1000, 620));
    m_step = 1;
    m_fileFormat = 0;
    showPage(rgImportFileFmt);
    btnPrev->hide();
    if (Mode == 2)
        loadForModify();
    else {
        edtFileName->clear();
        memTxt->clear();
    }
    QDialog::showEvent(e);
}

// Fills the controls of the three steps from the stored file, so the user can go through them
// without choosing a sample file again. A file that cannot be opened or parsed changes nothing.
void TFrmImportSetting::loadForModify()
{
    QFile file(solutionFilePath(m_appPath, SolutionName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(6000);
    file.close();
    const auto s = ImportSolutionFile::fromBytes(
            std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!s)
        return;
    (s->fileFormat() == 1 ? rgXls : rgTxt)->setChecked(true);
    spinStartRow->setValue(s->startRow());
    (s->kind() == ImportSolutionFile::KindDelimited ? rbFmt01 : rbFmt02)->setChecked(true);
    spinRowLength->setValue(s->rowLength());
    QStringList lines{ fromGbk(s->exampleLine(1)) };
    const QString l2 = fromGbk(s->exampleLine(2)), l3 = fromGbk(s->exampleLine(3));
    if (!l2.isEmpty() || !l3.isEmpty())
        lines << l2;
    if (!l3.isEmpty())
        lines << l3;
    memTxt->setPlainText(lines.join(u'\n'));
    const Block b =
            s->kind() == ImportSolutionFile::KindDelimited ? Block::Column : Block::Position;
    // Serves both pages with the same steps; texts() in SaveImportSolution() is its counterpart,
    // and a value added to one must be added to the other.
    auto fillTexts = [&](QPlainTextEdit *count, QComboBox *unitRate, QComboBox *specialRate,
                         std::array<QLineEdit *, 3> &weight, std::array<QLineEdit *, 4> &flags) {
        count->setPlainText(fromGbk(s->countWords(b)));
        selectIndex(unitRate, s->rate(b, Rate::UnitPrice));
        selectIndex(specialRate, s->rate(b, Rate::SpecialPrice));
        for (int i = 0; i < 3; ++i)
            weight[std::size_t(i)]->setText(fromGbk(s->weightUnitValue(b, i)));
        for (int i = 0; i < 4; ++i)
            flags[std::size_t(i)]->setText(fromGbk(s->flagValue(b, Flag(i))));
    };
    if (b == Block::Position) {
        m_delimited = false;
        memExample2->setPlainText(columnRuler() + u'\n' + memTxt->toPlainText());
        // Setting the boxes redraws the previews, but m_sampleLine is filled at step 2, so they
        // are drawn again there.
        for (int f = 0; f < FieldCount; ++f) {
            const auto [start, end] = s->position(Field(f));
            m_spinStart[std::size_t(f)]->setValue(start);
            m_spinEnd[std::size_t(f)]->setValue(end);
        }
        fillTexts(edtCountData2, cbo_unitprice1_rate, cbo_specialprice_rate, m_weight2, m_flag2);
        return;
    }
    m_delimited = true;
    const std::string sep = s->separator();
    if (!sep.empty() && sep[0] == '\t') {
        rb01->setChecked(true);
        m_separator = "\t";
    } else {
        rb02->setChecked(true);
        edtOtherSeparator->setText(fromGbk(sep));
        // Trimmed as btnNextClick() trims the typed one. A separator of blanks ends up empty, and
        // the split below is then left out.
        m_separator = std::string(trimBlanks(sep));
    }
    memExample1->setPlainText(memTxt->toPlainText());
    const int row = s->startRow();
    const std::string line(stripLineEnd(s->exampleLine(row == 3 ? 3 : row == 2 ? 2 : 1)));
    m_columns.fill({});
    m_columnCount = 0;
    if (!line.empty() && !m_separator.empty()) {
        std::array<std::string_view, 64> cols;
        splitColumns(line, m_separator, cols);
        // The count is the number of the last column with text, so "a,,c,," counts 3: blanks in
        // between stay, blanks at the end do not.
        for (std::size_t i = 0; i < 64; ++i) {
            m_columns[i] = std::string(cols[i]);
            if (!trimBlanks(cols[i]).empty())
                m_columnCount = int(i) + 1;
        }
    }
    // The entries must exist before the stored columns are selected, since selectIndex() blanks
    // the box for an index beyond them.
    FillColumnCombos();
    for (int f = 0; f < FieldCount; ++f)
        selectIndex(m_cboData[std::size_t(f)], s->column(Field(f)));
    fillTexts(edtCountData1, cboData_unitprice11_rate, cboData_specialprice_rate, m_weight1,
              m_flag1);
}

// Fits step 2 to the format chosen at step 1. A sheet has no separator and no fixed positions, so
// those controls are hidden or disabled and the delimited layout is forced.
void TFrmImportSetting::setFormatControls()
{
    const bool text = m_fileFormat == 0;
    const QString title =
            text ? QStringLiteral("选择示例文本或CSV文件") : QStringLiteral("选择示例XLS文件");
    gbSelExampleFile->setTitle(title);
    for (QWidget *w : { static_cast<QWidget *>(rb01), static_cast<QWidget *>(rb02),
                        static_cast<QWidget *>(edtOtherSeparator) })
        w->setVisible(text);
    lblStartRow->show();
    spinStartRow->show();
    rbFmt02->setEnabled(text);
    spinRowLength->setEnabled(text);
    if (!text)
        rbFmt01->setChecked(true);
}

// Handles the one button of the three steps. Steps 1 and 2 return after showing the next page, and
// step 3 saves; a failed check returns early and leaves m_step as it was, so the user can correct
// the page and press again.
void TFrmImportSetting::btnNextClick()
{
    btnPrev->show();
    const QString plainCaption = windowTitle();
    if (m_step == 1) {
        m_fileFormat = fileFormatChoice();
        setFormatControls();
        showPage(gbSelExampleFile);
        m_step = 2;
        return;
    }
    if (m_step == 2) {
        const QString file = edtFileName->text().trimmed();
        const int startRow = spinStartRow->value();
        QWidget *page = nullptr;
        if (m_fileFormat == 0 && rbFmt02->isChecked()) {
            m_delimited = false;
            m_sampleLine.clear();
            const QStringList lines = memoLines(memTxt);
            // The line at the start row must exist and have more than 10 characters; otherwise the
            // wizard stays on this page.
            if (lines.size() < startRow || lines[startRow - 1].size() <= 10)
                return;
            // Positions count GBK bytes, in which a Chinese character takes two: in "苹果12" the
            // digits are bytes 5 and 6.
            m_sampleLine = gbkOf(lines[startRow - 1]);
            memExample2->setPlainText(columnRuler() + u'\n' + memTxt->toPlainText());
            page = gbItemMap2;
            showPage(page);
            // The boxes signal changes alone, so values kept from before need their previews
            // redrawn for the new sample line.
            for (int f = 0; f < FieldCount; ++f)
                previewChange(f);
        } else if (m_fileFormat == 0) {
            m_delimited = true;
            m_separator = rb01->isChecked() ? std::string("\t")
                                            : gbkOf(edtOtherSeparator->text().trimmed());
            const bool exists = QFileInfo(file).isFile();
            // A new solution needs the sample file for its columns. In mode 2 the columns loaded
            // from the stored example line can serve, so a missing file is no obstacle.
            if (Mode == 1 && !exists) {
                msg::show(QStringLiteral("文件不存在 或 访问失败！"), plainCaption, msg::PlainBox);
                return;
            }
            if (m_separator.empty()) {
                msg::show(QStringLiteral("分隔符不能为空！"), plainCaption, msg::PlainBox);
                return;
            }
            if (exists) {
                if (!ReadTextExample(file, m_separator, startRow))
                    return;
                memExample1->setPlainText(memTxt->toPlainText());
                // Refilling clears the column chosen for each field, so the mapping is picked anew
                // after a sample is read.
                FillColumnCombos();
            }
            page = gbItemMap;
        } else {
            m_delimited = true;
            // The cells of a sheet are previewed joined by commas, and SaveImportSolution() reads
            // the separator from these controls, so they are set to match. loadForModify() can
            // then split the example line again.
            rb02->setChecked(true);
            edtOtherSeparator->setText(QStringLiteral(","));
            m_separator = ",";
            const bool exists = QFileInfo(file).isFile();
            if (Mode == 1 && !exists) {
                msg::show(QStringLiteral("文件不存在 或 访问失败！"), plainCaption, msg::PlainBox);
                return;
            }
            if (exists) {
                // The start row counts from 1 and the sheet's rows from 0, so start row 1 reads
                // row 0.
                if (!ReadSheetExample(file, startRow - 1)) {
                    msg::show(QStringLiteral("文件访问失败！"), plainCaption, msg::PlainBox);
                    return;
                }
                memExample1->setPlainText(memTxt->toPlainText());
                FillColumnCombos();
            }
            page = gbItemMap;
        }
        showPage(page);
        m_step = 3;
        return;
    }
    if (m_step == 3) {
        QString name = SolutionName.trimmed();
        // Mode 2 keeps the name it was opened with. Otherwise the name is asked for, and an empty
        // AskSolutionName counts as cancelled.
        if (Mode != 2 && !(AskSolutionName && AskSolutionName(this, name)))
            return;
        if (SaveImportSolution(name)) {
            m_step = 0;
            accept();
        }
    }
}

// Goes back one step, no further than step 1. Returning to step 2 sets the controls up again for
// the format, then checks the layout that was in use.
void TFrmImportSetting::btnPrevClick()
{
    m_step = std::max(1, m_step - 1);
    if (m_step == 1) {
        btnPrev->hide();
        showPage(rgImportFileFmt);
    } else if (m_step == 2) {
        m_fileFormat = fileFormatChoice();
        setFormatControls();
        showPage(gbSelExampleFile);
        (m_delimited ? rbFmt01 : rbFmt02)->setChecked(true);
    }
}

void TFrmImportSetting::btnSelFileClick()
{
    choose::FileRequest r;
    r.title = gbSelExampleFile->title();
    r.filter = m_fileFormat == 0 ? QStringLiteral("文本/CSV文件|*.txt;*.csv")
                                 : QStringLiteral("Excel文件|*.xls;*.xlsx");
    const QString path = choose::file(this, r);
    if (path.isEmpty())
        return;
    {
        // Without the blocker setText() would run edtFileNameChange() for a sheet too and put its
        // raw bytes into the memo. Text files get that call explicitly below.
        const QSignalBlocker block(edtFileName);
        edtFileName->setText(path);
    }
    if (!QFileInfo(path).isFile()) {
        msg::show(QStringLiteral("所选文件不存在，请在检查后重试！"), msg::Caption, msg::InfoBox);
        return;
    }
    if (m_fileFormat == 0) {
        edtFileNameChange();
        // The row length is that of the first line in GBK bytes, as the converters measure a
        // line, whichever coding the file has.
        const QStringList lines = memoLines(memTxt);
        if (!lines.isEmpty()) {
            QString first = lines.first();
            if (first.endsWith(u'\r'))
                first.chop(1);
            // Kept within the range of the box: a first line of 12 bytes gives 20, one of 2000
            // bytes gives 1024.
            spinRowLength->setValue(std::clamp(int(gbkOf(first).size()), 20, 1024));
        }
        return;
    }
    memTxt->clear();
    SheetReader sheet;
    if (SheetLibReady && sheet.open(path)) {
        for (int row = 0; row < 10; ++row) {
            QStringList cells;
            bool any = false;
            for (int c = 0; c < 64; ++c) {
                cells << sheet.cell(row, c);
                any = any || !cells.last().isEmpty();
            }
            if (!any)
                break;
            // Blank cells are joined too, so a cell keeps its place: with text in the first and
            // third cells the line begins "a,,c".
            memTxt->appendPlainText(cells.join(u','));
        }
        sheet.close();
    }
    memTxt->appendPlainText(QStringLiteral("......"));
}

// Runs on each edit of the file name, so a path typed halfway is common; the preview then stays as
// it is until the text names a readable file.
void TFrmImportSetting::edtFileNameChange()
{
    QFile f(edtFileName->text());
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    const std::string_view bytes(all.constData(), std::size_t(all.size()));
    // One decision for the whole file, as every import reads it.
    const text::ImportCodingChoice coding = text::chooseImportCoding(bytes);
    QString text;
    if (coding.coding == text::ImportCoding::Utf8)
        text = QString::fromUtf8(bytes.substr(coding.bomLength));
    else
        text = fromGbk(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The newline that ends the last line would otherwise show as an extra empty line and count in
    // the row checks.
    if (text.endsWith(u'\n'))
        text.chop(1);
    memTxt->setPlainText(text);
}

void TFrmImportSetting::memExample2Caret()
{
    // position() counts from the start of the document, so it gives the column only while the
    // cursor is in the first line, the ruler.
    lblCol->setText(QStringLiteral("当前列号:%1").arg(memExample2->textCursor().position() + 1));
}

// Shows what the two boxes of field f cut from m_sampleLine. The sample line is GBK, so the cut is
// made in bytes and converted for display.
void TFrmImportSetting::previewChange(int f)
{
    const std::string_view cut = CutFixedField(m_sampleLine, m_spinStart[std::size_t(f)]->value(),
                                               m_spinEnd[std::size_t(f)]->value());
    m_preview[std::size_t(f)]->setText(fromGbk(cut));
}

// Reads line row of the file, counted from 1, and splits it into m_columns. The old columns are
// dropped first, so a false result leaves no columns of an earlier file. Very short lines and
// lines with fewer than two columns count as failures.
bool TFrmImportSetting::ReadTextExample(const QString &file, const std::string &separator, int row)
{
    m_columns.fill({});
    m_columnCount = 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const text::ImportCodingChoice coding =
            text::chooseImportCodingOfFile(QFile::encodeName(file).toStdString());
    LineReader reader(f);
    std::string raw;
    bool got = false;
    for (int i = 0; i < row; ++i)
        got = reader.next(raw);
    f.close();
    // A byte order mark stands at the start of the file, so just the first line can hold it.
    if (got && row == 1)
        raw.erase(0, std::min(raw.size(), coding.bomLength));
    if (!got || raw.size() <= 5)
        return false;
    std::string_view line = stripLineEnd(raw);
    // The columns are GBK texts: a UTF-8 line is converted first, as the converters do.
    std::string converted;
    if (coding.coding == text::ImportCoding::Utf8) {
        bool valid = true;
        converted = text::importLineToGbk(line, coding.coding, &valid);
        // line now points into converted, which therefore has to live as long as the columns are
        // being split.
        line = converted;
    }
    if (line.empty())
        return false;
    std::array<std::string_view, 64> cols;
    splitColumns(line, separator, cols);
    for (std::size_t i = 0; i < 64; ++i) {
        // The pieces are views into local strings that end with this method, so they are copied.
        m_columns[i] = std::string(cols[i]);
        if (!trimBlanks(cols[i]).empty())
            m_columnCount = int(i) + 1;
    }
    return m_columnCount >= 2;
}

bool TFrmImportSetting::ReadSheetExample(const QString &file, int row)
{
    m_columns.fill({});
    m_columnCount = 0;
    SheetReader sheet;
    if (!SheetLibReady || !sheet.open(file))
        return false;
    // Going from right to left, the first cell with text sets the count: text in cells 0 and 4
    // gives 5, and cells 1 to 3 stay empty columns.
    for (int n = 63; n >= 0; --n) {
        const QString cell = sheet.cell(row, n);
        if (cell.isEmpty())
            continue;
        m_columns[std::size_t(n)] = gbkOf(cell);
        if (m_columnCount == 0)
            m_columnCount = n + 1;
    }
    sheet.close();
    return m_columnCount >= 2;
}

// Offers the sample's columns for each field as a two-digit number and the text, such as "01:苹果".
// The entry's index is what is saved, so column 1 is stored as 0.
void TFrmImportSetting::FillColumnCombos()
{
    QStringList items;
    for (int i = 1; i <= m_columnCount; ++i)
        items << QStringLiteral("%1:").arg(i, 2, 10, QLatin1Char('0'))
                        + fromGbk(trimBlanks(m_columns[std::size_t(i - 1)]));
    for (QComboBox *c : m_cboData) {
        c->clear();
        c->addItems(items);
        // addItems() selects the first entry of an empty box; without this reset each field would
        // be mapped to column 1.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

// Builds the solution from the controls, writes its file and then lists its name. It returns
// false, with the dialog still open, when the input does not fit or a write fails.
bool TFrmImportSetting::SaveImportSolution(const QString &name)
{
    ImportSolutionFile s;
    s.setFileFormat(m_fileFormat);
    s.setStartRow(spinStartRow->value());
    auto example = [&](const QStringList &lines, int first) {
        for (int i = 0; i < 3 && first + i < lines.size(); ++i)
            s.setExampleLine(i + 1, gbkOf(lines[first + i]));
    };
    auto texts = [&](Block b, QPlainTextEdit *count, QComboBox *unitRate, QComboBox *specialRate,
                     const std::array<QLineEdit *, 3> &weight,
                     const std::array<QLineEdit *, 4> &flags) {
        s.setCountWords(b, gbkOf(count->toPlainText().trimmed()));
        s.setRate(b, Rate::UnitPrice, textIndex(unitRate));
        s.setRate(b, Rate::SpecialPrice, textIndex(specialRate));
        for (int i = 0; i < 3; ++i)
            s.setWeightUnitValue(b, i, gbkOf(weight[std::size_t(i)]->text().trimmed()));
        for (int i = 0; i < 4; ++i)
            s.setFlagValue(b, Flag(i), gbkOf(flags[std::size_t(i)]->text().trimmed()));
    };
    if (m_delimited) {
        const QStringList lines = memoLines(memExample1);
        // The example must reach the start row, because its line there is what loadForModify()
        // splits into columns.
        if (lines.size() < spinStartRow->value())
            return false;
        example(lines, 0);
        s.setKind(ImportSolutionFile::KindDelimited);
        s.setSeparator(rb01->isChecked() ? std::string("\t")
                                         : gbkOf(edtOtherSeparator->text().trimmed()));
        for (int f = 0; f < FieldCount; ++f)
            s.setColumn(Field(f), std::int16_t(textIndex(m_cboData[std::size_t(f)])));
        texts(Block::Column, edtCountData1, cboData_unitprice11_rate, cboData_specialprice_rate,
              m_weight1, m_flag1);
    } else {
        const QStringList lines = memoLines(memExample2);
        if (lines.size() < spinStartRow->value())
            return false;
        example(lines, 1);
        s.setKind(ImportSolutionFile::KindFixed);
        s.setRowLength(spinRowLength->value());
        for (int f = 0; f < FieldCount; ++f) {
            const int start = m_spinStart[std::size_t(f)]->value();
            const int end = m_spinEnd[std::size_t(f)]->value();
            // Valid ranges are 0-0 and a start above 0 with a greater end: 3-8 passes, while 5-5,
            // 8-3 and 0-4 are refused with the focus put on the end box.
            if ((start != 0 && end <= start) || (start == 0 && end > 0)) {
                m_spinEnd[std::size_t(f)]->setFocus();
                return false;
            }
            s.setPosition(Field(f), std::uint16_t(start), std::uint16_t(end));
        }
        texts(Block::Position, edtCountData2, cbo_unitprice1_rate, cbo_specialprice_rate, m_weight2,
              m_flag2);
    }
    // A file that cannot be written is said so; the name is listed only once it is on disk.
    if (!writeSolutionFile(m_appPath, name, s)) {
        msg::show(QStringLiteral("导入方案保存失败，请在检查后重试！"), msg::Caption, msg::InfoBox);
        return false;
    }
    QStringList entries;
    for (int i = 0; i < cboImportSolution->count(); ++i)
        entries << cboImportSolution->itemText(i);
    // A name that is overwritten is in the list already and must not appear twice.
    if (indexOfSolution(entries, name) < 0) {
        cboImportSolution->addItem(name);
        entries << name;
    }
    if (!saveSolutionList(m_appPath, entries)) {
        msg::show(QStringLiteral("方案列表保存失败，请在检查后重试！"), msg::Caption, msg::InfoBox);
        return false;
    }
    return true;
}
