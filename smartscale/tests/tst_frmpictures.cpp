// The picture screens of the smart scales on the real widgets, the test database and test FTP
// servers standing in for scales: scale 1 (127.0.0.2) and scale 3 (127.0.0.4) healthy, scale 2
// (127.0.0.3) without a listener, scale 4 (127.0.0.5) silent after the login.
#include "core/tests/ScreenTestSupport.h"
#include "smartscale/tests/ScaleFtpServers.h"

#include "core/ui/Choosers.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "smartscale/ui/PictureProgress.h"
#include "smartscale/ui/SmartScaleScreens.h"
#include "smartscale/ui/Unit_frmadpiclist.h"
#include "smartscale/ui/Unit_frmadvpic.h"
#include "smartscale/ui/Unit_frmaidatarecvsend.h"
#include "smartscale/ui/Unit_frmplupiclist.h"
#include "smartscale/ui/Unit_frmplupicmanage.h"
#include "smartscale/ui/Unit_frmselplupic.h"
#include "tests/support/SmallDisk.h"
#include "transfer/ftp/SmartScaleFtp.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>

namespace {

// initTestCase stores these four addresses as scaleip of scaleno 1 to 4, so a chooser answer of
// "1,3" means S1 and S3. The dialogs' messages and logs name a scale by its address, not by its
// number.
const QString S1 = QStringLiteral("127.0.0.2");
const QString S2 = QStringLiteral("127.0.0.3");
const QString S3 = QStringLiteral("127.0.0.4");
const QString S4 = QStringLiteral("127.0.0.5");
// The filenr keys of the PLU file and the photo folder, 14 digits long and so beyond 32 bits.
// Several tests insert rows under these same two keys, so a test that starts with an insert
// depends on the earlier ones having deleted theirs.
constexpr qint64 PluFile = 20240501080000;
constexpr qint64 Folder = 20240501090000;

// Sorts again by character code, because QDir orders names without regard to case. Upper case
// therefore comes first ("A.JPG" before "b.png"), and digits compare as text ("126.jpg" before
// "5.jpg"). Subfolders are left out, and a folder that does not exist gives the same empty list as
// an empty one.
QStringList namesIn(const QString &dir)
{
    QStringList n = QDir(dir).entryList(QDir::Files);
    n.sort();
    return n;
}

// Encodes a plain red picture in memory. The buffer writes straight into bytes, so nothing has to
// be flushed before the return.
QByteArray jpeg(int w = 8, int h = 8)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Green where jpeg() is red. Tests compare stored files with a fresh call of this function, which
// relies on the same picture encoding to the same bytes each time.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers the scale chooser: several scales, or one.
struct Scales
{
    // The hook that was in force before. The destructor puts it back, so an answer lasts exactly
    // as long as the enclosing braces.
    choose::ScaleHook old;
    explicit Scales(const QString &nos, int one = 0)
    {
        // The chooser says through single which kind of answer it wants: one scale number, or a
        // comma-separated list. Scales("", 1) thus serves a read, Scales("1,2") a send, and
        // Scales("3", 3) both within one scope. The values are captured by copy, so the hook does
        // not depend on the caller's string.
        old = choose::setScaleHook([nos, one](QWidget *, bool single) {
            return single ? choose::ScaleChoice{ true, QString(), one }
                          : choose::ScaleChoice{ true, nos, 0 };
        });
    }
    ~Scales() { choose::setScaleHook(old); }
};

// Answers the folder and file dialogs with one path.
struct Chosen
{
    choose::FileHook old;
    explicit Chosen(const QString &path)
    {
        // The request is ignored, so the same path answers a folder dialog and a file dialog
        // alike. What the path means depends on the button pressed while this object lives.
        old = choose::setFileHook([path](QWidget *, const choose::FileRequest &) { return path; });
    }
    ~Chosen() { choose::setFileHook(old); }
};

// Presses "终止" once the log shows `line`.
struct StopAt
{
    QTimer timer;
    StopAt(QPlainTextEdit *log, QPushButton *stop, const QString &line)
    {
        // The send runs inside the click that started it, so the test cannot press the stop button
        // itself. A short timer gets its turn whenever the send lets events through.
        timer.setInterval(2);
        // The lambda keeps the object's address, so a StopAt must stay where it was created. The
        // timer is a member and takes the connection with it when the object goes out of scope.
        QObject::connect(&timer, &QTimer::timeout, [this, log, stop, line] {
            if (log->toPlainText().contains(line)) {
                // Stopped before the click, so that events handled during the click cannot fire
                // the timer again and press the button twice.
                timer.stop();
                stop->click();
            }
        });
        timer.start();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, on one database and one set of
// FTP servers. init() empties the scale folders and the work directory before each test but leaves
// the database and PicLib alone. Tests that add PLU rows, photo rows, triggers or a picture
// library therefore have to clear them up, or clear them first, for the tests that follow.
class tst_FrmPictures : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    // Started once in initTestCase and kept for the whole run. Its folder(address, path) gives the
    // local directory behind a scale, which lets the tests prepare and inspect a scale's files
    // without FTP.
    ScaleFtpServers m_ftp;
    // Counts the sets made by addSet, so that each gets a filenr of its own: the first is
    // 20240101000001, the second 20240101000002.
    qint64 m_sets = 0;

    // Gives a directory below work/, created if needed, so a second call with the same name
    // returns the same place with its files intact. init() removes the whole tree before the next
    // test.
    QString local(const QString &name)
    {
        const QString p = m_fx.dir.filePath("work/" + name);
        QDir().mkpath(p);
        return p;
    }
    // The last message shown, recorded as caption, text and a number joined by "|". It is empty
    // when nothing was shown. An old message stays the last one until another arrives, so tests
    // that expect silence clear rec.texts first and compare the whole list.
    static QString summary(const MsgRecorder &rec)
    {
        return rec.texts.isEmpty() ? QString() : rec.texts.last();
    }
    // Inserts an advertisement set and returns its id, or 0 after logging the database error. An
    // id is what TFrmAdvPic expects in SetID.
    int addSet(const QString &rootDir)
    {
        QSqlQuery q(m_fx.db);
        q.prepare("insert into adpiclist (filenr, datasource, rootdir, filedesc) values "
                  "(?, 0, ?, 'ad') returning id");
        q.addBindValue(20240101000000 + ++m_sets);
        // A null QString would be bound as SQL NULL. Callers pass QString() for a set without a
        // directory, and this stores an empty text for them instead.
        q.addBindValue(rootDir.isNull() ? QStringLiteral("") : rootDir);
        // The insert returns its new id as a result row, so the query must both run and deliver a
        // row before value(0) can be read.
        if (!q.exec() || !q.next()) {
            qWarning() << q.lastError().text();
            return 0;
        }
        return q.value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpictures"));
        // S2 is left out on purpose: with no server at that address the connection fails, which is
        // the failed scale in the sending tests. S4 gets the mute server used by the silent scale
        // test.
        QVERIFY(m_ftp.start({ S1 + "=kvscale", S3 + "=kvscale", S4 + "=mute" }));
        // Taken after the start, when the port is known. One port serves the whole run, so the
        // scales differ by their loopback address alone.
        DM->FtpPort = m_ftp.port;
        transfer::ftp::SetFtpLimits({ 5000, 10000 });
        testdb::exec(m_fx.db,
                     QString("insert into scaleinfo (scaleno, scaleip, scaletypeno, port)"
                             " values (1, '%1', 0, 3001), (2, '%2', 0, 3001),"
                             " (3, '%3', 0, 3001), (4, '%4', 0, 3001)")
                             .arg(S1, S2, S3, S4));
    }

    void init()
    {
        // advertisementStopAndSilentScale lowers the second limit to 1000. Setting both again here
        // keeps that from reaching the tests after it, even when that test ended early on a failed
        // check.
        transfer::ftp::SetFtpLimits({ 5000, 10000 });
        // Only these two scales ever receive or supply files in the tests. Their folders are
        // removed and made anew, so a test that compares a folder's complete listing sees nothing
        // from the test before.
        for (const QString &a : { S1, S3 })
            for (const char *f : { "ADPics", "PLUPics", "runtime", "logs" }) {
                QDir d(m_ftp.folder(a, f));
                d.removeRecursively();
                QDir().mkpath(d.path());
            }
        QDir(m_fx.dir.filePath("work")).removeRecursively();
    }

    // Goes through the registry first and the main window last, so the same screens are reached
    // both by key and by the buttons a user presses. No files are sent here.
    void commandsOpenTheirScreens()
    {
        registerSmartScaleScreens();
        const int id = addSet(QString());
        for (const screens::Frame key : { screens::Frame::ADPicList, screens::Frame::PluPicList }) {
            const screens::FrameEntry registered = screens::frame(key);
            QVERIFY(registered && registered.refresh);
            // make() hands over a frame without a parent, so the unique_ptr owns it and deletes it
            // at the end of each round.
            std::unique_ptr<QWidget> frame(registered.make());
            registered.refresh(frame.get());
        }
        // The advertisement list opens the set's dialog on its row.
        TFrmADPicList list(*DM);
        list.show();
        list.RefreshList();
        // The edit command works on the selected row. The set added above is in the table, so row
        // 0 exists.
        list.List->selectRow(0);
        QString opened;
        // Has to be arranged before the click: a modal dialog keeps the click from returning until
        // it is closed, so its title can only be read from inside. Class name and title are joined
        // to check both at once.
        onModal([&](QDialog *d) { opened = d->metaObject()->className() + d->windowTitle(); });
        list.btnEditAD->click();
        QCOMPARE(opened, QStringLiteral("TFrmAdvPic广告图片"));
        // The exchange dialog needs no database check and no row.
        const screens::DialogHook hook = screens::dialogHook(screens::Dialog::AIDataRecvSend);
        QVERIFY(hook);
        onModal([&](QDialog *d) { opened = d->windowTitle(); });
        // Called with no parent, no arguments and an empty text, which shows that this dialog
        // opens without any of them.
        hook(nullptr, {}, QString());
        QCOMPARE(opened, QStringLiteral("智能秤AI数据收发  "));
        // Merchdesk's three commands: two list tabs and the modal exchange dialog.
        {
            TFrmMain main(*DM);
            main.show();
            main.findChild<QToolButton *>("btnAdvPicManage1")->click();
            // The cast gives null unless the tab really holds a frame of this type, so it checks
            // the type as well as the presence.
            QVERIFY(qobject_cast<TFrmADPicList *>(main.FrmADPicList.data()));
            main.findChild<QToolButton *>("btnPluPicManage1")->click();
            QVERIFY(qobject_cast<TFrmPluPicList *>(main.FrmPluPicList.data()));
            // The title expected next is the same one the hook left behind a moment ago. Without
            // clearing it, the comparison would pass even if the button opened nothing.
            opened.clear();
            onModal([&](QDialog *d) { opened = d->windowTitle(); });
            main.findChild<QToolButton *>("btnAIDataRecvSend1")->click();
            QCOMPARE(opened, QStringLiteral("智能秤AI数据收发  "));
        }
        // Takes back the registration made at the start of this test, so later tests create their
        // screens directly and not through the registry.
        screens::clear();
        testdb::exec(m_fx.db, QString("delete from adpiclist where id = %1").arg(id));
    }

    // A set sent to scale 1 and to scale 2 without a listener: pictures of any letter case,
    // jpeg and bmp files left out, pic.lst written and sent last; then cleared twice.
    void advertisementSendAndClear()
    {
        const QString dir = local("ads");
        writeFile(dir + "/b.png", png());
        writeFile(dir + "/A.JPG", jpeg());
        writeFile(dir + "/c.jpeg", jpeg());
        writeFile(dir + "/d.bmp", "bmp");
        TFrmAdvPic w(*DM);
        // Set before show(), because the dialog fills its path box from the set's rootdir when it
        // appears.
        w.SetID = addSet(QString());
        w.show();
        QCOMPARE(w.edtAdvPath->text(), QString());
        {
            Chosen folder(dir);
            w.btnSelPath->click();
        }
        // The choice is in the database as soon as the folder is picked, with no further
        // confirmation, and without the trailing slash that the photo and exchange dialogs add.
        QCOMPARE(
                scalar(m_fx.db, QString("select rootdir from adpiclist where id = %1").arg(w.SetID))
                        .toString(),
                dir);
        MsgRecorder rec;
        {
            Scales scales("1,2");
            w.btnDown->click();
        }
        // Each scale adds two lines, its heading and its result, in the order chosen. The failure
        // of scale 2 is reported beside the success of scale 1 and does not turn the whole send
        // into an error message.
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|秤[%1]\n广告图片下发至：%1 成功!\n秤[%2]\n"
                                "广告图片下发至：%2 失败[Err:-1]|64")
                         .arg(S1, S2));
        QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")), (QStringList{ "A.JPG", "b.png", "pic.lst" }));
        // One name per line with CRLF endings, in the case the files have on disk. The list does
        // not name itself.
        QCOMPARE(readFile(m_ftp.folder(S1, "ADPics/pic.lst")), QByteArray("A.JPG\r\nb.png\r\n"));
        // The count covers the two pictures and not pic.lst, although three files arrive at the
        // scale.
        QVERIFY(w.pnlState->memLog->toPlainText().contains(QStringLiteral("下发 2 张广告图片至：")
                                                           + S1));
        QVERIFY(w.pnlState->isHidden());

        // The clear lists and deletes everything, pic.lst too; an empty folder passes.
        for (int round = 0; round < 2; ++round) {
            Scales scales("1");
            w.btnClear->click();
            QCOMPARE(summary(rec), QStringLiteral("提示|秤[%1]|64").arg(S1));
            QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")), QStringList());
        }
        {
            Scales scales("2,1");
            w.btnClear->click();
        }
        // With a scale that cannot be reached, a clear ends in one general message about the file
        // list instead of a line per scale as a send gives. The buttons must be usable again
        // afterwards.
        QCOMPARE(summary(rec), QStringLiteral("提示|广告图片文件列表读取失败,请在检查后重试！|48"));
        QVERIFY(w.btnDown->isEnabled());
    }

    // pic.lst is written before the first scale is tried, even when every scale fails; a folder
    // of other pictures sends nothing; missing folders are reported and change nothing.
    void advertisementRefusals()
    {
        const QString dir = local("ads2");
        writeFile(dir + "/x.jpg", jpeg());
        TFrmAdvPic w(*DM);
        w.SetID = addSet(dir);
        w.show();
        QCOMPARE(w.edtAdvPath->text(), dir);
        MsgRecorder rec;
        {
            Scales scales("2");
            w.btnDown->click();
        }
        // The list is a local file made from the directory, so it exists although the only chosen
        // scale could not be reached.
        QCOMPARE(readFile(dir + "/pic.lst"), QByteArray("x.jpg\r\n"));
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|秤[%1]\n广告图片下发至：%1 失败[Err:-1]|64").arg(S2));

        QFile::remove(dir + "/x.jpg");
        // The list from the first send has to go too, or the check that no new one is written
        // would find the old file.
        QFile::remove(dir + "/pic.lst");
        writeFile(dir + "/y.jpeg", jpeg());
        writeFile(dir + "/z.bmp", "b");
        {
            Scales scales("1");
            w.btnDown->click();
        }
        QCOMPARE(summary(rec), QStringLiteral("提示|系统中未检测到图片!|64"));
        QVERIFY(!QFile::exists(dir + "/pic.lst"));

        QDir(dir).removeRecursively();
        // No chooser answer is in force here, so the missing directory has to be noticed before
        // any scale is asked for.
        w.btnDown->click();
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|当前指定的广告图片本地存放目录不存在，请在检查后重试！|48"));
        // A dialog opened after the directory vanished shows an empty path although the row still
        // holds one. The same button therefore says that no directory was given, where the dialog
        // opened earlier said that it does not exist.
        TFrmAdvPic gone(*DM);
        gone.SetID = w.SetID;
        gone.show();
        QCOMPARE(gone.edtAdvPath->text(), QString());
        gone.btnDown->click();
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|还没有指定广告图片本地存放目录，请在指定后重试！|48"));
        QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")), QStringList());
    }

    // "终止" during scale 2 ends its upload and skips the rest; a silent scale fails after its
    // bounded attempts and the next scale is served.
    void advertisementStopAndSilentScale()
    {
        const QString dir = local("ads3");
        // Forty files of 100000 bytes make 4 MB per scale, enough for the stop to land in the
        // middle of an upload. The names are padded to two digits, p00.jpg to p39.jpg. The
        // contents are no real pictures, which shows that the advertisement send goes by the
        // extension.
        for (int i = 0; i < 40; ++i)
            writeFile(dir + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')), QByteArray(100000, 'x'));
        TFrmAdvPic w(*DM);
        w.SetID = addSet(dir);
        w.show();
        MsgRecorder rec;
        {
            Scales scales("1,3");
            // Waits for the line that announces scale 3, so scale 1 is complete by then: 40
            // pictures and pic.lst make the 41 files checked below.
            StopAt stop(w.pnlState->memLog, w.pnlState->btnExit,
                        QStringLiteral("下发 40 张广告图片至：") + S3);
            w.btnDown->click();
        }
        // A stopped send shows this message in place of the summary, so the success of scale 1 is
        // not listed.
        QCOMPARE(summary(rec), QStringLiteral("提示|广告图片下发已被人为中止！|64"));
        QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")).size(), 41);
        QVERIFY(namesIn(m_ftp.folder(S3, "ADPics")).size() < 41);
        // The list goes last, so its absence proves that the upload ended early, whatever number
        // of pictures had arrived.
        QVERIFY(!QFile::exists(m_ftp.folder(S3, "ADPics/pic.lst")));

        // The mute scale accepts the login and then says nothing, so the send must run into a
        // limit. A lower value keeps that wait short.
        transfer::ftp::SetFtpLimits({ 5000, 1000 });
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        writeFile(dir + "/one.jpg", jpeg());
        {
            // The silent scale comes first on purpose: the success of scale 1 after it shows that
            // the failure does not end the loop.
            Scales scales("4,1");
            w.btnDown->click();
        }
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|秤[%1]\n广告图片下发至：%1 失败[Err:-1]\n秤[%2]\n"
                                "广告图片下发至：%2 成功!|64")
                         .arg(S4, S1));
    }

    // One scale's three folders read into a data folder, twice, and sent to two scales.
    void aiDataReadAndSend()
    {
        for (int i = 1; i <= 5; ++i) {
            writeFile(m_ftp.folder(S1, QString("PLUPics/%1.jpg").arg(i)), jpeg());
            writeFile(m_ftp.folder(S1, QString("runtime/m%1.npy").arg(i)), "npy");
        }
        writeFile(m_ftp.folder(S1, "PLUPics/notes.txt"), "n");
        writeFile(m_ftp.folder(S1, "logs/scale.log"), "log 1");
        const QString data = local("ai");
        TFrmAIDataRecvSend w(*DM);
        w.show();
        // This choice, preset when the dialog opens, covers pictures and AI data files together,
        // as the later send shows. rb01 limits the send to pictures.
        QVERIFY(w.rb03->isChecked());
        MsgRecorder rec;
        w.btnReadFromScale->click();
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|还没有指定本地数据存放目录，请在指定后重试！|48"));
        {
            Chosen folder(data);
            w.btnSelPicDir->click();
        }
        // The slash is added by the dialog, so the paths it builds from this text need none of
        // their own.
        QCOMPARE(w.edtPicDir->text(), data + '/');
        // A read that succeeds shows no message at all. The list is emptied so that its staying
        // empty can stand as the proof of success.
        rec.texts.clear();
        {
            Scales scale("", 1);
            w.btnReadFromScale->click();
        }
        QCOMPARE(rec.texts, QStringList());
        // notes.txt lies in the same folder on the scale but is not fetched, so the read picks
        // pictures out of what the scale lists.
        QCOMPARE(namesIn(data + "/PLUPics"),
                 (QStringList{ "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg" }));
        QCOMPARE(namesIn(data + "/runtime").size(), 5);
        QCOMPARE(namesIn(data + "/logs"), QStringList{ "scale.log" });

        // A second read replaces what the scale has and keeps the local extras; an empty log
        // folder is read as no file.
        writeFile(data + "/runtime/extra.npy", "mine");
        // Different content under a name that is already present locally: it shows that the second
        // read overwrites and does not skip existing files.
        writeFile(m_ftp.folder(S1, "runtime/m1.npy"), "newer");
        QFile::remove(m_ftp.folder(S1, "logs/scale.log"));
        {
            Scales scale("", 1);
            w.btnReadFromScale->click();
        }
        QCOMPARE(rec.texts, QStringList());
        QCOMPARE(readFile(data + "/runtime/m1.npy"), QByteArray("newer"));
        QCOMPARE(readFile(data + "/runtime/extra.npy"), QByteArray("mine"));
        QVERIFY(w.memLog->toPlainText().contains(
                QStringLiteral("读取日志数据文件列表成功,共0个文件.")));

        // Removed so that exactly the five files read from scale 1 are sent on. Otherwise scale 3
        // would get six, and the counts below would not hold.
        QFile::remove(data + "/runtime/extra.npy");
        {
            Scales scales("3,2");
            w.btnSendToScale->click();
        }
        // The results are grouped by kind and not by scale: pictures to both scales first, then AI
        // data to both. Scale 2 is tried again for the second kind and so appears twice as failed.
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|图片下发至：%1 成功!\n图片下发至：%2 失败[Err:-1]\n"
                                "AI数据文件下发至：%1 成功!\nAI数据文件下发至：%2 失败[Err:-1]|64")
                         .arg(S3, S2));
        QCOMPARE(namesIn(m_ftp.folder(S3, "PLUPics")),
                 (QStringList{ "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "pic.lst" }));
        // The read brought no pic.lst along, so this one was made by the send from the pictures in
        // the data folder.
        QCOMPARE(readFile(m_ftp.folder(S3, "PLUPics/pic.lst")),
                 QByteArray("1.jpg\r\n2.jpg\r\n3.jpg\r\n4.jpg\r\n5.jpg\r\n"));
        QCOMPARE(namesIn(m_ftp.folder(S3, "runtime")).size(), 5);
        // Logs travel in one direction. They are read from a scale, and a send leaves them out
        // although the data folder may hold some.
        QCOMPARE(namesIn(m_ftp.folder(S3, "logs")), QStringList());
        const QString log = w.memLog->toPlainText();
        QVERIFY(log.contains(QStringLiteral("下发 5 张图片至：") + S3));
        QVERIFY(log.contains(QStringLiteral("下发 5 个AI数据文件至：") + S3));

        // Pictures only: the model files stay at home.
        QDir(m_ftp.folder(S3, "runtime")).removeRecursively();
        QDir().mkpath(m_ftp.folder(S3, "runtime"));
        w.rb01->setChecked(true);
        {
            Scales scales("3");
            w.btnSendToScale->click();
        }
        QCOMPARE(summary(rec), QStringLiteral("提示|图片下发至：%1 成功!|64").arg(S3));
        QCOMPARE(namesIn(m_ftp.folder(S3, "runtime")), QStringList());

        // The data folder gone: nothing is read or sent.
        QDir(data).removeRecursively();
        rec.texts.clear();
        {
            // The two buttons ask differently, the read for one scale and the send for several, so
            // this answer is filled for both. Both refusals come from the directory check.
            Scales scales("3", 3);
            w.btnReadFromScale->click();
            w.btnSendToScale->click();
        }
        const QString gone =
                QStringLiteral("提示|当前指定的本地数据存放目录不存在，请在检查后重试！|48");
        QCOMPARE(rec.texts, (QStringList{ gone, gone }));
        // The refused read must not create the directory again as a side effect.
        QVERIFY(!QFileInfo::exists(data));
    }

    // A pic.lst that cannot be written (a folder of that name stands in its place, which root
    // cannot replace either, as it could a file in a read-only folder) sends nothing; a picture
    // gone when a scale's send starts fails that scale with the picture's name.
    void pictureSendFailures()
    {
        const QString dir = local("ads4");
        writeFile(dir + "/a.jpg", jpeg());
        writeFile(dir + "/b.png", png());
        // mkpath makes a directory where the send wants to write its list file, so opening that
        // file for writing fails.
        QVERIFY(QDir().mkpath(dir + "/pic.lst"));
        TFrmAdvPic w(*DM);
        w.SetID = addSet(dir);
        w.show();
        MsgRecorder rec;
        {
            Scales scales("1");
            w.btnDown->click();
        }
        QCOMPARE(summary(rec), QStringLiteral("提示|图片列表文件生成失败，请在检查后重试！|48"));
        QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")), QStringList());
        // The progress panel is hidden again after the refusal too, not just after a finished
        // send.
        QVERIFY(w.pnlState->isHidden());

        // b.png goes once scale 1 is served: scale 3 gets nothing, and says why.
        QVERIFY(QDir(dir + "/pic.lst").removeRecursively());
        const QString served = QStringLiteral("广告图片下发至：%1 成功!").arg(S1);
        // The slot runs directly inside the log's change signal. The file is therefore gone as
        // soon as the success of scale 1 is logged, which is before the work on scale 3 begins.
        const QMetaObject::Connection remove =
                connect(w.pnlState->memLog, &QPlainTextEdit::textChanged, this, [&] {
                    if (w.pnlState->memLog->toPlainText().contains(served))
                        QFile::remove(dir + "/b.png");
                });
        {
            Scales scales("1,3");
            w.btnDown->click();
        }
        // The lambda refers to local variables of this test and would go on deleting b.png at
        // later log changes, so it is cut off once the send has returned.
        disconnect(remove);
        // A file missing on this side gives the failed scale an extra line with the file's name,
        // which a scale that cannot be reached does not get.
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|秤[%1]\n广告图片下发至：%1 成功!\n秤[%2]\n"
                                "广告图片下发至：%2 失败[Err:-1]\n缺少图片文件：b.png|64")
                         .arg(S1, S3));
        QCOMPARE(namesIn(m_ftp.folder(S1, "ADPics")), (QStringList{ "a.jpg", "b.png", "pic.lst" }));
        // Not even a.jpg arrives, although it is still there and comes first: the files are
        // checked before the upload starts, so a scale gets no partial set.
        QCOMPARE(namesIn(m_ftp.folder(S3, "ADPics")), QStringList());

        // The exchange dialog: no pictures without their list; the model files still go.
        const QString data = local("ai2");
        // Creates PLUPics and the obstacle inside it in one call.
        QVERIFY(QDir().mkpath(data + "/PLUPics/pic.lst"));
        writeFile(data + "/PLUPics/1.jpg", jpeg());
        QVERIFY(QDir().mkpath(data + "/runtime"));
        writeFile(data + "/runtime/m.npy", "npy");
        TFrmAIDataRecvSend x(*DM);
        x.show();
        {
            Chosen folder(data);
            x.btnSelPicDir->click();
        }
        {
            Scales scales("1");
            x.btnSendToScale->click();
        }
        // The list is made once for all scales, so its failure takes the place of the per-scale
        // picture lines. The AI data lines follow as usual.
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|图片列表文件生成失败，请在检查后重试！\n"
                                "AI数据文件下发至：%1 成功!|64")
                         .arg(S1));
        QCOMPARE(namesIn(m_ftp.folder(S1, "PLUPics")), QStringList());
        QCOMPARE(namesIn(m_ftp.folder(S1, "runtime")), QStringList{ "m.npy" });
    }

    // The photo screen: a pic.lst that cannot be written sends nothing and says so; a photo gone
    // once scale 1 is served fails scale 3 with its name. An auto-match whose new marks the
    // database refuses says so, and the old marks and photo names stand.
    void photoSendAndMatchFailures()
    {
        // A failed check leaves the test function at once, so the cleanup hangs on a guard that
        // runs on each way out. The trigger matters most: left in place, it would refuse photo
        // names in the tests that follow. PicLib must go because photoFolderRoad expects to find
        // no library at first.
        const auto cleanUp = qScopeGuard([this] {
            testdb::exec(m_fx.db, "drop trigger if exists refuse_mark on plupicinfo");
            QDir(m_fx.dir.filePath("PicLib")).removeRecursively();
            testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
            testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
        });
        const QString dir = local("photos3");
        writeFile(dir + "/1.jpg", jpeg());
        writeFile(dir + "/2.png", png());
        QVERIFY(QDir().mkpath(dir + "/pic.lst"));
        // Deletes before inserting, so rows left under the shared key by an interrupted run or
        // test cannot disturb this one.
        testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db,
                     QString("insert into plupiclist (filenr, filedesc, rootdir)"
                             " values (%1, 'p', '%2/')")
                             .arg(Folder)
                             .arg(dir));
        // PLU 1 has no photo yet and is the one the library will match. PLU 2 carries a flag, a
        // photo name and a class, so that any loss of the old marks can be seen.
        testdb::exec(m_fx.db,
                     QString("insert into plupicinfo (filenr, plunr, name1, picflag, filename,"
                             " class1) values (%1, 1, 'apple', 0, '', ''),"
                             " (%1, 2, 'pear', 1, '2.png', 'old')")
                             .arg(Folder));
        TFrmPluPicManage w(*DM);
        w.FileNr = QString::number(Folder);
        // The directory is given without a trailing slash here, while the row stores it with one.
        // The send has to cope with this form.
        w.RootDir = dir;
        w.show();
        MsgRecorder rec;
        {
            Scales scales("1");
            w.btnDownAll->trigger();
        }
        QCOMPARE(summary(rec), QStringLiteral("提示|图片列表文件生成失败，请在检查后重试！|48"));
        QCOMPARE(namesIn(m_ftp.folder(S1, "PLUPics")), QStringList());
        QVERIFY(w.pnlState->isHidden());

        QVERIFY(QDir(dir + "/pic.lst").removeRecursively());
        const QString served = QStringLiteral("图片下发至：%1 成功!").arg(S1);
        const QMetaObject::Connection remove =
                connect(w.pnlState->memLog, &QPlainTextEdit::textChanged, this, [&] {
                    if (w.pnlState->memLog->toPlainText().contains(served))
                        QFile::remove(dir + "/2.png");
                });
        {
            Scales scales("1,3");
            w.btnDownAll->trigger();
        }
        disconnect(remove);
        // This screen writes one line per scale with no heading, unlike the advertisement dialog,
        // and adds the missing file's name below the failed one.
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|图片下发至：%1 成功!\n图片下发至：%2 失败[Err:-1]\n"
                                "缺少图片文件：2.png|64")
                         .arg(S1, S3));
        QCOMPARE(namesIn(m_ftp.folder(S1, "PLUPics")),
                 (QStringList{ "1.jpg", "2.png", "pic.lst" }));
        QCOMPARE(namesIn(m_ftp.folder(S3, "PLUPics")), QStringList());

        // The reset passes, the new photo name is refused.
        writeFile(dir + "/2.png", png());
        QDir().mkpath(m_fx.dir.filePath("PicLib"));
        // The first line is skipped as a heading. In the second, the fourth field is the word
        // looked for in the PLU name and the sixth is the picture, so "apple" leads to a.jpg.
        writeFile(m_fx.dir.filePath("PicLib/metadata-classify.csv"), "head\n1,A,,apple,,a.jpg\n");
        writeFile(m_fx.dir.filePath("PicLib/a.jpg"), jpeg());
        // Raises only when a name that is not empty replaces a different one. Clearing the old
        // marks sets empty names and passes, so the match breaks off after the reset and not at
        // its start. That is the case in which old marks would be lost without a rollback.
        testdb::exec(m_fx.db,
                     "create or replace function refuse_mark() returns trigger as $$"
                     " begin if new.filename <> '' and new.filename <> old.filename then"
                     " raise exception 'refused'; end if; return new; end $$ language plpgsql");
        testdb::exec(m_fx.db,
                     "create trigger refuse_mark before update on plupicinfo"
                     " for each row execute function refuse_mark()");
        // Answers the question whether the present photos should be cleared. It is set back to
        // IDYES right after the match, so later questions are not refused by accident.
        rec.answer = msg::IDNO; // the old photos stay
        w.btnAutoMatchPic->click();
        rec.answer = msg::IDYES;
        // Compared by its beginning, because the reason given by the database follows on the next
        // line.
        QVERIFY2(summary(rec).startsWith(
                         QStringLiteral("提示|智能配图失败，原有图片和配图结果未改变！\n")),
                 qPrintable(summary(rec)));
        // Joins flag, photo name and class of each PLU into one text. "1:0::" is PLU 1 with flag 0
        // and two empty fields. "2:1:2.png:old" shows that the reset of PLU 2 was undone together
        // with the refused update.
        QCOMPARE(scalar(m_fx.db,
                        QString("select string_agg(plunr || ':' || picflag || ':' || filename"
                                " || ':' || class1, ',' order by plunr) from plupicinfo"
                                " where filenr = %1")
                                .arg(Folder))
                         .toString(),
                 QStringLiteral("1:0::,2:1:2.png:old"));
        QVERIFY(w.pnlState->isHidden());
    }

    // During an FTP send only "终止" takes input: a click on another command of the dialog, or
    // on a command of another window, does not run, then or later; the stop still works.
    void commandsHeldOffDuringASend()
    {
        const QString dir = local("ads5");
        for (int i = 0; i < 10; ++i)
            writeFile(dir + QString("/p%1.jpg").arg(i), QByteArray(50000, 'x'));
        TFrmAdvPic w(*DM);
        w.SetID = addSet(dir);
        w.show();
        // A window without any tie to the dialog. It shows that input is held off across the
        // application and not just among the dialog's own buttons.
        QPushButton elsewhere(QStringLiteral("商品信息"));
        elsewhere.show();
        int elsewhereRan = 0;
        connect(&elsewhere, &QPushButton::clicked, this, [&] { ++elsewhereRan; });
        int chooserOpened = 0;
        MsgRecorder rec;
        bool clicked = false;
        const QMetaObject::Connection during =
                connect(w.pnlState->memLog, &QPlainTextEdit::textChanged, this, [&] {
                    // Waits until the log names scale 1, when the send is under way, and acts
                    // once. The flag is set before the clicks because the stop can change the log
                    // and enter this slot again.
                    if (clicked || !w.pnlState->memLog->toPlainText().contains(S1))
                        return;
                    clicked = true;
                    // QTest delivers real mouse and key events, which pass through the
                    // application's event handling and can be held off there. Calling click()
                    // would run the command directly and prove nothing. The stop button comes
                    // last, so the send is still running during the others.
                    QTest::mouseClick(w.btnClear, Qt::LeftButton);
                    QTest::mouseClick(w.btnSelPath, Qt::LeftButton);
                    QTest::mouseClick(&elsewhere, Qt::LeftButton);
                    QTest::keyClick(&elsewhere, Qt::Key_Space);
                    QTest::mouseClick(w.pnlState->btnExit, Qt::LeftButton);
                });
        {
            // Set by hand instead of through Scales, because the calls have to be counted. The
            // file hook below raises the same counter, so one number covers the clear command as
            // well as the folder button.
            const choose::ScaleHook old = choose::setScaleHook([&](QWidget *, bool) {
                ++chooserOpened;
                return choose::ScaleChoice{ true, QStringLiteral("1,3"), 0 };
            });
            const choose::FileHook oldFile =
                    choose::setFileHook([&](QWidget *, const choose::FileRequest &) {
                        ++chooserOpened;
                        return QString();
                    });
            w.btnDown->click();
            // Gives held-back input a chance to arrive. A click that was merely postponed would
            // run here and show up in the counts.
            QCoreApplication::processEvents();
            choose::setScaleHook(old);
            choose::setFileHook(oldFile);
        }
        disconnect(during);
        QVERIFY(clicked);
        QCOMPARE(chooserOpened, 1); // the send's own chooser, no other
        QCOMPARE(elsewhereRan, 0);
        QCOMPARE(rec.texts, QStringList{ QStringLiteral("提示|广告图片下发已被人为中止！|64") });
        QCOMPARE(namesIn(m_ftp.folder(S3, "ADPics")), QStringList());
        // Afterwards the commands work again.
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        QCOMPARE(elsewhereRan, 1);
    }

    // The photo dialog closes only once the photo is copied: a copy that fails keeps the old
    // photo and the dialog, and says so. A directory the folder row no longer holds is said.
    void photoCopyFailures()
    {
        const QString dir = local("photos2");
        writeFile(dir + "/8.png", png());
        // Lies outside the photo directory, so confirming it needs a real copy. Its extension
        // differs from that of 8.png, so the new photo gets another name than the old one.
        const QString chosen = local("pick") + "/new.jpg";
        writeFile(chosen, jpeg());
        // The copy goes beside its target first; a folder in that place makes it fail.
        QVERIFY(QDir().mkpath(dir + "/8.jpg.part"));
        MsgRecorder rec;
        {
            TFrmSelPluPic pick(*DM);
            pick.PicDir = dir + '/';
            pick.PluNr = 8;
            pick.show();
            {
                // The file dialog is answered only for this one press. The dialog remembers the
                // choice, which is why the confirm button can be tried twice without choosing
                // again.
                Chosen file(chosen);
                pick.SpeedButton1->click();
            }
            pick.SpeedButton4->click();
            QCOMPARE(summary(rec), QStringLiteral("提示|图片保存失败，请在检查后重试！|48"));
            QVERIFY(pick.isVisible());
            // 0 is the result of a dialog that has not been accepted, so together with isVisible()
            // it shows that the failed copy did not close it.
            QCOMPARE(pick.result(), 0);
            QCOMPARE(readFile(dir + "/8.png"), png());
            QVERIFY(!QFile::exists(dir + "/8.jpg"));
            // With room again the same 确定 replaces the photo.
            QVERIFY(QDir(dir + "/8.jpg.part").removeRecursively());
            pick.SpeedButton4->click();
            QCOMPARE(pick.result(), int(QDialog::Accepted));
        }
        // One file remains: the old 8.png was removed in favour of 8.jpg, and no intermediate
        // .part file is left behind.
        QCOMPARE(namesIn(dir), QStringList{ "8.jpg" });

        // The folder's row deleted meanwhile: the chosen directory serves, and it is said.
        TFrmPluPicManage m(*DM);
        // No plupiclist row has this key, so storing the directory changes no row. The screen
        // still takes the directory over for its own use and reports that it was not saved.
        m.FileNr = QStringLiteral("20990101000000");
        m.show();
        {
            Chosen folder(dir);
            m.btnSelPicDir->click();
        }
        QCOMPARE(m.RootDir, dir + '/');
        QCOMPARE(summary(rec), QStringLiteral("提示|当前记录已不存在，图片目录未能保存！|64"));
    }

    // A photo folder as a new user fills it: PLUs imported, a directory chosen, photos shown,
    // set by hand and matched from the library, sent to two scales and read back.
    // A PLU import that the database refuses halfway keeps the folder's old rows and says so.
    void failedImportKeepsTheOldRows()
    {
        testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db, QString("delete from pluinfo where filenr = %1").arg(PluFile));
        testdb::exec(m_fx.db, QString("delete from plulist where filenr = %1").arg(PluFile));
        testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
        testdb::exec(
                m_fx.db,
                QString("insert into plulist (filenr, filedesc) values (%1, 'shop')").arg(PluFile));
        // Three PLUs, of which the trigger below refuses number 3. The import thus gets past its
        // start, including the removal of old rows if it begins with that, before it fails.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1) values"
                             " (%1, 1, 'a', 1), (%1, 2, 'b', 2), (%1, 3, 'c', 3)")
                             .arg(PluFile));
        testdb::exec(
                m_fx.db,
                QString("insert into plupiclist (filenr, filedesc) values (%1, 'p')").arg(Folder));
        // The old row has a PLU number that the import file lacks. If it is still there alone
        // afterwards, neither the old content was lost nor a part of the new one kept.
        testdb::exec(m_fx.db,
                     QString("insert into plupicinfo (filenr, plunr, name1, picflag, filename)"
                             " values (%1, 9, 'old', 1, '9.jpg')")
                             .arg(Folder));
        testdb::exec(m_fx.db,
                     "create or replace function refuse_plu() returns trigger as $$"
                     " begin if new.plunr = 3 then raise exception 'refused'; end if;"
                     " return new; end $$ language plpgsql");
        testdb::exec(m_fx.db,
                     "create trigger refuse_plu before insert on plupicinfo"
                     " for each row execute function refuse_plu()");
        TFrmPluPicManage w(*DM);
        w.FileNr = QString::number(Folder);
        w.show();
        MsgRecorder rec;
        // Choosing a file in the box starts the import, with a question first. This works because
        // the box does not stand on index 0 after show(); setting the same index again would send
        // no signal.
        w.cboFileList->setCurrentIndex(0);
        // Dropped before the checks, so that a failed check does not leave the trigger behind for
        // photoFolderRoad, whose import has to succeed.
        testdb::exec(m_fx.db, "drop trigger refuse_plu on plupicinfo");
        QCOMPARE(rec.texts.size(), 2);
        QCOMPARE(rec.texts.value(0),
                 QStringLiteral("提示|确认要导入当前选择的商品数据文件中的商品？|36"));
        QVERIFY2(rec.texts.value(1).startsWith(
                         QStringLiteral("提示|数据库操作失败，数据未保存，请在检查后重试！")),
                 qPrintable(rec.texts.value(1)));
        QCOMPARE(w.List->rowCount(), 1);
        QCOMPARE(scalar(m_fx.db,
                        QString("select plunr || '|' || filename from plupicinfo where filenr = %1")
                                .arg(Folder))
                         .toString(),
                 QStringLiteral("9|9.jpg"));
        // photoFolderRoad inserts under the same keys without deleting first, so these rows have
        // to be gone when it starts.
        testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db, QString("delete from pluinfo where filenr = %1").arg(PluFile));
        testdb::exec(m_fx.db, QString("delete from plulist where filenr = %1").arg(PluFile));
        testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
    }

    // One long run in which each step builds on the files and rows of the step before: import,
    // choice of directory, thumbnails, photos by hand, library match, send and read back. A step
    // cannot be moved or dropped without changing the file lists expected further down.
    void photoFolderRoad()
    {
        testdb::exec(
                m_fx.db,
                QString("insert into plulist (filenr, filedesc) values (%1, 'shop')").arg(PluFile));
        // The names serve the match later on: "apple" should be found, and "red apple" contains
        // the same word but must be excluded. The other names contain no word from the library.
        testdb::exec(m_fx.db,
                     QString("insert into pluinfo (filenr, plunr, name1, unitprice1) values"
                             " (%1, 5, 'apple', 1), (%1, 7, 'pear', 2), (%1, 9, 'plum', 3),"
                             " (%1, 123, 'red apple', 4), (%1, 124, 'melon', 5),"
                             " (%1, 125, 'kiwi', 6), (%1, 126, 'fig', 7)")
                             .arg(PluFile));
        testdb::exec(
                m_fx.db,
                QString("insert into plupiclist (filenr, filedesc) values (%1, 'p')").arg(Folder));
        TFrmPluPicManage w(*DM);
        w.FileNr = QString::number(Folder);
        w.show();
        MsgRecorder rec;
        w.cboFileList->setCurrentIndex(0);
        QCOMPARE(rec.texts.value(0),
                 QStringLiteral("提示|确认要导入当前选择的商品数据文件中的商品？|36"));
        QCOMPARE(w.List->rowCount(), 7);

        // Without a directory nothing is read, sent or matched.
        w.btnReadFromScale->click();
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|还没有指定图片本地存放目录，请在指定后重试！|48"));
        // Two conditions are checked in turn. Without the library's CSV file the message is about
        // that file, and only once it exists is the missing photo directory reported.
        w.btnAutoMatchPic->click();
        QCOMPARE(summary(rec), QStringLiteral("提示|图片配置文件不存在，请在检查后重试！|64"));
        QDir().mkpath(m_fx.dir.filePath("PicLib"));
        // The fourth field holds the word to find and, in brackets, a word that excludes: "apple"
        // matches unless the name also contains "red". The picture path uses a backslash and still
        // has to lead to PicLib/fruit/Apple.PNG.
        writeFile(m_fx.dir.filePath("PicLib/metadata-classify.csv"),
                  "head,,,x\n1,水果,苹果,apple/(red),,fruit\\Apple.PNG\n");
        w.btnAutoMatchPic->click();
        QCOMPARE(summary(rec), QStringLiteral("提示|图片存放目录不存在，请在检查后重试！|64"));

        const QString dir = local("photos");
        writeFile(dir + "/5.jpg", jpeg());
        writeFile(dir + "/7.jpg", jpeg());
        writeFile(dir + "/9.jpg", jpeg());
        writeFile(dir + "/123.jpg", jpeg());
        writeFile(dir + "/123.png", png());
        writeFile(dir + "/124.png", jpeg()); // a JPEG under the other name
        writeFile(dir + "/125.jpg", "not a picture at all");
        {
            // At one byte per pixel, 12000 by 12000 takes 144 MB once decoded, while the JPEG of a
            // single grey stays small. It tests how the grid deals with a picture that is costly
            // to load in full.
            QImage huge(12000, 12000, QImage::Format_Grayscale8);
            huge.fill(128);
            QVERIFY(huge.save(dir + "/126.jpg", "JPG", 50));
        }
        {
            Chosen folder(dir);
            w.btnSelPicDir->click();
        }
        QCOMPARE(w.RootDir, dir + '/');
        QCOMPARE(scalar(m_fx.db,
                        QString("select rootdir from plupiclist where filenr = %1").arg(Folder))
                         .toString(),
                 dir + '/');
        // Choosing the directory also tidies it: PLU 123 had a .jpg and a .png, and only the .jpg
        // remains.
        QVERIFY(!QFile::exists(dir + "/123.png"));

        // Drawing the thumbnails: the misnamed JPEG takes its own extension; the broken and the
        // huge picture are drawn as no picture or small, and keep their names.
        QElapsedTimer paint;
        paint.start();
        // grab() paints the grid at once and so forces the thumbnails to be loaded, which is when
        // 124.png gets its new name. The time limit is generous and is there to catch a paint that
        // hangs on the huge picture.
        w.grid->grab();
        QVERIFY(paint.elapsed() < 30000);
        QCOMPARE(namesIn(dir),
                 (QStringList{ "123.jpg", "124.JPG", "125.jpg", "126.jpg", "5.jpg", "7.jpg",
                               "9.jpg" }));
        // Taken away so that the sends and the file lists below deal with small files only.
        QFile::remove(dir + "/126.jpg");

        // By hand: 77.PNG for PLU 123; the shown photo of PLU 5 confirmed as it is.
        const QString other = local("elsewhere") + "/77.PNG";
        writeFile(other, png());
        {
            TFrmSelPluPic pick(*DM);
            pick.PicDir = w.RootDir;
            pick.PluNr = 123;
            pick.show();
            // The dialog finds the present photo from the directory and the PLU number by itself,
            // before anything is chosen.
            QVERIFY(pick.PicFile.endsWith("/123.jpg"));
            Chosen file(other);
            pick.SpeedButton1->click();
            pick.SpeedButton4->click();
            QCOMPARE(pick.result(), int(QDialog::Accepted));
        }
        // The new photo is stored under the PLU number with the extension of the chosen file, case
        // included: 77.PNG becomes 123.PNG. The old 123.jpg must go, or the PLU would have two
        // photos.
        QVERIFY(!QFile::exists(dir + "/123.jpg"));
        QCOMPARE(readFile(dir + "/123.PNG"), png());
        const QByteArray five = readFile(dir + "/5.jpg");
        {
            TFrmSelPluPic pick(*DM);
            pick.PicDir = w.RootDir;
            pick.PluNr = 5;
            pick.show();
            // Confirmed without a new choice, source and target are the same file. The comparison
            // shows that the photo is neither emptied nor deleted in that case.
            pick.SpeedButton4->click();
        }
        QCOMPARE(readFile(dir + "/5.jpg"), five);
        {
            // PLU 999 has no photo, so there is nothing to confirm until one is chosen. The second
            // half removes the chosen file before the confirmation, and the dialog has to stay
            // open.
            TFrmSelPluPic pick(*DM);
            pick.PicDir = w.RootDir;
            pick.PluNr = 999;
            pick.show();
            pick.SpeedButton4->click();
            QCOMPARE(summary(rec), QStringLiteral("提示|请在确认前先选择图片！|64"));
            const QString gone = local("elsewhere") + "/gone.jpg";
            writeFile(gone, jpeg());
            {
                Chosen file(gone);
                pick.SpeedButton1->click();
            }
            QFile::remove(gone);
            pick.SpeedButton4->click();
            QCOMPARE(summary(rec), QStringLiteral("提示|当前选择的图片不存在！|64"));
            QVERIFY(pick.isVisible());
        }

        // The library: "red apple" is left out by its exclusion, "apple" gets Apple.PNG as 5.PNG.
        QDir().mkpath(m_fx.dir.filePath("PicLib/fruit"));
        writeFile(m_fx.dir.filePath("PicLib/fruit/Apple.PNG"), png());
        rec.answer = msg::IDNO; // the old photos stay
        w.btnAutoMatchPic->click();
        // The question is still the last message, so a match that succeeds adds none of its own.
        QCOMPARE(summary(rec), QStringLiteral("提示|是否需要清空当前目前中已有图片？|36"));
        // The photo name is the PLU number with the library file's extension, and class1 is the
        // second field of the CSV line.
        QCOMPARE(scalar(m_fx.db,
                        QString("select filename || '|' || class1 from plupicinfo"
                                " where filenr = %1 and plunr = 5")
                                .arg(Folder))
                         .toString(),
                 QStringLiteral("5.PNG|水果"));
        QCOMPARE(scalar(m_fx.db,
                        QString("select picflag from plupicinfo where filenr = %1"
                                " and plunr = 123")
                                .arg(Folder))
                         .toInt(),
                 0);
        QVERIFY(QFile::exists(dir + "/5.PNG"));
        // The old photos were kept, so 5.jpg is still there beside the new file. Removing 5.PNG
        // leaves PLU 5 with one photo for the sends below.
        QFile::remove(dir + "/5.PNG");
        rec.answer = msg::IDYES;

        // "下发选中" of PLUs 5, 7 and 9, 7 also with a .png: to scale 1 and scale 2.
        writeFile(dir + "/7.png", png());
        w.grid->clearSelection();
        w.btnDownSel->trigger();
        QCOMPARE(summary(rec), QStringLiteral("提示|请先选中需要下发图片的记录行！|48"));
        // Rows 0 to 2 are PLUs 5, 7 and 9. Select without a clear flag adds each row to the
        // selection, where a plain selectRow could replace the one before.
        for (int row : { 0, 1, 2 })
            w.grid->selectionModel()->select(w.List->model()->index(row, 1),
                                             QItemSelectionModel::Select
                                                     | QItemSelectionModel::Rows);
        {
            Scales scales("1,2");
            w.btnDownSel->trigger();
        }
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|图片下发至：%1 成功!\n图片下发至：%2 失败[Err:-1]|64")
                         .arg(S1, S2));
        // The list runs from the last selected row to the first, 9 before 7 before 5, and names
        // both files of PLU 7. The order is compared exactly, so a change in how the selection is
        // walked shows up here.
        QCOMPARE(readFile(m_ftp.folder(S1, "PLUPics/pic.lst")),
                 QByteArray("9.jpg\r\n7.jpg\r\n7.png\r\n5.jpg\r\n"));
        QCOMPARE(namesIn(m_ftp.folder(S1, "PLUPics")),
                 (QStringList{ "5.jpg", "7.jpg", "7.png", "9.jpg", "pic.lst" }));
        QVERIFY(w.pnlState->memLog->toPlainText().contains(QStringLiteral("下发 4 张图片至：")
                                                           + S1));

        // "下发全部" to scales 1 and 3, read back from scale 3 into a fresh directory.
        {
            Scales scales("1,3");
            w.btnDownAll->trigger();
        }
        QCOMPARE(summary(rec),
                 QStringLiteral("提示|图片下发至：%1 成功!\n图片下发至：%2 成功!|64").arg(S1, S3));
        // Six PLUs and seven files, since PLU 7 still has two. 125.jpg is among them although it
        // is no readable picture: the send does not look at the contents.
        const QStringList sent{
            "123.PNG", "124.JPG", "125.jpg", "5.jpg", "7.jpg", "7.png", "9.jpg"
        };
        QCOMPARE(namesIn(m_ftp.folder(S1, "PLUPics")), QStringList(sent) << "pic.lst");
        QCOMPARE(namesIn(m_ftp.folder(S3, "PLUPics")), QStringList(sent) << "pic.lst");
        // Compared with each other and not with a fixed text: both scales must get the same list
        // from one send.
        QCOMPARE(readFile(m_ftp.folder(S1, "PLUPics/pic.lst")),
                 readFile(m_ftp.folder(S3, "PLUPics/pic.lst")));
        const QString fresh = local("fresh");
        {
            // Selecting another directory switches the screen and the folder's row to it, so the
            // read cannot simply find the files that were sent from the old one.
            Chosen folder(fresh);
            w.btnSelPicDir->click();
        }
        rec.texts.clear();
        {
            Scales scale("", 3);
            w.btnReadFromScale->click();
        }
        QCOMPARE(rec.texts, QStringList());
        // 7.png goes: PLU 7 has its 7.jpg.
        QCOMPARE(namesIn(fresh),
                 (QStringList{ "123.PNG", "124.JPG", "125.jpg", "5.jpg", "7.jpg", "9.jpg" }));

        // The directory gone: neither read nor send starts.
        QDir(fresh).removeRecursively();
        rec.texts.clear();
        {
            Scales scales("3", 3);
            // Neither press may get as far as the transfer, so two equal messages are expected and
            // nothing else.
            w.btnReadFromScale->click();
            w.btnSendToScale->click();
        }
        const QString gone =
                QStringLiteral("提示|当前指定的图片本地存放目录不存在，请在检查后重试！|48");
        QCOMPARE(rec.texts, (QStringList{ gone, gone }));
    }

    // The auto-match on a full disk: no photo can be copied, so the screen says so and the old
    // photo and the old marks stay; the grid shows them still.
    void autoMatchOnAFullDiskIsSaid()
    {
        // A separate small file system, so that running out of space is real and does not touch
        // the disk the other tests use. The test stops here if it cannot be mounted.
        testdisk::SmallDisk disk(64);
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const QString dir = disk.filePath("photos");
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + "/2.jpg", "OLD");
        QDir().mkpath(m_fx.dir.filePath("PicLib"));
        writeFile(m_fx.dir.filePath("PicLib/metadata-classify.csv"), "head\n1,A,,apple,,big.jpg\n");
        writeFile(m_fx.dir.filePath("PicLib/big.jpg"), QByteArray(16 * 1024, 'b'));
        testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db,
                     QString("insert into plupiclist (filenr, filedesc, rootdir)"
                             " values (%1, 'p', '%2/')")
                             .arg(Folder)
                             .arg(dir));
        testdb::exec(m_fx.db,
                     QString("insert into plupicinfo (filenr, plunr, name1, picflag, filename)"
                             " values (%1, 1, 'apple', 0, ''), (%1, 2, 'green apple', 1, '2.jpg')")
                             .arg(Folder));
        // Filled only after the old photo was written, since that write needs room on the same
        // disk. The library lies on the other disk and is readable, so the 16 KB copy of big.jpg
        // is what fails.
        QVERIFY(disk.fill());
        TFrmPluPicManage w(*DM);
        w.FileNr = QString::number(Folder);
        w.RootDir = dir;
        w.show();
        MsgRecorder rec;
        rec.answer = msg::IDNO; // the old photos stay
        w.btnAutoMatchPic->click();
        // Exactly two: the question about the old photos, then the failure with its reason.
        QCOMPARE(rec.texts.size(), 2);
        QVERIFY2(rec.texts.last().startsWith(
                         QStringLiteral("提示|智能配图失败，原有图片和配图结果未改变！\n")),
                 qPrintable(rec.texts.last()));
        QVERIFY(rec.texts.last().contains(QStringLiteral("磁盘空间不足")));
        // PLU 2, "green apple", contains the library's word too and already has a photo. Its
        // unchanged mark shows that a match on a full disk does not cost a PLU the photo it had.
        QCOMPARE(scalar(m_fx.db,
                        QString("select string_agg(plunr || ':' || picflag || ':' || filename,"
                                " ',' order by plunr) from plupicinfo where filenr = %1")
                                .arg(Folder))
                         .toString(),
                 QStringLiteral("1:0:,2:1:2.jpg"));
        // Hidden files are listed as well, so that an unfinished copy under a dotted name would be
        // noticed.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{ "2.jpg" });
        QCOMPARE(readFile(dir + "/2.jpg"), QByteArray("OLD"));
        QVERIFY(w.pnlState->isHidden());
        testdb::exec(m_fx.db, QString("delete from plupicinfo where filenr = %1").arg(Folder));
        testdb::exec(m_fx.db, QString("delete from plupiclist where filenr = %1").arg(Folder));
    }
};

// Creates the application object the widgets need and runs the slots above. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_FrmPictures)
#include "tst_frmpictures.moc"
