#include "core/app/Screens.h"
#include "core/base/InstanceLock.h"
#include "core/base/NoCoreDump.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"
#include "core/ui/Unit_frmmain.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "transfer/link/TransferLink.h"
#include "transfer/ui/Unit_frmtransferprogress.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

// Shows an exception that reached the top of the program and goes on with the message loop.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            msg::show(QString::fromLocal8Bit(e.what()), applicationName(), msg::ErrorBox);
        } catch (...) {
            msg::show(QString(), applicationName(), msg::ErrorBox);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // A second copy ends at once, silently, before any window.
    // Before the database password is read into memory.
    if (!process::disableCoreDumps())
        qWarning("core dumps could not be turned off");
    InstanceLock lock(QStringLiteral("KorvaneMerchdesk"));
    if (!lock.tryLock())
        return 0;

    Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Merchdesk"));
    msg::installMessageBoxSink();
    chineseui::install();
    registerScreens();

    try {
        auto dm = std::make_unique<TDM>();
        DM = dm.get();
        if (!dm->DataModuleCreate())
            return 1;
        auto searchScale = std::make_unique<nettools::dm::TDM_SearchScale>(dm->AppPath);
        DM_SearchScale = searchScale.get();

        TFrmMain frmMain(*dm);
        if (!frmMain.FormCreate())
            return 0;
        // Every send and receive shows its progress, with a stop button.
        transfer::ui::installProgressWindow(&frmMain);
        ShowTransferDialog();
        // The list screens want all the room a shop's small screen has.
        frmMain.showMaximized();
        const int rc = app.exec();
        DM_SearchScale = nullptr;
        return rc;
    } catch (const std::exception &e) {
        msg::show(QString::fromLocal8Bit(e.what()), app.applicationName(), msg::ErrorBox);
    } catch (...) {
        msg::show(QString(), app.applicationName(), msg::ErrorBox);
    }
    return 1;
}
