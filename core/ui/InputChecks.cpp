/*
 * Turns what stands in an edit, memo or combo box into a checked value for the caller. A number
 * check takes its text through numberText, converts it into a local variable and writes the
 * caller's variable as its last step. A failed check ends in complain, whose false result the
 * number and combo checks pass straight on, while the text checks let an empty string stand for
 * failure. CheckPriceEdit builds on CheckFloatEdit and then looks at the typed text once more.
 */
#include "core/ui/InputChecks.h"

#include "core/base/ShowMsg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include <limits>

namespace {

using msg::Caption;
const QString BadNumber = QStringLiteral("输入有误,请重新输入!");
const QString Empty = QStringLiteral("不能为空,请重新输入!");
const QString BadChoice = QStringLiteral("选择有误,请重新选择!");

// Returns false so that a check can report and fail in one statement, `return complain(...)`.
bool complain(QWidget *control, const QString &label, const QString &complaint)
{
    // Focus first: after the box is closed the caret stands in the offending field.
    control->setFocus();
    msg::show(label + complaint, Caption, msg::InfoBox);
    return false;
}

// Strict 32-bit conversion: an optional sign and decimal digits, nothing else.
bool toInt32(const QString &text, int &out)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // An empty text and a lone sign both end here, before the conversion.
    if (i == text.size())
        return false;
    // QString::toLongLong skips surrounding whitespace, so the characters are tested first.
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    }
    bool ok = false;
    // The 64-bit detour lets the range test see an overflow: "2147483648" converts well and is
    // then refused as above the int maximum.
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

QString numberText(const QLineEdit *edit, bool emptyAsZero)
{
    QString text = TrimControls(edit->text());
    // A field of blanks counts as empty too, as the text is trimmed before the test.
    if (emptyAsZero && text.isEmpty())
        text = QStringLiteral("0");
    return text;
}

} // namespace

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Full-width and no-break spaces lie above 0x20 and stay. In a text of blanks begin meets end,
    // which gives an empty result.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool CheckIntEdit(QLineEdit *edit, bool emptyAsZero, int &value, int lower, int upper,
                  const QString &label)
{
    const QString text = numberText(edit, emptyAsZero);
    int v = 0;
    if (text.isEmpty() || !toInt32(text, v) || v < lower || v > upper)
        return complain(edit, label, BadNumber);
    value = v;
    return true;
}

bool CheckFloatEdit(QLineEdit *edit, bool emptyAsZero, double &value, double lower, double upper,
                    const QString &label)
{
    const QString text = numberText(edit, emptyAsZero);
    bool ok = false;
    // ok stays false for an empty text, so the 0.0 is a filler and the field is refused.
    const double v = text.isEmpty() ? 0.0 : QLocale::system().toDouble(text, &ok);
    // Written so that NaN fails too.
    if (!ok || !(v >= lower && v <= upper))
        return complain(edit, label, BadNumber);
    value = v;
    return true;
}

bool CheckPriceEdit(QLineEdit *edit, bool emptyAsZero, double &value, double upper, int decimals,
                    const QString &label)
{
    double v = 0.0;
    if (!CheckFloatEdit(edit, emptyAsZero, v, 0.0, upper, label))
        return false;
    // The decimals are counted in the typed text, since the double no longer tells how many were
    // entered.
    const QString text = numberText(edit, emptyAsZero);
    const qsizetype point = text.indexOf(QLocale::system().decimalPoint());
    if (point >= 0) {
        // Trailing zeros ask for no precision the scale lacks.
        qsizetype last = text.size();
        // With decimals 2, "12.500" shrinks to one decimal and passes; "12.345" keeps three and is
        // refused.
        while (last > point + 1 && text.at(last - 1) == u'0')
            --last;
        if (last - point - 1 > decimals)
            return complain(edit, label, BadNumber);
    }
    value = v;
    return true;
}

QString CheckTextEdit(QLineEdit *edit, const QString &label)
{
    const QString text = TrimControls(edit->text());
    if (text.isEmpty())
        complain(edit, label, Empty);
    return text;
}

QString CheckTextEdit(QPlainTextEdit *edit, const QString &label)
{
    const QString text = TrimControls(edit->toPlainText());
    if (text.isEmpty())
        complain(edit, label, Empty);
    return text;
}

// The index comes from the text, because in an editable box the typed text need not belong to the
// current index.
bool CheckComboItem(QComboBox *combo, int &index, const QString &label)
{
    // Qt::MatchFixedString compares the whole text without regard to letter case.
    const int found = combo->findText(combo->currentText(), Qt::MatchFixedString);
    if (found < 0)
        return complain(combo, label, BadChoice);
    index = found;
    return true;
}

QDateTime JoinDateTime(const QDateTime &date, const QDateTime &time)
{
    const QTime t = time.time();
    return QDateTime(date.date(), QTime(t.hour(), t.minute(), t.second(), 0));
}
