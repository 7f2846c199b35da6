// Imgforge's window: every picture of the source folder written at exactly the asked size in
// the asked format with an upper-case extension, opaque unless a PNG stays a PNG; the refusals;
// bad files reported while the others go on; 终止 taken between pictures.
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "tools/imgforge/Unit_frmmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tools::imgforge;

namespace {

bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40
            && qAbs(qBlue(a) - b.blue()) < 40;
}

QImage readBack(const QString &path)
{
    QImageReader r(path);
    return r.read();
}

} // namespace

class tst_Imgforge : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_src;
    QStringList m_messages;

    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // The window pointed at a source and a target folder, as the folder buttons do it.
    void pointAt(TFrmImgforge &form, const QString &source, const QString &target)
    {
        QString next = source;
        const choose::FileHook previous =
                choose::setFileHook([&next](QWidget *, const choose::FileRequest &request) {
                    return request.mode == choose::FileRequest::Folder ? next : QString();
                });
        form.findChild<QPushButton *>(QStringLiteral("btn1"))->click();
        next = target;
        form.findChild<QPushButton *>(QStringLiteral("btn2"))->click();
        choose::setFileHook(previous);
    }
    void setSize(TFrmImgforge &form, const QString &w, const QString &h)
    {
        form.findChild<QLineEdit *>(QStringLiteral("edtW"))->setText(w);
        form.findChild<QLineEdit *>(QStringLiteral("edtH"))->setText(h);
    }
    void convert(TFrmImgforge &form)
    {
        form.findChild<QPushButton *>(QStringLiteral("btnConvert"))->click();
    }

private slots:
    void initTestCase()
    {
        msg::setSink([this](const QString &text, const QString &, int) {
            m_messages << text;
            return int(msg::IDOK);
        });
        m_src = folder(QStringLiteral("src"));
        // A BMP whose bottom-left pixel is white, with a blue block in its top-left corner:
        // shrunk, the block stays in the corner and the rest is white.
        QImage band(48, 72, QImage::Format_RGB32);
        band.fill(Qt::white);
        QPainter(&band).fillRect(0, 0, 12, 18, Qt::blue);
        QVERIFY(band.save(m_src + QStringLiteral("/band.bmp"), "bmp"));
        // A white JPG with a red middle.
        QImage photo(40, 20, QImage::Format_RGB32);
        photo.fill(Qt::white);
        QPainter(&photo).fillRect(10, 5, 20, 10, Qt::red);
        QVERIFY(photo.save(m_src + QStringLiteral("/photo.jpg"), "jpeg", 95));
        // A PNG whose left half is transparent, right half green.
        QImage alpha(32, 32, QImage::Format_ARGB32);
        alpha.fill(Qt::transparent);
        QPainter(&alpha).fillRect(16, 0, 16, 32, Qt::green);
        QVERIFY(alpha.save(m_src + QStringLiteral("/alpha.png"), "png"));
    }
    void init() { m_messages.clear(); }

    void formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ext");
        QTest::newRow("jpg") << int(TargetFormat::Jpg) << QStringLiteral(".JPG");
        QTest::newRow("png") << int(TargetFormat::Png) << QStringLiteral(".PNG");
        QTest::newRow("bmp") << int(TargetFormat::Bmp) << QStringLiteral(".BMP");
    }
    void formats()
    {
        QFETCH(int, format);
        QFETCH(QString, ext);
        const QString out = folder(QStringLiteral("out") + ext);
        TFrmImgforge form;
        pointAt(form, m_src, out);
        setSize(form, QStringLiteral("24"), QStringLiteral("36"));
        form.findChild<QRadioButton *>(QStringLiteral("rbFmt") + ext.mid(1).toLower())->click();
        convert(form);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{ "alpha" + ext, "band" + ext, "photo" + ext }));
        const auto progress = form.findChild<QProgressBar *>(QStringLiteral("CGauge1"));
        QCOMPARE(progress->value(), 3);

        const QImage band = readBack(out + QStringLiteral("/band") + ext);
        QCOMPARE(band.size(), QSize(24, 36));
        QVERIFY(!band.hasAlphaChannel());
        QVERIFY(near(band.pixel(2, 3), Qt::blue));
        // Where the shrunk picture is white it is white, not the unshrunk corner.
        QVERIFY(near(band.pixel(9, 13), Qt::white));

        const QImage photo = readBack(out + QStringLiteral("/photo") + ext);
        QCOMPARE(photo.size(), QSize(24, 36));
        QVERIFY(!photo.hasAlphaChannel());
        QVERIFY(near(photo.pixel(0, 35), Qt::white));
        QVERIFY(near(photo.pixel(12, 18), Qt::red));

        const QImage alpha = readBack(out + QStringLiteral("/alpha") + ext);
        QCOMPARE(alpha.size(), QSize(24, 36));
        QVERIFY(near(alpha.pixel(20, 18), Qt::green));
        if (TargetFormat(format) == TargetFormat::Png) {
            // A PNG keeps its own transparency, and only that.
            QCOMPARE(qAlpha(alpha.pixel(2, 18)), 0);
            QCOMPARE(qAlpha(alpha.pixel(20, 18)), 255);
        } else {
            QVERIFY(!alpha.hasAlphaChannel());
            QVERIFY(near(alpha.pixel(2, 18), Qt::white));
        }
    }

    void refused_data()
    {
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("message");
        QTest::newRow("no target folder") << false << "240"
                                          << "240"
                                          << "请先选择目标图片目录！";
        QTest::newRow("width 0") << true << "0"
                                 << "240"
                                 << "目标文件的宽和高都必须大于0！";
        QTest::newRow("height empty") << true << "240"
                                      << ""
                                      << "目标文件的宽和高都必须大于0！";
    }
    void refused()
    {
        QFETCH(bool, withTarget);
        QFETCH(QString, w);
        QFETCH(QString, h);
        QFETCH(QString, message);
        const QString out = folder(QStringLiteral("refused"));
        TFrmImgforge form;
        pointAt(form, m_src, withTarget ? out : QString());
        setSize(form, w, h);
        convert(form);
        QCOMPARE(m_messages, QStringList{ message });
        QVERIFY(QDir(out).isEmpty());
    }

    // A damaged file, a PNG named .bmp and a target that cannot be written (a folder holds its
    // name) are reported by name; the others are converted and no work file is left.
    void badFilesGoOn()
    {
        const QString src = folder(QStringLiteral("mixed"));
        const QString out = folder(QStringLiteral("mixedout"));
        QImage good(10, 10, QImage::Format_RGB32);
        good.fill(Qt::yellow);
        QVERIFY(good.save(src + QStringLiteral("/a.png")));
        QVERIFY(good.save(src + QStringLiteral("/d.JPG"), "jpeg"));
        QVERIFY(good.save(src + QStringLiteral("/c.bmp"), "png"));
        QFile damaged(src + QStringLiteral("/b.jpg"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a picture");
        damaged.close();
        QFile(src + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
        QVERIFY(good.save(src + QStringLiteral("/e.png")));
        QVERIFY(QDir(out).mkdir(QStringLiteral("e.BMP")));

        TFrmImgforge form;
        pointAt(form, src, out);
        form.findChild<QRadioButton *>(QStringLiteral("rbFmtbmp"))->click();
        convert(form);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{ "a.BMP", "d.BMP" }));
        QCOMPARE(readBack(out + QStringLiteral("/d.BMP")).size(), QSize(240, 240));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("b.jpg")));
        QVERIFY(m_messages.first().contains(QStringLiteral("c.bmp")));
        QVERIFY(m_messages.first().contains(QStringLiteral("e.png")));
        QVERIFY(!m_messages.first().contains(QStringLiteral("a.png")));
    }

    // The list and the run go by name as a person reads it: numbers by their value, letters
    // without regard to case; other files are not listed.
    void pictureOrder()
    {
        const QString src = folder(QStringLiteral("numbered"));
        const QString out = folder(QStringLiteral("numberedout"));
        QImage good(8, 8, QImage::Format_RGB32);
        good.fill(Qt::cyan);
        for (const char *name :
             { "10.jpg", "2.jpg", "B.png", "a.bmp", "1.JPG", "item9.png", "item10.png" })
            QVERIFY(good.save(src + u'/' + QLatin1String(name),
                              QFileInfo(name).suffix().toLatin1()));
        QFile(src + QStringLiteral("/3.txt")).open(QIODevice::WriteOnly);
        const QStringList expected{ "1.JPG", "2.jpg",     "10.jpg",    "a.bmp",
                                    "B.png", "item9.png", "item10.png" };
        QCOMPARE(ListPictures(src), expected);

        TFrmImgforge form;
        pointAt(form, src, out);
        const auto list = form.findChild<QListWidget *>(QStringLiteral("FileListBox1"));
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        QCOMPARE(listed, expected);
        // Stopped at the second picture: the run went in that order too.
        connect(&form, &TFrmImgforge::pictureConverted, &form, [&form](int index) {
            if (index == 1)
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        });
        convert(form);
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{ "1.JPG", "2.JPG" }));
        QVERIFY(m_messages.isEmpty());
    }

    // 终止 pressed while the second picture is converted: it is finished, the run ends before
    // the third, and the gauge shows one ahead.
    void stopBetweenFiles()
    {
        const QString out = folder(QStringLiteral("stopped"));
        TFrmImgforge form;
        pointAt(form, m_src, out);
        connect(&form, &TFrmImgforge::pictureConverted, &form, [&form](int index) {
            if (index == 1)
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        });
        convert(form);
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{ "alpha.JPG", "band.JPG" }));
        QCOMPARE(form.findChild<QProgressBar *>(QStringLiteral("CGauge1"))->value(), 3);
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(tst_Imgforge)
#include "tst_imgforge.moc"
