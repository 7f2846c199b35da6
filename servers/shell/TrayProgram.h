#pragma once
// The start of a tray program (Fetchpost, Tallypost, Pushrun): one copy at a time, a second
// start brings the running copy's window to the front, and the application settings they share.
//
//   TrayProgram program(QStringLiteral("KorvaneTallypost"));
//   if (!program.isOnlyCopy())
//       return 0;
//   QApplication app(argc, argv);
//   TrayProgram::setUp(app);
//   ...
//   return program.run(FrmMain);

#include "core/base/InstanceLock.h"

#include <QString>

#include <functional>

class QApplication;
class QWidget;

class TrayProgram
{
public:
    // lockName: the single-instance lock of the program; dir: where the lock lives (empty: the
    // user's runtime folder, as InstanceLock chooses).
    explicit TrayProgram(const QString &lockName, const QString &dir = QString());

    // True when this is the only copy. Otherwise the running copy has been asked to bring its
    // window to the front, and this start ends. Needs no application object.
    bool isOnlyCopy();

    // The program keeps running with no window open (it sits in the tray); message boxes go
    // through the message box sink; Qt's standard texts are Chinese.
    static void setUp(QApplication &app);

    // Shows the main window and runs the event loop; from now on a second start brings the
    // window to the front.
    template <class Window>
    int run(Window &window)
    {
        return run(window, [&window] { window.bringToFront(); });
    }

private:
    int run(QWidget &window, std::function<void()> bringToFront);

    InstanceLock m_lock;
};
