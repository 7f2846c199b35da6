// The key table and the typing of a text: which keys each byte presses, Caps Lock, NUL and the
// bytes without a key.
#include "tools/tests/RecordingKeySink.h"

#include <QSet>
#include <QTest>

using namespace tools::wedgeline;

namespace {
void type(const QByteArray &text, KeySink &sink)
{
    TypeText({ reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size()) },
             sink);
}
} // namespace

class tst_TypeText : public QObject
{
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("events");
        QTest::newRow("letters, keypad digit and point, return")
                << QByteArray("Ab1.\r")
                << "Shift_L+ a+ a- Shift_L- b+ b- KP_1+ KP_1- KP_Decimal+ KP_Decimal- Return+ "
                   "Return-";
        QTest::newRow("signs always from the keypad")
                << QByteArray("+-./")
                << "KP_Add+ KP_Add- KP_Subtract+ KP_Subtract- KP_Decimal+ KP_Decimal- "
                   "KP_Divide+ KP_Divide-";
        QTest::newRow("shifted digits and punctuation")
                << QByteArray(")(:\"~")
                << "Shift_L+ 0+ 0- Shift_L- Shift_L+ 9+ 9- Shift_L- Shift_L+ semicolon+ "
                   "semicolon- Shift_L- Shift_L+ apostrophe+ apostrophe- Shift_L- Shift_L+ grave+ "
                   "grave- Shift_L-";
        QTest::newRow("plain punctuation, space, escape, backspace")
                << QByteArray(";=,`[\\]' \x1B\x08")
                << "semicolon+ semicolon- equal+ equal- comma+ comma- grave+ grave- bracketleft+ "
                   "bracketleft- backslash+ backslash- bracketright+ bracketright- apostrophe+ "
                   "apostrophe- space+ space- Escape+ Escape- BackSpace+ BackSpace-";
        QTest::newRow("line feed typed, tab skipped")
                << QByteArray("\t\n") << "Linefeed+ Linefeed-";
        QTest::newRow("multi-byte text skipped") << QByteArray("\xC4\xE3\xBA\xC3z") << "z+ z-";
        QTest::newRow("typing stops at NUL") << QByteArray("a\0b", 3) << "a+ a-";
    }
    void keys()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, events);
        RecordingKeySink sink;
        type(text, sink);
        QCOMPARE(sink.events.join(u' '), events);
    }

    // Caps Lock goes off once, before the first key; the case then comes from Shift alone.
    void capsLockSwitchedOff()
    {
        RecordingKeySink sink;
        sink.capsLock = true;
        type("aB", sink);
        QCOMPARE(sink.events.join(u' '),
                 QStringLiteral("Caps_Lock+ Caps_Lock- a+ a- Shift_L+ b+ b- Shift_L-"));
        sink.clear();
        type("aB", sink);
        QCOMPARE(sink.events.first(), QStringLiteral("a+"));
    }

    // A full text has no NUL after it: exactly its bytes are typed.
    void fullTextByLength()
    {
        const QByteArray full(256, 'q');
        QByteArray padded = full + QByteArray("zzzz");
        RecordingKeySink sink;
        TypeText({ reinterpret_cast<const std::uint8_t *>(padded.constData()), 256 }, sink);
        QCOMPARE(sink.typed, full);
    }

    // Every key the table presses exists on the keyboard map, and the first entry of a byte wins.
    void tableKeys()
    {
        QSet<std::uint8_t> chars;
        for (const KeyEntry &e : KeyTable()) {
            chars.insert(e.ch);
            QVERIFY2(KeysymForVk(std::uint8_t(e.code % 1000)) != 0,
                     qPrintable(QString::number(e.code)));
        }
        QCOMPARE(KeyTable().size(), std::size_t(103));
        QCOMPARE(chars.size(), 99);
        QCOMPARE(CharToKeyCode('+'), std::uint16_t(VK_ADD));
        QCOMPARE(CharToKeyCode('/'), std::uint16_t(VK_DIVIDE));
        QCOMPARE(CharToKeyCode('\t'), std::uint16_t(0));
    }
};

QTEST_APPLESS_MAIN(tst_TypeText)
#include "tst_typetext.moc"
