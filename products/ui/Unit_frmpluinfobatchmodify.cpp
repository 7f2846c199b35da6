/*
 * A table of Field entries drives this window. The constructor adds one entry for each changeable
 * column, with its tick box and input controls. The change command walks the table, checks the
 * ticked fields and turns them into one parameterised update, which it runs for each row selected
 * in TFrmPluInfo. It reads the row ids from that screen's model RS and has the screen reload
 * through OpenRecords afterwards. The dialog closes when the update succeeds or no row is
 * selected, and stays open after a failed check or a database error.
 */
#include "products/ui/Unit_frmpluinfobatchmodify.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "products/data/PluRecord.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmpluinfoinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>

// One changeable column: its enable box, input controls and check.
struct TFrmPluInfoBatchModify::Field
{
    // The kind decides which of the control pointers below are set; the others stay null. A Price
    // uses both edit and combo, a DateTime both date and time.
    enum Kind { Text, Combo, Int, Price, DateTime, Flag };
    Kind kind = Text;
    QString column; // pluinfo column
    // Empty for DateTime fields, which go through no check that could show it.
    QString label; // check label
    QCheckBox *enable = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr; // choice list, or the operation of a price
    QDateEdit *date = nullptr;
    QTimeEdit *time = nullptr;
    QCheckBox *flag = nullptr;
    // Bounds handed to CheckIntEdit, set for Int fields only. A negative low also selects the
    // validator that lets a minus sign through.
    int low = 0, high = 0;
    // Matters for prices only, where it is passed to CheckFloatEdit; Int fields pass true to their
    // check directly.
    bool emptyAsZero = true;
    QString opLabel; // price: label of the operation check
    // Read and checked value: the parameter and, for a price, the operation's index.
    QVariant value;
    // Position in the list of operations, which is also the index into opSql. 0 sets the price
    // outright, so the statement needs no reference to the old value.
    int op = 0;
};

// The order of the calls that add fields fixes three things at once: the place in the grid, the
// order of the checks and the order of the set clauses with their bound values.
TFrmPluInfoBatchModify::TFrmPluInfoBatchModify(TDM &dm, TFrmPluInfo &screen)
    : QDialog(&screen),
      m_dm(dm),
      m_screen(screen)
{
    setObjectName(QStringLiteral("FrmPluInfoBatchModify"));
    setWindowTitle(QStringLiteral("商品信息批量修改"));
    auto *grid = new QGridLayout;
    // The three validators filter characters, not form or range: "1.2.3" gets past priceKeys and
    // "1-2" past offsetKeys. The checks on leaving a field and in the change command have to judge
    // the value itself.
    auto *digits =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto *priceKeys =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    auto *offsetKeys =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), this);
    // The order must match opSql in btnChangeAllSelectClick, because the chosen position is used
    // as the index there.
    const QStringList ops = { QStringLiteral("等于="), QStringLiteral("乘*"), QStringLiteral("加+"),
                              QStringLiteral("减-") };
    // Two fields share a grid row and each takes three grid columns. The field with index 5 gets
    // row 5 / 2 = 2 and starts at column (5 % 2) * 3 = 3. The index is read before the field is
    // appended.
    auto add = [&](Field::Kind kind, const QString &column, const QString &name,
                   const QString &label) {
        auto *f = new Field;
        f->kind = kind;
        f->column = column;
        f->label = label;
        f->enable = form::named(new QCheckBox(label, this), QStringLiteral("chk") + name);
        const int row = int(m_fields.size());
        grid->addWidget(f->enable, row / 2, (row % 2) * 3);
        m_fields << f;
        return f;
    };
    // Puts a control beside the tick box of the field added last, so it must run after add; that
    // is why it takes size() - 1. Offset 1 is the main control, offset 2 the second one of a price
    // or a date.
    auto place = [&](QWidget *w, int offset = 1) {
        const int row = int(m_fields.size()) - 1;
        grid->addWidget(w, row / 2, (row % 2) * 3 + offset);
    };
    // In an editable combo the mouse events go to the inner line edit, so the filter is installed
    // there. The "combo" property leads eventFilter from that line edit back to its combo.
    auto comboOf = [&](const QString &name, const QStringList &items, int start) {
        QComboBox *c = form::named(new QComboBox(this), name);
        c->setEditable(true);
        c->addItems(items);
        c->setCurrentIndex(start);
        c->lineEdit()->installEventFilter(this);
        c->lineEdit()->setProperty("combo", QVariant::fromValue<QObject *>(c));
        return c;
    };
    auto text = [&](const char *name, const char *column, const QString &label, int maxLength) {
        Field *f = add(Field::Text, QLatin1String(column), QLatin1String(name), label);
        f->edit = form::named(new QLineEdit(this), QStringLiteral("edt") + QLatin1String(name));
        f->edit->setMaxLength(maxLength);
        place(f->edit);
    };
    // The column name is the control name in lower case: "PluType" writes plutype. A new field
    // made this way must therefore be named after its pluinfo column.
    auto choice = [&](const char *name, const QString &label, const QStringList &items, int start) {
        Field *f =
                add(Field::Combo, QString::fromLatin1(name).toLower(), QLatin1String(name), label);
        f->combo = comboOf(QStringLiteral("cbo") + QLatin1String(name), items, start);
        place(f->combo);
    };
    // Returns the field so that a caller can add to it, as the packing offset does with its event
    // filter. The length limits what can be typed, the two bounds what the check accepts.
    auto integer = [&](const char *name, const QString &label, int maxLength, int low, int high) {
        Field *f = add(Field::Int, QString::fromLatin1(name).toLower(), QLatin1String(name), label);
        f->edit = form::named(new QLineEdit(this), QStringLiteral("edt") + QLatin1String(name));
        f->edit->setMaxLength(maxLength);
        f->edit->setValidator(low < 0 ? offsetKeys : digits);
        f->low = low;
        f->high = high;
        place(f->edit);
        return f;
    };
    // A price has its amount at offset 1 and its operation at offset 2. The filter on the edit
    // makes eventFilter check the amount as soon as the field is left; the operation is checked
    // only by the change command.
    auto price = [&](const char *name, const char *opName, const QString &label, bool emptyAsZero,
                     const QString &opLabel) {
        Field *f =
                add(Field::Price, QString::fromLatin1(name).toLower(), QLatin1String(name), label);
        f->edit = form::named(new QLineEdit(this), QStringLiteral("edt") + QLatin1String(name));
        f->edit->setMaxLength(9);
        f->edit->setValidator(priceKeys);
        f->edit->installEventFilter(this);
        f->emptyAsZero = emptyAsZero;
        f->opLabel = opLabel;
        f->combo = comboOf(QLatin1String(opName), ops, 0);
        place(f->edit);
        place(f->combo, 2);
    };
    // The time control is named after the date control: "PrintPacketDate" gives dtPrintPacketDate
    // and dtPrintPacketTime. The tick box first shows the plain name, and each caller replaces it
    // with its own caption.
    auto dateTime = [&](const char *name, const char *column) {
        Field *f = add(Field::DateTime, QLatin1String(column), QLatin1String(name), {});
        f->enable->setText(QLatin1String(name));
        f->date = form::named(new QDateEdit(QDate::currentDate(), this),
                              QStringLiteral("dt") + QLatin1String(name));
        f->date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        const QString timeName = QStringLiteral("dt")
                + QString::fromLatin1(name).replace(QStringLiteral("Date"), QStringLiteral("Time"));
        f->time = form::named(new QTimeEdit(QTime(0, 0), this), timeName);
        f->time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        place(f->date);
        place(f->time, 2);
        return f;
    };
    // Two check boxes belong to a flag: one ticks the column for change, the other holds the new
    // value. The added '0' keeps their object names apart, as in chkChangePriceFlag0 and
    // chkChangePriceFlag.
    auto flag = [&](const char *name, const QString &label) {
        Field *f = add(Field::Flag, QString::fromLatin1(name).toLower(), QLatin1String(name) + u'0',
                       label);
        f->flag = form::named(new QCheckBox(QStringLiteral("选中表示允许"), this),
                              QStringLiteral("chk") + QLatin1String(name));
        place(f->flag);
    };

    text("Name2", "name2", QStringLiteral("第二品名"), 150);
    choice("PluType", QStringLiteral("商品类型"), products::data::pluTypeItems(), 0);
    price("UnitPrice1", "cboPriceType1", QStringLiteral("单价"), false,
          QStringLiteral("单价修改方式"));
    price("UnitPrice2", "cboPriceType2", QStringLiteral("第二单价"), true,
          QStringLiteral("第二单价修改方式"));
    choice("WeightUnitFlag", QStringLiteral("计重商品计价单位"), products::data::weightUnitItems(),
           0);
    integer("FixWeight", QStringLiteral("固定重量"), 5, 0, products::data::MaxFixWeight);
    integer("BarcodeNr", QStringLiteral("条码号"), 2, 0, 99);
    integer("TareNr", QStringLiteral("皮重号"), 2, 0, 99);
    text("CountUnit", "countunit", QStringLiteral("计数商品单位"), 4);
    integer("ExtractTextNr", QStringLiteral("附加信息号"), 8, 0, 99);
    integer("NFNr", QStringLiteral("成份编号"), 2, 0, 99);
    integer("DepartmentNr", QStringLiteral("部门号"), 8, 0, 99);
    integer("GroupNr", QStringLiteral("组号"), 8, 0, 99);
    integer("LabelNr1", QStringLiteral("第一标签号"), 2, 0, 99);
    integer("LabelNr2", QStringLiteral("第二标签号"), 2, 0, 99);
    integer("LabelNr3", QStringLiteral("第三标签号"), 2, 0, 99);
    integer("Graphic1", QStringLiteral("第一图片号"), 2, 0, 99);
    integer("Graphic2", QStringLiteral("第二图片号"), 2, 0, 99);
    integer("Graphic3", QStringLiteral("第三图片号"), 2, 0, 99);
    choice("PrintPacketDateFlag", QStringLiteral("包装日期打印"), products::data::dateFlagItems(),
           1);
    choice("PrintPacketDateType", QStringLiteral("包装日期类型"),
           products::data::packetDateTypeItems(), 0);
    // The only integer here with a negative lower bound. The length of 4 leaves room for the sign
    // in "-999", and the filter has the value checked when the field is left.
    integer("PrintPacketDateOffset", QStringLiteral("包装日期偏移天数"), 4, -999, 999)
            ->edit->installEventFilter(this);
    dateTime("PrintPacketDate", "printpacketdate")
            ->enable->setText(QStringLiteral("包装日期绝对日期"));
    choice("PrintSellByDateFlag", QStringLiteral("保质日期打印"), products::data::dateFlagItems(),
           1);
    choice("PrintSellByDateType", QStringLiteral("保质日期类型"),
           products::data::dayDateTypeItems(), 0);
    integer("PrintSellByDateOffset", QStringLiteral("保质日期偏移天数"), 3, 0, 999);
    dateTime("PrintSellByDate", "printsellbydate")
            ->enable->setText(QStringLiteral("保质日期绝对日期"));
    choice("PrintUseByDateFlag", QStringLiteral("推荐日期打印"), products::data::dateFlagItems(),
           1);
    choice("PrintUseByDateType", QStringLiteral("推荐日期类型"), products::data::dayDateTypeItems(),
           0);
    integer("PrintUseByDateOffset", QStringLiteral("推荐日期偏移天数"), 3, 0, 999);
    dateTime("PrintUseByDate", "printusebydate")
            ->enable->setText(QStringLiteral("推荐日期绝对日期"));
    dateTime("SpecialPriceStartDate", "specialpricestartdate")
            ->enable->setText(QStringLiteral("特价开始时间"));
    dateTime("SpecialPriceEndDate", "specialpriceenddate")
            ->enable->setText(QStringLiteral("特价结束时间"));
    price("SpecialPrice", "cboSpecialPrice", QStringLiteral("特价"), true,
          QStringLiteral("特价修改方式"));
    flag("ChangePriceFlag", QStringLiteral("允许改价"));
    flag("DiscountFlag", QStringLiteral("允许打折"));
    flag("SpecialPriceFlag", QStringLiteral("允许特价"));
    flag("TraceablityPrintFlag", QStringLiteral("允许打印追溯码"));

    btnChangeAllSelect = form::button(this, "btnChangeAllSelect", QStringLiteral("批量修改"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("返回"));
    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "lblWait", { 300, 60 },
                                                 QStringLiteral("数据批量修改中,请稍候..."));
    pnlWait = wait.panel;
    lblCurr = form::named(new QLabel(pnlWait), "lblCurr");
    wait.layout->addWidget(lblCurr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pnlWait);
    buttons->addStretch();
    buttons->addWidget(btnChangeAllSelect);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(btnChangeAllSelect, &QPushButton::clicked, this,
            &TFrmPluInfoBatchModify::btnChangeAllSelectClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The entries are plain structs without a Qt parent, so they are deleted by hand. destroyed is
    // sent from a base class destructor, when m_fields itself is already gone; the lambda
    // therefore holds its own copy of the list. The copy is taken here, so every field must be
    // added before this line.
    connect(this, &QObject::destroyed, [fields = m_fields] { qDeleteAll(fields); });
}

// Handles two events of the filtered line edits: a double click moves a combo to its next item,
// and losing the focus checks a price or the packing offset, whether or not its column is ticked.
bool TFrmPluInfoBatchModify::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *combo =
                    qobject_cast<QComboBox *>(watched->property("combo").value<QObject *>())) {
            TFrmPluInfoInput::StepCombo(combo);
            // The event ends here, so the line edit does not also treat the double click as a text
            // selection.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && isVisible()) {
        // Leaving a price or the packing days checks it at once; the value is not kept.
        for (const Field *f : std::as_const(m_fields)) {
            // Fields without an edit hold a null pointer, which can't equal the watched object.
            if (f->edit != watched)
                continue;
            if (f->kind == Field::Price) {
                double v = 0;
                CheckFloatEdit(f->edit, f->emptyAsZero, v, 0, products::data::MaxPrice,
                               QStringLiteral("当前"));
            } else if (f->kind == Field::Int) {
                int v = 0;
                CheckIntEdit(f->edit, true, v, f->low, f->high, f->label);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// All input is checked before the database is touched, so an early return in the loop leaves the
// records as they were. After that each selected row is updated and its prices are verified inside
// the transaction, and the first problem stops the loop.
void TFrmPluInfoBatchModify::btnChangeAllSelectClick()
{
    // 1. Validation, in the order of the fields; the first failure ends the command.
    QStringList sets;
    QVariantList binds;
    QStringList priceColumns;
    for (Field *f : std::as_const(m_fields)) {
        // An unticked field is neither checked nor written, whatever its controls contain.
        if (!f->enable->isChecked())
            continue;
        switch (f->kind) {
        case Field::Text:
            f->value = f->edit->text().trimmed();
            break;
        case Field::Combo: {
            int index = 0;
            if (!CheckComboItem(f->combo, index, f->label))
                return;
            // The column receives the item's position in the list, not its text.
            f->value = index;
            break;
        }
        case Field::Int: {
            int v = 0;
            if (!CheckIntEdit(f->edit, true, v, f->low, f->high, f->label))
                return;
            f->value = v;
            break;
        }
        case Field::Price: {
            double v = 0;
            if (!CheckFloatEdit(f->edit, f->emptyAsZero, v, 0, products::data::MaxPrice, f->label))
                return;
            if (!CheckComboItem(f->combo, f->op, f->opLabel))
                return;
            f->value = v;
            break;
        }
        case Field::DateTime:
            // Date and time come from two controls. The date goes in with midnight and the time on
            // a fixed day, 2000-01-01, which only serves to carry it.
            f->value = JoinDateTime(QDateTime(f->date->date(), QTime(0, 0)),
                                    QDateTime(QDate(2000, 1, 1), f->time->time()));
            break;
        case Field::Flag:
            f->value = f->flag->isChecked() ? 1 : 0;
            break;
        }
        // Lowering unitprice1 by 0.50 has op 3 and gives "unitprice1 = unitprice1 - ?" with 0.5
        // bound, so the database computes from each row's own price. Op 0 and the other kinds give
        // a plain "column = ?". Only column names enter the text; the values are bound.
        static const char *const opSql[] = { "?", "%1 * ?", "%1 + ?", "%1 - ?" };
        sets << f->column + QStringLiteral(" = ")
                        + (f->kind == Field::Price && f->op > 0
                                   ? QString::fromLatin1(opSql[f->op]).arg(f->column)
                                   : QStringLiteral("?"));
        // sets and binds grow together, one entry for each ticked field, because the placeholders
        // are filled by position.
        binds << f->value;
        if (f->kind == Field::Price)
            priceColumns << f->column;
    }

    // 2. The selected rows.
    const QList<int> rows = m_screen.SelectedRows();
    // With nothing selected the dialog closes as if confirmed, without a database access.
    if (rows.isEmpty()) {
        accept();
        return;
    }
    lblCurr->clear();
    listcmd::WaitPanelShown shown(m_dm, pnlWait);

    // 3. One transaction: every row changes, or none.
    QSqlDatabase db = m_dm.conn;
    // Stays in scope until the method returns, so it outlasts the transaction in the block below.
    TDM::KeepAliveHold hold(m_dm);
    grid::ListModel *RS = m_screen.RS;
    QSqlError error;
    bool outOfRange = false;
    if (!db.transaction()) {
        error = db.lastError();
    } else {
        QSqlQuery update(db);
        // With no column ticked there is no statement to prepare. The loop then only passes over
        // the rows, and the empty transaction is committed.
        if (!sets.isEmpty())
            update.prepare(QStringLiteral("update pluinfo set ") + sets.join(QStringLiteral(", "))
                           + QStringLiteral(" where id = ?"));
        // A checked operand does not keep the result in range: 5.00 lowered by 8 is -3.00, and
        // 500000 times 3 is 1500000. The condition therefore tests the stored result of each
        // changed price and joins the tests with "or", so one bad price is enough.
        QString check;
        for (const QString &c : std::as_const(priceColumns))
            check += (check.isEmpty() ? QString() : QStringLiteral(" or "))
                    + QStringLiteral("%1 < 0 or %1 > %2")
                              .arg(c)
                              .arg(products::data::MaxPrice, 0, 'f', 2);
        QSqlQuery verify(db);
        if (!check.isEmpty())
            verify.prepare(QStringLiteral("select plunr from pluinfo where id = ? and (") + check
                           + u')');
        const int count = int(rows.size());
        for (int i = 0; i < count && !error.isValid() && !outOfRange; ++i) {
            const QVariant id = RS->fieldValue(rows[i], QStringLiteral("id"));
            const QVariant pluNr = RS->fieldValue(rows[i], QStringLiteral("plunr"));
            if (!sets.isEmpty()) {
                // Executing a prepared query restarts the positional binding, so the whole list is
                // bound again for each row. The id comes last, to match "where id = ?".
                for (const QVariant &v : std::as_const(binds))
                    update.addBindValue(v);
                update.addBindValue(id);
                if (!update.exec())
                    error = update.lastError();
                if (!error.isValid() && !check.isEmpty()) {
                    // Runs on the same connection inside the transaction and so sees the new,
                    // uncommitted prices. If it returns a row, one of that record's prices is out
                    // of range.
                    verify.addBindValue(id);
                    if (!verify.exec())
                        error = verify.lastError();
                    else if (verify.next())
                        outOfRange = true;
                }
            }
            lblCurr->setText(QStringLiteral("正在处理:%1\t(%2/%3)")
                                     .arg(pluNr.toString())
                                     .arg(i + 1)
                                     .arg(count));
            m_dm.ProcessMessages();
        }
        // Commits only when every row went through. A failed commit sets error and so also leads
        // to the rollback below.
        if (!error.isValid() && !outOfRange && !db.commit())
            error = db.lastError();
        if (error.isValid() || outOfRange)
            db.rollback();
    }
    shown.hide();
    m_dm.ProcessMessages();
    // The records are read again after a failure too, and keepOrder is true so that the grid keeps
    // its current order.
    m_screen.OpenRecords(true);
    if (outOfRange) {
        msg::show(QStringLiteral("修改后的价格超出0至999999.99的范围,未做任何修改!"), msg::Caption,
                  msg::InfoBox);
        // Returning without accept keeps the window open with its input, so the amount or the
        // operation can be corrected and tried again.
        return;
    }
    if (error.isValid()) {
        ShowDbError(error);
        return;
    }
    accept();
}
