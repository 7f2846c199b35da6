// The received-line fuzz target run over a fixed corpus, so that the sanitizer build checks it
// without libFuzzer: each input must pass the target's own checks (it aborts otherwise).
#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

#include <cstddef>
#include <cstdint>

// Declared by hand with C linkage, as libFuzzer's entry point has it; with C++ linkage the mangled
// name would not link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size);

class tst_ReceivedCorpus : public QObject
{
    Q_OBJECT

private slots:
    // The hand-written rows come first, then 20 generated ones. Each row is one whole input, which
    // may hold several lines.
    void corpus_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("CR LF lines") << QByteArray("1,100\r\n2,250\r\n");
        QTest::newRow("LF only") << QByteArray("1,100\n2,250\n");
        QTest::newRow("CR only") << QByteArray("1,100\r2,250\r");
        QTest::newRow("no line end") << QByteArray("7,abc");
        QTest::newRow("lone CR at the end") << QByteArray("7,abc\r");
        QTest::newRow("invalid GBK") << QByteArray("1,\x81\r\n2,\xff\xfe\r\n");
        QTest::newRow("GBK text") << QByteArray("1,\xd6\xd0\xce\xc4\r\n");
        // The explicit 7 is needed: without it the constructor would stop at the NUL and the row
        // would be just "1,a".
        QTest::newRow("NUL bytes") << QByteArray("1,a\0b\r\n", 7);
        // 1021 bytes and CR LF make 1023; the next row is one byte longer, so the two sit on
        // either side of a 1023-byte line limit.
        QTest::newRow("line of 1023 bytes") << QByteArray(1021, 'x') + "\r\n";
        QTest::newRow("line of 1024 bytes") << QByteArray(1022, 'x') + "\r\n";
        QTest::newRow("long line, no end") << QByteArray(5000, ',');
        QTest::newRow("escapes") << QByteArray("1,[<br>][<2C>]'[<br\r\n");
        QTest::newRow("only line ends") << QByteArray("\r\n\n\r\r\n");
        QRandomGenerator random(20261217); // the same bytes every run
        for (int i = 0; i < 20; ++i) {
            // The upper bound is exclusive, so a length is 1 to 2999 bytes.
            QByteArray bytes(int(random.bounded(1, 3000)), '\0');
            for (char &c : bytes)
                c = char(random.bounded(256));
            QTest::newRow(qPrintable(QString("random %1").arg(i))) << bytes;
        }
    }
    void corpus()
    {
        QFETCH(QByteArray, bytes);
        // The size goes separately from the pointer, so a NUL inside the input does not end it.
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                        std::size_t(bytes.size())),
                 0);
    }
};

QTEST_APPLESS_MAIN(tst_ReceivedCorpus)
#include "tst_receivedcorpus.moc"
