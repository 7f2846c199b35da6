/*
 * Asks for the name of a label group or of a label and returns it once it has passed the checks
 * for a path inside the library. Both dialogs share one button row, whose OK button runs the
 * dialog's own check; that check either keeps the dialog open or stores the result and accepts. A
 * name already in use needs a confirmation. Nothing is created or written here: the caller reads
 * the public fields after exec returns Accepted.
 */
#include "labeldesign/ui/Unit_frminputname.h"

#include "core/base/ShowMsg.h"
#include "labeldesign/model/LabelDM.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace labeldesign::ui {

namespace {

// OK is not tied to accept: onOk decides whether the dialog closes. The dialog is the context of
// the connection, so the callback cannot run after the dialog is destroyed.
void buttonRow(QDialog *dialog, QVBoxLayout *main, const QString &ok, const QString &cancel,
               std::function<void()> onOk)
{
    auto *btnOk = new QPushButton(ok, dialog);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(cancel, dialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(btnOk, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    main->addLayout(row);
}

// A name that can be one folder directly inside the library.
bool usableGroupName(const QString &name)
{
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (bad.contains(c))
            return false;
    // Turns away names made only of dots, such as "." and "..", which mean a folder itself or its
    // parent. An empty name is caught too, since 0 equals 0.
    if (name.count(QLatin1Char('.')) == name.size())
        return false;
    return model::TDM::isSafeName(name);
}

} // namespace

TFrmInputGroupName::TFrmInputGroupName(model::TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmInputGroupName"));
    setWindowTitle(QStringLiteral("新建标签组"));
    auto *label = new QLabel(QStringLiteral("标签组名称"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edtGroupName = new QLineEdit(this);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    edtGroupName->setMaxLength(30);
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtGroupName);
    main->addLayout(row);
    buttonRow(this, main, QStringLiteral("确定"), QStringLiteral("取消"), [this] { btnOkClick(); });
}

void TFrmInputGroupName::btnOkClick()
{
    // GroupName is written before the checks, so it counts only when the dialog was accepted.
    GroupName = edtGroupName->text().trimmed();
    if (GroupName.isEmpty()) {
        msg::show(QStringLiteral("组名不能为空！"), msg::Caption, msg::PlainBox);
        edtGroupName->setFocus();
        return;
    }
    // An unusable name brings no message, only the focus back in the field.
    if (!usableGroupName(GroupName)) {
        edtGroupName->setFocus();
        return;
    }
    // Any answer but yes returns to the dialog with the typed name still there.
    if (QFileInfo(m_dm.GroupPath(GroupName)).isDir()
        && msg::show(QStringLiteral("标签组") + GroupName + QStringLiteral("已存在，是否继续？"),
                     msg::Caption, msg::QuestionBox)
                != msg::IDYES)
        return;
    accept();
}

// Shared by the typing filter and the final check in btnOkClick, so both go by the same set of
// characters.
bool TFrmInputFileName::isForbidden(QChar c)
{
    static const QString bad = QStringLiteral("\"#$%&'*,:;@\\^`|~");
    return bad.contains(c);
}

TFrmInputFileName::TFrmInputFileName(model::TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmInputFileName"));
    setWindowTitle(QStringLiteral("输入标签名称"));
    auto *label = new QLabel(QStringLiteral("标签名称"), this);
    label->setObjectName(QStringLiteral("Label2"));
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setMaxLength(64);
    // Typed and pasted characters alike: what the user sees is what the name becomes.
    connect(edtFileName, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString kept;
        for (const QChar c : text)
            if (!isForbidden(c))
                kept += c;
        if (kept != text) {
            // Moves the cursor back by the number of dropped characters: "ab#c" with the cursor at
            // 3 becomes "abc" with the cursor at 2. setText does not emit textEdited, so this
            // handler is not entered again.
            const int cursor = edtFileName->cursorPosition() - int(text.size() - kept.size());
            edtFileName->setText(kept);
            edtFileName->setCursorPosition(std::max(cursor, 0));
        }
    });
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtFileName);
    main->addLayout(row);
    buttonRow(this, main, QStringLiteral("确认"), QStringLiteral("返回"), [this] { btnOkClick(); });
}

void TFrmInputFileName::btnOkClick()
{
    const QString name = edtFileName->text().trimmed();
    // The characters are tested again because text set by code does not pass through the
    // textEdited filter.
    bool usable = !name.isEmpty() && model::TDM::isSafeName(name);
    for (const QChar c : name)
        usable = usable && !isForbidden(c);
    // GroupName has to be set before the dialog runs, as the path is built from it. An empty path
    // stands for every kind of refusal.
    const QString path = usable ? m_dm.LabelFilePath(GroupName, name) : QString();
    if (path.isEmpty()) {
        edtFileName->setFocus();
        return;
    }
    if (QFileInfo::exists(path)) {
        if (msg::show(QStringLiteral("同名的标签已经存在，是否覆盖?"), msg::Caption,
                      msg::QuestionBox)
            != msg::IDYES)
            return;
        // Reached only after the user agreed to overwrite; for a free name IsNewName keeps its
        // initial true.
        IsNewName = false;
    }
    FilePath = path;
    accept();
}

} // namespace labeldesign::ui
