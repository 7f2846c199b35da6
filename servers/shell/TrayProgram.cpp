/*
 * Lets one copy of a tray program run: the copy that gets m_lock goes on to its event loop, and a
 * later one signals the holder and reports false so that its caller can end.
 */
#include "servers/shell/TrayProgram.h"

#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

#include <utility>

TrayProgram::TrayProgram(const QString &lockName, const QString &dir) : m_lock(lockName, dir) { }

bool TrayProgram::isOnlyCopy()
{
    if (m_lock.tryLock())
        return true;
    // The running copy may sit minimised or in the tray: it comes to the front instead.
    m_lock.askToShow();
    return false;
}

void TrayProgram::setUp(QApplication &app)
{
    app.setQuitOnLastWindowClosed(false);
    msg::installMessageBoxSink();
    chineseui::install();
}

int TrayProgram::run(QWidget &window, std::function<void()> bringToFront)
{
    // A failure is only logged; the program runs on without this.
    if (!m_lock.listenForShow(std::move(bringToFront)))
        qWarning() << "a second start cannot bring this window forward";
    window.show();
    return QApplication::exec();
}
