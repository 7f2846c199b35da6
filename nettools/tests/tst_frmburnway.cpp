// The firmware update window against simulated loaders on loopback addresses: the rows as the
// user sees them, the list from a prefix and a range, the kept inputs in a shared config.ini,
// whole files through loaders that refuse, move back or stay silent, files that cannot be read
// or shrink, stopping, and closing while workers run.

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "nettools/burn/Unit_burnwaythread.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmburnway.h"
#include "nettools/ui/Unit_frmnetscout.h"
#include "transfer/sim/FirmwareLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using transfer::sim::FirmwareLoader;
using transfer::sim::LoaderFault;

namespace {

// The tests work the real window through its widgets and read back labels, bars and message texts,
// while simulated loaders on loopback collect the blocks. A run begins in startRun; worker threads
// then send, and the waiting macros keep the event loop turning until idle() finds the buttons
// restored. Loaders have to be started before the window gets its udpPort, since the port is known
// only then, and they are declared first so that they outlive the window. The slots share one data
// module and one temporary folder, from which init removes config.ini each time.
struct Messages
{
    QStringList texts;
    msg::Sink old;
    Messages()
    {
        // Answering IDOK at once lets a slot go on without a user. Caption and text are joined by
        // a bar, the form in which the data tables expect them. The lambda holds this object, so
        // the sink must not outlive it.
        old = msg::setSink([this](const QString &text, const QString &caption, int) {
            texts << caption + u'|' + text;
            return msg::IDOK;
        });
    }
    // Putting the former sink back keeps later messages from reaching a destroyed object.
    ~Messages() { msg::setSink(old); }
};

QByteArray randomBytes(qsizetype size)
{
    // The bytes start out undefined, which is fine because the loop writes each of them. Random
    // content makes a lost, repeated or swapped block show up when the received file is compared.
    QByteArray b(size, Qt::Uninitialized);
    auto *g = QRandomGenerator::global();
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(g->bounded(256));
    return b;
}

// Loaders on 127.0.0.(first + i), all on one port as scales are.
struct Loaders
{
    // Counted from 0, while the window's rows count from 1: the loader at i - 1 serves row i.
    std::vector<std::unique_ptr<FirmwareLoader>> all;
    int port = 0;

    bool start(int first, const QVector<LoaderFault> &faults)
    {
        // A port that is free on the first address may be taken on a later one. The whole set is
        // then dropped and another port tried, five rounds at most.
        for (int attempt = 0; attempt < 5; ++attempt) {
            all.clear();
            port = 0;
            bool ok = true;
            for (int i = 0; i < faults.size() && ok; ++i) {
                auto l = std::make_unique<FirmwareLoader>();
                l->setFault(faults[i]);
                // The first loader is started with port 0 and the port it reports is passed to the
                // others, so all listen on the same one. With first = 10, the loader at index 3
                // gets 127.0.0.13.
                ok = l->start("127.0.0." + std::to_string(first + i), port);
                port = l->port();
                all.push_back(std::move(l));
            }
            if (ok)
                return true;
        }
        return false;
    }
};

} // namespace

class tst_FrmBurnway : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Windows keep working with this object after they are made, so it has to outlive them; it
    // lives as long as the test class, they only as long as a slot.
    std::unique_ptr<nettools::dm::TDM_SearchScale> m_dm;

    // Gives a window with short waits. The UDP port is not set here: a test that sends takes it
    // from its Loaders.
    std::unique_ptr<TFrmBurnway> window()
    {
        auto w = std::make_unique<TFrmBurnway>(*m_dm);
        w->Timing.tcpPort = 9; // nothing listens: the upload goes on all the same
        w->Timing.connectMs = 20;
        w->Timing.settleMs = 0;
        // Keeps the row of a silent scale short. Tests that need such a row to be still running
        // when they stop or close raise this to 2000.
        w->Timing.tryMs = 200;
        return w;
    }

    template <class W>
    static W *row(TFrmBurnway &w, const char *prefix, int i)
    {
        // Object names are a prefix and a row number from 1, as in lblIP1. The result is null when
        // there is no such child, and most callers use it unchecked.
        return w.findChild<W *>(QLatin1String(prefix) + QString::number(i));
    }

    QString writeFirmware(const QByteArray &bytes)
    {
        // Each call overwrites the same file. It is closed on return, so its content is complete
        // before a run opens it.
        const QString path = m_dir.filePath(QStringLiteral("fw.dat"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // Rows for 127.0.0.first .. first + count - 1 and the file, then 立即更新.
    void startRun(TFrmBurnway &w, int first, int count, const QString &path)
    {
        // The order matters: the list is made from the prefix and the range, and the update then
        // works on the rows of that list. With first = 60 and count = 2 the range is 60 to 61. The
        // last click returns while the workers are still sending.
        w.cboIp->setEditText(QStringLiteral("127.0.0."));
        w.spinIpA->setValue(first);
        w.spinIpB->setValue(first + count - 1);
        w.btnMakeList->click();
        w.edtFileName->setText(path);
        w.btnUpdate->click();
    }

    static bool idle(const TFrmBurnway &w)
    {
        // All three buttons must be back in their resting state, so !idle() already holds when one
        // of them is not.
        return w.btnUpdate->isEnabled() && !w.btnStop->isEnabled() && w.btnClose->isEnabled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dm = std::make_unique<nettools::dm::TDM_SearchScale>(m_dir.path());
    }

    // A closing window saves its inputs, and the next one would start from them. keepsInputs
    // expects the defaults at first, so the file must be gone.
    void init() { QFile::remove(m_dir.filePath(QStringLiteral("config.ini"))); }

    void normalizeIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "192.168.1.10"
                               << "192.168.1.10";
        QTest::newRow("leading zeros") << "192.168.001.010"
                                       << "192.168.1.10";
        QTest::newRow("spaces in parts") << " 10. 0 .1 . 2 "
                                         << "10.0.1.2";
        QTest::newRow("255 refused") << "192.168.1.255"
                                     << "";
        QTest::newRow("negative") << "192.168.-1.5"
                                  << "";
        QTest::newRow("too few dots") << "192.168.15"
                                      << "";
        QTest::newRow("empty part") << "192..1.5"
                                    << "";
        QTest::newRow("fourth part holds a dot") << "1.2.3.4.5"
                                                 << "";
        QTest::newRow("letters") << "a.b.c.d"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void normalizeIPv4()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(nettools::burn::NormalizeIPv4(text), expected);
    }

    // The rows are made when the window is first shown, and show, from Burnway as from the
    // finder's 更新固件.
    void rowsVisible_data()
    {
        QTest::addColumn<bool>("fromFinder");
        QTest::newRow("window") << false;
        QTest::newRow("finder") << true;
    }

    void rowsVisible()
    {
        QFETCH(bool, fromFinder);
        // Both owners live until the end of the slot because w is only a borrowed pointer into one
        // of them.
        std::unique_ptr<TFrmNetscout> finder;
        std::unique_ptr<TFrmBurnway> own;
        TFrmBurnway *w = nullptr;
        if (fromFinder) {
            finder = std::make_unique<TFrmNetscout>(*m_dm);
            finder->show();
            // Must be set before the action is triggered: the update window takes its prefix and
            // range from it, here 127.0.0. and 9.
            finder->SelectedIP = QStringLiteral("127.0.0.9");
            auto *n1 = finder->findChild<QAction *>(QStringLiteral("N1"));
            QVERIFY(n1);
            n1->trigger();
            w = finder->FrmBurnway;
            QVERIFY(w);
        } else {
            own = window();
            own->show();
            w = own.get();
        }
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->RowsBuilt);
        for (int i = 1; i <= TFrmBurnway::kRows; ++i) {
            for (const char *prefix : { "chkSel", "lblIP", "pbIP", "lblStatus" }) {
                QWidget *c = row<QWidget>(*w, prefix, i);
                QVERIFY2(c && c->isVisible(), prefix);
            }
        }
        if (fromFinder) {
            // A dash marks a row that has no address yet; making the list replaces it.
            QCOMPARE(row<QLabel>(*w, "lblIP", 1)->text(), QStringLiteral("-"));
            QCOMPARE(w->cboIp->currentText(), QStringLiteral("127.0.0."));
            w->btnMakeList->click();
            QCOMPARE(row<QLabel>(*w, "lblIP", 1)->text(), QStringLiteral("127.0.0.9"));
            QVERIFY(row<QLabel>(*w, "lblIP", 1)->isVisible());
            w->close();
        }
    }

    // config.ini is every program's: opening and closing the window changes section ui only.
    void keepsConfigBytes()
    {
        // The bytes are ones that a careless rewrite would change: a comment, a trailing
        // backslash, GBK text, and zeta ahead of alpha, which a writer that sorts its keys would
        // swap.
        const QByteArray before = QByteArray("; shop settings\r\n"
                                             "[DB]\r\n"
                                             "Server=127.0.0.1\r\n"
                                             "Password=enc1:q83vEjRWeJq7zN7vEjRWeA==\r\n"
                                             "\r\n"
                                             "[Paths]\r\n"
                                             "Labels=C:\\Korvane\\Labels\\\r\n"
                                             "Shop=")
                + QByteArray::fromHex("c9cfbaa3d6d0c9bd") // GBK 上海中山
                + QByteArray("\r\n"
                             "zeta=1\r\n"
                             "alpha=2\r\n"
                             "\r\n");
        // The section sits between two others and lacks FileName and WiFiMode, so the window has
        // to change one value and add keys in the middle of the file.
        const QByteArray uiOld = "[ui]\r\nip_st=192.168.5.\r\nip_a=10\r\nip_b=12\r\n\r\n";
        const QByteArray after = "[Other]\r\nKey=a,b;c \"q\"\r\n";
        const QString path = m_dir.filePath(QStringLiteral("config.ini"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before + uiOld + after);
        }
        {
            auto w = window();
            w->show();
            QCOMPARE(w->cboIp->currentText(), QStringLiteral("192.168.5."));
            QCOMPARE(w->spinIpA->value(), 10);
            w->spinIpB->setValue(20);
            w->edtFileName->setText(QStringLiteral("/srv/固件/a.dat"));
            w->close();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        QVERIFY2(now.startsWith(before), now.constData());
        QVERIFY2(now.endsWith(after), now.constData());
        // What lies between the known head and tail is the new ui section. The cut is meaningful
        // only because both ends were checked first.
        const QByteArray ui = now.mid(before.size(), now.size() - before.size() - after.size());
        // The old keys keep their order and only ip_b changes, from 12 to 20.
        QVERIFY2(ui.startsWith("[ui]\r\nip_st=192.168.5.\r\nip_a=10\r\nip_b=20\r\n"),
                 ui.constData());
        // The Chinese folder name must be stored in GBK like the rest of the file, two bytes a
        // character, not in UTF-8.
        QVERIFY(ui.contains("FileName=/srv/" + QByteArray::fromHex("b9ccbcfe") + "/a.dat\r\n"));
        QVERIFY(ui.contains("WiFiMode=0\r\n"));
    }

    void makeList_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("filled"); // -1: the list keeps what it showed
        QTest::addColumn<int>("shownA");
        QTest::addColumn<int>("shownB");
        QTest::newRow("eleven") << "192.168.1." << 100 << 110 << "" << 11 << 100 << 110;
        // 163 - 100 + 1 = 64, exactly the number of rows the window has.
        QTest::newRow("sixty-four") << "192.168.1." << 100 << 163 << "" << 64 << 100 << 163;
        // The ends are put in order before the count is checked, so the boxes show 100 and 200
        // although 200 - 100 + 1 = 101 rows are refused.
        QTest::newRow("swapped, too many")
                << "192.168.1." << 200 << 100 << "提示|列表最多支持64台秤的地址信息！" << -1 << 100
                << 200;
        // Without its dot the prefix would run into the number: 192.168.1 and 5 would become
        // 192.168.15, which has only three parts.
        QTest::newRow("prefix without its dot")
                << "192.168.1" << 5 << 6 << "提示|当前秤地址有误，请重新输入！" << -1 << 5 << 6;
        // The prefix is accepted with its zero, and the row shows it as typed: 192.168.01.5.
        QTest::newRow("zeros in prefix") << "192.168.01." << 5 << 5 << "" << 1 << 5 << 5;
    }

    void makeList()
    {
        QFETCH(QString, prefix);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, message);
        QFETCH(int, filled);
        QFETCH(int, shownA);
        QFETCH(int, shownB);
        // Declared before the window, so it still catches messages while the window is being
        // destroyed.
        Messages m;
        auto w = window();
        w->show();
        QVERIFY(w->RowsBuilt);
        w->cboIp->setEditText(prefix);
        w->spinIpA->setValue(a);
        w->spinIpB->setValue(b);
        w->btnMakeList->click();
        QCOMPARE(m.texts, message.isEmpty() ? QStringList() : QStringList{ message });
        QCOMPARE(w->spinIpA->value(), shownA);
        QCOMPARE(w->spinIpB->value(), shownB);
        for (int i = 1; i <= TFrmBurnway::kRows; ++i) {
            // With filled = -1 no row counts as used, so each must still show the dash and the
            // empty box it had when the window opened.
            const bool used = i <= filled;
            QCOMPARE(row<QCheckBox>(*w, "chkSel", i)->isChecked(), used);
            QCOMPARE(row<QLabel>(*w, "lblIP", i)->text(),
                     used ? prefix + QString::number(a + i - 1) : QStringLiteral("-"));
        }
    }

    void keepsInputs()
    {
        {
            auto w = window();
            w->show();
            // With no config.ini these are the window's own defaults.
            QCOMPARE(w->cboIp->currentText(), QStringLiteral("192.168.1."));
            QCOMPARE(w->spinIpA->value(), 183);
            QCOMPARE(w->spinIpB->value(), 183);
            QCOMPARE(w->edtFileName->text(), QString());
            QVERIFY(!w->chkWifiMode->isChecked());
            // The blanks around the prefix and the file name must be gone in what is saved.
            w->cboIp->setEditText(QStringLiteral(" 10.10.10. "));
            w->spinIpA->setValue(7);
            w->spinIpB->setValue(9);
            w->edtFileName->setText(QStringLiteral("  /tmp/a.dat "));
            w->chkWifiMode->setChecked(true);
            QTest::keyClick(w.get(), Qt::Key_Escape); // every way of closing keeps them
        }
        const ProfileIni ini(m_dir.filePath(QStringLiteral("config.ini")));
        QCOMPARE(ini.readString("ui", "ip_st", {}), QStringLiteral("10.10.10."));
        QCOMPARE(ini.readString("ui", "FileName", {}), QStringLiteral("/tmp/a.dat"));
        QCOMPARE(ini.readInteger("ui", "ip_a", 0), 7);
        QCOMPARE(ini.readInteger("ui", "ip_b", 0), 9);
        QVERIFY(ini.readBool("ui", "WiFiMode", false));
        auto w = window();
        // Set before show, which fills the inputs. It takes the place of the saved prefix and
        // range, 7 to 9, with 30 at both ends, while file name and WiFi mode still come from
        // config.ini.
        w->TargetAddress = QStringLiteral("192.168.002.030");
        w->show();
        QCOMPARE(w->cboIp->currentText(), QStringLiteral("192.168.2."));
        QCOMPARE(w->spinIpA->value(), 30);
        QCOMPARE(w->spinIpB->value(), 30);
        QCOMPARE(w->edtFileName->text(), QStringLiteral("/tmp/a.dat"));
        QVERIFY(w->chkWifiMode->isChecked());
    }

    void refusesFile_data()
    {
        QTest::addColumn<qint64>("size"); // -1: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << qint64(-1)
                                 << "提示！|当前选择的秤内程序文件不存在，请重新选择！";
        QTest::newRow("empty") << qint64(0) << "提示！|当前选择的秤内程序文件为空，请重新选择！";
        // 65536 blocks of 1024 bytes are 67108864 bytes; one byte more would need block number
        // 65537.
        QTest::newRow("past 65536 blocks")
                << qint64(65536) * 1024 + 1 << "提示！|秤内程序文件超过64MB，无法更新！";
    }

    void refusesFile()
    {
        QFETCH(qint64, size);
        QFETCH(QString, message);
        Messages m;
        const QString path = m_dir.filePath(QStringLiteral("big.dat"));
        QFile::remove(path);
        // A size of -1 leaves the path without a file, which is why a leftover is removed first.
        if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the length without the test having to write 64 MB of data.
            QVERIFY(f.resize(size));
        }
        auto w = window();
        w->show();
        startRun(*w, 20, 2, path);
        // Two rows are listed but just one message is expected, because the file is checked once
        // for the run, before any worker starts.
        QCOMPARE(m.texts, QStringList{ message });
        QVERIFY(idle(*w));
        QCOMPARE(w->RunningWorkers(), 0);
        QFile::remove(path);
    }

    // 1 MiB to 64 loaders; one refuses every block once, one moves the sender back, one is silent.
    void updatesMany()
    {
        QVector<LoaderFault> faults(TFrmBurnway::kRows, LoaderFault::None);
        // Indexes count from 0, so 3, 10 and 20 are rows 4, 11 and 21; the silent loader is
        // 127.0.0.30.
        faults[3] = LoaderFault::Nak;
        faults[10] = LoaderFault::Backward;
        faults[20] = LoaderFault::Silent;
        Loaders loaders;
        QVERIFY(loaders.start(10, faults));
        const QByteArray file = randomBytes(1024 * 1024);
        auto w = window();
        w->Timing.udpPort = loaders.port;
        w->show();
        startRun(*w, 10, TFrmBurnway::kRows, writeFirmware(file));
        // Shows that the run outlasts the click, so that idle() in the next step means it has
        // ended and not that it never began.
        QVERIFY(!idle(*w));
        QTRY_VERIFY_WITH_TIMEOUT(idle(*w), 60000);
        for (int i = 1; i <= TFrmBurnway::kRows; ++i) {
            const FirmwareLoader &l = *loaders.all[std::size_t(i - 1)];
            const bool silent = i == 21;
            QCOMPARE(row<QLabel>(*w, "lblStatus", i)->text(),
                     silent ? nettools::burn::Failed : nettools::burn::Succeeded);
            // A failed row's bar stands at 0, not at the point it reached.
            QCOMPARE(row<QProgressBar>(*w, "pbIP", i)->value(), silent ? 0 : 100);
            if (!silent)
                QVERIFY2(QByteArray(reinterpret_cast<const char *>(l.received().data()),
                                    qsizetype(l.received().size()))
                                 == file,
                         qPrintable(QString::number(i)));
        }
        // Five tries of block 0 (each try may send it more than once), nothing past it.
        QVERIFY(loaders.all[20]->datagrams() >= 5);
        // The file has 1024 blocks and each is refused once, so each arrives at least twice: 2048
        // datagrams or more.
        QVERIFY(loaders.all[3]->datagrams() >= 2 * 1024);
        // Being moved back makes the sender repeat blocks, so the loader sees more datagrams than
        // the file has blocks.
        QVERIFY(loaders.all[10]->datagrams() > 1024);
        QCOMPARE(w->RunningWorkers(), 0);
    }

    // A file that cannot be read to its end, or that shrinks while it is sent, fails its row:
    // only a file sent to the end it had is a success.
    void unreadableFile_data()
    {
        QTest::addColumn<int>("failAt"); // offset from which reads fail; -1: the open fails
        QTest::newRow("read error mid-file") << 5 * 1024;
        QTest::newRow("read error at the last block") << 63 * 1024;
        QTest::newRow("cannot be opened") << -1;
    }

    void unreadableFile()
    {
        QFETCH(int, failAt);
        Loaders loaders;
        QVERIFY(loaders.start(60, { LoaderFault::None, LoaderFault::None }));
        auto w = window();
        w->Timing.udpPort = loaders.port;
        // The real file is opened first and only its read function is wrapped, so blocks before
        // failAt carry true data.
        w->OpenFile = [failAt](const QString &path) {
            nettools::burn::FirmwareFile f = nettools::burn::OpenFirmwareFile(path);
            // An empty FirmwareFile stands for a file that could not be opened.
            if (failAt < 0)
                return nettools::burn::FirmwareFile();
            // The original reader is copied before f.read is replaced; calling f.read from inside
            // the wrapper would make it call itself.
            auto inner = f.read;
            f.read = [inner, failAt](std::uint64_t offset, std::span<std::uint8_t> into) {
                return offset >= std::uint64_t(failAt) ? std::int64_t(-1) : inner(offset, into);
            };
            return f;
        };
        w->show();
        startRun(*w, 60, 2, writeFirmware(randomBytes(64 * 1024)));
        QTRY_VERIFY_WITH_TIMEOUT(idle(*w), 20000);
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(row<QLabel>(*w, "lblStatus", i)->text(), nettools::burn::Failed);
            QCOMPARE(row<QProgressBar>(*w, "pbIP", i)->value(), 0);
            const std::size_t got = loaders.all[std::size_t(i - 1)]->received().size();
            // Blocks below failAt still arrive. With failAt = 5 * 1024 these are blocks 0 to 4,
            // 5120 bytes; if the open fails, nothing is sent.
            QCOMPARE(got, failAt < 0 ? std::size_t(0) : std::size_t(failAt));
        }
    }

    void shrinkingFile()
    {
        Loaders loaders;
        QVERIFY(loaders.start(70, { LoaderFault::None }));
        auto w = window();
        w->Timing.udpPort = loaders.port;
        // 48 MB is 49152 blocks, long enough for the file to be cut while it is still being sent.
        const QString path = writeFirmware(randomBytes(48 * 1024 * 1024));
        w->show();
        startRun(*w, 70, 1, path);
        // Waiting for the row to be under way makes the cut fall inside the run and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(
                row<QLabel>(*w, "lblStatus", 1)->text() == nettools::burn::Updating, 10000);
        // Cut to a whole number of blocks: the read past the new end finds nothing at all, as
        // if the file ended there.
        QVERIFY(QFile::resize(path, 24 * 1024 * 1024));
        QTRY_VERIFY_WITH_TIMEOUT(idle(*w), 30000);
        QCOMPARE(row<QLabel>(*w, "lblStatus", 1)->text(), nettools::burn::Failed);
        QCOMPARE(row<QProgressBar>(*w, "pbIP", 1)->value(), 0);
        // How far the sender had come at the cut varies from run to run, so only an upper limit
        // can be checked.
        QVERIFY(loaders.all[0]->received().size() < 48u * 1024 * 1024);
    }

    // A stop ends every row before its next block or try: none reports success.
    void stopEndsEveryRow()
    {
        QVector<LoaderFault> faults(6, LoaderFault::None);
        faults[5] = LoaderFault::Silent;
        Loaders loaders;
        QVERIFY(loaders.start(110, faults));
        auto w = window();
        w->Timing.udpPort = loaders.port;
        // The silent row, number 6, must still be waiting for an answer when the stop comes.
        w->Timing.tryMs = 2000;
        w->show();
        startRun(*w, 110, 6, writeFirmware(randomBytes(48 * 1024 * 1024)));
        QTRY_VERIFY_WITH_TIMEOUT(
                row<QLabel>(*w, "lblStatus", 1)->text() == nettools::burn::Updating, 10000);
        w->btnStop->click();
        // A second request straight after the click still returns true.
        QVERIFY(w->StopUpload());
        QTRY_VERIFY_WITH_TIMEOUT(idle(*w), 10000);
        QCOMPARE(w->RunningWorkers(), 0);
        for (int i = 1; i <= 6; ++i) {
            // Rows may have been stopped at different points, even before their first block, so
            // the test rules out success and leaves the exact status open.
            QVERIFY(row<QLabel>(*w, "lblStatus", i)->text() != nettools::burn::Succeeded);
            QVERIFY(row<QProgressBar>(*w, "pbIP", i)->value() < 100);
            QVERIFY(loaders.all[std::size_t(i - 1)]->received().size() < 48u * 1024 * 1024);
        }
    }

    // Closing mid-run does not wait for the workers: they run to their end behind the closed
    // window, which shows their rows when opened again. Destroying the window mid-run stops
    // them without waiting; each deletes itself when it has ended.
    void closeWhileRunning()
    {
        QVector<LoaderFault> faults(8, LoaderFault::None);
        faults[7] = LoaderFault::Silent;
        Loaders loaders;
        QVERIFY(loaders.start(130, faults));
        auto w = window();
        w->Timing.udpPort = loaders.port;
        // With long tries the silent row outlasts the others and is still running when the window
        // is opened again.
        w->Timing.tryMs = 2000;
        w->show();
        const QByteArray file = randomBytes(2 * 1024 * 1024);
        startRun(*w, 130, 8, writeFirmware(file));
        QTRY_VERIFY_WITH_TIMEOUT(
                row<QLabel>(*w, "lblStatus", 1)->text() == nettools::burn::Updating, 10000);
        QElapsedTimer t;
        t.start();
        QVERIFY(w->close());
        // The limit is far below one try of 2000 ms, so a close that waited for the silent worker
        // would exceed it.
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!w->isVisible());
        QVERIFY(w->RunningWorkers() > 0);
        // The labels of the hidden window go on being updated, which is why its rows are right
        // when it is shown again.
        QTRY_COMPARE_WITH_TIMEOUT(row<QLabel>(*w, "lblStatus", 1)->text(),
                                  nettools::burn::Succeeded, 20000);
        QCOMPARE(loaders.all[0]->received().size(), std::size_t(file.size()));
        w->show();
        QVERIFY(!idle(*w)); // the silent scale's row still runs
        // A QPointer turns null when its object is deleted, so the workers can be watched after
        // the window has gone without touching freed memory.
        QVector<QPointer<TBurnwayThread>> workers;
        for (TBurnwayThread *worker : w->Workers())
            workers << worker;
        QVERIFY(w->RunningWorkers() > 0);
        t.restart();
        w.reset();
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        // Five tries of 2000 ms would take 10 seconds, so ending within 5 means the worker was
        // stopped and did not just run out of tries. The wait also keeps the event loop turning,
        // which deferred deletion needs.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(workers.begin(), workers.end(),
                                             [](const auto &p) { return p.isNull(); }),
                                 5000);
    }

    // WiFi mode waits before the first block; a window that goes during that wait does not
    // wait it out, and the worker ends without sending.
    void closeDuringWifiWait()
    {
        Loaders loaders;
        QVERIFY(loaders.start(150, { LoaderFault::None }));
        auto w = window();
        w->Timing.udpPort = loaders.port;
        // One minute is far beyond the limits of 500 and 2000 ms below, so the test passes only if
        // the wait is cut short.
        w->Timing.wifiWaitMs = 60000;
        w->show();
        // Ticked after show, because show sets the box from config.ini, and before the run starts.
        w->chkWifiMode->setChecked(true);
        startRun(*w, 150, 1, writeFirmware(randomBytes(4096)));
        // Gives the worker time to get going; without WiFi mode its four blocks could have been
        // sent by now.
        QTest::qWait(300);
        QCOMPARE(loaders.all[0]->datagrams(), 0);
        // value(0) gives null for an empty list, so a missing worker fails the next check instead
        // of crashing the test.
        QPointer<TBurnwayThread> worker = w->Workers().value(0);
        QVERIFY(worker);
        QElapsedTimer t;
        t.start();
        w.reset();
        QVERIFY(t.elapsed() < 500);
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 2000);
        // Checked again once the worker is gone, since a stop during the wait must not let the
        // first block out.
        QCOMPARE(loaders.all[0]->datagrams(), 0);
    }
};

// Creates a QApplication, which the widgets need, and runs the slots in the order they are
// declared.
QTEST_MAIN(tst_FrmBurnway)
#include "tst_frmburnway.moc"
