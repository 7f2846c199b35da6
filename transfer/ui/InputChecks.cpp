/*
 * Reads and checks the values of entry controls. Text is trimmed before it is judged, and each
 * check ends a failure through one helper that moves the focus and shows the message.
 */
#include "transfer/ui/InputChecks.h"

#include "core/base/ShowMsg.h"

#include <QComboBox>
#include <QLineEdit>

namespace uichecks {
namespace {

bool fail(QWidget *control, const QString &text)
{
    control->setFocus();
    msg::show(text, QStringLiteral("提示"), msg::MB_ICONINFORMATION);
    return false;
}

} // namespace

// Inner blanks stay: " 12 " becomes "12", but "1 2" is kept and fails as a number. Text of blanks
// alone ends as empty.
QString trimControls(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

bool CheckIntEdit(QLineEdit *edit, bool emptyIsZero, int *value, int low, int high,
                  const QString &label)
{
    QString t = trimControls(edit->text());
    if (emptyIsZero && t.isEmpty())
        t = QStringLiteral("0");
    bool ok = false;
    // A number too large for int also clears ok, so it fails like a letter would.
    const int v = t.toInt(&ok, 10);
    if (t.isEmpty() || !ok || v < low || v > high)
        return fail(edit, label + QStringLiteral("输入有误,请重新输入!"));
    *value = v;
    return true;
}

QString CheckTextEdit(QLineEdit *edit, const QString &label)
{
    const QString t = trimControls(edit->text());
    if (t.isEmpty())
        fail(edit, label + QStringLiteral("不能为空,请重新输入!"));
    return t;
}

bool CheckComboItem(QComboBox *combo, int *index, const QString &label)
{
    const QString t = combo->currentText();
    // Empty text is refused before the search, so an empty item cannot be chosen.
    const int i = t.isEmpty() ? -1 : combo->findText(t, Qt::MatchFixedString);
    if (i < 0)
        return fail(combo, label + QStringLiteral("选择有误,请重新选择!"));
    *index = i;
    return true;
}

} // namespace uichecks
