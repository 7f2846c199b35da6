#pragma once
// What every tray program's window does with the tray: the icon (TrayIcon1) brings the window
// back, the window hides into the tray a second after its start (Timer1; it stays where there is
// no tray), closing the window only hides it (minimises it where there is no tray, so it stays in
// reach), and exit asks first, stops the program's work and ends the program. The servers' window
// and Pushrun's window both keep theirs here.

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace servers::shell {

class TrayKeeper : public QObject
{
public:
    // The icon and the timer become children of window, named as the windows' tests find them.
    TrayKeeper(QWidget *window, const QIcon &icon, const QString &toolTip);

    QSystemTrayIcon *trayIcon() const { return m_icon; }
    // Starts the one-second wait before the window goes to the tray.
    void startHideTimer();
    // Asked when the second is over; the window stays when it answers false.
    std::function<bool()> hideAfterStart;
    // Brings the window back from the tray or the task bar and to the front: the tray icon, and
    // a second start of the program (InstanceLock::listenForShow).
    void bringBack();
    // Shows the balloon when the icon is in the tray.
    void showBalloon(const QString &title, const QString &text);

    // Asks "确认要退出程序吗？"; on yes calls stop, then closes the window and ends the program.
    // False when the user stays.
    bool exitProgram(const std::function<void()> &stop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSystemTrayIcon *m_icon;
    QTimer *m_timer;
    bool m_exiting = false;
};

} // namespace servers::shell
