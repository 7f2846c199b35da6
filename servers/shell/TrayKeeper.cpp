/*
 * Ties a window's visibility to its tray icon. Clicks on the icon show the window, while the
 * single-shot timer and an event filter on the window hide it. m_exiting decides whether a close
 * event is turned into hiding or let through, so exitProgram has to set it before it closes the
 * window.
 */
#include "servers/shell/TrayKeeper.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace servers::shell {

TrayKeeper::TrayKeeper(QWidget *window, const QIcon &icon, const QString &toolTip)
    : QObject(window),
      m_window(window)
{
    m_icon = form::named(new QSystemTrayIcon(icon, window), "TrayIcon1");
    m_icon->setToolTip(toolTip);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();

    m_timer = form::named(new QTimer(window), "Timer1");
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);

    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a single click, so one click is enough; the other reasons, such as a
                // context menu request, do nothing.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    bringBack();
            });
    connect(m_timer, &QTimer::timeout, this, [this] {
        // With no hideAfterStart set, the window hides without asking.
        if (hideAfterStart && !hideAfterStart())
            return;
        // Without a tray there is no way back to a hidden or minimised window on many
        // desktops: the window stays where the user sees it.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_window->hide();
    });
    window->installEventFilter(this);
}

void TrayKeeper::bringBack()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TrayKeeper::startHideTimer()
{
    m_timer->start();
}

void TrayKeeper::showBalloon(const QString &title, const QString &text)
{
    if (m_icon->isVisible())
        m_icon->showMessage(title, text);
}

bool TrayKeeper::exitProgram(const std::function<void()> &stop)
{
    if (msg::show(QStringLiteral("确认要退出程序吗？"), msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return false;
    // From here on the event filter lets the close through; without the flag, close() below would
    // only hide or minimise the window.
    m_exiting = true;
    if (stop)
        stop();
    QCoreApplication::processEvents();
    m_icon->hide();
    m_window->close();
    // Needed besides close(): TrayProgram::setUp turns off quitting with the last window, so the
    // event loop would run on.
    QCoreApplication::quit();
    return true;
}

bool TrayKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_exiting) {
        event->ignore();
        // A hidden window without a tray icon could only be ended by killing the program.
        if (QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible())
            m_window->hide();
        else
            m_window->showMinimized();
        // True ends the handling here, so the window's own closeEvent is not reached.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace servers::shell
