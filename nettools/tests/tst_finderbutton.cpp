// The scale registry screen's finder button opens the finder modally in its registry mode,
// with the shop's smart-scale FTP account; what the finder added is in the registry's list and
// in ScaleAddress.ini once it closes, and the finder is gone.

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/ui/ListScreen.h"
#include "core/ui/ScreenRegistry.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/NettoolsScreens.h"
#include "nettools/ui/Unit_frmnetscout.h"
#include "transfer/tests/UiTestSupport.h"
#include "transfer/ui/Unit_frmipaddress.h"

#include <QPushButton>

class tst_FinderButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.start("tst_finderbutton")); }
    void opensTheFinderOnTheRegistry();

private:
    ProgramFolder m_folder;
};

void tst_FinderButton::opensTheFinderOnTheRegistry()
{
    nettools::dm::TDM_SearchScale searchScale(m_folder.dir.path());
    DM_SearchScale = &searchScale;
    {
        // The account the FTP operations use, as the settings keep it.
        ProfileIni ini(m_folder.path("config.ini"));
        ini.writeString("SmartScaleFtp", "User", "shopftp");
        ini.writeString("SmartScaleFtp", "Password", SecretStore::protect("s3cret="));
        QVERIFY(ini.save());
    }
    registerNettoolsScreens();
    addScale(1, "10.0.0.1", 1);
    TFrmIpAddress frame(*DM);
    frame.show();
    QCOMPARE(frame.listModel()->rowCount(), 1);

    bool seen = false;
    onModal<TFrmNetscout>([&](TFrmNetscout *finder) {
        seen = true;
        QCOMPARE(finder->parentWidget(), &frame);
        QVERIFY(finder->btnAddList->isVisible());
        QVERIFY(finder->btnSelAll->isVisible());
        QCOMPARE(finder->windowTitle(), QString("Korvane在线秤扫描、控制及升级..."));
        QCOMPARE(searchScale.FtpUser, QString("shopftp"));
        QCOMPARE(searchScale.FtpPassword, QString("s3cret="));
        // What "加入秤列表" would store.
        addScale(7, "10.0.0.7", 2);
        finder->reject();
    });
    frame.btnFind->click();
    QVERIFY(seen);
    QVERIFY(frame.findChildren<TFrmNetscout *>().isEmpty());
    QCOMPARE(frame.listModel()->rowCount(), 2);
    QCOMPARE(iniMismatch(m_folder.dir.path(), "1,7"), QString());
    screens::clear();
    DM_SearchScale = nullptr;
}

QTEST_MAIN(tst_FinderButton)
#include "tst_finderbutton.moc"
