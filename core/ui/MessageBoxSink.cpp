/*
 * Turns each message of the msg layer into a modal QMessageBox. The one lambda handed to setSink
 * decodes the flags twice, once for the icon and once for the buttons, runs the box and translates
 * the Qt button back into the ID constants that callers compare with. Until installMessageBoxSink
 * has run, this sink shows nothing.
 */
#include "core/ui/MessageBoxSink.h"

#include "core/base/ShowMsg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace msg {

void installMessageBoxSink()
{
    setSink([](const QString &text, const QString &caption, int flags) {
        // With no active window the parent is null and the box stands alone; otherwise it is modal
        // over the window in use.
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption);
        box.setText(text);
        // Icon and button choice share one flags value, so each switch masks its own part:
        // MB_YESNO | MB_ICONQUESTION gives the question icon here and two buttons below.
        switch (flags & IconMask) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        switch (flags & ButtonMask) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // button() returns null until setStandardButtons has created the button, so the labels
            // can only be set afterwards.
            box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
            box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
            box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes:
            return int(IDYES);
        case QMessageBox::No:
            return int(IDNO);
        case QMessageBox::Cancel:
            return int(IDCANCEL);
        // Ok has no case of its own: pressing it also lands here and comes out as IDOK.
        default:
            // Closed by the window's close box: the answer that changes nothing.
            if ((flags & ButtonMask) == MB_YESNOCANCEL)
                return int(IDCANCEL);
            return (flags & ButtonMask) == MB_YESNO ? int(IDNO) : int(IDOK);
        }
    });
}

} // namespace msg
