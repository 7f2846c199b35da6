/*
 * Drives the clock and memory-image commands against two simulated scales on loopback addresses,
 * then checks what the scales received, which messages were shown and which files remain. One
 * program folder and both simulators serve the whole run; the simulators' tables and the fault are
 * reset before each test. Commands that open a modal dialog block until it closes, so the answer
 * to a dialog has to be armed before the click or call that opens it. The last two tests call the
 * data module directly, and the final one needs a running FTP server.
 */
#include "UiTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/ListScreen.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/ftp/FtpAccount.h"
#include "transfer/sim/SimScale.h"
#include "transfer/ui/ScaleClock.h"
#include "transfer/ui/Unit_frmqram.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QPushButton>
#include <QTableView>

namespace {

// Arms the answer for the next scale chooser: rows whose number is in nos are marked and
// confirmed, while an empty list cancels. The callback runs after this function has returned, so
// it holds its own copy of nos.
void chooseScales(const QList<int> &nos)
{
    onModal<TFrmSelectScale>([nos](TFrmSelectScale *d) {
        grid::ListModel *m = d->listModel();
        for (int no : nos) {
            // Rows are found by scale number, so the answer does not depend on the grid's sort
            // order. A number that is not listed marks nothing, and the dialog is confirmed all
            // the same.
            for (int r = 0; r < m->rowCount(); ++r) {
                if (m->fieldValue(r, "scaleno").toInt() == no)
                    emit d->grid1->clicked(m->index(r, 2));
            }
        }
        (nos.isEmpty() ? d->btnCancel : d->btnConfirm)->click();
    });
}

// Answers the file dialogs while it lives.
class FileAnswer
{
public:
    using Answer = std::function<QString(const choose::FileRequest &)>;
    explicit FileAnswer(Answer answer) { set(std::move(answer)); }
    // Drops the hook, because the answers capture locals of the test by reference and must not be
    // called once that test has ended.
    ~FileAnswer() { choose::setFileHook({}); }
    // Swaps the answer while the object lives. Use this rather than a second FileAnswer: the hook
    // is shared, so whichever object died first would remove it for both.
    void set(Answer answer)
    {
        choose::setFileHook(
                [answer](QWidget *, const choose::FileRequest &r) { return answer(r); });
    }
};

// A missing tmp folder gives an empty list too, so comparing with an empty list means "no file
// left" and not "the folder exists".
QStringList tmpFiles(const QString &appPath)
{
    return QDir(appPath + "/tmp").entryList(QDir::Files);
}

} // namespace

class tst_ScaleClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.start("tst_scaleclock"));
        // Port 0 lets the system pick a free port, so the real one is known only after start; that
        // is why the scales are registered last, with port().
        QVERIFY(m_sim.start("127.0.0.1", 0));
        QVERIFY(m_sim2.start("127.0.0.2", 0));
        sql("delete from scaleinfo");
        addScale(1, "127.0.0.1", 2, m_sim.port());
        addScale(2, "127.0.0.2", 2, m_sim2.port());
    }
    void cleanupTestCase()
    {
        m_sim.stop();
        m_sim2.stop();
    }
    void init()
    {
        m_sim.clearTables();
        m_sim2.clearTables();
        // The tests here set faults on m_sim alone. One that sets a fault on m_sim2 has to reset
        // it here as well.
        m_sim.setFault(transfer::sim::Fault::None);
    }

    void clockSetsChosenScales();
    void clockCancelledLeavesNothing();
    void memoryImageReceive();
    void memoryImageReceiveFails();
    void memoryImageSend();
    void failedSendIsShown_data();
    void failedSendIsShown();
    void dataModuleWrappers();
    void smartScaleFtpAccount();

private:
    QString appPath() const { return m_folder.dir.path(); }
    ProgramFolder m_folder;
    transfer::sim::SimScale m_sim;
    transfer::sim::SimScale m_sim2;
};

// With scale 1 alone marked, its simulator must hold one record in table 1238 and the other none.
// The work file made for the send must be gone afterwards.
void tst_ScaleClock::clockSetsChosenScales()
{
    MsgRecorder rec;
    chooseScales({ 1 });
    adjustScaleClocks(*DM, nullptr);
    const auto records = m_sim.records(1238);
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records.front().size(), std::size_t(6));
    QVERIFY(m_sim2.records(1238).empty());
    QCOMPARE(tmpFiles(appPath()), QStringList());
    // Success is silent. The check after this one reads with 99 as its default, so a missing
    // Result key fails instead of passing for 0.
    QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n')));
    // The transfer layer reports each scale's result in the address file.
    QCOMPARE(ProfileIni(appPath() + "/ScaleAddress.ini").readInteger("1", "Result", 99), 0);
}

// Covers two ways to choose nothing, Cancel and an OK without a mark. Both must end without a
// record on the scale and without a work file.
void tst_ScaleClock::clockCancelledLeavesNothing()
{
    chooseScales({});
    adjustScaleClocks(*DM, nullptr);
    QVERIFY(m_sim.records(1238).empty());
    QCOMPARE(tmpFiles(appPath()), QStringList());

    // Confirmed with nothing marked: nothing to send either.
    onModal<TFrmSelectScale>([](TFrmSelectScale *d) { d->btnConfirm->click(); });
    adjustScaleClocks(*DM, nullptr);
    QVERIFY(m_sim.records(1238).empty());
    QCOMPARE(tmpFiles(appPath()), QStringList());
}

// Receives twice: once through to a saved file, once with the save dialog cancelled. The image
// goes first to the work file and from there to the chosen name, so both files are compared with
// what the simulator held.
void tst_ScaleClock::memoryImageReceive()
{
    std::vector<uint8_t> image(5000);
    // Gives 3, 10, 17 and so on, wrapping at 256: index 36 holds 255 and index 37 holds 6. As 7 is
    // odd, all 256 byte values occur, so a zero byte that ends the copy or a line-end conversion
    // would show.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 3);
    m_sim.setImage(image);
    const QByteArray expected(reinterpret_cast<const char *>(image.data()),
                              qsizetype(image.size()));
    const QString target = m_folder.path("scale1.SRAM");
    writeFile(target, "old contents"); // replaced without asking

    MsgRecorder rec;
    TFrmQRAM dlg(*DM);
    QCOMPARE(dlg.windowTitle(), QString("内存镜像"));
    QCOMPARE(dlg.SaveDialog1.title, QString("内存镜像另存为..."));
    dlg.show();
    // The chooser (single mode), then the save dialog.
    bool single = false;
    // What the test wants to know about the chooser is copied out here, since the dialog need not
    // exist any more once the click on btnRecv returns. Row 0 has to be scale 1, because m_sim
    // alone was given the image.
    onModal<TFrmSelectScale>([&](TFrmSelectScale *d) {
        single = d->SingleMode;
        emit d->grid1->clicked(d->listModel()->index(0, 2));
        d->btnConfirm->click();
    });
    QStringList asked;
    FileAnswer answer([&](const choose::FileRequest &r) {
        asked << r.name + ":" + r.title + ":" + r.defaultSuffix;
        return target;
    });
    dlg.btnRecv->click();
    // One entry also proves that the save dialog was opened just once.
    QCOMPARE(asked, QStringList{ "SaveDialog1:内存镜像另存为...:SRAM" });
    QVERIFY(single);
    QCOMPARE(readFile(target), expected);
    QCOMPARE(readFile(TFrmQRAM::WorkFile(*DM)), expected);
    QCOMPARE(rec.texts, QStringList{ "提示|秤内存数据镜像回收保存成功！|64" });

    // A cancelled save keeps the image in the work file and says nothing.
    rec.texts.clear();
    // Without this the copy left by the first receive would satisfy the check below even if the
    // second one wrote nothing.
    QFile::remove(TFrmQRAM::WorkFile(*DM));
    chooseScales({ 1 });
    answer.set([](const choose::FileRequest &) { return QString(); });
    dlg.btnRecv->click();
    QCOMPARE(readFile(TFrmQRAM::WorkFile(*DM)), expected);
    QVERIFY(rec.texts.isEmpty());
}

void tst_ScaleClock::memoryImageReceiveFails()
{
    // The scale refuses: the failure is reported, no save dialog opens, no work file stays.
    m_sim.setFault(transfer::sim::Fault::Status1);
    MsgRecorder rec;
    // Planted so that the check below proves a failed receive removes the work file, not merely
    // that none was made.
    writeFile(TFrmQRAM::WorkFile(*DM), "stale");
    TFrmQRAM dlg(*DM);
    dlg.show();
    chooseScales({ 1 });
    bool saveShown = false;
    // The empty name lets an unexpected save dialog end at once, so the test fails on the flag.
    FileAnswer answer([&](const choose::FileRequest &) {
        saveShown = true;
        return QString();
    });
    dlg.btnRecv->click();
    QVERIFY(!saveShown);
    QVERIFY(!QFile::exists(TFrmQRAM::WorkFile(*DM)));
    QCOMPARE(rec.texts, QStringList{ "提示|秤内存数据镜像回收保存失败！|64" });
}

void tst_ScaleClock::memoryImageSend()
{
    const QByteArray bytes = QByteArray("SRAM image ").repeated(300);
    const QString file = m_folder.path("send.SRAM");
    writeFile(file, bytes);
    MsgRecorder rec;
    TFrmQRAM dlg(*DM);
    dlg.show();

    // A name that does not exist sends nothing and opens no chooser.
    bool chooser = false;
    FileAnswer answer([&](const choose::FileRequest &) { return m_folder.path("missing.SRAM"); });
    // This answer should never be used. If a chooser does open, it is noted and rejected, so the
    // test fails instead of hanging.
    QTimer *guard = onModal<TFrmSelectScale>([&](TFrmSelectScale *d) {
        chooser = true;
        d->reject();
    });
    dlg.btnDown->click();
    // Disarms the unused answer; left alive, it could reject the chooser that the next send really
    // opens.
    delete guard;
    QVERIFY(!chooser);
    QVERIFY(!m_sim.image());

    // Both scales get the file as it is; the file stays.
    QString offered;
    answer.set([&](const choose::FileRequest &r) {
        offered = r.name;
        return file;
    });
    chooseScales({ 1, 2 });
    dlg.btnDown->click();
    QCOMPARE(offered, QString("OpenDialog1"));
    for (transfer::sim::SimScale *s : { &m_sim, &m_sim2 }) {
        QVERIFY(s->image().has_value());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(s->image()->data()),
                            qsizetype(s->image()->size())),
                 bytes);
    }
    // This is the user's own file and not a work file, so the send must not clean it up.
    QCOMPARE(readFile(file), bytes);
    QVERIFY(rec.texts.isEmpty());
}

void tst_ScaleClock::failedSendIsShown_data()
{
    QTest::addColumn<bool>("clock");
    QTest::addColumn<QString>("message");
    QTest::newRow("scale clock") << true << QString("提示|时间校准失败！|64");
    QTest::newRow("memory image") << false << QString("提示|秤内存数据镜像下发失败！|64");
}

void tst_ScaleClock::failedSendIsShown()
{
    // Scale 2 takes the send, scale 1 refuses it: the command says it failed.
    QFETCH(bool, clock);
    QFETCH(QString, message);
    // The fault sits on one scale so that the test can tell a partial failure from a total one:
    // the other scale must still be served.
    m_sim.setFault(transfer::sim::Fault::Status1);
    const QString file = m_folder.path("send.SRAM");
    writeFile(file, QByteArray("SRAM image ").repeated(30));
    MsgRecorder rec;
    chooseScales({ 1, 2 });
    // The branches differ in who owns the file: the clock's work file has to be deleted even after
    // a failure, while the image file belongs to the user and stays.
    if (clock) {
        adjustScaleClocks(*DM, nullptr);
        QCOMPARE(m_sim2.records(1238).size(), std::size_t(1));
        QCOMPARE(tmpFiles(appPath()), QStringList());
    } else {
        TFrmQRAM dlg(*DM);
        dlg.show();
        FileAnswer answer([&](const choose::FileRequest &) { return file; });
        dlg.btnDown->click();
        QVERIFY(m_sim2.image().has_value());
        QVERIFY(QFile::exists(file));
    }
    // Two scales were addressed, but there is one message for the whole command.
    QCOMPARE(rec.texts, QStringList{ message });
}

void tst_ScaleClock::dataModuleWrappers()
{
    // A work file that cannot be made: -2 after the message.
    MsgRecorder rec;
    // A plain file where a folder is needed makes the path impossible to create, whatever rights
    // the test runs with.
    writeFile(m_folder.path("notafolder"), "x");
    const QString blocked = m_folder.path("notafolder/1.bin");
    QCOMPARE(DM->RunWriter([&](QString *error) {
        return WriteClockFile(blocked, QDateTime::currentDateTime(), error);
    }),
             -2);
    QCOMPARE(rec.texts, QStringList{ "提示|临时文件生成失败,请在检查后重试！|48" });

    // The smart scales' FTP account: a setting with the old defaults, the password protected.
    const transfer::ftp::FtpAccount account = DM->SmartScaleFtpAccount("127.0.0.1");
    QCOMPARE(account.user, QString("kvscale"));
    QCOMPARE(account.password, QString("wzplrak"));
    // The test wrote no such section itself, so finding the values here shows that asking for the
    // account stored the defaults.
    ProfileIni ini(m_folder.path("config.ini"));
    QCOMPARE(ini.readString("SmartScaleFtp", "User", ""), QString("kvscale"));
    QVERIFY(ini.readString("SmartScaleFtp", "Password", "").startsWith("enc1:"));
    // Searches the raw file, so the plain text may not turn up under some other key either.
    QVERIFY(!readFile(m_folder.path("config.ini")).contains("wzplrak"));

    // Unknown scale number: a failure, and nothing half-written is kept by the caller.
    const QString work = m_folder.path("tmp/recv.txt");
    QVERIFY(DM->RecvFromScale(77, 1207, 0, 0, work) != 0);
}

void tst_ScaleClock::smartScaleFtpAccount()
{
    // The configured account reaches the scale's FTP server through the data module's calls.
    QString host;
    int port = 0;
    // Host and port come from a small KEY=value file in the folder that the environment variable
    // names. Each key with its equals sign is nine characters long, hence mid(9).
    QFile env(qEnvironmentVariable("SUITE_TEST_INFO") + QStringLiteral("/ftp.env"));
    QVERIFY2(env.open(QIODevice::ReadOnly), "no test FTP server");
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (line.startsWith("FTP_HOST="))
            host = QString::fromUtf8(line.mid(9).trimmed());
        else if (line.startsWith("FTP_PORT="))
            port = line.mid(9).trimmed().toInt();
    }
    // Catches a missing entry and an unreadable number alike, since toInt gives 0 for text that is
    // no number.
    QVERIFY(port > 0);
    DM->FtpPort = port;
    const transfer::ftp::FtpAccount account = DM->SmartScaleFtpAccount(host);
    // Put back before the first check, because a failing check leaves the function at once. The
    // account keeps the port it was built with, which the next line confirms.
    DM->FtpPort = 2121;
    QCOMPARE(account.port, port);

    QTemporaryDir local;
    const QString name =
            QStringLiteral("dm-account-%1.jpg").arg(QCoreApplication::applicationPid());
    writeFile(local.filePath(name), "picture");
    QList<int> gauge;
    // The process id in the name keeps runs that share the server from touching each other's file.
    // The call returns the number of files sent.
    QCOMPARE(DM->FtpPutFiles(account, "ADPics", { name }, local.path(),
                             [&](int done, int) { gauge << done; }),
             1);
    // From 0 to the one name (a time-out on a loaded machine starts the gauge again from 0).
    QVERIFY(!gauge.isEmpty());
    QCOMPARE(gauge.first(), 0);
    QCOMPARE(gauge.last(), 1);
    QStringList listed;
    QVERIFY(DM->FtpListDir(account, "ADPics", listed, name, QString()));
    QCOMPARE(listed, QStringList{ name });
    // Removes the picture again, so repeated runs do not fill the server's folder.
    QVERIFY(DM->FtpDeleteFiles(account, "ADPics", { name }));
    QVERIFY2(DM->FtpError().isEmpty(), qPrintable(DM->FtpError()));
}

// The test class is defined in this source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(tst_ScaleClock)
#include "tst_scaleclock.moc"
