/*
 * Checks the services of TDM that need no database: code page conversion, waiting with the event
 * loop running, ARP lookup, ping, spreadsheet cells, work files and token splitting. Conversion
 * and tokens are static calls; the other tests construct a TDM without calling DataModuleCreate.
 * They share one temporary folder, so a test that looks for leftovers there also sees what earlier
 * tests left.
 */
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_DmServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // In these rows code page 0 gives two bytes for a Chinese character, as 936 does, while 65001
    // gives three. The same row is used in both directions, so text and bytes must match exactly.
    void codePages_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::newRow("ascii") << "PLU 12" << QByteArray("PLU 12") << 0;
        QTest::newRow("chinese, two bytes each")
                << QString::fromUtf8("苹果") << QByteArray("\xC6\xBB\xB9\xFB") << 0;
        QTest::newRow("code page 936") << QString::fromUtf8("秤") << QByteArray("\xB3\xD3") << 936;
        QTest::newRow("utf-8") << QString::fromUtf8("秤") << QByteArray("\xE7\xA7\xA4") << 65001;
        QTest::newRow("empty") << QString() << QByteArray() << 0;
    }
    void codePages()
    {
        QFETCH(QString, wide);
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        const QByteArray out = TDM::WideToCodePage(wide, codePage);
        QCOMPARE(out, bytes);
        QCOMPARE(out.size(), bytes.size()); // no terminator counted
        QCOMPARE(TDM::CodePageToWide(bytes, codePage), wide);
        // The byte string ends at its terminator.
        QCOMPARE(TDM::CodePageToWide(bytes + QByteArray("\0tail", 5), codePage), wide);
    }

    void waitPumping()
    {
        TDM dm(m_dir.path());
        bool fired = false;
        // A zero timer fires when the event loop runs, so the flag tells pumping from plain
        // sleeping.
        QTimer::singleShot(0, this, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        dm.WaitPumping(0);
        QVERIFY(t.elapsed() >= 50); // a wait of 0 ms still sleeps once
        QVERIFY(fired); // and lets the messages through
        t.restart();
        dm.WaitPumping(120);
        QVERIFY(t.elapsed() >= 120);
    }

    void keepAliveHeldWhilePumping()
    {
        TDM dm(m_dir.path());
        QVERIFY(!dm.KeepAliveHeld());
        bool heldInside = false;
        // Runs inside WaitPumping's event loop, which is where the hold can be observed; before
        // and after the call it must be off.
        QTimer::singleShot(0, this, [&] { heldInside = dm.KeepAliveHeld(); });
        dm.WaitPumping(0);
        QVERIFY(heldInside);
        QVERIFY(!dm.KeepAliveHeld());
        {
            // Holds may overlap. They end in reverse order of construction, and once both are gone
            // nothing may stay held.
            TDM::KeepAliveHold outer(dm);
            TDM::KeepAliveHold inner(dm);
            QVERIFY(dm.KeepAliveHeld());
        }
        QVERIFY(!dm.KeepAliveHeld());
    }

    void macByArp()
    {
        TDM dm(m_dir.path());
        const QString table = m_dir.filePath("arp");
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "192.168.1.10     0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n");
        f.close();
        dm.SetArpTablePath(table);
        // Six pairs of digits and five separators make 17 characters, and the terminator makes 18.
        char out[18] = {};
        // This address is the beginning of the one in the table, so a prefix match would return
        // another machine's MAC. A miss leaves the zeroed buffer as it was.
        QVERIFY(!dm.GetMacByArp("192.168.1.1", out));
        QCOMPARE(QByteArray(out, 18), QByteArray(18, '\0'));
        QVERIFY(dm.GetMacByArp("192.168.1.10", out));
        // The table's colons come back as dashes.
        QCOMPARE(QByteArray(out), QByteArray("00-1a-2b-3c-4d-5e"));
        QCOMPARE(out[17], '\0');
        const QStringList left = QDir(m_dir.path()).entryList({ "*.txt" });
        QVERIFY(left.isEmpty()); // no work files behind
    }

    void pingHost()
    {
        TDM dm(m_dir.path());
        QStringList asked;
        // Takes the place of the real echo and records the address it is handed, which shows what
        // PingHost has resolved before asking.
        TDM::SetPinger([&](const QString &a) {
            asked << a;
            return a == "127.0.0.1" ? 0 : -1;
        });
        if (!dm.InitIcmp())
            QSKIP("no ICMP socket allowed here");
        QCOMPARE(dm.PingHost("127.0.0.1"), 0);
        QCOMPARE(dm.PingHost("localhost"), 0); // resolved first
        QCOMPARE(dm.PingHost("10.255.255.1"), -1);
        QElapsedTimer t;
        t.start();
        QCOMPARE(dm.PingHost("no-such-host.invalid"), -1);
        // Four calls but three entries: the name that cannot be resolved gives -1 without reaching
        // the pinger, and localhost arrives as a numeric address.
        QCOMPARE(asked, QStringList({ "127.0.0.1", "127.0.0.1", "10.255.255.1" }));
        // The real echo: the loopback answers.
        TDM::SetPinger(nullptr);
        QCOMPARE(dm.PingHost("127.0.0.1"), 0);
    }

    void sheets()
    {
        TDM dm(m_dir.path());
        QVERIFY(dm.LoadSheetLibrary(QString()));
        QVERIFY(dm.OpenSheet(QByteArray(SUITE_SOURCE_DIR "/core/tests/data/cells.xls")));
        // Cell text is returned as code page bytes, not UTF-8, so the expected value is converted
        // the same way.
        QCOMPARE(dm.ReadSheetCell(0, 0), TDM::WideToCodePage(QString::fromUtf8("商品"), 0));
        QCOMPARE(dm.ReadSheetCell(0, 1), QByteArray("12"));
        QCOMPARE(dm.ReadSheetCell(3, 3), QByteArray());
        QCOMPARE(dm.CloseSheet(), 0);
        // The cell that read "12" before is empty after closing: no value of the old sheet is
        // kept.
        QCOMPARE(dm.ReadSheetCell(0, 1), QByteArray());
        // A source file is no spreadsheet, so opening fails and leaves an error text to show.
        QVERIFY(!dm.OpenSheet(QByteArray(SUITE_SOURCE_DIR "/core/tests/tst_dmservices.cpp")));
        QVERIFY(!dm.SheetError().isEmpty());
    }

    // Work files in tmp/: a send's data file is made at once under a name no other caller
    // gets; an import's converted text is named kv_ and the local time to the millisecond, a
    // name no file holds. Every one of them is gone once its command ends, on every way out.
    void workFiles()
    {
        TDM dm(m_dir.path() + '/');
        const QString tmp = QDir(m_dir.filePath("tmp")).absolutePath();
        QStringList names;
        {
            // Deletes the files added to it when it goes out of scope. The inner block therefore
            // checks that the files exist, and the loop after it that they are gone.
            WorkFiles remove{};
            for (int i = 0; i < 3; ++i) {
                const QString bin = dm.NewWorkFile(".bin");
                QCOMPARE(QFileInfo(bin).absolutePath(), tmp);
                QVERIFY2(QRegularExpression("^\\d+\\.bin$")
                                 .match(QFileInfo(bin).fileName())
                                 .hasMatch(),
                         qPrintable(bin));
                QVERIFY(QFile::exists(bin));
                QVERIFY(!names.contains(bin));
                names << bin;
                remove.add(bin);
            }
            // Year, month, day, hour, minute, second and milliseconds take 4+2+2+2+2+2+3 = 17
            // digits. Unlike the .bin name, this one is just reserved by being free: the caller
            // creates the file.
            const QString txt = dm.NewWorkFile(".txt", TDM::WorkName::ImportStamp);
            QVERIFY2(QRegularExpression("^kv_\\d{17}\\.txt$")
                             .match(QFileInfo(txt).fileName())
                             .hasMatch(),
                     qPrintable(txt));
            QVERIFY(!QFile::exists(txt));
            QVERIFY(writeAll(txt));
            // The first name is now taken on disk, so a second request must differ even within the
            // same millisecond.
            const QString next = dm.NewWorkFile(".txt", TDM::WorkName::ImportStamp);
            QVERIFY(next != txt && !QFile::exists(next));
            const QString et = txt.chopped(4) + ".Et";
            QVERIFY(writeAll(et));
            remove.add(txt);
            remove.add(et);
            remove.add(QString()); // a file never named is no matter
            names << txt << et;
            for (const QString &f : std::as_const(names))
                QVERIFY(QFile::exists(f));
        }
        for (const QString &f : std::as_const(names))
            QVERIFY2(!QFile::exists(f), qPrintable(f));

        // An early way out of a command removes its files all the same.
        QString early;
        // The .bin file exists as soon as it is named, so the failing way out has a file to remove
        // too. On the other way the write finishes before the guard is destroyed.
        const auto command = [&](bool fail) {
            const QString file = dm.NewWorkFile(".bin");
            const WorkFiles remove{ file };
            early = file;
            if (fail)
                return false;
            return writeAll(file);
        };
        for (bool fail : { true, false }) {
            command(fail);
            QVERIFY(!early.isEmpty() && !QFile::exists(early));
        }
        QVERIFY(QDir(tmp).isEmpty());
    }

    void tokens()
    {
        // Tokens are counted from 1, and a separator may be longer than one character.
        QCOMPARE(TDM::GetToken("1||2||3", "||", 2), QString("2"));
        QCOMPARE(TDM::GetCommaToken("", 1), QString());
        // The empty token between the commas counts: a, nothing, b, so b is the third.
        QCOMPARE(TDM::GetCommaToken("a,,b", 3), QString("b"));
    }

private:
    static bool writeAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_DmServices)
#include "tst_dmservices.moc"
