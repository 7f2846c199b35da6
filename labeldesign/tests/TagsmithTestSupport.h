#pragma once
// The label editor's main window over a program folder laid out as installed, for the tests
// that work the window, and the small reads they share.

#include "LabelUiTestSupport.h"

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QAction>
#include <QRectF>
#include <QTest>
#include <QToolButton>

#include <memory>

// A program folder laid out as installed, the data module over it and the window on it.
struct TagsmithEditor
{
    QTemporaryDir dir;
    labeldesign::model::TDM dm;
    labeldesign::model::TKorvaneLabel label;
    std::unique_ptr<labeldesign::ui::TFrmMain> window;

    QString app() const { return dir.filePath("Tagsmith"); }
    QString settings() const { return dir.filePath("config/Korvane/KorvaneLabel.ini"); }

    // lst: the library index written before the start (nothing when empty).
    bool start(const QByteArray &lst = QByteArray())
    {
        QDir().mkpath(app() + "/Labels");
        QFile::copy(SUITE_SOURCE_DIR "/labeldesign/app/ElementsList.ini",
                    app() + "/ElementsList.ini");
        if (!lst.isEmpty()) {
            putFile(app() + "/Labels/Labels.lst", lst);
            // The groups the index names exist as folders.
            for (const QByteArray &line : lst.split('\n'))
                if (!line.isEmpty() && line[0] != '\t')
                    QDir().mkpath(app() + "/Labels/"
                                  + QString::fromStdString(
                                          text::gbkToUtf8(line.trimmed().toStdString())));
        }
        if (!dm.DataModuleCreate(app()))
            return false;
        label.SetName("KorvaneLabel");
        window = std::make_unique<labeldesign::ui::TFrmMain>(dm, label, settings());
        return true;
    }

    // Shows the window and answers its first new-label dialog (OK with its defaults or cancel).
    void show(bool newLabel = true)
    {
        bool seen = false;
        onModal(
                [newLabel](QDialog *d) {
                    if (newLabel)
                        d->findChild<QPushButton *>("btnOk")->click();
                },
                &seen);
        window->show();
        QTRY_VERIFY(seen);
    }

    // Starts (on the library index lst) and shows the window as show() does; false when either
    // fails.
    bool open(bool newLabel = true, const QByteArray &lst = QByteArray())
    {
        if (!start(lst))
            return false;
        show(newLabel);
        return !QTest::currentTestFailed();
    }

    labeldesign::ui::TFrmMain &w() { return *window; }
    labeldesign::ui::TfrxDesignerWorkspace *surface() { return window->Workspace(); }
    QToolButton *button(const char *name) const { return window->findChild<QToolButton *>(name); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(name); }
    // A new element of kind T on the current page.
    template <class T>
    T *add(const QString &name, double l, double t, double width, double height)
    {
        auto *obj = new T(window->CurrentPage());
        obj->SetName(name);
        obj->SetBounds(l, t, width, height);
        return obj;
    }
};

inline QRectF boxOf(const labeldesign::model::TfrxComponent *obj)
{
    return QRectF(obj->Left(), obj->Top(), obj->Width(), obj->Height());
}
