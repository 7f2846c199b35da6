#pragma once
// The widgets half of the form toolkit: named controls, the entry dialog's button row and the
// wait panel. It needs no database, so the label editor builds its dialogs with it too; the
// screens over the database include core/ui/FormKit.h, which brings this half along. Tests find
// controls by object name, so every control is made here with its name:
//
//   auto *form = new QFormLayout;
//   edtName = form::edit(this, "edtName", 32);          // QLineEdit, at most 32 characters
//   edtNo = form::edit(this, "edtNo", 8, "[0-9]*");     // only what the pattern allows
//   form->addRow(QStringLiteral("名称"), edtName);
//   const form::EntryButtons b = form::layOutEntryDialog(this, form);   // 保存 / 返回
//   connect(b.save, &QPushButton::clicked, this, &TFrmX::btnSaveClick);

#include <QSize>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QFrame;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace form {

// Gives any widget (or action) its object name and returns it.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
template <class W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption);
QLabel *label(QWidget *parent, const char *name, const QString &caption);
QCheckBox *check(QWidget *parent, const char *name, const QString &caption);
// maxLength 0 keeps Qt's limit; allowed: a regular expression the whole text must match while
// typing (e.g. "[0-9]*"), none: any text.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0,
                const char *allowed = nullptr);
// A drop-down list with its items (not editable until the caller says so).
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {});
// The same, editable: a typed text that is none of the items is the save's check to refuse.
// The first item is current, or preset (no item when preset is none of them).
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items);
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items,
                  const QString &preset);
// A note or hint to the user, in blue.
QLabel *blueNote(QWidget *parent, const char *name, const QString &text);

// Resizes a window to `wanted`, cut to the available area of its screen (a shop's 1366x768
// screen less the task bar), so that its buttons stay reachable.
void resizeWithinScreen(QWidget *window, QSize wanted);

// For a window that wants the whole screen: shows it maximised, so that the window manager fits
// it with its frame into the work area (a geometry of the whole work area would put the title
// bar above it and the bottom under the task bar). Unmaximised, it takes the work area less a
// frame. Call before the window is shown.
void fillWorkArea(QWidget *window);

// The entry dialog's buttons: "保存" (btnSave) and "返回" (btnCancel).
struct EntryButtons
{
    QPushButton *save;
    QPushButton *cancel;
};
// Appends the row to layout: a stretch, then the two buttons at the right. The caller connects
// both. enterSaves: the Enter key in a box presses "保存" (the dialog's default button); off,
// Enter presses neither.
EntryButtons addEntryButtons(QBoxLayout *layout, QWidget *parent, bool enterSaves);
// The whole layout of an entry dialog: fields, then the button row. "返回" already closes the
// dialog (reject); the caller connects "保存".
EntryButtons layOutEntryDialog(QDialog *dialog, QLayout *fields, bool enterSaves = true);

// The panel a list shows over its grid while a long job runs: a raised frame of the given size
// with the label textName saying text at the top of its layout (callers add their progress
// label, log or stop button below it), hidden. Keep it in the middle with centreInParent from
// the list's resizeEvent.
struct WaitPanel
{
    QFrame *panel;
    QLabel *text;
    QVBoxLayout *layout;
};
WaitPanel waitPanel(QWidget *parent, const char *name, const char *textName, QSize size,
                    const QString &text = QStringLiteral("数据解析导入中,请稍候..."));
void centreInParent(QWidget *child);

} // namespace form
