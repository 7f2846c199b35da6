// FTP to smart scales against the loopback test server (fixture "ftp", see
// tests/support/ftp-fixture.py for its fault accounts).
#include "core/text/Gbk.h"
#include "transfer/ftp/SmartScaleFtp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace transfer::ftp;

// Cases share one live server through its folder on disk (m_root) and its log (m_journal).
// initTestCase() finds both, and init() empties the picture folder before each case and data row.
// No case clears the log, so a check on it compares counts before and after a call, or picks out
// its own lines.
class tst_Ftp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void putListGetDeleteChineseNames();
    void emptyListStillConnects();
    void stopAfterTwoOfFive();
    void threeTimeouts_data();
    void threeTimeouts();
    void retryGoesOnWithTheFailedFile();
    void failuresEndAtOnce_data();
    void failuresEndAtOnce();
    void droppedDownloadKeepsOldFile();
    void refusedNamesWriteNothing_data();
    void refusedNamesWriteNothing();
    void mlsdListing_data();
    void mlsdListing();
    void patterns_data();
    void patterns();
    void selectFolder();

private:
    FtpTarget target(const QString &user = QStringLiteral("kvscale")) const;
    // Number of journal lines that are exactly "LOGIN " plus the user. Callers subtract an earlier
    // count, as the journal keeps the logins of former cases.
    int logins(const QString &user) const;
    // The check inside expands to a plain return, so this helper must stay void.
    void writeFile(const QString &path, const QByteArray &bytes) const;
    QByteArray readFile(const QString &path) const;

    // The four fields below are filled from ftp.env by initTestCase() and stay unchanged
    // afterwards.
    QString m_host;
    int m_port = 0;
    // The server's root folder as seen on the local disk. Through it a case can place or inspect
    // "remote" files without using FTP.
    QString m_root;
    // Path of the server's log, with lines such as "LOGIN user", "STOR user name" and "STORBYTES
    // address hex".
    QString m_journal;
};

// Draws from all 256 byte values, so zeros, CR and LF turn up as well. A transfer in text mode,
// which may rewrite line ends, would then fail the comparison of contents.
static QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

FtpTarget tst_Ftp::target(const QString &user) const
{
    FtpTarget t;
    t.host = m_host;
    t.port = m_port;
    t.user = user;
    t.password = QStringLiteral("wzplrak");
    t.remoteFolder = QStringLiteral("PLUPics");
    // Only the silent accounts need the short answer wait; the others get room for a loaded
    // machine, where a one-second answer time would turn healthy transfers into time-outs and
    // retries. curl counts the server's greeting and the login into the connect phase, which the
    // silent accounts answer too (they fall silent later), so every account gets that room.
    const bool silent = user == QLatin1String("mute") || user == QLatin1String("stall");
    // The 1000 ms also carries the lower bound in threeTimeouts(): three attempts of one second
    // each give about 3000 ms.
    t.responseTimeoutMs = silent ? 1000 : 10000;
    t.connectTimeoutMs = 5000;
    return t;
}

int tst_Ftp::logins(const QString &user) const
{
    QFile f(m_journal);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The elements of the split are compared whole, so a user whose name merely begins with this
    // one is not counted.
    return int(f.readAll().split('\n').count(("LOGIN " + user).toUtf8()));
}

void tst_Ftp::writeFile(const QString &path, const QByteArray &bytes) const
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray tst_Ftp::readFile(const QString &path) const
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one. With an empty result for both, a
    // file that was never stored could pass as a stored file of no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void tst_Ftp::initTestCase()
{
    // With the variable unset the path becomes "/ftp.env", the open fails and the message names
    // that path. A failure in this function keeps Qt Test from running the cases at all.
    const QString info = qEnvironmentVariable("SUITE_TEST_INFO") + QStringLiteral("/ftp.env");
    QFile f(info);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable("no test FTP server: " + info));
    for (const QByteArray &line : f.readAll().split('\n')) {
        // A line without an equals sign gives -1 here and so an empty key, which matches none of
        // the names below. That covers the empty piece after the last line break.
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "FTP_HOST")
            m_host = QString::fromUtf8(value);
        else if (key == "FTP_PORT")
            m_port = value.toInt();
        else if (key == "FTP_ROOT")
            m_root = QString::fromUtf8(value);
        else if (key == "FTP_JOURNAL")
            m_journal = QString::fromUtf8(value);
    }
    // A port that is missing or not a number is 0 and is caught here. The two folders prove that
    // m_root really points at the server's tree and not at some other folder, before init() starts
    // deleting files under it.
    QVERIFY(m_port > 0 && QDir(m_root + "/ADPics").exists() && QDir(m_root + "/logs").exists());
}

void tst_Ftp::init()
{
    // Every case starts from an empty product-picture folder on the "scale".
    QDir pics(m_root + "/PLUPics");
    // Hidden files are removed too, so a leftover whose name starts with a dot cannot disturb a
    // later case. Subfolders stay.
    for (const QString &n : pics.entryList(QDir::Files | QDir::Hidden))
        pics.remove(n);
}

// One pass through put, list, get and delete with the same four files, where each step works on
// what the step before it left on the server.
void tst_Ftp::putListGetDeleteChineseNames()
{
    QTemporaryDir local;
    const QStringList names{ "苹果.jpg", "价格 标签.PNG", "plain.jpg", "notes.txt" };
    QHash<QString, QByteArray> content;
    for (const QString &n : names) {
        content[n] = randomBytes(50 * 1024);
        writeFile(local.filePath(n), content[n]);
    }
    QStringList withMissing = names;
    // The list now has five names for four files on disk, with the gap in second place so that
    // files after it must still be sent.
    withMissing.insert(1, "缺失.jpg"); // not on disk: skipped, still counted

    QVector<int> seen;
    FtpControl control;
    // Runs once with 0 before the first file and once after each name, the missing one included:
    // 0, 1, 2, 3, 4, 5 for five names.
    control.progress = [&](int done, int total) {
        QCOMPARE(total, 5);
        seen.append(done);
    };
    QString error;
    // The result counts the names worked through, not the files stored: 5 here, though the server
    // receives 4. A missing local file is no error either, so the text stays empty.
    QCOMPARE(FtpPutFiles(target(), withMissing, local.path(), control, &error), 5);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(seen, (QVector<int>{ 0, 1, 2, 3, 4, 5 }));
    // The server stores what came on the wire, the bytes unchanged; the names came as GBK
    // bytes, the bytes a pic.lst names them with (the server keeps them as UTF-8 names).
    for (const QString &n : names)
        QCOMPARE(readFile(m_root + "/PLUPics/" + n), content[n]);
    QVERIFY(!QFile::exists(m_root + "/PLUPics/缺失.jpg"));
    QStringList wire;
    for (const QString &line : QString::fromUtf8(readFile(m_journal)).split('\n'))
        if (line.startsWith("STORBYTES 127.0.0.1 "))
            wire << line.mid(20);
    QStringList gbkNames;
    // Builds the expected wire form. For example 苹果.jpg is C6 BB B9 FB in GBK followed by plain
    // ASCII, so its line reads c6bbb9fb2e6a7067.
    for (const QString &n : names) {
        const std::string g = text::utf16ToGbk(n.toStdU16String());
        gbkNames << QString::fromLatin1(QByteArray(g.data(), qsizetype(g.size())).toHex());
    }
    // Looks at the last four entries alone, since the journal may hold uploads from before this
    // call.
    QCOMPARE(wire.mid(wire.size() - names.size()), gbkNames);

    QStringList listed;
    // Names matching the first pattern come before those matching the second, and case is ignored:
    // two .jpg files, then the .PNG. notes.txt matches neither.
    QVERIFY(FtpListDir(target(), listed, "*.jpg", "*.png", &error));
    QCOMPARE(listed.size(), 3);
    // The order among the .jpg files is left open, so the first two are compared as a set.
    QCOMPARE(QSet<QString>(listed.begin(), listed.begin() + 2),
             (QSet<QString>{ "苹果.jpg", "plain.jpg" }));
    QCOMPARE(listed.last(), QString("价格 标签.PNG"));
    // The list is replaced, not extended: 4 names now, where appending to the former 3 would give
    // 7.
    QVERIFY(FtpListDir(target(), listed, "*.*", QString(), &error));
    QCOMPARE(listed.size(), 4);

    QTemporaryDir back;
    // A local file of the same name must be overwritten by a download that succeeds.
    writeFile(back.filePath("苹果.jpg"), "old local copy");
    QVERIFY(FtpGetFiles(target(), listed, back.path(), {}, &error));
    for (const QString &n : names)
        QCOMPARE(readFile(back.filePath(n)), content[n]);
    QCOMPARE(QDir(back.path()).entryList(QDir::Files).size(), 4); // no work files left

    QVERIFY(FtpDeleteFiles(target(), listed, {}, &error));
    QVERIFY(QDir(m_root + "/PLUPics").entryList(QDir::Files).isEmpty());
    // An empty listing returns false just as a failure does. The empty error text is what tells
    // the two apart, so a caller must look at both.
    QVERIFY(!FtpListDir(target(), listed, "*.*", QString(), &error)); // empty folder
    QVERIFY(listed.isEmpty());
    QVERIFY(error.isEmpty());
}

// With no names there is nothing to transfer, yet each of the three calls logs in once, which
// gives the difference of 3. A put of nothing returns 0, whereas -1 stands for failure.
void tst_Ftp::emptyListStillConnects()
{
    const int before = logins("kvscale");
    QTemporaryDir local;
    QCOMPARE(FtpPutFiles(target(), {}, local.path()), 0);
    QVERIFY(FtpGetFiles(target(), {}, local.path()));
    QVERIFY(FtpDeleteFiles(target(), {}));
    QCOMPARE(logins("kvscale") - before, 3);
}

void tst_Ftp::stopAfterTwoOfFive()
{
    QTemporaryDir local;
    QStringList names;
    for (int i = 1; i <= 5; ++i) {
        names << QStringLiteral("图%1.jpg").arg(i);
        writeFile(local.filePath(names.last()), randomBytes(2000));
    }
    std::atomic_bool cancel{ true }; // a stale stop from an earlier run is cleared at the start
    FtpControl control;
    control.cancelFlag = &cancel;
    control.progress = [&](int done, int) {
        // The report of 2 comes after the second file and before the third is begun. Setting the
        // flag here therefore ends the run at a file boundary, with two whole files stored.
        if (done == 2)
            cancel = true; // the stop button, pressed while the second file was sent
    };
    QCOMPARE(FtpPutFiles(target(), names, local.path(), control), 2);
    QCOMPARE(QDir(m_root + "/PLUPics").entryList(QDir::Files).size(), 2);

    // Get: true, with two files fetched.
    for (int i = 3; i <= 5; ++i)
        QFile::copy(local.filePath(names[i - 1]), m_root + "/PLUPics/" + names[i - 1]);
    QTemporaryDir back;
    // The flag is still true from the put, so this call too must clear it at the start, or nothing
    // would be fetched. The other three files were copied straight into the server's folder, so
    // only the stop explains why two arrive.
    QVERIFY(FtpGetFiles(target(), names, back.path(), control));
    // The call cleared the flag at its start, so true here means that the progress callback set it
    // again during the get.
    QVERIFY(cancel.load());
    QCOMPARE(QDir(back.path()).entryList(QDir::Files), (QStringList{ names[0], names[1] }));
}

void tst_Ftp::threeTimeouts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("put") << "put";
    QTest::newRow("list") << "list";
}

// Put and list both make three attempts before they give up, and both report the time-out.
void tst_Ftp::threeTimeouts()
{
    // The "mute" account logs in and then never answers: each attempt ends in a time-out.
    QFETCH(QString, operation);
    QTemporaryDir local;
    writeFile(local.filePath("a.jpg"), "x");
    const int before = logins("mute");
    QString error;
    QElapsedTimer t;
    t.start();
    if (operation == "put") {
        QCOMPARE(FtpPutFiles(target("mute"), { "a.jpg" }, local.path(), {}, &error), -1);
    } else {
        QStringList listed;
        QVERIFY(!FtpListDir(target("mute"), listed, "*.*", QString(), &error));
        QVERIFY(listed.isEmpty());
    }
    // Polls for a while instead of comparing once, as the server writes its journal on its own
    // time.
    QTRY_COMPARE(logins("mute") - before, 3);
    QVERIFY2(error.contains("timeout", Qt::CaseInsensitive), qPrintable(error));
    // Three waits of 1000 ms, less a small margin for timer rounding. A shorter time would mean
    // that an attempt ended before its wait was over.
    QVERIFY(t.elapsed() >= 2900);
}

// A stalled data connection costs one new attempt, which goes on with the file that failed: the
// files before it are not sent again, and stalls with progress between them never add up to a
// failed put.
void tst_Ftp::retryGoesOnWithTheFailedFile()
{
    QTemporaryDir local;
    // A random part in the names separates this run's journal lines from those of earlier runs
    // against the same server.
    const QString tag = QString::number(QRandomGenerator::global()->generate());
    QStringList names;
    for (const char *n : { "a", "stall1", "b", "stall2", "c", "stall3", "d" }) {
        names << QString("%1-%2.jpg").arg(QLatin1String(n), tag);
        writeFile(local.filePath(names.last()), randomBytes(3000));
    }
    const int before = logins("stall");
    // Collects the count at which each attempt begins. A fresh attempt repeats the last count
    // instead of raising it, so without extra retries the reports 0 1, 1 2 3, 3 4 5, 5 6 7 leave
    // 0, 1, 3, 5 here.
    QList<int> starts;
    FtpControl control;
    int last = -1;
    control.progress = [&](int done, int) {
        if (done <= last || done == 0)
            starts << done;
        last = done;
    };
    QString error;
    const int sent = FtpPutFiles(target("stall"), names, local.path(), control, &error);
    QVERIFY2(sent == 7, qPrintable(QString("%1 sent: %2").arg(sent).arg(error)));
    // Each stall costs an attempt (a loaded machine may add one), and every attempt goes on
    // where the one before it stopped.
    QVERIFY(logins("stall") - before >= 4);
    QCOMPARE(starts.first(), 0);
    // An attempt that began at a lower count than the one before it would be sending finished
    // files again.
    QVERIFY(std::is_sorted(starts.begin(), starts.end()));
    for (int at : { 1, 3, 5 })
        QVERIFY(starts.contains(at));
    // A file is sent again only right after its own failed try: never one before it.
    QStringList stored;
    // Keeps this account's uploads with this run's tag. "STOR stall " is 11 characters, so the cut
    // leaves the file name.
    for (const QString &line : QString::fromUtf8(readFile(m_journal)).split('\n'))
        if (line.startsWith("STOR stall ") && line.endsWith(tag + ".jpg"))
            stored << line.mid(11);
    QVERIFY(stored.count(names[1]) == 2 && stored.count(names[3]) == 2
            && stored.count(names[5]) == 2);
    // Drops a repeat only where it directly follows its twin. The stalled names shrink to one
    // entry each, while an earlier file sent again later would remain as an extra entry and fail
    // the comparison with names.
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    QCOMPARE(stored, names);
    for (const QString &n : names)
        QCOMPARE(readFile(m_root + "/PLUPics/" + n), readFile(local.filePath(n)));
}

void tst_Ftp::failuresEndAtOnce_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("login refused") << "kvscale"
                                   << "wrong-Secret-9" << 0 << "PLUPics"
                                   << "login";
    QTest::newRow("550 on CWD") << "nocwd"
                                << "wzplrak" << 0 << "PLUPics"
                                << "directory";
    QTest::newRow("missing remote folder") << "kvscale"
                                           << "wzplrak" << 0 << "nosuch"
                                           << "directory";
    QTest::newRow("nothing listens") << "kvscale"
                                     << "wzplrak" << -1 << "PLUPics"
                                     << "connect";
    QTest::newRow("port 0") << "kvscale"
                            << "wzplrak" << 0x10000 << "PLUPics"
                            << "port";
    QTest::newRow("port 70000") << "kvscale"
                                << "wzplrak" << 70000 << "PLUPics"
                                << "port";
}

// These errors would be the same on a second try, so the put must give up after one.
void tst_Ftp::failuresEndAtOnce()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, folder);
    QFETCH(QString, errorPart);
    FtpTarget t = target(user);
    t.password = password;
    t.remoteFolder = folder;
    if (port == -1) {
        t.port = 1; // nothing listens on loopback port 1
    } else if (port == 0x10000) {
        t.port = 0;
    } else if (port) {
        t.port = port;
    }
    QTemporaryDir local;
    writeFile(local.filePath("a.jpg"), "x");
    const int before = logins(user);
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(FtpPutFiles(t, { "a.jpg" }, local.path(), {}, &error), -1);
    // Far below the 10000 ms answer wait that target() sets for these accounts, so running into
    // that wait would show as well as a retry.
    QVERIFY(timer.elapsed() < 1500); // no further attempts
    QVERIFY2(error.contains(errorPart, Qt::CaseInsensitive), qPrintable(error));
    // The error text may be shown or logged, so the password must not appear in it.
    QVERIFY(!error.contains(password));
    // Zero is allowed, because a bad port or a refused connection ends before any login.
    QVERIFY(logins(user) - before <= 1);
    QStringList listed;
    // Listing meets the same conditions on the same target and must fail too.
    QVERIFY(!FtpListDir(t, listed, "*.*", QString()));
}

void tst_Ftp::droppedDownloadKeepsOldFile()
{
    // The "drop" account closes the data connection after 4 KB.
    const QByteArray remote = randomBytes(50 * 1024);
    // Written straight into the server's folder. At 50 KB the file is far longer than the 4 KB
    // after which the connection drops, so the download breaks off in the middle.
    writeFile(m_root + "/PLUPics/大图.jpg", remote);
    QTemporaryDir local;
    writeFile(local.filePath("大图.jpg"), "the copy from last week");
    QString error;
    QVERIFY(!FtpGetFiles(target("drop"), { "大图.jpg" }, local.path(), {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(local.filePath("大图.jpg")), QByteArray("the copy from last week"));
    // Hidden files are counted as well, so a partial download left under a work name would make
    // this 2.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Shows that the failure came after a login and not from a server that could not be reached.
    QCOMPARE(logins("drop") >= 1, true);

    writeFile(local.filePath("up.jpg"), remote);
    // The same account breaks uploads too, and the put reports -1 with no file counted.
    QCOMPARE(FtpPutFiles(target("drop"), { "up.jpg" }, local.path(), {}, &error), -1);
    QVERIFY(!error.isEmpty());
}

void tst_Ftp::refusedNamesWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("absolute path") << "/etc/passwd";
    QTest::newRow("backslash") << "..\\x";
    QTest::newRow("dot dot") << "..";
    // FTP commands end with CR LF, so this name would otherwise close its own command and start a
    // second one that deletes a file.
    QTest::newRow("line break") << "a.jpg\r\nDELE b.jpg";
    QTest::newRow("empty") << "";
    // Names travel as GBK bytes, and this character has no GBK form.
    QTest::newRow("character GBK lacks") << "\U0001F34E.jpg";
}

void tst_Ftp::refusedNamesWriteNothing()
{
    QFETCH(QString, name);
    QTemporaryDir outer;
    // The download folder lies one level down, so a file written through "../x" would appear
    // beside it in outer, where the case can see it.
    QDir(outer.path()).mkdir("target");
    const QString folder = outer.filePath("target");
    writeFile(m_root + "/PLUPics/ok.jpg", "ok");
    const int before = logins("kvscale");
    QString error;
    // The good name comes first and is still not fetched: the whole list is checked before the
    // first transfer, so one bad name stops all of it.
    QVERIFY(!FtpGetFiles(target(), { "ok.jpg", name }, folder, {}, &error));
    QVERIFY2(error.contains("refused file name"), qPrintable(error));
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{ "target" });
    QVERIFY(QDir(folder).isEmpty());
    // Put and delete apply the same check, and the unchanged login count below covers all three
    // calls.
    QCOMPARE(FtpPutFiles(target(), { name }, folder, {}, &error), -1);
    QVERIFY(!FtpDeleteFiles(target(), { name }, {}, &error));
    QCOMPARE(logins("kvscale"), before); // refused before connecting
    QVERIFY(QFile::exists(m_root + "/PLUPics/ok.jpg"));
}

void tst_Ftp::mlsdListing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("chinese name in GBK")
            << QByteArray("type=file;size=5;modify=20240101120000; \xC6\xBB\xB9\xFB.jpg\r\n")
            << QStringList{ "苹果.jpg" } << QStringList{};
    // The name starts after the first blank, so later blanks and semicolons belong to it. Blanks
    // at the end of the line are cut off.
    QTest::newRow("blank and semicolon in the name")
            << QByteArray("type=file;size=1; a;b c.png\r\ntype=file; spaced.jpg  \r\n")
            << QStringList{ "a;b c.png", "spaced.jpg" } << QStringList{};
    // The entries for the folder itself, its parent and a subfolder are dropped without being
    // reported as refused. "Type=File" shows that the case of facts and values is ignored.
    QTest::newRow("folders left out")
            << QByteArray("type=cdir; .\r\ntype=pdir; ..\r\ntype=dir;size=4096; sub\r\n"
                          "Type=File; x.npy\r\n")
            << QStringList{ "x.npy" } << QStringList{};
    // A bad name goes to the refused list and does not spoil the rest of the listing.
    QTest::newRow("names that leave the folder")
            << QByteArray("type=file; ../x\r\ntype=file; /etc/passwd\r\ntype=file; a\\b\r\n"
                          "type=file; fine.jpg\r\n")
            << QStringList{ "fine.jpg" } << QStringList{ "../x", "/etc/passwd", "a\\b" };
    // Bytes that are not GBK cannot become text, so the refused entry shows them in percent form:
    // FF C6 turns into %FF%C6. The row also ends in a bare LF, which is accepted.
    QTest::newRow("not GBK") << QByteArray("type=file; \xFF\xC6.jpg\n") << QStringList{}
                             << QStringList{ "%FF%C6.jpg" };
    // Without a blank there are no facts to cut off and the line counts as a file name. The empty
    // line yields nothing.
    QTest::newRow("line without facts")
            << QByteArray("bare.txt\n\n") << QStringList{ "bare.txt" } << QStringList{};
}

void tst_Ftp::mlsdListing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, names);
    QFETCH(QStringList, refused);
    QStringList gotRefused;
    QCOMPARE(ParseMlsdListing(listing, &gotRefused), names);
    QCOMPARE(gotRefused, refused);
}

void tst_Ftp::patterns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("case ignored") << "PIC.JPG"
                                  << "*.jpg" << true;
    QTest::newRow("other extension") << "pic.png"
                                     << "*.jpg" << false;
    // Taken as a plain wildcard, the dot would need a dot in the name. Here *.* means all files.
    QTest::newRow("star dot star takes names without dot") << "README"
                                                           << "*.*" << true;
    QTest::newRow("npy") << "model.npy"
                         << "*.npy" << true;
    QTest::newRow("question mark") << "a1.jpg"
                                   << "a?.jpg" << true;
    QTest::newRow("extension must end the name") << "x.jpg.bak"
                                                 << "*.jpg" << false;
}

void tst_Ftp::patterns()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPattern(name, pattern), matches);
}

void tst_Ftp::selectFolder()
{
    QTemporaryDir dir;
    QString openedOn = "unset";
    // Plays a user who cancels the dialog. It notes the folder the dialog was opened on and
    // returns an empty path.
    auto cancel = [&](const QString &start) {
        openedOn = start;
        return QString();
    };
    QCOMPARE(SelectFolder(QString(), cancel), QString());
    QCOMPARE(openedOn, QString()); // the chooser's own default place
    QCOMPARE(SelectFolder(dir.path(), cancel), QString());
    QCOMPARE(openedOn, dir.path());
    // Returns the folder with a needless "/./" at its end, which SelectFolder must clean away
    // before handing the path back.
    auto choose = [&](const QString &) { return dir.path() + "/./"; };
    QCOMPARE(SelectFolder(QString(), choose), QDir::cleanPath(dir.path()));
}

QTEST_GUILESS_MAIN(tst_Ftp)
#include "tst_ftp.moc"
