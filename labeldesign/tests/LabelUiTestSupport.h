#pragma once
// Helpers of the label editor's window tests: a message recorder that answers from a queue, a
// program folder laid out as installed, and a way to work the modal dialog a click opens.

#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// Every message as "caption|text|flags"; answers come from `answers` in turn, then `answer`.
struct LabelMsgRecorder
{
    QStringList texts;
    QList<int> answers;
    int answer = msg::IDYES;
    msg::Sink old;
    LabelMsgRecorder()
    {
        old = msg::setSink([this](const QString &text, const QString &caption, int flags) {
            texts << caption + u'|' + text + u'|' + QString::number(flags);
            return answers.isEmpty() ? answer : answers.takeFirst();
        });
    }
    ~LabelMsgRecorder() { msg::setSink(old); }
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray gbk(const QString &s)
{
    return QByteArray::fromStdString(text::utf8ToGbk(s.toStdString()));
}

// Runs `work` on the next modal dialog as soon as it shows; it is rejected afterwards when
// work left it open. `seen` (when given) is set once the dialog showed.
inline void onModal(std::function<void(QDialog *)> work, bool *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, work, seen] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (seen)
            *seen = true;
        work(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// Types a name into the dialog's line edit and presses its OK button.
inline void typeAndOk(QDialog *dialog, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>();
    edit->setText(text);
    dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
}
