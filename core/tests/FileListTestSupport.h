#pragma once
// What the tests of the data-file lists (FileListFrame) share: the focused control's name, the
// grid checked over three files, and the list the main window makes by class name.

#include "core/tests/ScreenTestSupport.h"
#include "core/ui/FileListFrame.h"
#include "core/ui/FileRowDialog.h"
#include "core/ui/ScreenRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>

#include <memory>

// The object name of the focused control or of its nearest named parent (an editable combo box
// gives the focus to its line edit).
inline QString focusName()
{
    const QWidget *w = QApplication::focusWidget();
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

// A save of a file's entry dialog with this number and data source (and "d" as description,
// the dialog's own boxes as the caller typed them) is refused with message in an information
// box: the dialog stays open as typed, the focus on the control named focus (none: not checked).
inline void checkSaveRefused(FileRowDialog &dialog, const QString &number, const QString &source,
                             const QString &message, const QString &focus)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.edtNo->setText(number);
    dialog.cboDataSource->setCurrentText(source);
    dialog.edtDesc->setText("d");
    MsgRecorder msgs;
    dialog.btnSave->click();
    QCOMPARE(msgs.texts, QStringList({ "提示|" + message + "|64" }));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.edtNo->text(), number);
    QCOMPARE(dialog.edtDesc->text(), QString("d"));
    if (!focus.isEmpty())
        QTRY_COMPARE(focusName(), focus);
}

// The grid of a file list over three files (numbers first < second < last), the last with the
// data source 7: the shown titles, the sources as text, the count; a click on "文件编号" puts the
// last file first and RefreshList brings the number order back; print (the grid's button
// btnPrint) previews the files, and rows stay selected whole.
inline void checkFileGrid(FileListFrame &frame, const QStringList &titles, qint64 first,
                          qint64 second, qint64 last)
{
    QVERIFY(!frame.List->isOpen());
    frame.RefreshList();
    QStringList shown;
    for (int c = 0; c < frame.RS->columnCount(); ++c)
        if (!frame.grid->isColumnHidden(c))
            shown << frame.RS->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, titles);
    const int source = frame.RS->columnOf("datasource");
    QCOMPARE(frame.RS->index(0, source).data().toString(), QString("录入"));
    QCOMPARE(frame.RS->index(1, source).data().toString(), QString("导入"));
    QCOMPARE(frame.RS->index(2, source).data().toString(), QString("7"));
    QCOMPARE(frame.lblCount->text(), QString("3"));
    frame.grid->horizontalHeader()->sectionClicked(frame.RS->columnOf("filenr"));
    QCOMPARE(frame.RS->fieldValue(0, "filenr").toLongLong(), last);
    frame.RefreshList();
    QCOMPARE(frame.RS->fieldValue(0, "filenr").toLongLong(), first);

    PreviewProbe probe(frame.grid);
    frame.findChild<QPushButton *>("btnPrint")->click();
    QVERIFY(probe.shown);
    QVERIFY(probe.html.contains(QString::number(second)));
    QCOMPARE(frame.grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

// The file list the main window makes from the screen registry under its key, read as the main
// window reads it (through the refresh registered with it). Empty, the test failed, when the
// key is not registered, the frame is not a List or it was registered without its refresh.
template <class List>
std::unique_ptr<List> registeredFileList(screens::Frame key)
{
    const screens::FrameEntry registered = screens::frame(key);
    if (!registered) {
        QTest::qFail("no frame registered under the key", __FILE__, __LINE__);
        return nullptr;
    }
    std::unique_ptr<QWidget> made(registered.make());
    if (!qobject_cast<List *>(made.get())) {
        QTest::qFail("the registered frame is of another class", __FILE__, __LINE__);
        return nullptr;
    }
    if (!registered.refresh) {
        QTest::qFail("the frame is registered without its refresh", __FILE__, __LINE__);
        return nullptr;
    }
    registered.refresh(made.get());
    return std::unique_ptr<List>(static_cast<List *>(made.release()));
}

// After registerScreens, the file list the main window makes under key (as registeredFileList
// makes it) holds rows files.
template <class List>
void checkRegisteredFileList(void (*registerScreens)(), screens::Frame key, int rows)
{
    registerScreens();
    const auto list = registeredFileList<List>(key);
    QVERIFY(list);
    QCOMPARE(list->RS->rowCount(), rows);
}
