// Every screen and dialog a user reaches fits a shop's 1366x768 screen: the list screens inside
// the main window, the registered dialogs, and the larger dialogs the screens open themselves.
// The offscreen screen is a 1366x768 one, and windows there have frames.

#include "core/tests/ScreenTestSupport.h"

#include "core/app/Screens.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "imports/ui/Unit_frmimportsetting.h"
#include "layouts/ui/Unit_frmlayoutplu.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmpluinfoinput.h"
#include "recorddata/ui/Unit_frmetinfo.h"
#include "smartscale/ui/Unit_frmaipluinfo.h"
#include "smartscale/ui/Unit_frmplupicmanage.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>

namespace {

constexpr QSize Screen(1366, 768);
// What the main window keeps for itself around a list screen: the navigation column, the title
// bar, the tab bar and the task bar.
constexpr QSize MainWindowChrome(209 + 16, 40 + 30 + 40);
// What the window frame and the task bar take around a dialog.
constexpr QSize DialogChrome(16, 40 + 40);

bool fits(QSize size, QSize room)
{
    return size.width() <= room.width() && size.height() <= room.height();
}

QString text(QSize s)
{
    return QString("%1x%2").arg(s.width()).arg(s.height());
}

// Every dialog shown is measured and closed again at once.
class DialogMeter : public QObject
{
public:
    QStringList tooLarge;
    QStringList seen;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *d = qobject_cast<QDialog *>(o);
        if (d && e->type() == QEvent::Show) {
            const QString name = d->metaObject()->className();
            seen << name;
            const QSize room = Screen - DialogChrome;
            const QSize least = d->minimumSizeHint().expandedTo(d->minimumSize());
            if (!fits(least, room) || !fits(d->size(), room))
                tooLarge << name + " " + text(least) + " / " + text(d->size());
            QTimer::singleShot(0, d, &QDialog::reject);
        }
        return false;
    }
};

} // namespace

class tst_ScreenSizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_screensizes"));
        registerScreens();
        qApp->installEventFilter(&m_meter);
    }

    // Every command of the main window finds its screen; the list screens that read nothing
    // until told are registered with their refresh, which the main window calls.
    void registrations()
    {
        QList<int> registered, refreshed;
        for (const screens::Frame key : screens::frames()) {
            registered << int(key);
            if (screens::frame(key).refresh)
                refreshed << int(key);
        }
        QList<int> every;
        for (int key = 0; key <= int(screens::Frame::FlowInfo); ++key)
            every << key;
        QCOMPARE(registered, every);
        using F = screens::Frame;
        QCOMPARE(refreshed,
                 (QList<int>{ int(F::AIPluList), int(F::TareInfo), int(F::PresetkeyList),
                              int(F::PicManage), int(F::UserInfo), int(F::LayoutList),
                              int(F::PluPicList), int(F::ADPicList) }));
        QCOMPARE(screens::dialogs().size(), int(screens::Dialog::ScaleMenuList) + 1);
        QVERIFY(screens::actionHook(screens::Action::ScaleClock));
        QVERIFY(screens::scaleFinder());
    }

    void listScreens()
    {
        const QList<screens::Frame> frames = screens::frames();
        QVERIFY(!frames.isEmpty());
        MsgRecorder quiet;
        QStringList tooLarge;
        for (const screens::Frame key : frames) {
            std::unique_ptr<QWidget> frame(screens::frame(key).make());
            QVERIFY2(frame, qPrintable(QString::number(int(key))));
            const QString cls = frame->metaObject()->className();
            frame->resize(Screen - MainWindowChrome);
            frame->show();
            const QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
            if (!fits(least, Screen - MainWindowChrome))
                tooLarge << cls + " " + text(least);
        }
        QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join("; ")));
    }

    // The entry dialog each list screen opens from its "添加" button.
    void entryDialogs()
    {
        MsgRecorder quiet;
        m_meter.tooLarge.clear();
        m_meter.seen.clear();
        QStringList opened;
        for (const screens::Frame key : screens::frames()) {
            std::unique_ptr<QWidget> frame(screens::frame(key).make());
            QVERIFY2(frame, qPrintable(QString::number(int(key))));
            const QString cls = frame->metaObject()->className();
            frame->resize(Screen - MainWindowChrome);
            frame->show();
            auto *append = frame->findChild<QPushButton *>("btnAppend");
            if (!append || !append->isVisible() || !append->isEnabled())
                continue;
            const qsizetype before = m_meter.seen.size();
            append->click();
            if (m_meter.seen.size() > before)
                opened << cls;
        }
        QVERIFY2(m_meter.tooLarge.isEmpty(), qPrintable(m_meter.tooLarge.join("; ")));
        // Most list screens have an entry dialog; a handful opening means the walk reached them.
        QVERIFY2(opened.size() >= 5, qPrintable(opened.join(",")));
    }

    void registeredDialogs()
    {
        const QList<screens::Dialog> dialogs = screens::dialogs();
        QVERIFY(!dialogs.isEmpty());
        MsgRecorder quiet;
        m_meter.tooLarge.clear();
        m_meter.seen.clear();
        QWidget owner;
        for (const screens::Dialog key : dialogs)
            screens::dialogHook(key)(&owner, {}, {});
        QVERIFY2(m_meter.tooLarge.isEmpty(), qPrintable(m_meter.tooLarge.join("; ")));
        QVERIFY2(m_meter.seen.size() >= dialogs.size() / 2, qPrintable(m_meter.seen.join(",")));
    }

    // The largest dialogs the screens open: the import-solution wizard and the PLU entry
    // dialog.
    void openedDialogs()
    {
        MsgRecorder quiet;
        m_meter.tooLarge.clear();
        m_meter.seen.clear();
        {
            TFrmImportSetting wizard(m_fx.dir.path());
            wizard.exec();
        }
        {
            TFrmPluInfoInput entry(*DM);
            entry.exec();
        }
        QCOMPARE(m_meter.seen, QStringList({ "TFrmImportSetting", "TFrmPluInfoInput" }));
        QVERIFY2(m_meter.tooLarge.isEmpty(), qPrintable(m_meter.tooLarge.join("; ")));
    }

    // The windows that take the whole screen (商品信息, 附加信息, the layout editor, the
    // recognition PLUs, the main window) open maximised, so that their frame too lies on the
    // screen; the least they need, with a frame and the task bar, fits it; and at that size
    // their bottom rows show whole. The photo screen keeps its width and takes the work area's
    // height, its frame on the screen as well.
    void fullScreenWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("bottom");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("商品信息") << "TFrmPluInfo" << QStringList({ "StatusPanel", "grid" })
                                  << true;
        QTest::newRow("附加信息") << "TFrmETInfo" << QStringList({ "lblCount", "grid" }) << true;
        QTest::newRow("布局编辑") << "TFrmLayoutPlu"
                                  << QStringList({ "btnSelAll1", "btnSelAll2", "lblCount",
                                                   "btnPage1", "btnPage6", "pnlMain" })
                                  << true;
        QTest::newRow("AI商品识别信息")
                << "TFrmAIPluInfo" << QStringList({ "lblCount", "grid" }) << true;
        QTest::newRow("智能秤商品图片管理")
                << "TFrmPluPicManage" << QStringList({ "lblCount", "grid" }) << false;
        QTest::newRow("主窗口") << "TFrmMain"
                                << QStringList({ "CategoryPanelGroup1", "MyPageControl" }) << true;
    }

    void fullScreenWindows()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, bottom);
        QFETCH(bool, maximised);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->size(), Screen);
        // These stay open to be measured.
        qApp->removeEventFilter(&m_meter);
        auto meterBack = qScopeGuard([this] { qApp->installEventFilter(&m_meter); });
        MsgRecorder quiet;
        std::unique_ptr<QWidget> w;
        if (window == "TFrmPluInfo")
            w = std::make_unique<TFrmPluInfo>(*DM);
        else if (window == "TFrmETInfo")
            w = std::make_unique<TFrmETInfo>(*DM);
        else if (window == "TFrmLayoutPlu")
            w = std::make_unique<TFrmLayoutPlu>(*DM);
        else if (window == "TFrmAIPluInfo")
            w = std::make_unique<TFrmAIPluInfo>(*DM);
        else if (window == "TFrmPluPicManage")
            w = std::make_unique<TFrmPluPicManage>(*DM);
        else
            w = std::make_unique<TFrmMain>(*DM);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->isMaximized(), maximised);
        QVERIFY2(screen->availableGeometry().contains(w->frameGeometry()),
                 qPrintable(QString("frame %1,%2 %3")
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(text(w->frameGeometry().size()))));
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        QVERIFY2(fits(least, Screen - DialogChrome), qPrintable(text(least)));

        // A shop's screen less the task bar and a real frame.
        if (maximised) {
            w->showNormal();
            w->resize(Screen - DialogChrome);
            QTest::qWait(20);
            QCOMPARE(w->size(), Screen - DialogChrome);
        } else {
            // About the work area's height, not the window's own.
            QVERIFY(w->frameGeometry().height()
                    >= screen->availableGeometry().height() - DialogChrome.height());
        }
        for (const QString &name : bottom) {
            auto *c = w->findChild<QWidget *>(name);
            QVERIFY2(c, qPrintable(name));
            QVERIFY2(c->isVisible(), qPrintable(name));
            const QRect at(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            QVERIFY2(w->rect().contains(at) && c->height() >= c->minimumSizeHint().height(),
                     qPrintable(QString("%1 at %2,%3 %4 in %5")
                                        .arg(name)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(text(at.size()), text(w->size()))));
        }
    }

private:
    DmFixture m_fx;
    DialogMeter m_meter;
};

// A shop's 1366x768 screen for the offscreen platform, windows with frames.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(QStringLiteral("{ \"windowFrameMargins\": true, \"screens\": [ { "
                                      "\"name\": \"shop\", \"x\": 0, \"y\": 0, "
                                      "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                      "\"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                               .arg(Screen.width())
                               .arg(Screen.height())
                               .toUtf8())
                    < 0)
            return 1;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_ScreenSizes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_screensizes.moc"
