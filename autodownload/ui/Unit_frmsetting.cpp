/*
 * Edits the held settings in m_dm.Timer without touching them until they are saved. FormShow fills
 * the controls at each show event; btnSaveClick checks them, builds a changed copy, writes it to
 * the ini file and then puts it in place of the held one. The solution list lives in
 * cboImportSolution: solutionEntries reads it, and the new-solution wizard hands back a
 * replacement. The FTP test shares its field checks with saving and works on what is typed, saved
 * or not.
 */
#include "autodownload/ui/Unit_frmsetting.h"

#include "autodownload/run/ViewConversion.h"
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "imports/solution/SolutionStore.h"
#include "imports/ui/SolutionCommands.h"
#include "imports/ui/Unit_frmimportsetting.h"
#include "transfer/ftp/SmartScaleFtp.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace autodownload::run;

namespace {

void warn(const QString &text)
{
    msg::show(text, msg::Caption, msg::WarningBox);
}

void info(const QString &text)
{
    msg::show(text, msg::Caption, msg::InfoBox);
}

// The position in this list is what gets saved as UsrDataFmt: the third entry is stored as 2.
// Reordering or removing entries would change the meaning of settings already saved, so new
// formats belong at the end.
const QStringList DataFormats{ QStringLiteral("Korvane商品数据标准格式文本"),
                               QStringLiteral("MT数据文件-14段.PLU"),
                               QStringLiteral("MT数据文件-传输格式(后面ET可选).TXT"),
                               QStringLiteral("Top2000寺岗数据文件.SCL"),
                               QStringLiteral("鼎捷数据文件.txt") };

// maxLength also cuts text set by the program, so a stored value longer than the limit is shown
// shortened, and the next save stores the short form.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = form::named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

// Only builds and connects the controls. The stored values arrive with FormShow, so RunWizard and
// ftpConnectTimeoutMs can be replaced between construction and showing.
TFrmSetting::TFrmSetting(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("数据下发管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    auto *times = form::named(new QGroupBox(QStringLiteral("下发时间: "), this), "GroupBox1");
    auto *tg = new QGridLayout(times);
    // Time points are indexed by their own number, 1 to 16. Slot 0 of both arrays stays null, so a
    // loop over them must not start there.
    for (int n = 1; n <= TimePointCount; ++n) {
        const auto i = std::size_t(n);
        chk[i] = form::check(times, ("chk" + std::to_string(n)).c_str(),
                             QStringLiteral("时间点%1").arg(n));
        time[i] = form::named(new QTimeEdit(times), QStringLiteral("time%1").arg(n));
        time[i]->setDisplayFormat(QStringLiteral("HH:mm"));
        // A starting value of 6:00 for point 1 up to 21:00 for point 16, replaced by the stored
        // times in FormShow.
        time[i]->setTime(QTime(5 + n, 0));
        // Four points go below each other, then the next pair of columns begins. Point 6 gives
        // column 5 / 4 * 2 = 2 and row 1; point 16 gives column 6 and row 3. Row 4 is left for the
        // controls placed after the loop.
        const int col = (n - 1) / 4 * 2, row = (n - 1) % 4;
        tg->addWidget(chk[i], row, col);
        tg->addWidget(time[i], row, col + 1);
    }
    chk20 = form::check(times, "chk20", QStringLiteral("6:00~22:00整点下发"));
    chk21 = form::check(times, "chk21", QStringLiteral("6:00~22:00半点下发"));
    btnSelAll = form::button(times, "btnSelAll", QStringLiteral("全选"));
    btnSelNone = form::button(times, "btnSelNone", QStringLiteral("全清"));
    tg->addWidget(chk20, 4, 0, 1, 2);
    tg->addWidget(chk21, 4, 2, 1, 2);
    tg->addWidget(btnSelAll, 4, 6);
    tg->addWidget(btnSelNone, 4, 7);

    auto *source = form::named(new QGroupBox(QStringLiteral("数据来源"), this), "GroupBox2");
    auto *sg = new QGridLayout(source);
    rb01 = form::named(new QRadioButton(QStringLiteral("常见格式数据文件"), source), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("分隔符或定长格式导入"), source), "rb02");
    rb03 = form::named(new QRadioButton(QStringLiteral("来源于数据库"), source), "rb03");
    auto *typeGroup = new QButtonGroup(this);
    for (QRadioButton *rb : { rb01, rb02, rb03 })
        typeGroup->addButton(rb);
    rb01->setChecked(true);
    cbDataFmt = form::named(new QComboBox(source), "cbDataFmt");
    cbDataFmt->addItems(DataFormats);
    // Nothing is chosen at first. The text is then empty, which btnSaveClick refuses while rb01 is
    // checked.
    cbDataFmt->setCurrentIndex(-1);
    cboImportSolution = form::named(new QComboBox(source), "cboImportSolution");
    // Being editable, it can show text that matches no entry, so saving looks the text up in
    // solutionEntries instead of relying on the current index.
    cboImportSolution->setEditable(true);
    btnEditSolution = form::button(source, "btnEditSolution", QStringLiteral("管理方案"));
    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    // The order is tied to the connections at the end of the constructor: N[0] creates, N[1]
    // modifies, N[2] deletes, N[3] exports and N[4] imports. The object names count from 1, so
    // N[0] is called N1.
    const std::array<const char *, 5> items{ "新建方案", "修改方案", "删除方案", "导出方案",
                                             "导入方案" };
    std::array<QAction *, 5> N{};
    for (std::size_t i = 0; i < items.size(); ++i) {
        N[i] = PopupMenu1->addAction(QString::fromUtf8(items[i]));
        N[i]->setObjectName(QStringLiteral("N%1").arg(i + 1));
    }
    edtFileName1 = edit(source, "edtFileName1", 32767);
    btnSel1 = form::button(source, "btnSel1", QStringLiteral("..."));
    // rbFile1 and rbFile2 exclude each other through this common parent, rb01 to rb03 through
    // typeGroup, so the two choices stay independent.
    auto *filePanel = form::named(new QWidget(source), "Panel1");
    auto *fp = new QHBoxLayout(filePanel);
    rbFile1 = form::named(new QRadioButton(QStringLiteral("本机文件"), filePanel), "rbFile1");
    rbFile2 = form::named(new QRadioButton(QStringLiteral("FTP远程文件"), filePanel), "rbFile2");
    fp->addWidget(rbFile1);
    fp->addWidget(rbFile2);
    rbFile2->setChecked(true);
    edtServerIP = edit(source, "edtServerIP", 15);
    edtPort = edit(source, "edtPort", 5);
    // Keeps typing to digits but lets the field be empty or hold up to 99999, so checkFtpFields
    // still has to test for both.
    edtPort->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtPort));
    edtUserName = edit(source, "edtUserName", 32);
    edtPwd = edit(source, "edtPwd", 32);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtFtpRemotePath = edit(source, "edtFtpRemotePath", 64);
    edtFtpFileName = edit(source, "edtFtpFileName", 64);
    btnFTPTest = form::button(source, "btnFTPTest", QStringLiteral("连接测试"));
    btnFTPTest->setToolTip(QStringLiteral("FTP连接测试。"));
    Label6 = form::label(
            source, "Label6",
            QStringLiteral("用文本编辑器把程序目录中的%1另存为%2并写好数据库连接，"
                           "并确认已在数据库中创建好了数据视图View_KorvaneGetPlu"
                           "（13列，见同一示例文件）。")
                    .arg(QLatin1String(DataLinkExampleName), QLatin1String(DataLinkFileName)));
    Label6->setWordWrap(true);
    btnDBConnTest = form::button(source, "btnDBConnTest", QStringLiteral("连接测试"));
    btnDBConnTest->setToolTip(QStringLiteral("数据库连接测试。"));

    // r is the current grid row; the increment on the last widget of a row moves on to the next.
    int r = 0;
    sg->addWidget(rb01, r, 0);
    sg->addWidget(cbDataFmt, r++, 1, 1, 3);
    sg->addWidget(rb02, r, 0);
    sg->addWidget(cboImportSolution, r, 1, 1, 2);
    sg->addWidget(btnEditSolution, r++, 3);
    sg->addWidget(filePanel, r++, 0, 1, 4);
    sg->addWidget(edtFileName1, r, 0, 1, 3);
    sg->addWidget(btnSel1, r++, 3);
    const std::array<std::pair<const char *, QLineEdit *>, 6> ftp{
        { { "服务器IP", edtServerIP },
          { "端口", edtPort },
          { "用 户 名", edtUserName },
          { "密码", edtPwd },
          { "远程路径", edtFtpRemotePath },
          { "文件名", edtFtpFileName } }
    };
    // Two label and field pairs share a row: index 3, the password, lands in row r + 1 with its
    // label in column 2 and its field in column 3. Six fields fill three rows, which the r += 3
    // below relies on, so another pair needs that number raised.
    for (std::size_t i = 0; i < ftp.size(); ++i) {
        sg->addWidget(new QLabel(QString::fromUtf8(ftp[i].first), source), r + int(i / 2),
                      int(i % 2) * 2);
        sg->addWidget(ftp[i].second, r + int(i / 2), int(i % 2) * 2 + 1);
    }
    r += 3;
    sg->addWidget(btnFTPTest, r++, 3);
    sg->addWidget(rb03, r, 0);
    sg->addWidget(Label6, r, 1, 1, 2);
    sg->addWidget(btnDBConnTest, r, 3);

    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    // The dialog keeps the size its content asks for, the wrapped hint's lines included (a
    // window sized from minimum sizes alone gives a wrapped label a single line).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(times);
    layout->addWidget(source);
    layout->addLayout(buttons);

    RunWizard = [](TFrmImportSetting &w) { w.exec(); };
    connect(btnSave, &QPushButton::clicked, this, &TFrmSetting::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelAll, &QPushButton::clicked, this, [this] { btnSelAllClick(true); });
    connect(btnSelNone, &QPushButton::clicked, this, [this] { btnSelAllClick(false); });
    connect(btnSel1, &QPushButton::clicked, this, &TFrmSetting::btnSel1Click);
    connect(btnEditSolution, &QPushButton::clicked, this, &TFrmSetting::btnEditSolutionClick);
    connect(btnFTPTest, &QPushButton::clicked, this, &TFrmSetting::btnFTPTestClick);
    connect(btnDBConnTest, &QPushButton::clicked, this, &TFrmSetting::btnDBConnTestClick);
    const imports::ui::Target target{
        this, m_dm.AppPath, cboImportSolution, m_dm.SheetLibReady, {}
    };
    // Wraps a solution command for the menu. runWizard is copied in when the item is triggered,
    // not here, so a RunWizard replaced after construction is the one used.
    auto command = [this, target](void (*run)(const imports::ui::Target &)) {
        return [this, target, run] {
            imports::ui::Target t = target;
            t.runWizard = RunWizard;
            run(t);
        };
    };
    connect(N[0], &QAction::triggered, this, &TFrmSetting::N1Click);
    connect(N[1], &QAction::triggered, this, command(&imports::ui::modifySolution));
    connect(N[2], &QAction::triggered, this, command(&imports::ui::deleteSolution));
    connect(N[3], &QAction::triggered, this, command(&imports::ui::exportSolution));
    connect(N[4], &QAction::triggered, this, command(&imports::ui::importSolution));
}

// The controls are filled before the base class handles the event. Since every show event refills
// them, edits that were not saved don't survive hiding and showing the dialog.
void TFrmSetting::showEvent(QShowEvent *e)
{
    FormShow();
    QDialog::showEvent(e);
}

// The list is in combo box order, so a position found in it is the position that btnSaveClick
// stores as UsrDataSolution.
QStringList TFrmSetting::solutionEntries() const
{
    QStringList list;
    for (int i = 0; i < cboImportSolution->count(); ++i)
        list << cboImportSolution->itemText(i);
    return list;
}

void TFrmSetting::FormShow()
{
    const PushrunSettings &s = m_dm.Timer;
    for (int n = 1; n <= TimePointCount; ++n) {
        chk[std::size_t(n)]->setChecked(s.selTime[std::size_t(n)]);
        time[std::size_t(n)]->setTime(s.Time[std::size_t(n)]);
    }
    chk20->setChecked(s.selTimeZhenDian);
    chk21->setChecked(s.selTimeBanDian);
    // The same codes as btnSaveClick writes: 0 common format, 1 import solution, 2 database.
    // Another value leaves the present choice alone, which is rb01 in a new dialog.
    if (s.UserDataType == 0)
        rb01->setChecked(true);
    else if (s.UserDataType == 1)
        rb02->setChecked(true);
    else if (s.UserDataType == 2)
        rb03->setChecked(true);

    QStringList entries;
    imports::solution::pruneSolutionList(m_dm.AppPath, entries);
    cboImportSolution->clear();
    cboImportSolution->addItems(entries);

    // A stored position outside the list shows no format. With five formats, 4 is the last one
    // accepted and 5 becomes -1.
    cbDataFmt->setCurrentIndex(s.UsrDataFmt >= 0 && s.UsrDataFmt < cbDataFmt->count() ? s.UsrDataFmt
                                                                                      : -1);
    // The solution is found again by its name: a list that changed order since the save (a
    // solution deleted or imported) still shows the solution that was chosen.
    int index = -1;
    // Settings without a stored name fall back to the stored position. With three entries,
    // position 2 is used, while 3 leaves the index at -1.
    if (!s.UsrDataSolutionName.isEmpty())
        index = imports::solution::indexOfSolution(entries, s.UsrDataSolutionName);
    else if (s.UsrDataSolution < cboImportSolution->count())
        index = s.UsrDataSolution;
    cboImportSolution->setCurrentIndex(index);
    if (index < 0)
        cboImportSolution->setEditText(QString());

    // All file fields are emptied and only those of the stored source are filled, so a user who
    // switches between local file and FTP starts with blank fields. The held settings still keep
    // the other source's values.
    for (QLineEdit *e : { edtFileName1, edtServerIP, edtPort, edtUserName, edtPwd, edtFtpRemotePath,
                          edtFtpFileName })
        e->clear();
    if (s.FileSource == 0) {
        rbFile1->setChecked(true);
        edtFileName1->setText(s.UsrDataFileName1);
    } else {
        rbFile2->setChecked(true);
        edtServerIP->setText(s.FtpServerIp);
        edtPort->setText(QString::number(s.FtpPort));
        edtUserName->setText(s.FtpUserName);
        edtPwd->setText(s.FtpPwd);
        edtFtpRemotePath->setText(s.FtpRemotePath);
        edtFtpFileName->setText(s.FtpFileName);
    }
}

// Focus moves before the message, so the user is back in the field at fault once the message
// closes. The constant false lets a check report and fail in one return statement.
bool TFrmSetting::refuse(QWidget *control, const QString &text)
{
    control->setFocus();
    warn(text);
    return false;
}

// Stops at the first field that fails, so the user sees one message at a time. *port is written
// before its range is tested, so a caller may use it only after true.
bool TFrmSetting::checkFtpFields(int minPort, int *port)
{
    if (edtServerIP->text().trimmed().isEmpty())
        return refuse(edtServerIP, QStringLiteral("请输入FTP服务器IP！"));
    const QString p = edtPort->text().trimmed();
    if (p.isEmpty())
        return refuse(edtPort, QStringLiteral("请输入FTP服务器端口！"));
    bool ok = false;
    *port = p.toInt(&ok);
    // Text that isn't a number fails through ok. Port 19 is refused when saving, where minPort is
    // 20, but passes in the FTP test, where it is 1; 65535 is the highest TCP port.
    if (!ok || *port < minPort || *port > 65535)
        return refuse(edtPort, QStringLiteral("FTP服务器端口输入异常，请在检查后重试！"));
    if (edtUserName->text().trimmed().isEmpty())
        return refuse(edtUserName, QStringLiteral("请输入FTP登录用户名！"));
    if (edtPwd->text().trimmed().isEmpty())
        return refuse(edtPwd, QStringLiteral("请输入FTP登录密码！"));
    if (edtFtpRemotePath->text().trimmed().isEmpty())
        return refuse(edtFtpRemotePath, QStringLiteral("请输入FTP服务器远程路径！"));
    if (edtFtpFileName->text().trimmed().isEmpty())
        return refuse(edtFtpFileName, QStringLiteral("请输入FTP服务器远程文件名！"));
    return true;
}

void TFrmSetting::btnSaveClick()
{
    // Stays 21 when the FTP checks don't run; that value is stored if rb03 and rbFile2 are both
    // checked.
    int port = 21;
    if (rb01->isChecked() && !DataFormats.contains(cbDataFmt->currentText())) {
        refuse(cbDataFmt, QStringLiteral("请从列表中选择常见数据格式！"));
        return;
    }
    if (rb02->isChecked() && !solutionEntries().contains(cboImportSolution->currentText())) {
        refuse(cboImportSolution,
               QStringLiteral("请从列表中选择导入方案，如果不存在，请先创建导入方案！"));
        return;
    }
    // The database source reads no file, so the file and FTP fields are not required for it.
    if (!rb03->isChecked()) {
        if (rbFile1->isChecked() && edtFileName1->text().trimmed().isEmpty()) {
            refuse(edtFileName1, QStringLiteral("请选择本地文件！"));
            return;
        }
        if (rbFile2->isChecked() && !checkFtpFields(20, &port))
            return;
    }

    // The new held settings; they replace the old ones only once the file is written.
    PushrunSettings s = m_dm.Timer;
    for (int n = 1; n <= TimePointCount; ++n) {
        const auto i = std::size_t(n);
        s.selTime[i] = chk[i]->isChecked();
        // A point that isn't selected is stored as 00:00. Clearing the box of a 7:30 point
        // therefore drops the 7:30, and the next show displays 00:00.
        s.Time[i] = s.selTime[i] ? time[i]->time() : QTime(0, 0);
    }
    s.selTimeZhenDian = chk20->isChecked();
    s.selTimeBanDian = chk21->isChecked();
    s.UserDataType = rb01->isChecked() ? 0 : rb02->isChecked() ? 1 : 2;
    // Gives -1 when no format is chosen, which the checks above allow for the other two sources;
    // FormShow turns it back into an empty choice.
    s.UsrDataFmt = int(DataFormats.indexOf(cbDataFmt->currentText().trimmed()));
    const QString solution = cboImportSolution->currentText().trimmed();
    // Position and name are both stored. FormShow goes by the name first, and text that isn't in
    // the list is saved as -1 with an empty name.
    s.UsrDataSolution = int(solutionEntries().indexOf(solution));
    s.UsrDataSolutionName = s.UsrDataSolution >= 0 ? solution : QString();
    // Only the chosen source's values are overwritten. Those of the other source stay as they were
    // in the copy taken from m_dm.Timer.
    if (rbFile1->isChecked()) {
        s.FileSource = 0;
        s.UsrDataFileName1 = edtFileName1->text().trimmed();
    } else {
        s.FileSource = 1;
        s.FtpServerIp = edtServerIP->text().trimmed();
        s.FtpPort = port;
        s.FtpUserName = edtUserName->text().trimmed();
        s.FtpPwd = edtPwd->text().trimmed();
        s.FtpRemotePath = edtFtpRemotePath->text();
        s.FtpFileName = edtFtpFileName->text();
    }
    QString error;
    if (!s.save(m_dm.settingsIni(), &error)) {
        qWarning().noquote() << "PushrunConfig.ini not written:" << error;
        warn(QStringLiteral("参数保存失败,请在检查后重试！"));
        return;
    }
    m_dm.Timer = s;
    warn(QStringLiteral("参数保存成功！"));
}

// Changes the selection only; the times set for the sixteen points stay as they are.
void TFrmSetting::btnSelAllClick(bool all)
{
    for (int n = 1; n <= TimePointCount; ++n)
        chk[std::size_t(n)]->setChecked(all);
    chk20->setChecked(all);
    chk21->setChecked(all);
}

void TFrmSetting::btnSel1Click()
{
    choose::FileRequest r =
            choose::FileRequest::open(QStringLiteral("所有文件|*.*|文本文件|*.txt"));
    r.title = QStringLiteral("选择用户数据文件");
    r.name = QStringLiteral("OpenDialog1");
    // An empty path means that no file was chosen, and the field then keeps its text.
    const QString path = choose::file(this, r);
    if (!path.isEmpty())
        edtFileName1->setText(QDir::toNativeSeparators(path));
}

void TFrmSetting::btnEditSolutionClick()
{
    // The menu opens at the button's lower left corner. popup takes screen coordinates, hence the
    // mapping, and returns without waiting for a choice.
    PopupMenu1->popup(btnEditSolution->mapToGlobal(QPoint(0, btnEditSolution->height())));
}

// Lets the wizard work on its own copy of the solution list, then takes that list over whatever
// way the wizard was closed.
void TFrmSetting::N1Click()
{
    TFrmImportSetting wizard(m_dm.AppPath, this);
    wizard.Mode = 1;
    wizard.SheetLibReady = m_dm.SheetLibReady;
    wizard.cboImportSolution->addItems(solutionEntries());
    RunWizard(wizard);
    // Saved before clear(), which empties the edit line. setEditText later restores the text
    // without choosing an entry, so the current index may belong to a different solution than the
    // text.
    const QString text = cboImportSolution->currentText();
    QStringList list;
    for (int i = 0; i < wizard.cboImportSolution->count(); ++i)
        list << wizard.cboImportSolution->itemText(i);
    cboImportSolution->clear();
    cboImportSolution->addItems(list);
    cboImportSolution->setEditText(text);
}

void TFrmSetting::btnFTPTestClick()
{
    int port = 0;
    if (!checkFtpFields(1, &port))
        return;
    transfer::ftp::FtpTarget target;
    target.host = edtServerIP->text().trimmed();
    target.port = port;
    target.user = edtUserName->text().trimmed();
    target.password = edtPwd->text().trimmed();
    target.remoteFolder = edtFtpRemotePath->text();
    target.connectTimeoutMs = ftpConnectTimeoutMs;
    // The name is appended without a separator, so AppPath must end with one for tmp to lie inside
    // that folder.
    const QString tmp = m_dm.AppPath + QStringLiteral("tmp");
    QDir().mkpath(tmp);
    // Fetches the named file instead of just logging in, so a wrong remote path or file name fails
    // the test as well.
    if (transfer::ftp::FtpGetFiles(target, { edtFtpFileName->text() }, tmp))
        info(QStringLiteral("FTP服务器连接下载文件测试正常！"));
    else
        warn(QStringLiteral("FTP服务器连接下载文件测试失败！"));
}

// Works from AppPath alone and reads no control, so it can be used whatever source is selected.
// The error text is shown only for a failed test; a data link file that doesn't exist has its own
// message.
void TFrmSetting::btnDBConnTestClick()
{
    QString error;
    switch (TestDbView(m_dm.AppPath, &error)) {
    case ViewTest::NoDataLink:
        info(QStringLiteral("数据库连接配置文件【TransDBConn.udl】不存在！"));
        break;
    case ViewTest::Failed:
        info(QStringLiteral("数据库连接测试异常！\r\n") + error);
        break;
    case ViewTest::Ok:
        info(QStringLiteral("数据库连接测试成功！"));
        break;
    }
}
