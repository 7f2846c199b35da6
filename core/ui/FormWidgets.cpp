/*
 * Builds the named controls and standard layouts that the dialogs share, and fits windows to the
 * screen. Each maker gives its widget a parent, which owns it, and hands back a plain pointer for
 * the caller to set up further. The larger makers rest on the small ones: choice extends combo,
 * and layOutEntryDialog takes its button row from addEntryButtons.
 */
#include "core/ui/FormWidgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace form {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QLabel(caption, parent), name);
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QCheckBox(caption, parent), name);
}

QLineEdit *edit(QWidget *parent, const char *name, int maxLength, const char *allowed)
{
    auto *e = named(new QLineEdit(parent), name);
    // Setting a limit of 0 would let no character in, so 0 leaves the limit alone.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    // The validator is a child of the edit and is deleted with it.
    if (allowed)
        e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QLatin1String(allowed)), e));
    return e;
}

void resizeWithinScreen(QWidget *window, QSize wanted)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame of the window takes some room too.
        const QSize room = screen->availableGeometry().size() - QSize(16, 40);
        // Width and height are cut separately: with 1366x728 available the room is 1350x688, so a
        // wanted 1400x600 becomes 1350x600.
        wanted = wanted.boundedTo(room);
    }
    window->resize(wanted);
}

void fillWorkArea(QWidget *window)
{
    if (const QScreen *screen =
                window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        // The frame's room: a title bar and borders.
        const QRect area = screen->availableGeometry();
        // This is the size for the unmaximised state, so it is set before maximising. An area of
        // 1366x728 at the origin gives 1350x688 at (8, 32).
        window->setGeometry(area.adjusted(8, 32, -8, -8));
    }
    // Changing a window flag hides a window that is already visible, which is why this has to come
    // before showing.
    window->setWindowFlag(Qt::WindowMaximizeButtonHint);
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

QComboBox *choice(QWidget *parent, const char *name, const QStringList &items)
{
    QComboBox *c = combo(parent, name, items);
    c->setEditable(true);
    return c;
}

QComboBox *choice(QWidget *parent, const char *name, const QStringList &items,
                  const QString &preset)
{
    QComboBox *c = choice(parent, name, items);
    // indexOf gives -1 for an unknown preset, which clears the selection.
    c->setCurrentIndex(int(items.indexOf(preset)));
    return c;
}

QLabel *blueNote(QWidget *parent, const char *name, const QString &text)
{
    QLabel *l = label(parent, name, text);
    l->setStyleSheet(QStringLiteral("color: blue"));
    return l;
}

EntryButtons addEntryButtons(QBoxLayout *layout, QWidget *parent, bool enterSaves)
{
    EntryButtons b{ button(parent, "btnSave", QStringLiteral("保存")),
                    button(parent, "btnCancel", QStringLiteral("返回")) };
    // Push buttons in a dialog react to Enter by default, so both must be switched off; clearing
    // only "保存" would let Enter press "返回".
    if (!enterSaves) {
        b.save->setAutoDefault(false);
        b.cancel->setAutoDefault(false);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(b.save);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}

EntryButtons layOutEntryDialog(QDialog *dialog, QLayout *fields, bool enterSaves)
{
    // Created on the dialog, this layout becomes the dialog's own, so the dialog must not have one
    // yet.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    const EntryButtons b = addEntryButtons(layout, dialog, enterSaves);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

WaitPanel waitPanel(QWidget *parent, const char *name, const char *textName, QSize size,
                    const QString &text)
{
    WaitPanel w{};
    w.panel = named(new QFrame(parent), name);
    w.panel->setFrameShape(QFrame::Panel);
    // A child widget normally lets its parent show through; filling the background covers the grid
    // behind the panel.
    w.panel->setAutoFillBackground(true);
    w.panel->resize(size);
    w.text = label(w.panel, textName, text);
    w.layout = new QVBoxLayout(w.panel);
    w.layout->addWidget(w.text);
    // Hidden explicitly, as otherwise the panel would appear together with its parent.
    w.panel->hide();
    return w;
}

void centreInParent(QWidget *child)
{
    // The position is relative to the parent: a child 300 wide in a parent 800 wide gets x = 250.
    // A widget without a parent stays where it is.
    if (const QWidget *parent = child->parentWidget())
        child->move((parent->width() - child->width()) / 2,
                    (parent->height() - child->height()) / 2);
}

} // namespace form
