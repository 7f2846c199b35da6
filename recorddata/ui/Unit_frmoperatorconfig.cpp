/*
 * Turns the catalogue rows of one item-number range into editor controls, then saves their
 * contents to the database or writes them to block files for the scales. The range has to be set
 * before the first show, because showEvent checks the catalogue and builds the rows from it.
 * Controls are tied to their rows by object name alone: building assigns the names, and reading
 * looks them up again. Saving and sending both read through ReadRowValue, which leaves its result
 * in the shared ItemValue members, so each result must be used before the next read. An event
 * filter checks editors as the focus leaves them.
 */
#include "recorddata/ui/Unit_frmoperatorconfig.h"

#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/SendStep.h"
#include "recorddata/data/ConfigCatalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <climits>

using namespace recorddata::data;

namespace {

using msg::InfoBox;
// Height of one line of controls in pixels. The tick box with its caption takes one step and each
// editor another, so a choice with its own text takes three: 90 pixels.
constexpr int RowStep = 30;
// Marks a widget as a row editor. The event filter relies on the property being present to tell an
// editor from the line edit inside it.
const char *const TagProperty = "Tag";
// Number of decimals of a decimal editor, kept on the control so that the leaving check can format
// the text without parsing the range again.
const char *const DotNumProperty = "DotNum";
// While true, ReadRowValue refuses the row, so an empty field cannot overwrite a PIN that could
// not be read.
const char *const PinUnreadableProperty = "PinUnreadable";

// Builds the name that links a control to its catalogue row: prefix "edt", item 12 and sub-item 3
// give "edt1203". Names stay distinct as long as sub-item numbers are below 100; 1/100 and 2/0
// would both give 200.
QString rowName(const char *prefix, int itemNo, int subItemNo)
{
    // BuildConfigRow, IsRowChecked and ReadRowValue must all form names here, otherwise the lookup
    // finds nothing.
    return QLatin1String(prefix) + QString::number(itemNo * 100 + subItemNo);
}

// A line edit whose length limit holds for typing only. What the program puts in (a stored
// value longer than the limit) is shown, read and saved whole; typing, pasting and dropping may
// shorten it or keep its length but never take it beyond the limit. A limit of 0 or less: none.
class TypedLimitEdit : public QLineEdit
{
public:
    explicit TypedLimitEdit(QWidget *parent) : QLineEdit(parent) { }
    void setTypingLimit(int limit) { m_limit = limit; }
    int typingLimit() const { return m_limit; }

protected:
    // The limit is tested before the base class changes the text, so a refused key leaves both
    // text and selection as they were.
    void keyPressEvent(QKeyEvent *event) override
    {
        // A paste shortcut carries no usable text in the key event, so the length to test comes
        // from the clipboard.
        const QString in = event->matches(QKeySequence::Paste)
                ? QGuiApplication::clipboard()->text()
                : insertedText(event->text());
        if (!fits(in)) {
            event->accept(); // refused, as a full edit refuses a key
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!fits(event->commitString())) {
            QInputMethodEvent none; // the composition ends without its text
            QLineEdit::inputMethodEvent(&none);
            return;
        }
        QLineEdit::inputMethodEvent(event);
    }
    void dropEvent(QDropEvent *event) override
    {
        if (event->mimeData() && !fits(event->mimeData()->text())) {
            event->ignore();
            return;
        }
        QLineEdit::dropEvent(event);
    }

private:
    // The text a key would insert: nothing for control keys (backspace, return, shortcuts).
    static QString insertedText(const QString &keyText)
    {
        if (keyText.isEmpty())
            return {};
        const QChar c = keyText.front();
        // Only the first code unit is examined. A character outside the basic plane arrives as a
        // surrogate pair, whose high half does not count as printable, and joiners are format
        // characters; without these extra cases such input would pass uncounted.
        return c.isPrint() || c.isHighSurrogate() || c.category() == QChar::Other_Format
                        || c.category() == QChar::Other_PrivateUse
                ? keyText
                : QString();
    }
    bool fits(const QString &in) const
    {
        if (m_limit <= 0 || in.isEmpty())
            return true;
        // The selection is subtracted because the new text replaces it. With a limit of 5 and a
        // stored text of 8, replacing three selected characters by two gives 7 and is allowed, as
        // it is no longer than before; typing one more without a selection gives 9 and is refused.
        const qsizetype length = text().size() - selectedText().size() + in.size();
        return length <= m_limit || length <= text().size();
    }

    int m_limit = 0;
};

// A spin editor that lets any whole number be typed (at most five characters); the bounds are
// applied when it is left, so 70000 becomes the upper bound rather than being refused key by key.
// The five characters limit typing only: a stored 123456 is shown and read as it is. So is a
// stored value outside the bounds, until the editor is left.
class ConfigSpin : public QSpinBox
{
public:
    explicit ConfigSpin(QWidget *parent) : QSpinBox(parent)
    {
        // The limit sits in a custom line edit because QLineEdit's own maximum length would also
        // cut a longer stored number.
        auto *edit = new TypedLimitEdit(this);
        edit->setTypingLimit(5);
        setLineEdit(edit);
    }
    // Makes the protected line edit reachable, since the text may hold something that value() does
    // not yet reflect.
    QLineEdit *edit() const { return lineEdit(); }
    int low() const { return m_low; }
    int high() const { return m_high; }
    // The bounds of the setting and the stored value, shown as it is.
    void showStored(int low, int high, int value)
    {
        m_low = low;
        m_high = high;
        // QSpinBox clamps setValue to its range, so the range is first widened to take in the
        // stored value. Bounds 0 to 100 with a stored 250 give a range of 0 to 250, while m_low
        // and m_high keep 0 and 100 for the leaving check.
        setRange(std::min(low, value), std::max(high, value));
        setValue(value);
    }

protected:
    // Judges by the setting's bounds, not by the possibly wider spin range. A number out of bounds
    // is Intermediate, so it can stand while typing goes on; so are an empty text and a lone sign,
    // which match the pattern but are no number. Other characters are refused at once.
    QValidator::State validate(QString &text, int &) const override
    {
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*$"));
        const QString t = text.trimmed();
        if (!number.match(t).hasMatch())
            return QValidator::Invalid;
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok && v >= m_low && v <= m_high ? QValidator::Acceptable : QValidator::Intermediate;
    }

private:
    // The setting's own bounds. QSpinBox's minimum and maximum can be wider, so the two pairs are
    // not interchangeable.
    int m_low = INT_MIN;
    int m_high = INT_MAX;
};

// The value of a spin editor's text clamped into its bounds; nothing when it is no number.
std::optional<int> spinValue(const ConfigSpin *spin)
{
    // Parses the text itself, so an empty or half-typed entry is reported instead of being hidden
    // behind the last good value.
    bool ok = false;
    const int v = spin->edit()->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // With bounds 0 to 65535, 70000 becomes 65535. Should low exceed high, low wins; std::clamp
    // would be undefined there.
    return std::max(spin->low(), std::min(v, spin->high()));
}

// The position of a combo's text among its entries, -1 when it is none of them.
int entryPosition(const QComboBox *combo)
{
    // Looks the text up instead of using currentIndex, which can still point at the earlier entry
    // after something else was typed into an editable combo.
    return combo->findText(combo->currentText(), Qt::MatchExactly);
}

// Replaces the marker for an absent bound by the caller's open end; other numbers pass unchanged.
int boundOr(int value, int missing)
{
    return value == RangeValueMissing ? missing : value;
}

} // namespace

TFrmOperatorConfig::TFrmOperatorConfig(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmOperatorConfig"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(411, 514);
    ScrollBox1 = form::named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setGeometry(0, 0, 401, 425);
    RowBox = form::named(new QWidget, "RowBox");
    ScrollBox1->setWidget(RowBox);
    // RowBox keeps the size it is given, so the scroll range follows the height that
    // LoadConfigRange sets after the last row.
    ScrollBox1->setWidgetResizable(false);
    RowBox->resize(380, 10);

    chkSelAll = form::check(this, "chkSelAll", QStringLiteral("全选"));
    chkSelAll->move(21, 464);
    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));
    btnSave->setGeometry(77, 448, 75, 49);
    btnTrans->setGeometry(200, 448, 75, 49);
    btnReturn->setGeometry(320, 448, 75, 49);
    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    N1 = form::named(PopupMenu1->addAction(QStringLiteral("保存全部数据项")), "N1");
    N2 = form::named(PopupMenu1->addAction(QStringLiteral("仅保存选中项")), "N2");

    connect(btnSave, &QPushButton::clicked, this,
            [this] { listcmd::popupBelow(PopupMenu1, btnSave); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
    connect(btnTrans, &QPushButton::clicked, this, &TFrmOperatorConfig::btnTransClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to clicked, which setChecked does not emit: a row can clear this box without
    // unticking all the other rows.
    connect(chkSelAll, &QCheckBox::clicked, this, &TFrmOperatorConfig::chkSelAllClick);
}

void TFrmOperatorConfig::runFromMainWindow(QWidget *parent, const QVariantHash &fields,
                                           const QString &caption)
{
    TFrmOperatorConfig dialog(*DM, parent);
    // Both bounds must be in place before exec, as showing the dialog loads the rows. A missing
    // field gives 0.
    dialog.RangeLow = fields.value(QStringLiteral("ItemNoFrom")).toInt();
    dialog.RangeHigh = fields.value(QStringLiteral("ItemNoTo")).toInt();
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.exec();
}

void TFrmOperatorConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_built)
        return;
    // Set before the catalogue check, so the rows are built at most once and a failed check is not
    // repeated at a later show.
    m_built = true;
    QSqlError error;
    if (!CheckConfigCatalogue(m_dm.conn, &error)) {
        ShowDbError(error); // the editor then shows no rows
        return;
    }
    LoadConfigRange(RangeLow, RangeHigh);
}

void TFrmOperatorConfig::LoadConfigRange(int low, int high)
{
    QSqlQuery q(m_dm.conn);
    // Both bounds are inclusive. The type condition and the range match the select in saveRows; if
    // they drift apart, a save meets rows that have no controls and fails as a whole.
    q.prepare(QStringLiteral("select itemno, subitemno, subitemname, itemvaluetype, itemvalue1, "
                             "itemvalue2, itemvalue3, itemvaluerange from configitemlist "
                             "where itemno between ? and ? and itemvaluetype > 0 "
                             "order by itemno, subitemno"));
    q.addBindValue(low);
    q.addBindValue(high);
    // Placement starts again at the top, but rows already built are not removed, so this is meant
    // to run once for a dialog.
    m_cursor = 10;
    if (!q.exec())
        return; // no rows
    while (q.next())
        BuildConfigRow(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                       q.value(3).toInt(), q.value(4).toInt(), q.value(5).toDouble(),
                       q.value(6).toString(), q.value(7).toString());
    // Leaves a margin of 10 below the last row; without this resize the rows would lie outside the
    // small initial box and could not be scrolled to.
    RowBox->resize(380, m_cursor + 10);
}

void TFrmOperatorConfig::BuildConfigRow(int itemNo, int subItemNo, const QString &subItemName,
                                        int kind, int value1, double value2, const QString &value3,
                                        const QString &range)
{
    auto *check = new QCheckBox(RowBox);
    check->setObjectName(rowName("chkSel", itemNo, subItemNo));
    check->setGeometry(20, m_cursor + 2, 30, 17);
    // A click on a row, whether it ticks or unticks, ends the "all" state. The other row boxes
    // keep theirs.
    connect(check, &QCheckBox::clicked, chkSelAll, [this] { chkSelAll->setChecked(false); });
    m_rowChecks << check;
    auto *caption = new QLabel(subItemName, RowBox);
    caption->setObjectName(rowName("lbl", itemNo, subItemNo));
    caption->setGeometry(50, m_cursor + 2, 200, 17);
    // Rows are made after the box is shown: each control is shown itself.
    check->show();
    caption->show();
    m_cursor += RowStep;

    // Finishes an editor: tags it, puts it on the next line, watches its focus and moves the
    // cursor on.
    const auto place = [this](QWidget *w, int tag) {
        w->setProperty(TagProperty, tag);
        w->setGeometry(20, m_cursor, 350, 24);
        w->installEventFilter(this);
        w->show();
        // Combos and spin editors take typing in an inner line edit, which needs the filter as
        // well. A combo must therefore be editable before it is placed, as it has no line edit
        // until then.
        if (auto *inner = w->findChild<QLineEdit *>())
            inner->installEventFilter(this);
        m_cursor += RowStep;
    };
    // MaxLen limits what is typed; a stored text is shown, sent and saved as stored.
    const auto lengthLimit = [&range](TypedLimitEdit *edit) {
        const int maxLen = ParseRangeValue(range, QStringLiteral("MaxLen"));
        if (maxLen > 0)
            edit->setTypingLimit(maxLen);
    };
    const auto choices = [&](int tag) {
        auto *combo = new QComboBox(RowBox);
        combo->setObjectName(rowName("cbo", itemNo, subItemNo));
        combo->setEditable(true);
        // Typed text must not become an entry, because the stored value is a position in the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(SplitRangeList(range));
        // The stored number is a zero-based position. With three entries 0 to 2 select one; 3 or a
        // negative number leaves the combo without a selection.
        combo->setCurrentIndex(value1 >= 0 && value1 < combo->count() ? value1 : -1);
        place(combo, tag);
        return combo;
    };
    const auto edit = [&](int tag) {
        auto *e = new TypedLimitEdit(RowBox);
        e->setObjectName(rowName("edt", itemNo, subItemNo));
        place(e, tag);
        return e;
    };

    switch (kind) {
    case ConfigInt: {
        auto *spin = new ConfigSpin(RowBox);
        spin->setObjectName(rowName("edt", itemNo, subItemNo));
        // A missing bound leaves that side open.
        spin->showStored(boundOr(ParseRangeValue(range, QStringLiteral("Min")), INT_MIN),
                         boundOr(ParseRangeValue(range, QStringLiteral("Max")), INT_MAX), value1);
        place(spin, ConfigInt);
        break;
    }
    case ConfigChoice:
        choices(ConfigChoice);
        break;
    case ConfigText: {
        TypedLimitEdit *e = edit(ConfigText);
        lengthLimit(e);
        e->setText(value3);
        break;
    }
    // Entry 0 stands for a text of one's own, held in the edit below the combo; the other entries
    // stand for themselves and disable that edit.
    case ConfigChoiceOrText: {
        QComboBox *combo = choices(ConfigChoiceOrText);
        TypedLimitEdit *e = edit(ConfigChoiceOrText);
        lengthLimit(e);
        const bool own = value1 <= 0;
        e->setText(own ? value3 : QString());
        e->setEnabled(own);
        // The edit is also enabled while the combo's text matches no entry (-1), though
        // ReadRowValue takes its text at position 0 only.
        const auto follow = [combo, e] { e->setEnabled(entryPosition(combo) <= 0); };
        connect(combo, &QComboBox::editTextChanged, e, follow);
        connect(combo, &QComboBox::currentIndexChanged, e, follow);
        break;
    }
    case ConfigDecimal: {
        QLineEdit *e = edit(ConfigDecimal);
        // A missing DotNum means no decimals.
        const int dotNum = std::max(0, ParseRangeValue(range, QStringLiteral("DotNum")));
        e->setProperty(DotNumProperty, dotNum);
        // The pattern limits characters, not form: "1.2.3" can be typed and is caught by the
        // number check on leaving.
        e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
        // Shown with exactly dotNum decimals: 1.5 with two decimals appears as "1.50".
        e->setText(QString::number(value2, 'f', dotNum));
        break;
    }
    case ConfigPin: {
        // Tagged as plain text, so leaving it triggers no check. ReadRowValue is not affected,
        // since it gets the kind from its caller and not from the tag.
        TypedLimitEdit *e = edit(ConfigText);
        e->setEchoMode(QLineEdit::Password);
        lengthLimit(e);
        bool ok = true;
        e->setText(RevealConfigPin(value3, &ok));
        if (!ok) {
            // Not readable on this machine: neither saved nor sent until a PIN is typed again.
            qWarning("configitemlist %d/%d: the stored PIN cannot be read", itemNo, subItemNo);
            e->setText(QString());
            // The mark is cleared through textEdited, which is emitted for user edits but not for
            // setText, so emptying the field by program leaves the row blocked.
            e->setProperty(PinUnreadableProperty, true);
            connect(e, &QLineEdit::textEdited, e,
                    [e] { e->setProperty(PinUnreadableProperty, false); });
        }
        break;
    }
    default:
        break; // tick box and caption only
    }
}

// The control is the timer's context, so the message is dropped if the control is destroyed before
// the event loop gets to it.
void TFrmOperatorConfig::refuse(QWidget *control, const QString &text)
{
    // After the focus change has finished: the control takes the focus back.
    QTimer::singleShot(0, control, [control, text] {
        msg::show(text, msg::Caption, InfoBox);
        control->setFocus();
    });
}

bool TFrmOperatorConfig::eventFilter(QObject *watched, QEvent *event)
{
    // Focus changes while the dialog is hidden are passed on unchecked, so they raise no message.
    if ((event->type() != QEvent::FocusOut && event->type() != QEvent::FocusIn) || !isVisible())
        return QDialog::eventFilter(watched, event);
    // A spin editor's or combo's own line edit stands for its control.
    QWidget *control = qobject_cast<QWidget *>(watched);
    // The inner line edit has no tag of its own, so its parent, the combo or spin editor, is tried
    // instead.
    if (control && !control->property(TagProperty).isValid() && control->parentWidget())
        control = control->parentWidget();
    if (!control || !control->property(TagProperty).isValid())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Focus arriving in a row editor re-arms the check, so the same control is tested again
        // the next time it is left.
        m_left = nullptr;
        return QDialog::eventFilter(watched, event);
    }
    // Control and line edit may both hear of one focus change: checked once.
    if (m_left == control)
        return QDialog::eventFilter(watched, event);
    m_left = control;
    const int tag = control->property(TagProperty).toInt();
    // ConfigSpin does not declare Q_OBJECT, so it has to be recognised by dynamic_cast.
    if (auto *spin = dynamic_cast<ConfigSpin *>(control)) {
        if (const std::optional<int> v = spinValue(spin)) {
            spin->setValue(*v);
        } else {
            refuse(spin, QStringLiteral("输入有误,请检查!"));
            return true; // the spin editor would put its old value back
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (entryPosition(combo) < 0)
            refuse(combo, QStringLiteral("选择有误,请检查!"));
    } else if (auto *e = qobject_cast<QLineEdit *>(control); e && tag == ConfigDecimal) {
        // A number is rewritten with the setting's decimals, so 3.14159 with two decimals becomes
        // 3.14, and that is what a later save reads. An empty text is no number and is refused.
        bool ok = false;
        const double v = e->text().toDouble(&ok);
        if (ok)
            e->setText(QString::number(v, 'f', e->property(DotNumProperty).toInt()));
        else
            refuse(e, QStringLiteral("输入有误,请检查!"));
    }
    return QDialog::eventFilter(watched, event);
}

// Setting the row boxes by program emits no clicked, so their handlers do not clear the "all" box
// during the loop.
void TFrmOperatorConfig::chkSelAllClick(bool checked)
{
    for (QCheckBox *c : std::as_const(m_rowChecks))
        c->setChecked(checked);
    chkSelAll->setChecked(checked);
}

QWidget *TFrmOperatorConfig::FindControlByName(const QString &name) const
{
    return RowBox->findChild<QWidget *>(name);
}

bool TFrmOperatorConfig::IsRowChecked(int itemNo, int subItemNo) const
{
    auto *check =
            qobject_cast<QCheckBox *>(FindControlByName(rowName("chkSel", itemNo, subItemNo)));
    // A row without a tick box counts as not ticked.
    return check && check->isChecked();
}

bool TFrmOperatorConfig::ReadRowValue(int itemNo, int subItemNo, int kind)
{
    // All three values are reset first because a save writes all three columns: a choice row, for
    // example, is stored with 0 and an empty text in the other two.
    ItemValue1 = 0;
    ItemValue2 = 0;
    ItemValue3.clear();
    QWidget *editor = FindControlByName(rowName("edt", itemNo, subItemNo));
    auto *combo = qobject_cast<QComboBox *>(FindControlByName(rowName("cbo", itemNo, subItemNo)));
    auto *edit = qobject_cast<QLineEdit *>(editor);
    switch (kind) {
    case ConfigInt: {
        auto *spin = dynamic_cast<ConfigSpin *>(editor);
        if (!spin)
            return false;
        // The number shown; a stored value outside the bounds stays as it is until the editor
        // is left (the leaving check clamps it).
        bool ok = false;
        const int shown = spin->edit()->text().trimmed().toInt(&ok);
        // Clamped to the spin range, which includes the stored value: a stored 250 over a bound of
        // 100 stays 250. showStored keeps minimum at or below maximum, as std::clamp requires.
        // Text that is no number falls back to the last valid value.
        ItemValue1 = ok ? std::clamp(shown, spin->minimum(), spin->maximum()) : spin->value();
        return true;
    }
    case ConfigChoice:
        if (!combo)
            return false;
        ItemValue1 = entryPosition(combo);
        return true;
    case ConfigText:
    case ConfigPin:
        // An unreadable PIN makes the read fail, and with it a save of all rows; a save of ticked
        // rows still works if this row is left unticked.
        if (!edit || edit->property(PinUnreadableProperty).toBool())
            return false;
        ItemValue3 = edit->text();
        return true;
    case ConfigChoiceOrText:
        if (!combo)
            return false;
        ItemValue1 = entryPosition(combo);
        // For any other position the text stays empty, so a text saved earlier is dropped once a
        // listed entry is chosen and saved.
        if (ItemValue1 == 0) {
            if (!edit)
                return false;
            ItemValue3 = edit->text();
        }
        return true;
    case ConfigDecimal: {
        if (!edit)
            return false;
        bool ok = false;
        const double v = edit->text().toDouble(&ok);
        ItemValue2 = ok ? v : 0;
        return true;
    }
    default:
        return true;
    }
}

bool TFrmOperatorConfig::SaveConfigItems(int low, int high, bool onlyChecked)
{
    // One transaction: a save that fails part-way leaves every row as it was.
    if (!m_dm.conn.transaction()) {
        qWarning().noquote() << "configitemlist:" << m_dm.conn.lastError().text();
        return false;
    }
    bool ok = false;
    {
        // Both queries end with this block, before the commit or rollback, because an open select
        // can get in the way of ending a transaction.
        QSqlQuery rows(m_dm.conn);
        QSqlQuery update(m_dm.conn);
        ok = saveRows(rows, update, low, high, onlyChecked);
    }
    // A failed commit falls through to the rollback; its error is logged first, since the rollback
    // may replace it.
    if (ok && m_dm.conn.commit())
        return true;
    if (ok)
        qWarning().noquote() << "configitemlist:" << m_dm.conn.lastError().text();
    m_dm.conn.rollback();
    return false;
}

bool TFrmOperatorConfig::saveRows(QSqlQuery &rows, QSqlQuery &update, int low, int high,
                                  bool onlyChecked)
{
    rows.prepare(QStringLiteral("select itemno, subitemno, itemvaluetype, itemvalue3 "
                                "from configitemlist "
                                "where itemno between ? and ? and itemvaluetype > 0 "
                                "order by itemno, subitemno"));
    rows.addBindValue(low);
    rows.addBindValue(high);
    if (!rows.exec()) {
        qWarning().noquote() << "configitemlist:" << rows.lastError().text();
        return false;
    }
    // Prepared once and bound anew for each row; the bind order below must follow the
    // placeholders.
    update.prepare(QStringLiteral("update configitemlist set itemvalue1 = ?, itemvalue2 = ?, "
                                  "itemvalue3 = ? where itemno = ? and subitemno = ?"));
    while (rows.next()) {
        const int itemNo = rows.value(0).toInt();
        const int subItemNo = rows.value(1).toInt();
        const int kind = rows.value(2).toInt();
        // Skipped before its controls are read, so an unticked row cannot make the save fail.
        if (onlyChecked && !IsRowChecked(itemNo, subItemNo))
            continue;
        if (!ReadRowValue(itemNo, subItemNo, kind)) {
            qWarning("configitemlist %d/%d: no editor control", itemNo, subItemNo);
            return false;
        }
        QString text = ItemValue3.isNull() ? QStringLiteral("") : ItemValue3; // never NULL
        // An apostrophe is stored as the typographic one (U+2019), in every kind of text, so what
        // is read back can differ from what was typed.
        text.replace(u'\'', QChar(0x2019));
        if (kind == ConfigPin && !text.isEmpty()) {
            const QString storedPin = rows.value(3).toString();
            bool readable = false;
            // The comparison stands first because the call in it sets readable. A stored PIN that
            // is not in protected form fails the last test and is protected below, even when it is
            // unchanged.
            if (RevealConfigPin(storedPin, &readable) == text && readable
                && SecretStore::isProtected(storedPin)) {
                text = storedPin; // the same PIN keeps its stored form
            } else {
                // An empty result means that the PIN could not be protected; returning false makes
                // the caller roll back the rows updated so far.
                text = ProtectConfigPin(text);
                if (text.isEmpty())
                    return false; // never stored in clear
            }
        }
        update.addBindValue(ItemValue1);
        update.addBindValue(ItemValue2);
        update.addBindValue(text);
        update.addBindValue(itemNo);
        update.addBindValue(subItemNo);
        if (!update.exec()) {
            qWarning().noquote() << "configitemlist" << itemNo << subItemNo
                                 << update.lastError().text();
            return false;
        }
    }
    return true;
}

void TFrmOperatorConfig::N1Click(int tag)
{
    const bool ok = SaveConfigItems(RangeLow, RangeHigh, tag == 1);
    msg::show(ok ? QStringLiteral("数据保存成功！") : QStringLiteral("数据保存失败！"),
              msg::Caption, InfoBox);
}

bool TFrmOperatorConfig::isRowChecked(int itemNo, int subItemNo) const
{
    return IsRowChecked(itemNo, subItemNo);
}

bool TFrmOperatorConfig::readRowValue(int itemNo, int subItemNo, int kind, ConfigRowValues &values)
{
    if (!ReadRowValue(itemNo, subItemNo, kind))
        return false;
    // Copies the working values out, because the next row read overwrites them.
    values = { ItemValue1, ItemValue2, ItemValue3 };
    return true;
}

void TFrmOperatorConfig::btnTransClick()
{
    const QString scales = choose::scales(this);
    if (scales.isEmpty())
        return;
    const QString file = m_dm.NewWorkFile(QStringLiteral(".bin"));
    const WorkFiles remove{ file };
    // The range decides both the table code sent to the scales and the writer: 1243 and 1818 have
    // their own, other codes share the general one. Each gets this dialog as its row reader, so
    // unsaved edits are sent as well.
    const int code = ConfigTableCodeOfRange(RangeLow, RangeHigh);
    int rc = m_dm.RunWriter([&](QString *error) {
        switch (code) {
        case 1243:
            return WriteLabelNoBlockFile(m_dm.conn, RangeLow, RangeHigh, file, true, *this, error);
        case 1818:
            return WritePasswordBlockFile(m_dm.conn, RangeLow, RangeHigh, file, true, *this, error);
        default:
            return WriteConfigBlockFile(m_dm.conn, RangeLow, RangeHigh, file, true, *this, error);
        }
    });
    // This message comes in addition to the general failure message below.
    if (rc == -3)
        msg::show(QStringLiteral("数据读取失败!"), msg::Caption, InfoBox);
    // Nothing is sent unless the file was written without error; otherwise the writer's code
    // decides the final message.
    if (rc == 0)
        rc = sendstep::toScale(m_dm, scales, code, file, 1);
    msg::show(rc == 0 ? QStringLiteral("数据下发成功！") : QStringLiteral("数据下发失败！"),
              msg::Caption, InfoBox);
}
