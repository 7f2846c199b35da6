/*
 * Calls SendToScales with lambdas in place of the transfer, the stop query and the log, so neither
 * a scale nor a network is needed. Each row of send_data scripts what three scales answer, and
 * send() compares the summary, the stopped flag and the log lines that come back. noIndex covers a
 * call with an empty index name and empty callbacks.
 */
#include "layouts/data/ScaleSend.h"

#include <QTest>

using Results = QList<int>;

class tst_ScaleSend : public QObject
{
    Q_OBJECT

private slots:
    // Three scales, each answering with the given count; stopAfter: the stop is requested
    // while that scale (1-based) is served, 0 never.
    void send_data()
    {
        // Names and types here must match the QFETCH lines in send().
        QTest::addColumn<Results>("results");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("log");
        const QString a = "127.0.0.2", b = "127.0.0.3", c = "127.0.0.4";
        // The announcement counts the 3 pictures alone, while the results count the index too: 3 +
        // 1 = 4 means complete.
        const QString announce = "准备下发 3 张图片至：";
        QTest::newRow("all served")
                << Results{ 4, 4, 4 } << 0
                << "秤[127.0.0.2]图片下发成功\n秤[127.0.0.3]图片下发成功\n"
                   "秤[127.0.0.4]图片下发成功"
                << QStringList{ announce + a,   "图片下发成功", announce + b,
                                "图片下发成功", announce + c,   "图片下发成功" };
        // A failed scale does not end the run: the third is still announced and served.
        QTest::newRow("second unreachable")
                << Results{ 4, -1, 4 } << 0
                << "秤[127.0.0.2]图片下发成功\n秤[127.0.0.3]图片下发失败[Err:-1]\n"
                   "秤[127.0.0.4]图片下发成功"
                << QStringList{ announce + a,           "图片下发成功", announce + b,
                                "图片下发失败[Err:-1]", announce + c,   "图片下发成功" };
        // A count of 0 is reported as an error just like a negative one.
        QTest::newRow("nothing handled")
                << Results{ 0, 4, 4 } << 0
                << "秤[127.0.0.2]图片下发失败[Err:0]\n"
                   "秤[127.0.0.3]图片下发成功\n秤[127.0.0.4]图片下发成功"
                << QStringList{ announce + a,   "图片下发失败[Err:0]", announce + b,
                                "图片下发成功", announce + c,          "图片下发成功" };
        // With 2 of 4 files handled the log gives the fraction, the other scales are not
        // announced, and the summary is the abort text alone.
        QTest::newRow("stopped during the first")
                << Results{ 2, 4, 4 } << 1 << "图片下发已被人为中止！"
                << QStringList{ announce + a, "图片下发失败[2/4]" };
        // A stop during the last scale still counts as stopped, although every scale logged
        // success.
        QTest::newRow("stopped during the last")
                << Results{ 4, 4, 4 } << 3 << "图片下发已被人为中止！"
                << QStringList{ announce + a,   "图片下发成功", announce + b,
                                "图片下发成功", announce + c,   "图片下发成功" };
    }
    void send()
    {
        QFETCH(Results, results);
        QFETCH(int, stopAfter);
        QFETCH(QString, summary);
        QFETCH(QStringList, log);
        const QStringList pictures{ "1.jpg", "2.JPG", "g_1.bmp" };
        QStringList lines;
        QStringList served;
        bool stop = false;
        const auto report = layouts::data::SendToScales(
                { "127.0.0.2", "127.0.0.3", "127.0.0.4" }, pictures, "pic.lst",
                [&](const QString &address, const QStringList &files) {
                    // The index travels last, after every picture.
                    if (files != pictures + QStringList{ "pic.lst" })
                        return -99;
                    // The address is appended first, so the size is the 1-based number of the
                    // scale being served: it indexes results at size - 1 and can never equal a
                    // stopAfter of 0.
                    served << address;
                    stop = served.size() == stopAfter;
                    return results[served.size() - 1];
                },
                [&] { return stop; }, [&](const QString &line) { lines << line; });
        QCOMPARE(report.summary, summary);
        QCOMPARE(report.stopped, stopAfter > 0);
        // Comparing the whole list also proves that no scale after a stop was announced.
        QCOMPARE(lines, log);
    }

    void noIndex()
    {
        // With no index name the picture travels alone, so a count of 1 is already full success.
        QStringList sent;
        const auto report =
                layouts::data::SendToScales({ "10.0.0.1" }, { "a.jpg" }, QString(),
                                            [&](const QString &, const QStringList &files) {
                                                sent = files;
                                                return 1;
                                            },
                                            {}, {});
        QCOMPARE(sent, QStringList{ "a.jpg" });
        QCOMPARE(report.summary, QStringLiteral("秤[10.0.0.1]图片下发成功"));
    }
};

// The guiless main runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ScaleSend)
#include "tst_scalesend.moc"
