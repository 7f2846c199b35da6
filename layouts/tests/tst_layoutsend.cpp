// The layout editor's "下发" menu: groups and keys to a simulated scale, the clearing of both
// tables, and the picture upload to several scales on the loopback test FTP server.
#include "transfer/tests/SimScales.h"

#include "core/ui/SendStep.h"
#include "layouts/ui/Unit_frmlayoutplu.h"
#include "transfer/ftp/SmartScaleFtp.h"
#include "transfer/ui/TransferScreens.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr qint64 FileNr = 20260601000001LL;
const QString Password = QStringLiteral("wzplrak");

// One 1300-byte block of a data file: table code, operation and records.
struct Block
{
    int code = 0;
    int operation = 0;
    QList<QByteArray> records;
};

QList<Block> blocksOf(const QByteArray &file)
{
    QList<Block> out;
    for (qsizetype at = 0; at + 1300 <= file.size(); at += 1300) {
        const auto *b = reinterpret_cast<const uchar *>(file.constData() + at);
        Block block;
        const int count = qFromLittleEndian<quint16>(b + 3);
        const int size = qFromLittleEndian<quint16>(b + 5);
        block.code = qFromLittleEndian<quint16>(b + 8);
        block.operation = qFromLittleEndian<quint16>(b + 10) & 0x0F;
        for (int i = 0; i < count; ++i)
            block.records << file.mid(at + 15 + i * size, size);
        out << block;
    }
    return out;
}

int i32(const QByteArray &r, int at)
{
    return qFromLittleEndian<qint32>(r.constData() + at);
}

QString utf16(const QByteArray &r, int at, int bytes)
{
    QString s =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(r.constData() + at), bytes / 2);
    return s.left(s.indexOf(QChar(0)) < 0 ? s.size() : s.indexOf(QChar(0)));
}

// A group record as "groupno@position name", a key record as
// "n: group/subgroup/position type plu name".
QString groupText(const QByteArray &r)
{
    return QStringLiteral("%1@%2 %3").arg(i32(r, 0)).arg(i32(r, 4)).arg(utf16(r, 8, 24));
}
QString keyText(const QByteArray &r)
{
    return QStringLiteral("%1: %2/%3/%4 %5 %6 %7")
            .arg(i32(r, 0))
            .arg(i32(r, 4))
            .arg(i32(r, 8))
            .arg(i32(r, 12))
            .arg(int(uchar(r[16])))
            .arg(i32(r, 20))
            .arg(utf16(r, 24, 48));
}

} // namespace

class tst_LayoutSend : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    QTemporaryDir m_ftpInfo;
    QString m_ftpRoot;
    QString m_journal;
    int m_ftpPort = 0;

    std::unique_ptr<TFrmLayoutPlu> openEditor()
    {
        auto editor = std::make_unique<TFrmLayoutPlu>(*DM);
        editor->FileNr = QString::number(FileNr);
        editor->show();
        return editor;
    }

    // What was sent through the send step: "code:block operations" and the files' blocks.
    struct Sent
    {
        QStringList steps;
        QList<Block> blocks;
    };
    static std::shared_ptr<Sent> watchSends()
    {
        auto sent = std::make_shared<Sent>();
        sendstep::setObserver([sent](const QString &scales, int code, const QString &file, int) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<Block> blocks = blocksOf(f.readAll());
            QStringList ops;
            for (const Block &b : blocks)
                ops << QString::number(b.operation);
            sent->steps << QStringLiteral("%1 %2:%3").arg(scales).arg(code).arg(ops.join(','));
            sent->blocks << blocks;
        });
        return sent;
    }

    void setScales(const QList<QPair<int, QString>> &scales)
    {
        testdb::exec(m_fx.db, "delete from scaleinfo");
        for (const auto &s : scales)
            testdb::exec(m_fx.db,
                         QStringLiteral("insert into scaleinfo (scaleno, scaleip,"
                                        " scaletypeno, port) values (%1, '%2', 2, 3001)")
                                 .arg(s.first)
                                 .arg(s.second));
    }

    int logins(const QString &address) const
    {
        int n = 0;
        for (const QByteArray &line : readFile(m_journal).split('\n'))
            n += line.startsWith("LOGIN ") && line.endsWith(" " + address.toUtf8()) ? 1 : 0;
        return n;
    }
    QStringList storedAt(const QString &address) const
    {
        QStringList names;
        for (const QByteArray &line : readFile(m_journal).split('\n'))
            if (line.startsWith("STOR " + address.toUtf8() + ' '))
                names << QString::fromUtf8(line.mid(6 + address.size()));
        return names;
    }

    // The names of the STORs at the address as their bytes came over the wire.
    QList<QByteArray> storedBytesAt(const QString &address) const
    {
        QList<QByteArray> names;
        for (const QByteArray &line : readFile(m_journal).split('\n'))
            if (line.startsWith("STORBYTES " + address.toUtf8() + ' '))
                names << QByteArray::fromHex(line.mid(11 + address.size()));
        return names;
    }

    // The picture folder of the file with three pictures of three kinds and a text file.
    QString pictureFolder(int kilobytes = 1)
    {
        const QString folder = m_fx.dir.filePath(QString::number(FileNr) + "/PLUPics");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char *name : { "c.bmp", "a.png", "b.JPG", "notes.txt" }) {
            QByteArray bytes(kilobytes * 1024, '\0');
            for (char &c : bytes)
                c = char(QRandomGenerator::global()->bounded(256));
            writeFile(folder + '/' + name, bytes);
        }
        return folder;
    }

    QStringList texts(QWidget *root) const
    {
        QStringList out;
        for (auto *e : root->findChildren<QLineEdit *>())
            out << e->text();
        for (auto *l : root->findChildren<QLabel *>())
            out << l->text();
        for (auto *m : root->findChildren<QPlainTextEdit *>())
            out << m->toPlainText();
        for (auto *b : root->findChildren<QAbstractButton *>())
            out << b->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_layoutsend"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        // Groups at places 1..4: group 5 (in use, a name of 16 characters), group 2 (in use),
        // group 9 (not in use, with a key), group 7 (in use, no key).
        testdb::exec(m_fx.db,
                     "insert into layout_group (filenr, position, groupno, groupname, useflag)"
                     " values (20260601000001, 1, 5, 'ABCDEFGHIJKLMNOP', 1),"
                     " (20260601000001, 2, 2, 'Two', 1), (20260601000001, 3, 9, 'Off', 0),"
                     " (20260601000001, 4, 7, 'Empty', 1)");
        testdb::exec(m_fx.db,
                     "insert into layout_subgroup_plu (filenr, position, groupno, subgroupno,"
                     " rectype, plunr, plunameorsubgroupname) values"
                     " (20260601000001, 1, 5, 0, 1, 11, 'abcdefghijklmnopqrstuvwxyz12'),"
                     " (20260601000001, 2, 5, 3, 2, 0, 'Sub'),"
                     " (20260601000001, 1, 5, 3, 1, 12, 'Inner'),"
                     " (20260601000001, 1, 9, 0, 1, 13, 'Hidden'),"
                     " (20260601000001, 4, 2, 0, 1, 14, 'Four'),"
                     " (20260601000001, 3, 2, 0, 1, 15, 'Three')");

        // Several scales on one FTP port: 127.0.0.41 and .43 healthy, .42 switched off, .44
        // silent after the login, .45 breaking off every transfer after 4 KB.
        const QString script = QStringLiteral(SUITE_SOURCE_DIR) + "/tests/support/ftp-fixture.sh";
        QProcess start;
        start.start("bash",
                    { script, "start", m_ftpInfo.path(), "127.0.0.41=kvscale", "127.0.0.43=kvscale",
                      "127.0.0.44=mute", "127.0.0.45=drop" });
        QVERIFY(start.waitForFinished(30000));
        QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        for (const QByteArray &line : readFile(m_ftpInfo.filePath("ftp.env")).split('\n')) {
            if (line.startsWith("FTP_PORT="))
                m_ftpPort = line.mid(9).toInt();
            else if (line.startsWith("FTP_ROOT="))
                m_ftpRoot = QString::fromUtf8(line.mid(9));
            else if (line.startsWith("FTP_JOURNAL="))
                m_journal = QString::fromUtf8(line.mid(12));
        }
        QVERIFY(m_ftpPort > 0);
        DM->FtpPort = m_ftpPort;
        transfer::ftp::SetFtpLimits({ 5000, 10000 });
    }

    void cleanupTestCase()
    {
        sendstep::setObserver({});
        transfer::ftp::SetFtpLimits({});
        QProcess::execute("bash",
                          { QStringLiteral(SUITE_SOURCE_DIR) + "/tests/support/ftp-fixture.sh",
                            "stop", m_ftpInfo.path() });
    }

    void init()
    {
        setScales({ { 1, "127.0.0.1" } });
        testdb::exec(m_fx.db,
                     QStringLiteral("update scaleinfo set port = %1").arg(m_sim.scale.port()));
        m_sim.scale.clearTables();
    }

    // "下发分组及布局信息": the groups in use by group number, each with its place, the name cut
    // to 12 characters; then the keys of those groups by group, subgroup and place, captions cut
    // to 24; both files start by clearing the table, and both are removed afterwards.
    void groupsAndKeys()
    {
        auto editor = openEditor();
        auto sent = watchSends();
        MsgRecorder msgs;
        answerChooser({ 1 });
        editor->menuDownGroup->trigger();
        QCOMPARE(sent->steps, QStringList({ "1 1217:8,0", "1 1218:8,0" }));
        QStringList groups, keys;
        for (const QByteArray &r : sent->blocks[1].records)
            groups << groupText(r);
        for (const QByteArray &r : sent->blocks[3].records)
            keys << keyText(r);
        QCOMPARE(groups, QStringList({ "2@2 Two", "5@1 ABCDEFGHIJKL", "7@4 Empty" }));
        QCOMPARE(keys,
                 QStringList({ "1: 2/0/3 1 15 Three", "2: 2/0/4 1 14 Four",
                               "3: 5/0/1 1 11 abcdefghijklmnopqrstuvwx", "4: 5/3/1 1 12 Inner",
                               "5: 5/3/2 2 0 Sub" }));
        QCOMPARE(int(m_sim.scale.records(1217).size()), 3);
        QCOMPARE(int(m_sim.scale.records(1218).size()), 5);
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());

        // The hidden item sends the keys alone.
        QVERIFY(!editor->menuDownLayout->isVisible());
        sent->steps.clear();
        answerChooser({ 1 });
        editor->menuDownLayout->trigger();
        QCOMPARE(sent->steps, QStringList({ "1 1218:8,0" }));
    }

    // Groups in use without any key, or no group in use: nothing at all is sent.
    void nothingWithoutKeys_data()
    {
        QTest::addColumn<QString>("inUse"); // group numbers switched on
        QTest::newRow("used groups without keys") << "7";
        QTest::newRow("no group in use") << "";
    }
    void nothingWithoutKeys()
    {
        QFETCH(QString, inUse);
        testdb::exec(m_fx.db, "update layout_group set useflag = 0");
        if (!inUse.isEmpty())
            testdb::exec(m_fx.db,
                         "update layout_group set useflag = 1 where groupno in (" + inUse + ")");
        auto editor = openEditor();
        auto sent = watchSends();
        answerChooser({ 1 });
        editor->menuDownGroup->trigger();
        testdb::exec(m_fx.db, "update layout_group set useflag = 1 where groupno <> 9");
        QCOMPARE(sent->steps, QStringList());
        QCOMPARE(int(m_sim.scale.records(1217).size()), 0);
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());
    }

    // "清空秤内布局和分组": one clearing block for the groups, then one for the keys, no question.
    void clearOnScales()
    {
        const QByteArray group(32, '\1');
        const QByteArray key(72, '\1');
        m_sim.scale.putRecord(1217, { reinterpret_cast<const uint8_t *>(group.data()), 32 });
        m_sim.scale.putRecord(1218, { reinterpret_cast<const uint8_t *>(key.data()), 72 });
        auto editor = openEditor();
        auto sent = watchSends();
        MsgRecorder msgs;
        answerChooser({ 1 });
        editor->N1->trigger();
        QCOMPARE(sent->steps, QStringList({ "1 1217:8", "1 1218:8" }));
        QCOMPARE(int(m_sim.scale.records(1217).size()), 0);
        QCOMPARE(int(m_sim.scale.records(1218).size()), 0);
        QCOMPARE(msgs.texts, QStringList());
    }

    // Three scales, the second switched off: three lines in the summary; each served scale gets
    // the three pictures and then pic.lst; the password shows nowhere.
    void picturesToThreeScales()
    {
        setScales({ { 11, "127.0.0.41" }, { 12, "127.0.0.42" }, { 13, "127.0.0.43" } });
        pictureFolder();
        auto editor = openEditor();
        MsgRecorder msgs;
        answerChooser({ 11, 12, 13 });
        QStringList duringUpload;
        // Clicks on the editor's send button and on another window's command during the upload
        // run neither then nor later.
        QPushButton elsewhere("elsewhere");
        elsewhere.show();
        int ran = 0;
        connect(&elsewhere, &QPushButton::clicked, editor.get(), [&] { ++ran; });
        connect(editor->btnDown, &QPushButton::clicked, editor.get(), [&] { ++ran; });
        connect(editor->CGauge1, &QProgressBar::valueChanged, editor.get(), [&](int value) {
            if (value < 1 || !duringUpload.isEmpty())
                return;
            duringUpload = texts(editor.get());
            QTest::mouseClick(editor->btnDown, Qt::LeftButton);
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
        });
        editor->btnDownLayoutPic->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
        QCOMPARE(msgs.texts,
                 QStringList{ "提示|秤[127.0.0.41]图片下发成功\n"
                              "秤[127.0.0.42]图片下发失败[Err:-1]\n"
                              "秤[127.0.0.43]图片下发成功|64" });
        QCOMPARE(editor->memLog->toPlainText().split('\n'),
                 QStringList({ "准备下发 3 张图片至：127.0.0.41", "图片下发成功",
                               "准备下发 3 张图片至：127.0.0.42", "图片下发失败[Err:-1]",
                               "准备下发 3 张图片至：127.0.0.43", "图片下发成功" }));
        for (const QString address : { "127.0.0.41", "127.0.0.43" }) {
            QCOMPARE(storedAt(address), QStringList({ "a.png", "b.JPG", "c.bmp", "pic.lst" }));
            QCOMPARE(readFile(m_ftpRoot + '/' + address + "/PLUPics/pic.lst"),
                     QByteArray("a.png\r\nb.JPG\r\nc.bmp\r\n"));
            QCOMPARE(readFile(m_ftpRoot + '/' + address + "/PLUPics/b.JPG"),
                     readFile(m_fx.dir.filePath(QString::number(FileNr) + "/PLUPics/b.JPG")));
        }
        QVERIFY(!editor->pnlState->isVisible());
        QVERIFY(!duringUpload.isEmpty());
        QVERIFY(duringUpload.join('|').contains("kvscale"));
        QVERIFY(!duringUpload.join('|').contains(Password));
        QVERIFY(!texts(editor.get()).join('|').contains(Password));
        QVERIFY(!msgs.texts.join('|').contains(Password));
    }

    // A picture with a Chinese name is stored on the scale under the very bytes pic.lst lists
    // it with (GBK), so the scale's list names a file it has.
    void chineseNameOnTheWire()
    {
        setScales({ { 11, "127.0.0.41" } });
        const QString folder = pictureFolder();
        QFile::remove(folder + "/c.bmp");
        QFile::remove(folder + "/b.JPG");
        writeFile(folder + "/广告.jpg", "picture");
        auto editor = openEditor();
        MsgRecorder msgs;
        answerChooser({ 11 });
        editor->btnDownLayoutPic->trigger();
        QCOMPARE(msgs.texts, QStringList{ "提示|秤[127.0.0.41]图片下发成功|64" });
        const QByteArray list = readFile(m_ftpRoot + "/127.0.0.41/PLUPics/pic.lst");
        QCOMPARE(list, "a.png\r\n" + TDM::WideToCodePage("广告.jpg", 936) + "\r\n");
        QList<QByteArray> listed = list.split('\n');
        listed.removeLast();
        for (QByteArray &l : listed)
            l.chop(1);
        listed << "pic.lst";
        const QList<QByteArray> stored = storedBytesAt("127.0.0.41");
        QCOMPARE(stored.mid(stored.size() - listed.size()), listed);
        QCOMPARE(readFile(m_ftpRoot + "/127.0.0.41/PLUPics/广告.jpg"), QByteArray("picture"));
    }

    // A scale that falls silent after the login fails after three attempts, and the next scale
    // is served; a scale that breaks off a transfer mid-file fails with -1.
    void failingScales_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("attempts");
        QTest::newRow("silent") << "127.0.0.44" << 3;
        QTest::newRow("drop mid-file") << "127.0.0.45" << 1;
    }
    void failingScales()
    {
        QFETCH(QString, address);
        QFETCH(int, attempts);
        setScales({ { 21, address }, { 22, "127.0.0.43" } });
        pictureFolder(16);
        const int before = logins(address);
        transfer::ftp::SetFtpLimits({ 5000, 1500 });
        auto editor = openEditor();
        MsgRecorder msgs;
        answerChooser({ 21, 22 });
        QElapsedTimer t;
        t.start();
        editor->btnDownLayoutPic->trigger();
        transfer::ftp::SetFtpLimits({ 5000, 10000 });
        QCOMPARE(msgs.texts,
                 QStringList{ "提示|秤[" + address
                              + "]图片下发失败[Err:-1]\n"
                                "秤[127.0.0.43]图片下发成功|64" });
        QCOMPARE(logins(address) - before, attempts);
        QVERIFY2(t.elapsed() < 60000, qPrintable(QString::number(t.elapsed())));
    }

    // "终止" during the first of two scales: that scale reports the files handled out of four,
    // the second is not served, and the closing message says the upload was stopped.
    void stopDuringFirstScale()
    {
        setScales({ { 31, "127.0.0.41" }, { 32, "127.0.0.43" } });
        pictureFolder();
        const int second = logins("127.0.0.43");
        auto editor = openEditor();
        connect(editor->CGauge1, &QProgressBar::valueChanged, editor.get(), [&](int value) {
            if (value == 1 && editor->pnlState->isVisible())
                editor->btnExit->click();
        });
        MsgRecorder msgs;
        answerChooser({ 31, 32 });
        editor->btnDownLayoutPic->trigger();
        QCOMPARE(msgs.texts, QStringList{ "提示|图片下发已被人为中止！|64" });
        QCOMPARE(editor->memLog->toPlainText().split('\n'),
                 QStringList({ "准备下发 3 张图片至：127.0.0.41", "图片下发失败[1/4]" }));
        QCOMPARE(logins("127.0.0.43"), second);
    }

    // An empty picture folder: the message and no connection.
    void noPictures()
    {
        setScales({ { 11, "127.0.0.41" } });
        const QString folder = pictureFolder();
        for (const char *name : { "a.png", "b.JPG", "c.bmp" })
            QFile::remove(folder + '/' + name);
        const int before = logins("127.0.0.41");
        auto editor = openEditor();
        MsgRecorder msgs;
        answerChooser({ 11 });
        editor->btnDownLayoutPic->trigger();
        QCOMPARE(msgs.texts, QStringList{ "提示|系统中未检测到图片!|64" });
        QCOMPARE(logins("127.0.0.41"), before);
        QVERIFY(!QFile::exists(folder + "/pic.lst"));
    }
};

QTEST_MAIN(tst_LayoutSend)
#include "tst_layoutsend.moc"
