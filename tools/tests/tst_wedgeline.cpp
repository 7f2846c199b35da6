// Wedgeline's window with a recording key sink: texts cut from a pseudo-terminal line and
// typed or dropped, an endless stream bounded in memory and said once, the warnings of a missing
// device or display, the autostart entry and the device setting.
#include "core/base/ShowMsg.h"
#include "servers/shell/Autostart.h"
#include "tests/support/LoadWatch.h"
#include "tools/tests/PtyPair.h"
#include "tools/tests/RecordingKeySink.h"
#include "tools/wedgeline/Unit_frmmain.h"
#include "tools/wedgeline/WedgeSettings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Pieces = std::vector<PtyPair::Piece>;
Q_DECLARE_METATYPE(Pieces)

namespace {

// Counts key presses and keeps nothing: a long stream must not grow the test's own memory.
class CountingKeySink : public tools::wedgeline::KeySink
{
public:
    qint64 presses = 0;
    bool capsLockOn() override { return false; }
    void keyEvent(std::uint8_t, bool down) override { presses += down ? 1 : 0; }
};

} // namespace

class tst_Wedgeline : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        msg::setSink([this](const QString &text, const QString &, int) {
            m_messages << text;
            return int(msg::IDOK);
        });
    }
    void init() { m_messages.clear(); }

    void texts_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QList<QByteArray>>("texts"); // texts typed, in order
        QTest::addColumn<QByteArray>("keys"); // the characters their keys stand for

        QTest::newRow("seven bytes and CR typed")
                << Pieces{ { 0, "1234567\r" } } << QList<QByteArray>{ "1234567\r" }
                << QByteArray("1234567\r");
        QTest::newRow("six bytes and CR dropped")
                << Pieces{ { 0, "123456\r" } } << QList<QByteArray>{} << QByteArray();
        QTest::newRow("pieces 5 ms apart join")
                << Pieces{ { 0, "12.3" }, { 5, "4kg" }, { 5, "\r\n" } }
                << QList<QByteArray>{ "12.34kg\r\n" } << QByteArray("12.34kg\r\n");
        QTest::newRow("a gap of 80 ms splits, the short piece is dropped")
                << Pieces{ { 0, "ABCDEFGH" }, { 80, "ijk\r" } } << QList<QByteArray>{ "ABCDEFGH" }
                << QByteArray("ABCDEFGH");
        QTest::newRow("two lines in one burst typed together")
                << Pieces{ { 0, "line one\r\nline two\r\n" } }
                << QList<QByteArray>{ "line one\r\nline two\r\n" }
                << QByteArray("line one\r\nline two\r\n");
        const QByteArray long300 =
                QByteArray(100, 'a') + QByteArray(100, 'b') + QByteArray(100, 'c');
        QTest::newRow("300 bytes without a break give 256 and 44")
                << Pieces{ { 0, long300 } }
                << QList<QByteArray>{ long300.left(256), long300.mid(256) } << long300;
        QTest::newRow("typing stops at NUL")
                << Pieces{ { 0, QByteArray("ab\0cdefgh\r", 10) } }
                << QList<QByteArray>{ QByteArray("ab\0cdefgh\r", 10) } << QByteArray("ab");
        QTest::newRow("bytes 0x80 and above skipped")
                << Pieces{ { 0, "\xBE\xBB\xD6\xD8 1.25kg\r" } }
                << QList<QByteArray>{ "\xBE\xBB\xD6\xD8 1.25kg\r" } << QByteArray(" 1.25kg\r");
    }
    void texts()
    {
        QFETCH(Pieces, pieces);
        QFETCH(QList<QByteArray>, texts);
        QFETCH(QByteArray, keys);

        PtyPair pty;
        QVERIFY(pty.isValid());
        RecordingKeySink sink;
        tools::wedgeline::TFrmMain form(pty.slaveName(), &sink);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        form.TimerTimer();
        QVERIFY(form.reading());
        QSignalSpy typed(&form, &tools::wedgeline::TFrmMain::textTyped);

        pty.send(pieces);
        QTRY_VERIFY(pty.sent());
        // Every text has ended 20 ms after its last byte; what is still missing after that is
        // owed to a busy machine, so wait for it, then make sure nothing more comes.
        QTRY_COMPARE_WITH_TIMEOUT(typed.size(), texts.size(), 5000);
        QTest::qWait(150);
        QList<QByteArray> got;
        for (const QList<QVariant> &args : typed)
            got << args.at(0).toByteArray();
        QCOMPARE(got, texts);
        QCOMPARE(sink.typed, keys);
    }

    // A device that streams without pause, faster than anything can be typed: what waits stays
    // bounded, the excess is dropped and said once, texts go on being typed and the window
    // answers.
    void endlessStream()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        CountingKeySink sink;
        tools::wedgeline::TFrmMain form(pty.slaveName(), &sink);
        QVERIFY(m_messages.isEmpty());
        form.TimerTimer();
        QSignalSpy typed(&form, &tools::wedgeline::TFrmMain::textTyped);
        testload::LoadWatch watch;
        std::atomic<bool> stop{ false };
        std::atomic<qint64> written{ 0 };
        pty.stream(QByteArray(4096, 'A'), stop, written);
        watch.run(8000);
        stop = true;
        QTRY_VERIFY(pty.sent());
        qInfo("stream: %lld bytes written, %lld texts typed, resident %lld -> %lld kB, longest "
              "pause %lld ms",
              written.load(), qint64(typed.size()), watch.before / 1024, watch.peak / 1024,
              watch.worstGap);
        QVERIFY(written.load() > 1024 * 1024);
        watch.checkSteady();
        QVERIFY(typed.size() > 10);
        QCOMPARE(typed.last().at(0).toByteArray(), QByteArray(256, 'A'));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(),
                 QStringLiteral("秤发送数据过快，来不及键入的数据已丢弃！"));
        QVERIFY(m_messages.isEmpty()); // no box for it
    }

    void missingDevice()
    {
        RecordingKeySink sink;
        tools::wedgeline::TFrmMain form(QStringLiteral("/dev/kv-no-such-port"), &sink);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().startsWith(QStringLiteral("AI秤通讯端口初始化异常！")));
        QVERIFY(m_messages.first().contains(QStringLiteral("/dev/kv-no-such-port")));
        QVERIFY(form.findChild<QTimer *>(QStringLiteral("Timer"))->isActive() == false);
        QVERIFY(!form.reading());
    }

    // Without a display the port stays closed: another program may take it.
    void noDisplay()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        tools::wedgeline::TFrmMain form(pty.slaveName(), nullptr);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("X")));
        QVERIFY(!form.findChild<QTimer *>(QStringLiteral("Timer"))->isActive());
        ComAccess other;
        QVERIFY(other.OpenPort(pty.slaveName(), 9600, QSerialPort::NoParity, QSerialPort::OneStop,
                               QSerialPort::Data8));
    }

    // A port held by a first copy cannot be opened by another reader.
    void portHeld()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        ComAccess first;
        QVERIFY(first.OpenPort(pty.slaveName(), 9600, QSerialPort::NoParity, QSerialPort::OneStop,
                               QSerialPort::Data8));
        RecordingKeySink sink;
        tools::wedgeline::TFrmMain form(pty.slaveName(), &sink);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!form.findChild<QTimer *>(QStringLiteral("Timer"))->isActive());
    }

    void autostartEntry()
    {
        RecordingKeySink sink;
        tools::wedgeline::TFrmMain form(QStringLiteral("/dev/kv-no-such-port"), &sink);
        form.setProgramPath(QStringLiteral("/opt/korvane/Wedgeline"));
        auto *chk = form.findChild<QCheckBox *>(QStringLiteral("chkAutoStart"));
        QVERIFY(!chk->isChecked());
        chk->click();
        const servers::shell::Autostart entry(QStringLiteral("Korvane_AI_KEYBOARD"));
        QCOMPARE(entry.registeredProgram(), QStringLiteral("/opt/korvane/Wedgeline"));
        chk->click();
        QVERIFY(!QFile::exists(entry.entryPath()));
        QCOMPARE(m_messages.size(), 1); // the port's warning only
    }

    void serialPortSetting()
    {
        const QString ini = m_dir.filePath(QStringLiteral("config.ini"));
        QCOMPARE(tools::wedgeline::ReadSerialPort(ini), QStringLiteral("/dev/ttyS3"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Wedgeline]\r\nSerialPort=/dev/ttyS3\r\n"));
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DB]\r\nDBPort=54320\r\n[Wedgeline]\r\nSerialPort=/dev/ttyUSB0\r\n");
        f.close();
        QCOMPARE(tools::wedgeline::ReadSerialPort(ini), QStringLiteral("/dev/ttyUSB0"));
    }
};

QTEST_MAIN(tst_Wedgeline)
#include "tst_wedgeline.moc"
