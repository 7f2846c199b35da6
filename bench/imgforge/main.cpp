// Imgforge converting 100 pictures of 1000 x 500 to 240 x 240 through its window (the 转换
// button, offscreen), against a plain loop of QImage load, scaled() and save() on the same
// files into the same format. Best of five interleaved runs for each target format.
// Usage: bench_imgforge [pictures]
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "tools/imgforge/Unit_frmmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Pictures with some detail (gradients and text), so that the encoders have real work to do.
void makePictures(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QImage img(1000, 500, QImage::Format_RGB32);
        QLinearGradient g(0, 0, 1000, 500);
        // The modulo keeps each hue within 0 to 359 for any picture number: picture 10 gets 370 %
        // 360 = 10 for the first colour and 650 % 360 = 290 for the second.
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 53 + 120) % 360, 160, 90));
        QPainter p(&img);
        // A QImage made from a size starts with undefined pixels, so the gradient has to cover the
        // whole rectangle before the text and the circle go on.
        p.fillRect(img.rect(), g);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Sans"), 48));
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("PLU %1 苹果 12.50").arg(i));
        // The circle moves 5 pixels right per picture. It touches the right edge at i = 120 (700 +
        // 300 = 1000), and from i = 180 it lies wholly outside and is clipped away.
        p.drawEllipse(100 + i * 5, 60, 300, 300);
        p.end();
        // The .jpg ending matters: runPlain lists its input by that pattern.
        img.save(folder + QStringLiteral("/pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "jpeg", 90);
    }
}

// Drives the form by clicking its buttons. The file hook answers each folder request with the
// current value of next, so src and dst must be set just before their clicks. The clock starts
// after this setup and covers only the work done within the last click.
double runImgforge(const QString &src, const QString &dst, const QString &fmt)
{
    TFrmImgforge form;
    QString next = src;
    choose::setFileHook([&next](QWidget *, const choose::FileRequest &) { return next; });
    form.findChild<QPushButton *>(QStringLiteral("btn1"))->click();
    next = dst;
    form.findChild<QPushButton *>(QStringLiteral("btn2"))->click();
    // The hook holds a reference to the local next, so it is removed before this function returns.
    choose::setFileHook({});
    // The name is built from fmt, "png" giving rbFmtpng. findChild returns null for an unknown
    // name and the result is used directly, so fmt must match a button of the form.
    form.findChild<QRadioButton *>(QStringLiteral("rbFmt") + fmt)->click();
    QElapsedTimer t;
    t.start();
    form.findChild<QPushButton *>(QStringLiteral("btnConvert"))->click();
    return double(t.nsecsElapsed()) / 1e6;
}

// Calls the conversion functions directly, with no form; listing the folder is inside the measured
// time, as in runPlain.
double runConvert(const QString &src, const QString &dst, const QString &fmt)
{
    QElapsedTimer t;
    t.start();
    const QStringList files = tools::imgforge::ListPictures(src);
    const auto format = tools::imgforge::TargetFormat(fmt == QLatin1String("jpg")           ? 0
                                                              : fmt == QLatin1String("png") ? 1
                                                                                            : 2);
    for (const QString &f : files)
        (void)tools::imgforge::ConvertPicture(src + u'/' + f,
                                              tools::imgforge::TargetPath(dst, f, format), format,
                                              QSize(240, 240));
    return double(t.nsecsElapsed()) / 1e6;
}

double runPlain(const QString &src, const QString &dst, const QString &fmt)
{
    QElapsedTimer t;
    t.start();
    const QStringList files = QDir(src).entryList({ QStringLiteral("*.jpg") }, QDir::Files);
    const QByteArray format = fmt == QLatin1String("jpg") ? "jpeg" : fmt.toLatin1();
    for (const QString &f : files) {
        const QImage img(src + u'/' + f);
        // Both sides are forced to 240, so the 2:1 picture is squeezed. For png, pic007.jpg
        // becomes pic007.PNG, and the format passed to save() decides the encoding.
        img.scaled(240, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(dst + u'/' + QFileInfo(f).completeBaseName() + u'.' + fmt.toUpper(),
                      format.constData());
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this must come first; a
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    msg::setSink([](const QString &text, const QString &, int) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(msg::IDOK);
    });
    // Text that is not a number converts to 0 and is raised to 1, as are negative counts.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src);
    makePictures(src, count);
    std::printf("%d pictures of 1000 x 500 (JPG) to 240 x 240, best of 5 (ms)\n", count);
    for (const QString &fmt :
         { QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp") }) {
        double best = 1e18, bestPlain = 1e18, bestConvert = 1e18;
        for (int round = 0; round < 5; ++round) {
            // Each way, format and round gets its own folder, such as apng3, so no run overwrites
            // the output of another.
            const QString a = dir.filePath(QStringLiteral("a%1%2").arg(fmt).arg(round));
            const QString b = dir.filePath(QStringLiteral("b%1%2").arg(fmt).arg(round));
            QDir().mkpath(a);
            QDir().mkpath(b);
            best = std::min(best, runImgforge(src, a, fmt));
            bestPlain = std::min(bestPlain, runPlain(src, b, fmt));
            const QString c = dir.filePath(QStringLiteral("c%1%2").arg(fmt).arg(round));
            QDir().mkpath(c);
            bestConvert = std::min(bestConvert, runConvert(src, c, fmt));
        }
        // Each minimum is taken separately, so the two sides of the ratio may come from different
        // rounds.
        std::printf(
                "%s: Imgforge %.0f ms, plain loop %.0f ms, ratio %.2f (conversion alone %.0f ms)\n",
                qPrintable(fmt), best, bestPlain, best / bestPlain, bestConvert);
    }
    return 0;
}
