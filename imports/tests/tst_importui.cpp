/*
 * Drives the import wizard, the solution name dialog and the solution chooser through their named
 * child widgets, then compares the files they leave on disk byte for byte. Message boxes and file
 * choosers are answered by scoped hooks, so a test runs without anyone at the screen. Qt Test
 * calls init() before each case, giving it an empty application folder in which ImportSolution.lst
 * lists names and Import holds a .dat file per solution. A wizard run goes through step 2 for the
 * example and its format and step 3 for the field mapping, and step() returns 0 once the solution
 * is saved. Expected files are built with ImportSolutionFile setters and turned into bytes by
 * record().
 */
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "core/ui/Choosers.h"
#include "imports/solution/ConvertEt.h"
#include "imports/solution/SolutionStore.h"
#include "imports/ui/Unit_frmimportmain.h"
#include "imports/ui/Unit_frmimportsavesolution.h"
#include "imports/ui/Unit_frmimportsetting.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace imports::solution;
using namespace testbytes;

namespace {

// Takes over message display for its lifetime, keeping the texts in the order shown. The sink
// holds this object's address, so it must not be copied or outlive its scope, and nested recorders
// must end in reverse order for the right sink to come back.
struct Recorder
{
    QStringList texts;
    // Plain notices use up an entry just as questions do. A test that queues an answer for a later
    // question must also queue one for each notice before it.
    QList<int> answers; // answered in turn; IDYES when none is left
    msg::Sink old;
    Recorder()
    {
        old = msg::setSink([this](const QString &t, const QString &, int) {
            texts << t;
            return answers.isEmpty() ? int(msg::IDYES) : answers.takeFirst();
        });
    }
    ~Recorder() { msg::setSink(old); }
};

// Answers file choosers with a fixed path, whatever the request asks for, so the same object
// serves both opening and saving. The path is read when the hook runs, so a test may set or change
// it after construction.
struct FileAnswer
{
    QString path;
    choose::FileHook old;
    FileAnswer()
    {
        old = choose::setFileHook([this](QWidget *, const choose::FileRequest &) { return path; });
    }
    ~FileAnswer() { choose::setFileHook(old); }
};

// Test literals are UTF-8 while the solution files and the list are compared as GBK. The returned
// array copies the bytes, so it stays valid after the local string is gone.
QByteArray gbk(const char *utf8)
{
    const std::string b = text::utf8ToGbk(utf8);
    return QByteArray(b.data(), qsizetype(b.size()));
}

// The lookup needs both the object name and the type to match, and searches nested children too. A
// renamed or retyped control aborts the whole test program through qFatal, not just the running
// case, so a null pointer is not returned.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// QPushButton::click() does nothing on a disabled button, so a test has to check the outcome and
// not take the click as proof that something ran.
void click(QWidget *w, const char *name)
{
    child<QPushButton>(w, name)->click();
}

// Copies the first 4564 bytes of the solution's buffer, the size a saved solution file is expected
// to have. Expected and saved files can then be compared whole, including fields a test never set.
QByteArray record(const ImportSolutionFile &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.bytes().data()), 4564);
}

// The count words a wizard run stores when the test leaves that field alone. The bytes are
// compared exactly, so the order, the leading 1 and the second 碗 all matter.
const QByteArray CountWords = gbk("1,PCS,个,只,件,包,盒,袋,箱,筐,瓶,打,张,双,对,碗,套,升,罐,令,"
                                  "加仑,托,箩,车,块,碗,杯,桶,框,篮,斗,堆,扎");

} // namespace

// The cases share nothing but the folder members, which init() renews. A slot ending in _data
// supplies the rows for the slot of the same name, and each row also starts with its own init().
class tst_ImportUi : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous case's folder with all its files, so no
        // solution or list entry carries over.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The trailing slash is needed because paths are formed by plain concatenation, as in
        // m_app + "Import/fixed.dat".
        m_app = m_dir->path() + '/';
    }

    // Delimited text: the file the wizard writes, byte for byte, and read back for modify.
    void wizardDelimitedGolden()
    {
        const QString example = m_dir->filePath("ex.csv");
        // The header row splits into five parts at the semicolons and row 2 into three, so the
        // column count seen later shows which row was used. The fourth line lies beyond the three
        // example lines the solution is expected to keep.
        writeFile(example, gbk("编号;品名;单价;;\r\n1001;苹果;12.5\r\n1002;梨;3\r\n9;x\r\n"));
        TFrmImportSetting w(m_app);
        // Stands in for the name prompt at the end of the wizard: it fills in the name and returns
        // true to accept it.
        w.AskSolutionName = [](QWidget *, QString &n) {
            n = QString::fromUtf8("分号");
            return true;
        };
        w.show();
        click(&w, "btnNext");
        QCOMPARE(w.step(), 2);
        child<QLineEdit>(&w, "edtFileName")->setText(example);
        // The blanks around the semicolon must be trimmed, since the expected record holds ";"
        // alone.
        child<QLineEdit>(&w, "edtOtherSeparator")->setText(" ; ");
        child<QSpinBox>(&w, "spinStartRow")->setValue(2);
        click(&w, "btnNext");
        QCOMPARE(w.step(), 3);
        auto *plu = child<QComboBox>(&w, "cboData_plunr");
        // Three entries come from start row 2, 1001;苹果;12.5. Labels count from 01 while the stored
        // column counts from 0, so the entry labelled 02 is index 1 and is saved as column 1.
        QCOMPARE(plu->count(), 3);
        QCOMPARE(plu->itemText(1), QString::fromUtf8("02:苹果"));
        plu->setCurrentIndex(0);
        child<QComboBox>(&w, "cboData_name1")->setCurrentIndex(1);
        child<QComboBox>(&w, "cboData_et2")->setCurrentIndex(2);
        child<QComboBox>(&w, "cboData_unitprice11_rate")->setCurrentIndex(5);
        // Typed text that picks no list entry is expected to be stored as rate -1, unlike the unit
        // price rate, where choosing index 5 stores 5.
        child<QComboBox>(&w, "cboData_specialprice_rate")->setEditText("x");
        // Control names count from 1 and the record from 0, so this field is expected at weight
        // unit index 1, with the blanks trimmed.
        child<QLineEdit>(&w, "edt_weightunitflag2")->setText(" g100 ");
        child<QLineEdit>(&w, "edt_discountflag_value1")->setText("Y");
        click(&w, "btnNext");
        QCOMPARE(w.step(), 0);

        ImportSolutionFile e;
        e.setKind(240);
        e.setFileFormat(0);
        e.setStartRow(2);
        e.setSeparator(";");
        e.setExampleLine(1, sv(gbk("编号;品名;单价;;")));
        e.setExampleLine(2, sv(gbk("1001;苹果;12.5")));
        e.setExampleLine(3, sv(gbk("1002;梨;3")));
        // Unmapped fields are stored as -1, because 0 is a real column. The loop has to come
        // before the three mappings below, or it would wipe them.
        for (int f = 0; f < FieldCount; ++f)
            e.setColumn(Field(f), -1);
        e.setColumn(plunr, 0);
        e.setColumn(name1, 1);
        e.setColumn(et2, 2);
        e.setCountWords(Block::Column, sv(CountWords));
        e.setRate(Block::Column, Rate::UnitPrice, 5);
        e.setRate(Block::Column, Rate::SpecialPrice, -1);
        e.setWeightUnitValue(Block::Column, 1, "g100");
        e.setFlagValue(Block::Column, Flag::Discount, "Y");
        QCOMPARE(readFile(m_app + QString::fromUtf8("Import/分号.dat")), record(e));
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), gbk("分号") + "\r\n");

        // Modify without choosing the example again keeps every mapping.
        TFrmImportSetting m(m_app);
        // Mode, name and list entry are set before show(), and the saved mapping is already in the
        // combo boxes right after it. No name prompt is supplied: the modified solution goes back
        // under its own name.
        m.Mode = 2;
        m.SolutionName = QString::fromUtf8("分号");
        m.cboImportSolution->addItem(QString::fromUtf8("分号"));
        // With the example gone, the wizard can only get its columns from the solution file. The
        // run must still reach step 3 and write identical bytes, and the list must not gain a
        // second entry.
        QFile::remove(example);
        m.show();
        QCOMPARE(child<QComboBox>(&m, "cboData_name1")->currentIndex(), 1);
        click(&m, "btnNext");
        click(&m, "btnNext");
        QCOMPARE(m.step(), 3);
        click(&m, "btnNext");
        QCOMPARE(m.step(), 0);
        QCOMPARE(readFile(m_app + QString::fromUtf8("Import/分号.dat")), record(e));
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), gbk("分号") + "\r\n");
    }

    // Fixed width: row length from the file chosen with "...", positions, a refused pair.
    void wizardFixedGolden()
    {
        const QString example = m_dir->filePath("ex.txt");
        const QByteArray line1 = gbk("1001苹果汁   001250 X");
        writeFile(example, line1 + "\r\n" + gbk("1002香蕉     000300 Y") + "\r\n");
        FileAnswer answer;
        answer.path = example;
        TFrmImportSetting w(m_app);
        w.AskSolutionName = [](QWidget *, QString &n) {
            n = "fixed";
            return true;
        };
        w.show();
        click(&w, "btnNext");
        click(&w, "btnSelFile");
        // Row length is counted in GBK bytes: 4 digits, 6 bytes for three Chinese characters, 3
        // blanks, 6 digits, a blank and a letter give 21.
        QCOMPARE(child<QSpinBox>(&w, "spinRowLength")->value(), 21);
        child<QRadioButton>(&w, "rbFmt02")->setChecked(true);
        click(&w, "btnNext");
        QCOMPARE(w.step(), 3);
        QCOMPARE(child<QPlainTextEdit>(&w, "memExample2")->toPlainText().section('\n', 0, 0),
                 TFrmImportSetting::columnRuler());
        // Positions count bytes from 1 and the second number is one past the end. 1 to 5 therefore
        // takes bytes 1 to 4, which is 1001, and the name can start at 5.
        child<QSpinBox>(&w, "spin_plunr1")->setValue(1);
        child<QSpinBox>(&w, "spin_plunr2")->setValue(5);
        child<QSpinBox>(&w, "spin_name11")->setValue(5);
        child<QSpinBox>(&w, "spin_name12")->setValue(12); // ends inside the fourth character
        QCOMPARE(child<QLineEdit>(&w, "edt_name1")->text(), QString::fromUtf8("苹果汁"));
        child<QSpinBox>(&w, "spin_et12")->setValue(5); // 0, 5 is refused
        // Installed before the refused click so that the test can show the refusal is silent: the
        // wizard stays on step 3, says nothing and writes no file.
        Recorder rec;
        click(&w, "btnNext");
        QCOMPARE(w.step(), 3);
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(!QFile::exists(m_app + "Import/fixed.dat"));
        // Setting the end back to 0 makes the pair 0, 0, which counts as an unused field and lets
        // the wizard finish.
        child<QSpinBox>(&w, "spin_et12")->setValue(0);
        child<QComboBox>(&w, "cbo_unitprice1_rate")->setCurrentIndex(5);
        // Bytes 14 to 19 hold 001250, so the pair is 14 and 20. In the second example line the
        // same bytes hold 000300.
        child<QSpinBox>(&w, "spin_unitprice11")->setValue(14);
        child<QSpinBox>(&w, "spin_unitprice12")->setValue(20);
        click(&w, "btnNext");
        QCOMPARE(w.step(), 0);

        // Only the position block is filled here. Unlike the delimited case, the columns are left
        // as the constructor sets them, so a fixed-width solution must not write -1 into them.
        ImportSolutionFile e;
        e.setKind(241);
        e.setFileFormat(0);
        e.setStartRow(1);
        e.setRowLength(21);
        e.setExampleLine(1, sv(line1));
        e.setExampleLine(2, sv(gbk("1002香蕉     000300 Y")));
        e.setPosition(plunr, 1, 5);
        e.setPosition(name1, 5, 12);
        e.setPosition(unitprice1, 14, 20);
        e.setCountWords(Block::Position, sv(CountWords));
        e.setRate(Block::Position, Rate::UnitPrice, 5);
        e.setRate(Block::Position, Rate::SpecialPrice, 0);
        QCOMPARE(readFile(m_app + "Import/fixed.dat"), record(e));
    }

    // One example in GBK, UTF-8 and UTF-8 with a byte-order mark: the wizard shows the same
    // text, measures a fixed-width row in GBK bytes, finds the same columns and writes the same
    // solution; the file then converts to the same extra texts in each coding.
    void wizardCodings_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("coding");
        // Gives six rows, two layouts times three codings. The GBK rows compare the reference with
        // an identical copy, which checks the comparison itself.
        for (bool fixed : { true, false })
            for (const char *coding : { "GBK", "UTF-8", "UTF-8 with BOM" })
                QTest::addRow("%s %s", fixed ? "fixed" : "delimited", coding) << fixed << coding;
    }
    void wizardCodings()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, coding);
        // Fixed width: 24 bytes a line in GBK (27 and 25 in UTF-8).
        const QString text = fixed
                ? QString::fromUtf8("005苹果汁    red        \r\n"
                                    "006梨        abc        \r\n")
                : QString::fromUtf8("编号;名称;颜色\r\n5;苹果汁;red\r\n6;梨;abc\r\n");
        const auto encoded = [&](const QString &c) {
            const QByteArray utf8 = text.toUtf8();
            return c == "GBK"      ? gbk(utf8.constData())
                    : c == "UTF-8" ? utf8
                                   : QByteArray("\xEF\xBB\xBF") + utf8;
        };
        // Builds the solution from one example file; the solution file's bytes.
        const auto build = [&](const QString &example, const QString &name, QByteArray &built) {
            FileAnswer answer;
            answer.path = example;
            TFrmImportSetting w(m_app);
            w.AskSolutionName = [name](QWidget *, QString &n) {
                n = name;
                return true;
            };
            w.show();
            click(&w, "btnNext");
            click(&w, "btnSelFile");
            if (fixed) {
                // In GBK the first row is 3 digits, 6 bytes of name, 4 blanks, 3 letters and 8
                // blanks, 24 in all. A count of the raw UTF-8 bytes would give 27.
                QCOMPARE(child<QSpinBox>(&w, "spinRowLength")->value(), 24);
                child<QRadioButton>(&w, "rbFmt02")->setChecked(true);
                click(&w, "btnNext");
                child<QSpinBox>(&w, "spin_plunr1")->setValue(1);
                child<QSpinBox>(&w, "spin_plunr2")->setValue(4);
                // The fields touch: 1 to 4 takes 005, 4 to 14 the name with its padding, and 14 to
                // 25 the rest of the row. The last end is 25 because it lies one past a 24-byte
                // row. The preview must show the name without its padding.
                child<QSpinBox>(&w, "spin_et11")->setValue(4);
                child<QSpinBox>(&w, "spin_et12")->setValue(14);
                child<QSpinBox>(&w, "spin_et21")->setValue(14);
                child<QSpinBox>(&w, "spin_et22")->setValue(25);
                QCOMPARE(child<QLineEdit>(&w, "edt_et1")->text(), QString::fromUtf8("苹果汁"));
            } else {
                child<QLineEdit>(&w, "edtOtherSeparator")->setText(";");
                child<QSpinBox>(&w, "spinStartRow")->setValue(2);
                click(&w, "btnNext");
                auto *plu = child<QComboBox>(&w, "cboData_plunr");
                QCOMPARE(plu->count(), 3);
                QCOMPARE(plu->itemText(1), QString::fromUtf8("02:苹果汁"));
                plu->setCurrentIndex(0);
                child<QComboBox>(&w, "cboData_et1")->setCurrentIndex(1);
                child<QComboBox>(&w, "cboData_et2")->setCurrentIndex(2);
            }
            // The box must show decoded text with no byte-order mark and plain line feeds.
            // chopped(1) drops the final line feed, and the copy is needed because replace()
            // changes the string it is called on.
            QCOMPARE(child<QPlainTextEdit>(&w, "memTxt")->toPlainText(),
                     QString(text).replace("\r\n", "\n").chopped(1));
            click(&w, "btnNext");
            built = readFile(m_app + "Import/" + name + ".dat");
        };
        const QString reference = m_dir->filePath("gbk.txt");
        writeFile(reference, encoded("GBK"));
        const QString example = m_dir->filePath("example.txt");
        writeFile(example, encoded(coding));
        QByteArray expected, got;
        // Both solutions are saved in the same folder under different names. Their bytes are still
        // expected to match, so neither the name nor the coding of the example may find its way
        // into the record.
        build(reference, "ref", expected);
        build(example, "sln", got);
        // A failed check inside build() does not stop this function. Without this test, the
        // comparisons below would run on empty or half-built results.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(expected.size(), 4564);
        QCOMPARE(got, expected);

        // The solution converts the example as it converts its GBK twin.
        ImportSolutionFile solution;
        QVERIFY(LoadImportScheme(m_app, "sln", solution));
        const QString out = m_dir->filePath("out.Et"), refOut = m_dir->filePath("ref.Et");
        const ConvertResult r = ConvertEtFileBySolution(solution, example, out, {}, {});
        // Both layouts give two lines: the fixed text has just two rows, and the delimited one has
        // three but starts at row 2, past the header.
        QCOMPARE(r.etLines, 2);
        QCOMPARE(ConvertEtFileBySolution(solution, reference, refOut, {}, {}).etLines, 2);
        QCOMPARE(readFile(out), readFile(refOut));
        // The two extra texts are joined by [<pr>] after the number and lose their padding. The
        // output is GBK even when the source was UTF-8.
        QVERIFY(readFile(out).startsWith(gbk(fixed ? "005,苹果汁[<pr>]red" : "5,苹果汁[<pr>]red")));
    }

    // Spreadsheet: the example rows shown, the columns of the start row, the golden file.
    void wizardSheetGolden()
    {
        // SUITE_SOURCE_DIR has to be defined as a string literal by the build, since it is joined
        // to the path at compile time.
        const QString xls = SUITE_SOURCE_DIR "/products/tests/data/plu.xls";
        FileAnswer answer;
        answer.path = xls;
        TFrmImportSetting w(m_app);
        w.AskSolutionName = [](QWidget *, QString &n) {
            n = "sheet";
            return true;
        };
        w.show();
        child<QRadioButton>(&w, "rgImportFileFmt_1")->setChecked(true);
        click(&w, "btnNext");
        QVERIFY(!child<QRadioButton>(&w, "rbFmt02")->isEnabled());
        click(&w, "btnSelFile");
        const QStringList shown = child<QPlainTextEdit>(&w, "memTxt")->toPlainText().split('\n');
        QVERIFY(shown.size() >= 4); // three rows (a cell holds a line break) and "......"
        QCOMPARE(shown.last(), QString("......"));
        QCOMPARE(shown[0].count(','), 63);
        child<QSpinBox>(&w, "spinStartRow")->setValue(2);
        click(&w, "btnNext");
        QCOMPARE(w.step(), 3);
        // The columns offered belong to start row 2. Row 1 is far wider, with 63 commas in its
        // displayed line, so a count of 5 shows that the start row decides.
        QCOMPARE(child<QComboBox>(&w, "cboData_plunr")->count(), 5);
        child<QComboBox>(&w, "cboData_plunr")->setCurrentIndex(0);
        child<QComboBox>(&w, "cboData_et1")->setCurrentIndex(4);
        click(&w, "btnNext");
        QCOMPARE(w.step(), 0);

        ImportSolutionFile e;
        e.setKind(240);
        e.setFileFormat(1);
        e.setStartRow(2);
        // The test never enters a separator, yet a comma is expected in the record, as in the
        // displayed rows.
        e.setSeparator(",");
        // The expected lines are taken from the display, so this checks that the file stores what
        // was shown, not that the sheet was read correctly. A line break inside a cell splits a
        // row, so these are the first three displayed lines and not three whole sheet rows.
        for (int i = 0; i < 3; ++i)
            e.setExampleLine(i + 1, text::utf8ToGbk(shown[i].toStdString()));
        for (int f = 0; f < FieldCount; ++f)
            e.setColumn(Field(f), -1);
        e.setColumn(plunr, 0);
        e.setColumn(et1, 4);
        e.setCountWords(Block::Column, sv(CountWords));
        e.setRate(Block::Column, Rate::UnitPrice, 0);
        e.setRate(Block::Column, Rate::SpecialPrice, 0);
        QCOMPARE(readFile(m_app + "Import/sheet.dat"), record(e));
    }

    // Each row must keep the wizard on step 2. An empty message means the refusal is silent, as
    // for a file whose lines hold a single column.
    void wizardMessages_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("message");
        QTest::newRow("example missing") << 0 << "none.csv"
                                         << "," << QString::fromUtf8("文件不存在 或 访问失败！");
        QTest::newRow("blank separator") << 0 << "ex.csv"
                                         << "  " << QString::fromUtf8("分隔符不能为空！");
        QTest::newRow("one column only") << 0 << "one.csv"
                                         << "," << QString();
        QTest::newRow("spreadsheet missing")
                << 1 << "none.xls"
                << "," << QString::fromUtf8("文件不存在 或 访问失败！");
        // The file exists but is plain text, which separates a failed spreadsheet read from a
        // missing file.
        QTest::newRow("spreadsheet unreadable") << 1 << "ex.csv"
                                                << "," << QString::fromUtf8("文件访问失败！");
    }
    void wizardMessages()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(QString, separator);
        QFETCH(QString, message);
        writeFile(m_dir->filePath("ex.csv"), "a,b,c\r\n1,2,3\r\n");
        writeFile(m_dir->filePath("one.csv"), "abcdef\r\n");
        TFrmImportSetting w(m_app);
        w.show();
        child<QRadioButton>(&w, format ? "rgImportFileFmt_1" : "rgImportFileFmt_0")
                ->setChecked(true);
        click(&w, "btnNext");
        child<QLineEdit>(&w, "edtOtherSeparator")->setText(separator);
        child<QLineEdit>(&w, "edtFileName")->setText(m_dir->filePath(file));
        // Comparing the full list of texts below also catches a second or unexpected message, not
        // just a wrong one.
        Recorder rec;
        click(&w, "btnNext");
        QCOMPARE(w.step(), 2);
        QCOMPARE(rec.texts, message.isEmpty() ? QStringList() : QStringList{ message });

        FileAnswer answer;
        // A missing file chosen through the button has its own message, different from the one for
        // a missing name typed into the field.
        answer.path = m_dir->filePath("gone.txt");
        click(&w, "btnSelFile");
        QCOMPARE(rec.texts.last(), QString::fromUtf8("所选文件不存在，请在检查后重试！"));
    }

    // The name dialog: empty, unsafe, existing (No keeps it open, Yes accepts).
    void nameDialog()
    {
        QDir(m_app).mkpath("Import");
        writeFile(m_app + "Import/Old.dat", QByteArray(4564, '\0'));
        writeFile(m_app + "ImportSolution.lst", "Old\r\n");
        TFrmImportSaveSolution d(m_app);
        d.show();
        auto *edit = child<QLineEdit>(&d, "edtSolutionName");
        Recorder rec;
        // The first two answers are for the notices about an empty and an unsafe name, the third
        // refuses the overwrite. The list is then empty, so the fourth click gets Yes.
        rec.answers = { msg::IDOK, msg::IDOK, msg::IDNO };
        edit->setText("  ");
        click(&d, "btnSave");
        edit->setText("../x");
        click(&d, "btnSave");
        // Must be recognised as the existing Old, so blanks are trimmed and case is ignored. After
        // Yes the dialog returns the name as typed and trimmed, old, not the spelling in the list.
        edit->setText(" old ");
        click(&d, "btnSave");
        QVERIFY(d.isVisible());
        QCOMPARE(rec.texts,
                 (QStringList{ QString::fromUtf8("导入方案名称不能为空！"),
                               QString::fromUtf8("导入方案名称不能包含“/”、“\\”或控制字符！"),
                               QString::fromUtf8("当前输入的方案名称已存在，是否覆盖？") }));
        click(&d, "btnSave"); // Yes this time
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.SolutionName, QString("old"));
    }

    // Runs the chooser's buttons in sequence on one folder. Later steps rely on the files, list
    // and combo text left by earlier ones, so the blocks cannot be reordered freely.
    void chooserCommands()
    {
        QDir(m_app).mkpath("Import");
        ImportSolutionFile s;
        QVERIFY(writeSolutionFile(m_app, "A", s));
        QVERIFY(writeSolutionFile(m_app, "hidden", s));
        writeFile(m_app + "ImportSolution.lst", "A\r\ngone\r\n");
        TFrmImportMain c(m_app);
        // Any wizard the chooser starts returns at once, so a modify click cannot leave a window
        // open.
        c.RunWizard = [](TFrmImportSetting &) {};
        c.show();
        auto *combo = child<QComboBox>(&c, "cboImportSolution");
        QCOMPARE(combo->count(), 1); // "gone" has no file: pruned
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), QByteArray("A\r\n"));
        Recorder rec;
        FileAnswer answer;

        combo->setEditText("nothere");
        click(&c, "btnChangeSln");
        click(&c, "btnDelSolution");
        click(&c, "btnExportSln");
        click(&c, "btnImport");
        combo->setEditText("../x");
        // This is where ../x would lead from the Import folder. Because the file is there, the
        // message shows that the name itself is refused, not that a file was missing.
        writeFile(m_app + "x.dat", QByteArray(4564, '\0'));
        click(&c, "btnImport");
        QCOMPARE(rec.texts,
                 (QStringList{ QString::fromUtf8("请从列表中选择需要编辑的方案！"),
                               QString::fromUtf8("未选择需要删除的导入方案！"),
                               QString::fromUtf8("选择的方案不存在，请在检查后重试！"),
                               QString::fromUtf8("导入方案不存在，请在检查后重试！"),
                               QString::fromUtf8("导入方案不存在，请在检查后重试！") }));
        rec.texts.clear();

        // Modify: a listed name whose file went missing.
        QFile::rename(m_app + "Import/A.dat", m_app + "Import/A.bak");
        // The lower-case a must find the entry A. A listed name gives the lost-file message,
        // whereas nothere above was told to pick from the list.
        combo->setEditText("a");
        click(&c, "btnChangeSln");
        QCOMPARE(rec.texts, QStringList{ QString::fromUtf8("选择的方案数据文件已丢失！") });
        QFile::rename(m_app + "Import/A.bak", m_app + "Import/A.dat");
        rec.texts.clear();

        // Export, then import the exported file under another name, then over itself.
        answer.path = m_dir->filePath("B.KSLN");
        click(&c, "btnExportSln");
        QCOMPARE(readFile(answer.path), record(s));
        // The chosen file's base name becomes the solution name, so B.KSLN is listed as B although
        // it was exported from A.
        click(&c, "btnImportSln");
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), QByteArray("A\r\nB\r\n"));
        // One No is queued for the first overwrite question. The second finds the list empty and
        // gets Yes, so only that import is followed by a success message.
        rec.answers = { msg::IDNO };
        click(&c, "btnImportSln"); // B exists: asked, No
        click(&c, "btnImportSln"); // asked, Yes: listed once
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), QByteArray("A\r\nB\r\n"));
        QCOMPARE(rec.texts,
                 (QStringList{ QString::fromUtf8("当前选择的方案导出成功！"),
                               QString::fromUtf8("当前选择的方案导入成功！"),
                               QString::fromUtf8("是否要覆盖同名方案？"),
                               QString::fromUtf8("是否要覆盖同名方案？"),
                               QString::fromUtf8("当前选择的方案导入成功！") }));
        rec.texts.clear();

        // Delete: No keeps, Yes removes file and entry.
        combo->setEditText("b");
        rec.answers = { msg::IDNO };
        click(&c, "btnDelSolution");
        QVERIFY(QFile::exists(m_app + "Import/B.dat"));
        // The name is entered again so the second click does not depend on what the refused delete
        // left in the field.
        combo->setEditText("b");
        click(&c, "btnDelSolution");
        QVERIFY(!QFile::exists(m_app + "Import/B.dat"));
        QCOMPARE(readFile(m_app + "ImportSolution.lst"), QByteArray("A\r\n"));

        // A typed name whose file exists is accepted though not listed.
        combo->setEditText(" hidden ");
        click(&c, "btnImport");
        QCOMPARE(c.result(), int(QDialog::Accepted));
        QCOMPARE(c.SelectedSolution, QString("hidden"));
    }

    // An export over an older file on a full disk: the old file stays whole and the failure is
    // said; with room the new one replaces it.
    void exportKeepsOldFile()
    {
        // Declared first so that it is destroyed last, after the chooser and the hooks that use a
        // path on it.
        testdisk::SmallDisk disk(64);
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        QDir(m_app).mkpath("Import");
        ImportSolutionFile s;
        s.setStartRow(3);
        QVERIFY(writeSolutionFile(m_app, "A", s));
        writeFile(m_app + "ImportSolution.lst", "A\r\n");
        const QString target = disk.filePath("A.KSLN");
        // Has to be written before fill(), while there is still room on the disk.
        writeFile(target, "old export");
        QVERIFY(disk.fill());
        TFrmImportMain c(m_app);
        c.show();
        child<QComboBox>(&c, "cboImportSolution")->setEditText("A");
        Recorder rec;
        FileAnswer answer;
        answer.path = target;
        click(&c, "btnExportSln");
        QCOMPARE(readFile(target), QByteArray("old export"));
        QCOMPARE(rec.texts, QStringList{ QString::fromUtf8("方案导出失败，请在检查后重试！") });
        // Hidden files are listed too, so a failed export must not leave a partial or temporary
        // file beside the target.
        QCOMPARE(QDir(disk.filePath(".")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{ "A.KSLN", "filler" }));

        QVERIFY(QFile::remove(disk.filePath("filler")));
        click(&c, "btnExportSln");
        QCOMPARE(readFile(target), record(s));
        QCOMPARE(rec.texts.last(), QString::fromUtf8("当前选择的方案导出成功！"));
    }

    // "新增方案" hands the names to the wizard and shows a newly saved one afterwards.
    void chooserNewSolution()
    {
        const QString example = m_dir->filePath("ex.csv");
        writeFile(example, "1,a,b\r\n");
        TFrmImportMain c(m_app);
        // The chooser builds the wizard and passes it here in place of a normal run. A failed
        // check leaves only this lambda, so the count and the load below are what show that the
        // solution was really saved.
        c.RunWizard = [&](TFrmImportSetting &w) {
            w.AskSolutionName = [](QWidget *, QString &n) {
                n = "new one";
                return true;
            };
            w.show();
            click(&w, "btnNext");
            child<QLineEdit>(&w, "edtFileName")->setText(example);
            // No separator or start row is set: the defaults must split 1,a,b at the commas, since
            // a single column would keep the wizard on step 2.
            click(&w, "btnNext");
            child<QComboBox>(&w, "cboData_plunr")->setCurrentIndex(0);
            click(&w, "btnNext");
            QCOMPARE(w.step(), 0);
        };
        c.show();
        click(&c, "btnImportSetting");
        QCOMPARE(child<QComboBox>(&c, "cboImportSolution")->count(), 1);
        QCOMPARE(child<QComboBox>(&c, "cboImportSolution")->itemText(0), QString("new one"));
        ImportSolutionFile loaded;
        // Loading by NEW ONE must find the solution saved as new one, so the lookup ignores case
        // even where the file system does not.
        QVERIFY(LoadImportScheme(m_app, "NEW ONE", loaded));
        QCOMPARE(loaded.column(plunr), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the temporary folder with a slash at the end, passed to the windows as their
    // application folder. It is valid only until the next init().
    QString m_app;
};

QTEST_MAIN(tst_ImportUi)
#include "tst_importui.moc"
