#include "core/ui/FormKit.h"

#include "core/base/ShowMsg.h"
#include "core/ui/DbError.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSqlQuery>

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
    if (maxLength > 0)
        e->setMaxLength(maxLength);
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
        window->setGeometry(area.adjusted(8, 32, -8, -8));
    }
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
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    const EntryButtons b = addEntryButtons(layout, dialog, enterSaves);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

std::optional<bool> otherRowHolds(const QSqlDatabase &db, SqlName table, SqlName column,
                                  const QVariant &value, int exceptId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from %1 where id <> ? and %2 = ? limit 1")
                      .arg(QLatin1String(table.text), QLatin1String(column.text)));
    q.addBindValue(exceptId);
    q.addBindValue(value);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return std::nullopt;
    }
    return q.next();
}

namespace {
std::function<QDateTime()> &fileNrClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QString newFileNr()
{
    const QDateTime now = fileNrClock() ? fileNrClock()() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyyMMddhhmmss"));
}

void setFileNrClock(std::function<QDateTime()> clock)
{
    fileNrClock() = std::move(clock);
}

namespace {

void infoBox(const QString &text)
{
    msg::show(text, msg::Caption, msg::MB_OK | msg::MB_ICONINFORMATION);
}

void refuseTakenFileNr(QLineEdit *edtNo)
{
    edtNo->setFocus();
    infoBox(QStringLiteral("文件编号已经存在,请在检查后重试!"));
}

} // namespace

std::optional<FileRowInput> checkFileRow(const QSqlDatabase &db, SqlName table, QLineEdit *edtNo,
                                         QComboBox *cboDataSource, int exceptId,
                                         const std::function<bool()> &between)
{
    bool ok = false;
    const qint64 fileNr = edtNo->text().trimmed().toLongLong(&ok);
    if (!ok) {
        infoBox(QStringLiteral("文件编号输入有误,请在检查后重试!"));
        return std::nullopt;
    }
    if (between && !between())
        return std::nullopt;
    const int source = cboDataSource->findText(cboDataSource->currentText().trimmed(),
                                               Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (source < 0) {
        cboDataSource->setFocus();
        infoBox(QStringLiteral("数据来源选择错误,请重新输入!"));
        return std::nullopt;
    }
    const std::optional<bool> taken = otherRowHolds(db, table, "filenr", fileNr, exceptId);
    if (!taken)
        return std::nullopt;
    if (*taken) {
        refuseTakenFileNr(edtNo);
        return std::nullopt;
    }
    return FileRowInput{ fileNr, source };
}

bool execFileInsert(QSqlQuery &q, QLineEdit *edtNo)
{
    if (q.exec() && (!q.isSelect() || q.next()))
        return true;
    if (IsUniqueViolation(q.lastError()))
        refuseTakenFileNr(edtNo);
    else
        ShowDbError(q.lastError());
    return false;
}

std::optional<int> saveFileRow(const QSqlDatabase &db, SqlName table, const FileRow &row,
                               int editId, QLineEdit *edtNo, const QString &goneText)
{
    QStringList columns{ QStringLiteral("filenr"), QStringLiteral("filedesc"),
                         QStringLiteral("datasource") };
    QVariantList values{ row.fileNr, QString(row.desc).replace(u'\'', QChar(0x2019)),
                         row.dataSource };
    for (const auto &[column, value] : row.more) {
        columns << QLatin1String(column.text);
        values << value;
    }
    QSqlQuery q(db);
    if (editId == 0) {
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3) returning id")
                          .arg(QLatin1String(table.text), columns.join(QStringLiteral(", ")),
                               QStringList(columns.size(), QStringLiteral("?"))
                                       .join(QStringLiteral(", "))));
        for (const QVariant &value : std::as_const(values))
            q.addBindValue(value);
        // Two dialogs saving in the same second: the unique index has the last word.
        if (!execFileInsert(q, edtNo))
            return std::nullopt;
        return q.value(0).toInt();
    }
    // The number stays as it was: only the other columns change.
    columns.removeFirst();
    values.removeFirst();
    q.prepare(QStringLiteral("update %1 set %2 = ? where id = ?")
                      .arg(QLatin1String(table.text), columns.join(QStringLiteral(" = ?, "))));
    for (const QVariant &value : std::as_const(values))
        q.addBindValue(value);
    q.addBindValue(editId);
    if (!ExecRowUpdate(q, goneText))
        return std::nullopt;
    return editId;
}

WaitPanel waitPanel(QWidget *parent, const char *name, const char *textName, QSize size,
                    const QString &text)
{
    WaitPanel w{};
    w.panel = named(new QFrame(parent), name);
    w.panel->setFrameShape(QFrame::Panel);
    w.panel->setAutoFillBackground(true);
    w.panel->resize(size);
    w.text = label(w.panel, textName, text);
    w.layout = new QVBoxLayout(w.panel);
    w.layout->addWidget(w.text);
    w.panel->hide();
    return w;
}

void centreInParent(QWidget *child)
{
    if (const QWidget *parent = child->parentWidget())
        child->move((parent->width() - child->width()) / 2,
                    (parent->height() - child->height()) / 2);
}

} // namespace form
