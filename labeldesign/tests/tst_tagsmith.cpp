// The label editor's window as a user meets it: first start, new label, the library tree with
// its file, saving and reopening, the save question, bad files, the pop-up menu, import and
// export, the commands that used to lose labels, and the surface's zoom, grid and painting.
#include "TagsmithTestSupport.h"

#include "core/base/ProfileIni.h"
#include "core/ui/Choosers.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

// The window over its program folder, with the library tree and the index it shows.
struct Editor : TagsmithEditor
{
    QString lib(const QString &rel = QString()) const { return dm.LabelPath + rel; }

    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("tvLabel"); }
    QTreeWidgetItem *node(const QString &group, const QString &name = QString()) const
    {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *g = tree()->topLevelItem(i);
            if (g->text(0) != group)
                continue;
            if (name.isEmpty())
                return g;
            for (int j = 0; j < g->childCount(); ++j)
                if (g->child(j)->text(0) == name)
                    return g->child(j);
        }
        return nullptr;
    }
    void select(QTreeWidgetItem *n) const
    {
        tree()->clearSelection();
        if (n) {
            tree()->setCurrentItem(n);
            n->setSelected(true);
        }
    }
    void click(const char *button) const { window->findChild<QToolButton *>(button)->click(); }
    QString caption() const { return window->windowTitle(); }
    QByteArray lst() const { return fileBytes(lib("Labels.lst")); }
    // Saves the label on the window as a new file of the given group (保存, named in its dialog).
    void saveInto(const QString &group, const QString &name) const
    {
        select(node(group));
        onModal([name](QDialog *d) { typeAndOk(d, name); });
        click("btnSave");
    }
};

QString captionOf(const QString &file)
{
    return TDM::VersionText + " - " + file;
}

// The dates of a saved label set to fixed values.
QByteArray fixDates(QByteArray text)
{
    static const QRegularExpression dates(R"(((?:CreateDate|LastChange)=")[^"]*")");
    return QString::fromLatin1(text).replace(dates, "\\1D\"").toLatin1();
}

} // namespace

class tst_Tagsmith : public QObject
{
    Q_OBJECT
private slots:
    void firstStart();
    void newGroupSaveAndReopen();
    void askSave_data();
    void askSave();
    void labelKeptWhenNotSaved_data();
    void labelKeptWhenNotSaved();
    void modifiedLabelAttributes_data();
    void modifiedLabelAttributes();
    void attributeTyping_data();
    void attributeTyping();
    void badFiles();
    void popupItems_data();
    void popupItems();
    void importAndExport();
    void labelsKeptByCopyAndRename();
    void deletingGroupOfOpenLabel();
    void unsafeIndexNames();
    void zoomGridAndSettings();
    void surfacePainting();
    void missingCatalogue();
};

void tst_Tagsmith::firstStart()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.start());
    bool seen = false;
    QString title;
    int no = 0, w = 0, h = 0;
    QString direction;
    onModal(
            [&](QDialog *d) {
                title = d->windowTitle();
                no = d->findChild<QSpinBox *>("spinLableNo")->value();
                w = d->findChild<QSpinBox *>("spinWidth")->value();
                h = d->findChild<QSpinBox *>("spinHeight")->value();
                direction = d->findChild<QComboBox *>("cboDirection")->currentText();
            },
            &seen);
    e.window->show();
    QCOMPARE(e.window->size(), QSize(1180, 624));
    QTRY_VERIFY(seen);
    QCOMPARE(title, QString("新建标签"));
    QCOMPARE(no, 1);
    QCOMPARE(w, 56);
    QCOMPARE(h, 40);
    QCOMPARE(direction, QString("正向"));
    // Cancelled: an empty window.
    QCOMPARE(e.window->Scale(), 2.5);
    QCOMPARE(e.caption(), captionOf("Untitled.Label"));
    QVERIFY(!e.window->CurrentPage());
    QVERIFY(!e.window->Workspace()->sheet()->isVisible());
    QCOMPARE(e.tree()->topLevelItemCount(), 0);
    QVERIFY(e.window->findChild<QPlainTextEdit *>("Memo1")->toPlainText().startsWith("说明\n1，"));
    QVERIFY(rec.texts.isEmpty());
    // The two group folders exist, but only the index makes groups of the tree.
    QVERIFY(QFileInfo(e.lib("自定义标签")).isDir());
    QVERIFY(QFileInfo(e.lib("默认标签")).isDir());
}

void tst_Tagsmith::newGroupSaveAndReopen()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open());
    QVERIFY(e.window->CurrentPage());
    QCOMPARE(e.window->CurrentPage()->LabelNo, 1);
    QVERIFY(!e.window->Modified());

    // A first save without a group: the message, nothing written.
    e.click("btnSave");
    QCOMPARE(rec.texts, QStringList{ "提示|请先选择标签组！|64" });
    QVERIFY(!e.window->LastSaveDone);
    QVERIFY(!QFile::exists(e.lib("Labels.lst")));

    onModal([](QDialog *d) { typeAndOk(d, "  肉类 "); });
    e.click("btnFolder");
    QVERIFY(QFileInfo(e.lib("肉类")).isDir());
    QCOMPARE(e.lst(), gbk("肉类\r\n"));

    e.select(e.node("肉类"));
    onModal([](QDialog *d) { typeAndOk(d, "猪肉"); });
    e.click("btnSave");
    QVERIFY(e.window->LastSaveDone);
    const QString path = e.lib("肉类/猪肉.Label");
    QCOMPARE(e.label.LabelFileName, path);
    QCOMPARE(e.caption(), captionOf("猪肉.Label"));
    QCOMPARE(e.lst(), gbk("肉类\r\n\t猪肉\r\n"));
    QVERIFY(e.node("肉类", "猪肉"));
    QCOMPARE(e.node("肉类", "猪肉")->data(0, Qt::UserRole + 1).toInt(), 3);

    // The file is the document the window built: page Label1 with number 1, 56 x 40 mm.
    TKorvaneLabel expected;
    TKorvaneLabelPage *page = expected.NewLabel();
    page->LabelNo = 1;
    QCOMPARE(fixDates(fileBytes(path)), fixDates(saveLabelText(expected)));
    QVERIFY(fileBytes(path).contains(" LabelNo=\"1\""));

    // Changed, then a new label started and closed without saving; the double click reopens
    // the saved file with its number.
    e.window->CurrentPage()->LabelNo = 7;
    e.window->SetModified(true);
    rec.texts.clear();
    rec.answer = msg::IDNO;
    onModal([](QDialog *d) { d->reject(); });
    e.click("btnNewLabel");
    QCOMPARE(rec.texts, QStringList{ "Confirm|保存修改到文件猪肉.Label?|35" });
    QVERIFY(!e.window->Workspace()->sheet()->isVisible());
    emit e.tree()->itemDoubleClicked(e.node("肉类", "猪肉"), 0);
    QVERIFY(e.window->Workspace()->sheet()->isVisible());
    QCOMPARE(e.window->CurrentPage()->LabelNo, 1);
    QCOMPARE(e.caption(), captionOf("猪肉.Label"));
    QCOMPARE(e.window->RecentFiles(), QStringList{ path });
}

void tst_Tagsmith::askSave_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<int>("savedNo");
    QTest::addColumn<bool>("stillModified");
    QTest::newRow("yes saves") << int(msg::IDYES) << true << 9 << false;
    QTest::newRow("no drops the change") << int(msg::IDNO) << true << 1 << false;
    QTest::newRow("cancel keeps the label") << int(msg::IDCANCEL) << false << 1 << true;
}

void tst_Tagsmith::askSave()
{
    QFETCH(int, answer);
    QFETCH(bool, dialogShown);
    QFETCH(int, savedNo);
    QFETCH(bool, stillModified);
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(true, gbk("组\r\n")));
    e.saveInto("组", "a");
    e.window->CurrentPage()->LabelNo = 9;
    e.window->SetModified(true);
    rec.answer = answer;
    bool seen = false;
    if (dialogShown)
        onModal([](QDialog *d) { d->reject(); }, &seen);
    e.click("btnNewLabel");
    QCOMPARE(seen, dialogShown);
    QCOMPARE(rec.texts.last(), QString("Confirm|保存修改到文件a.Label?|35"));
    QCOMPARE(e.window->Modified(), stillModified);
    TKorvaneLabel reread;
    QVERIFY(loadLabelFile(reread, e.lib("组/a.Label")));
    QCOMPARE(reread.Page(0)->LabelNo, savedNo);
    // Closing the window asks the same way; cancel keeps it open.
    if (stillModified) {
        rec.answer = msg::IDCANCEL;
        QVERIFY(!e.window->close());
        QVERIFY(!e.window->DesignerClosed);
        rec.answer = msg::IDNO;
    }
    QVERIFY(e.window->close());
    QVERIFY(e.window->DesignerClosed);
}

void tst_Tagsmith::labelKeptWhenNotSaved_data()
{
    QTest::addColumn<bool>("closeWindow"); // else 打开 (Ctrl+O) another label
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("badWrite"); // else an untitled label with no group chosen
    QTest::addColumn<QString>("message"); // after the question; empty: none
    QTest::newRow("close, 是 without a group")
            << true << int(msg::IDYES) << false << "提示|请先选择标签组！|64";
    QTest::newRow("close, 是 with a failed write") << true << int(msg::IDYES) << true << "*";
    QTest::newRow("打开, 取消") << false << int(msg::IDCANCEL) << true << "";
    QTest::newRow("打开, 是 with a failed write") << false << int(msg::IDYES) << true << "*";
    QTest::newRow("打开, 是 without a group")
            << false << int(msg::IDYES) << false << "提示|请先选择标签组！|64";
}

// "是" to the save question when the save does not happen, or "取消", keeps the changed label
// open in the window; nothing else is loaded and the window stays.
void tst_Tagsmith::labelKeptWhenNotSaved()
{
    QFETCH(bool, closeWindow);
    QFETCH(int, answer);
    QFETCH(bool, badWrite);
    QFETCH(QString, message);
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(true, gbk("组\r\n\tother\r\n")));
    TKorvaneLabel other;
    other.NewLabel()->LabelNo = 42;
    QVERIFY(putFile(e.lib("组/other.Label"), saveLabelText(other)));
    QString expectedName = "Untitled.Label";
    if (badWrite) {
        // The label's file lies below a plain file: it cannot be written.
        QVERIFY(putFile(e.dir.filePath("plain"), "x"));
        e.label.LabelFileName = e.dir.filePath("plain/a.Label");
        e.window->UpdateCaption();
        expectedName = "a.Label";
    }
    e.tree()->clearSelection();
    e.tree()->setCurrentItem(nullptr);
    auto *text = e.add<TKorvaneMemoView>("String1", 10, 10, 40, 10);
    e.window->ReloadObjects();
    e.window->SetModified(true);

    rec.answer = answer;
    const choose::FileHook old = choose::setFileHook(
            [&](QWidget *, const choose::FileRequest &) { return e.lib("组/other.Label"); });
    if (closeWindow) {
        QVERIFY(!e.window->close());
        QVERIFY(!e.window->DesignerClosed);
        QVERIFY(e.window->isVisible());
    } else {
        e.action("OpenCmd")->trigger();
    }
    choose::setFileHook(old);
    QCOMPARE(rec.texts.value(0), "Confirm|保存修改到文件" + expectedName + "?|35");
    if (message.isEmpty())
        QCOMPARE(rec.texts.size(), 1);
    else if (message == "*")
        QCOMPARE(rec.texts.size(), 2); // the write's own failure
    else
        QCOMPARE(rec.texts.mid(1), QStringList{ message });
    QVERIFY(e.window->Modified());
    QCOMPARE(e.window->CurrentPage()->LabelNo, 1);
    QCOMPARE(e.window->CurrentPage()->Objects().size(), size_t(1));
    QCOMPARE(e.window->CurrentPage()->Objects().front(), static_cast<TfrxComponent *>(text));
    QVERIFY(e.window->Workspace()->sheet()->isVisible());
    QCOMPARE(e.caption(), captionOf(expectedName));
    // 否 then closes without a save.
    rec.answer = msg::IDNO;
    QVERIFY(e.window->close());
}

void tst_Tagsmith::modifiedLabelAttributes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("written"); // in the file after 是 on closing
    QTest::newRow("number") << "spinLableNo" << 5 << QByteArray(" LabelNo=\"5\"");
    QTest::newRow("width") << "spinWidth" << 40 << QByteArray(" PaperWidth=\"40\"");
    QTest::newRow("height") << "spinHeight" << 60 << QByteArray(" PaperHeight=\"60\"");
    QTest::newRow("direction") << "cboDirection" << 1 << QByteArray(" LabelDirection=\"1\"");
    QTest::newRow("unchanged") << "" << 0 << QByteArray();
}

// 修改标签 (here by a double click on the empty page) with a new number, size or direction is a
// change of the label: closing asks, and 是 writes the new values to its file.
void tst_Tagsmith::modifiedLabelAttributes()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QByteArray, written);
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(true, gbk("组\r\n")));
    e.saveInto("组", "a");
    QVERIFY(!e.window->Modified());
    const QByteArray before = fileBytes(e.lib("组/a.Label"));
    bool seen = false;
    onModal(
            [&](QDialog *d) {
                if (auto *spin = d->findChild<QSpinBox *>(field))
                    spin->setValue(value);
                else if (auto *combo = d->findChild<QComboBox *>(field))
                    combo->setCurrentIndex(value);
                d->findChild<QPushButton *>("btnOk")->click();
            },
            &seen);
    QTest::mouseDClick(e.surface(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(seen);
    QCOMPARE(e.window->Modified(), !written.isEmpty());
    QVERIFY(rec.texts.isEmpty());
    rec.answer = msg::IDYES;
    QVERIFY(e.window->close());
    if (written.isEmpty()) {
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(fileBytes(e.lib("组/a.Label")), before);
    } else {
        QCOMPARE(rec.texts, QStringList{ "Confirm|保存修改到文件a.Label?|35" });
        QVERIFY(fileBytes(e.lib("组/a.Label")).contains(written));
    }
}

void tst_Tagsmith::attributeTyping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // while typing
    QTest::addColumn<int>("value"); // after leaving the field
    QTest::newRow("width 70 -> 56") << "spinWidth"
                                    << "70"
                                    << "70" << 56;
    QTest::newRow("width 7 -> 30") << "spinWidth"
                                   << "7"
                                   << "7" << 30;
    QTest::newRow("width 45") << "spinWidth"
                              << "45"
                              << "45" << 45;
    QTest::newRow("height 10 -> 25") << "spinHeight"
                                     << "10"
                                     << "10" << 25;
    QTest::newRow("height 1300 -> 1200") << "spinHeight"
                                         << "1300"
                                         << "1300" << 1200;
    QTest::newRow("number 200 -> 128") << "spinLableNo"
                                       << "200"
                                       << "200" << 128;
    QTest::newRow("number 0 -> 1") << "spinLableNo"
                                   << "0"
                                   << "0" << 1;
    QTest::newRow("number -5 -> 1") << "spinLableNo"
                                    << "-5"
                                    << "-5" << 1;
    QTest::newRow("letters are dropped") << "spinLableNo"
                                         << "1a2"
                                         << "12" << 12;
    QTest::newRow("no whole number -> the minimum") << "spinHeight"
                                                    << "4.5"
                                                    << "4.5" << 25;
    QTest::newRow("empty number -> 1") << "spinLableNo"
                                       << ""
                                       << "" << 1;
}

// The attribute dialog's number fields take what is typed and pull it into their range when
// the field is left; OK stores the pulled value.
void tst_Tagsmith::attributeTyping()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, value);
    Editor e;
    QVERIFY(e.open(false));
    QString whileTyping;
    int left = -1;
    bool seen = false;
    onModal(
            [&](QDialog *d) {
                d->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(d));
                auto *spin = d->findChild<QSpinBox *>(field);
                auto *edit = spin->findChild<QLineEdit *>();
                spin->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, typed);
                whileTyping = edit->text();
                d->findChild<QComboBox *>("cboDirection")->setFocus();
                left = spin->value();
                QCOMPARE(edit->text(), QString::number(value));
                d->findChild<QPushButton *>("btnOk")->click();
            },
            &seen);
    e.click("btnNewLabel");
    QVERIFY(seen);
    QCOMPARE(whileTyping, shown);
    QCOMPARE(left, value);
    TKorvaneLabelPage *page = e.window->CurrentPage();
    QVERIFY(page);
    const int stored = field == "spinWidth" ? page->PaperWidth()
            : field == "spinHeight"         ? page->PaperHeight()
                                            : page->LabelNo;
    QCOMPARE(stored, value);
}

void tst_Tagsmith::badFiles()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(false, gbk("组\r\n\t坏\r\n\t怪\r\n")));
    const QByteArray garbage = "this is not a label\r\n";
    QVERIFY(putFile(e.lib("组/坏.Label"), garbage));
    emit e.tree()->itemDoubleClicked(e.node("组", "坏"), 0);
    QCOMPARE(rec.texts, QStringList{ "Error|Couldn't load file|16" });
    QCOMPARE(e.window->CurrentPage()->Name(), QString("Label1"));
    QCOMPARE(e.caption(), captionOf("Untitled.Label"));
    QCOMPARE(fileBytes(e.lib("组/坏.Label")), garbage);
    QVERIFY(!e.window->Modified());

    // An unknown class: the elements that could be read stay, the errors in one box.
    TKorvaneLabel doc;
    auto *line = new TKorvaneLineView(doc.NewLabel());
    line->SetName("Line1");
    QByteArray text = saveLabelText(doc);
    text.replace("TKorvaneLineView", "TNoSuchView");
    QVERIFY(putFile(e.lib("组/怪.Label"), text));
    rec.texts.clear();
    emit e.tree()->itemDoubleClicked(e.node("组", "怪"), 0);
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY2(rec.texts.at(0).startsWith("Error|The following error(s) have occured:\r\n"),
             qPrintable(rec.texts.at(0)));
    QVERIFY(rec.texts.at(0).contains("TNoSuchView"));
    QCOMPARE(e.caption(), captionOf("怪.Label"));

    // A node whose file is gone: the load message, an empty label.
    rec.texts.clear();
    QVERIFY(QFile::remove(e.lib("组/怪.Label")));
    emit e.tree()->itemDoubleClicked(e.node("组", "怪"), 0);
    QCOMPARE(rec.texts, QStringList{ "Error|Couldn't load file|16" });
}

void tst_Tagsmith::popupItems_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("nothing selected") << QString() << QString() << QStringList{ "新建标签组" };
    QTest::newRow("group") << "组" << QString()
                           << QStringList{ "新建标签组", "重命名标签组", "删除标签组", "新建标签",
                                           "下发",       "回收",         "导出",       "导入" };
    QTest::newRow("label") << "组"
                           << "a" << QStringList{ "新建标签",   "修改标签", "删除标签", "复制标签",
                                                  "重命名标签", "下发",     "导出" };
}

void tst_Tagsmith::popupItems()
{
    QFETCH(QString, group);
    QFETCH(QString, label);
    QFETCH(QStringList, items);
    Editor e;
    QVERIFY(e.open(false, gbk("组\r\n\ta\r\n")));
    e.select(group.isEmpty() ? nullptr : e.node(group, label));
    QStringList shown;
    for (QAction *a : e.window->preparePopup()->actions())
        if (!a->isSeparator() && a->isVisible())
            shown << a->text();
    QCOMPARE(shown, items);
}

void tst_Tagsmith::importAndExport()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(false, gbk("组\r\n\ta\r\n\tb\r\n")));
    TKorvaneLabel doc;
    doc.NewLabel();
    const QByteArray labelText = saveLabelText(doc);
    QVERIFY(putFile(e.lib("组/a.Label"), labelText));
    QVERIFY(putFile(e.lib("组/b.Label"), labelText + "\r\n"));

    QTemporaryDir outside;
    QString chosen;
    choose::FileRequest asked;
    const choose::FileHook old = choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
        asked = r;
        return chosen;
    });

    // Export of the group into a folder: both files, after the question.
    e.select(e.node("组"));
    chosen = outside.path();
    e.click("btnExport");
    QCOMPARE(asked.title, QString("请选择标签导出目录"));
    QCOMPARE(rec.texts,
             (QStringList{ "提示|是否确认导出标签到【" + outside.path() + "】中？|36",
                           "提示|标签导出完成！|48" }));
    QCOMPARE(fileBytes(outside.filePath("a.Label")), labelText);
    QCOMPARE(fileBytes(outside.filePath("b.Label")), labelText + "\r\n");
    // Copies that fail: each one says so, and the export does not claim to be complete.
    rec.texts.clear();
    QVERIFY(QFile::remove(outside.filePath("a.Label")));
    QVERIFY(QDir().mkpath(outside.filePath("a.Label"))); // a folder where a's copy goes
    QVERIFY(QFile::remove(e.lib("组/b.Label")));
    e.click("btnExport");
    QCOMPARE(rec.texts.size(), 3);
    QCOMPARE(rec.texts.at(0), "提示|是否确认导出标签到【" + outside.path() + "】中？|36");
    QVERIFY2(rec.texts.at(1).startsWith("提示|标签【a】导出失败，请在检查后重试！\r\n"),
             qPrintable(rec.texts.at(1)));
    QVERIFY2(rec.texts.at(2).startsWith("提示|标签【b】导出失败，请在检查后重试！\r\n"),
             qPrintable(rec.texts.at(2)));
    QVERIFY(rec.texts.at(2).endsWith("|48"));
    QVERIFY(QFileInfo(outside.filePath("a.Label")).isDir());
    QCOMPARE(fileBytes(outside.filePath("b.Label")), labelText + "\r\n");
    QVERIFY(QDir(outside.filePath("a.Label")).removeRecursively());
    QVERIFY(putFile(e.lib("组/b.Label"), labelText + "\r\n"));
    rec.texts.clear();
    chosen = outside.filePath("missing");
    e.click("btnExport");
    QCOMPARE(rec.texts, QStringList{ "提示|目标目录【" + chosen + "】不存在，无法导出！|48" });

    // Import of a file with another extension case: stored as N.Label, one node.
    rec.texts.clear();
    QVERIFY(putFile(outside.filePath("新.LABEL"), labelText));
    chosen = outside.filePath("新.LABEL");
    e.select(e.node("组", "a"));
    e.click("btnImport");
    QCOMPARE(asked.title, QString("导入标签"));
    QCOMPARE(asked.filter, QString("*.label|*.label"));
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(fileBytes(e.lib("组/新.Label")), labelText);
    QCOMPARE(e.lst(), gbk("组\r\n\ta\r\n\tb\r\n\t新\r\n"));
    // Again, over the existing label: the question, Yes replaces and leaves one node.
    QVERIFY(putFile(outside.filePath("新.LABEL"), labelText + "\r\n"));
    e.click("btnImport");
    QCOMPARE(rec.texts, QStringList{ "提示|标签【新.LABEL】已存在，是否覆盖？|36" });
    QCOMPARE(fileBytes(e.lib("组/新.Label")), labelText + "\r\n");
    QCOMPARE(e.lst(), gbk("组\r\n\ta\r\n\tb\r\n\t新\r\n"));
    emit e.tree()->itemDoubleClicked(e.node("组", "新"), 0);
    QCOMPARE(e.caption(), captionOf("新.Label"));
    choose::setFileHook(old);
}

void tst_Tagsmith::labelsKeptByCopyAndRename()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(false, gbk("组\r\n\ta\r\n\tb\r\n")));
    TKorvaneLabel doc;
    doc.NewLabel();
    const QByteArray aText = saveLabelText(doc);
    doc.Page(0)->LabelNo = 5;
    const QByteArray bText = saveLabelText(doc);
    QVERIFY(putFile(e.lib("组/a.Label"), aText));
    QVERIFY(putFile(e.lib("组/b.Label"), bText));
    auto menu = [&](const char *name) {
        e.window->preparePopup()->findChild<QAction *>(name)->trigger();
    };

    // Copy and rename onto the label's own name, in any case: nothing lost, nothing changed.
    for (const char *item : { "menuCopyAs", "menuRenameLabel" }) {
        e.select(e.node("组", "a"));
        onModal([](QDialog *d) { typeAndOk(d, "A"); });
        menu(item);
        QCOMPARE(fileBytes(e.lib("组/a.Label")), aText);
        QCOMPARE(e.lst(), gbk("组\r\n\ta\r\n\tb\r\n"));
    }
    // Copy to a new name: a second file and node.
    e.select(e.node("组", "a"));
    onModal([](QDialog *d) { typeAndOk(d, "c"); });
    menu("menuCopyAs");
    QCOMPARE(fileBytes(e.lib("组/c.Label")), aText);
    QCOMPARE(e.lst(), gbk("组\r\n\ta\r\n\tb\r\n\tc\r\n"));
    // Rename onto another label (confirming its replacement): one node names the file, and the
    // label opens under its new name.
    e.select(e.node("组", "c"));
    rec.answer = msg::IDYES;
    onModal([](QDialog *d) { typeAndOk(d, "b"); });
    menu("menuRenameLabel");
    QCOMPARE(rec.texts.last(), QString("提示|同名的标签已经存在，是否覆盖?|36"));
    QVERIFY(!QFile::exists(e.lib("组/c.Label")));
    QCOMPARE(fileBytes(e.lib("组/b.Label")), aText);
    QCOMPARE(e.lst(), gbk("组\r\n\ta\r\n\tb\r\n"));
    QCOMPARE(e.caption(), captionOf("b.Label"));

    // The name dialog keeps only what a name may hold, pasted text included, and leaves a
    // replaced file to the caller.
    e.select(e.node("组", "a"));
    onModal([](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>();
        edit->setFocus();
        QTest::keyClicks(edit, "x:y");
        QCOMPARE(edit->text(), QString("xy"));
        edit->selectAll();
        edit->insert("p*q");
        emit edit->textEdited(edit->text());
        QCOMPARE(edit->text(), QString("pq"));
        d->reject();
    });
    menu("menuCopyAs");
}

void tst_Tagsmith::deletingGroupOfOpenLabel()
{
    Editor e;
    LabelMsgRecorder rec;
    QVERIFY(e.open(false, gbk("组\r\n\ta\r\n二\r\n")));
    TKorvaneLabel doc;
    doc.NewLabel();
    QVERIFY(putFile(e.lib("组/a.Label"), saveLabelText(doc)));
    emit e.tree()->itemDoubleClicked(e.node("组", "a"), 0);
    e.window->SetModified(true);
    e.select(e.node("组"));
    rec.answers = { msg::IDYES, msg::IDNO };
    e.window->preparePopup()->findChild<QAction *>("menuDelGroup")->trigger();
    QCOMPARE(rec.texts,
             (QStringList{ "提示|确认要删除选中的标签组【组】吗？\r\n"
                           "组中标签已会将一起被删除，是否继续？|36",
                           "Confirm|保存修改到文件a.Label?|35" }));
    QVERIFY(!QFileInfo::exists(e.lib("组")));
    QCOMPARE(e.label.LabelFileName, QString());
    QCOMPARE(e.caption(), captionOf("Untitled.Label"));
    QCOMPARE(e.lst(), gbk("二\r\n"));
    // A save now asks for a group again instead of writing into the deleted folder.
    rec.texts.clear();
    e.select(nullptr);
    e.click("btnSave");
    QCOMPARE(rec.texts, QStringList{ "提示|请先选择标签组！|64" });
}

void tst_Tagsmith::unsafeIndexNames()
{
    Editor e;
    QVERIFY(e.open(false, gbk("好\r\n\t../../etc\r\n\tok\r\n..\r\n\tx\r\n坏/组\r\n\ty\r\n")));
    QCOMPARE(e.tree()->topLevelItemCount(), 1);
    QCOMPARE(e.node("好")->childCount(), 1);
    QVERIFY(e.node("好", "ok"));
}

void tst_Tagsmith::zoomGridAndSettings()
{
    Editor e;
    QVERIFY(e.open());
    TfrxDesignerWorkspace *surface = e.window->Workspace();
    // 56 x 40 mm = 212 x 151 pixels, at 250 %.
    QCOMPARE(surface->sheet()->size(), QSize(530, 378));
    e.click("btn150");
    QCOMPARE(e.window->Scale(), 1.5);
    QCOMPARE(surface->sheet()->size(), QSize(318, 227));
    QCOMPARE(surface->sheet()->pos(), QPoint(10, 10));
    e.click("btn200");
    QCOMPARE(surface->sheet()->size(), QSize(424, 302));
    QVERIFY(surface->GridVisible());
    e.click("btnShowGridB");
    QVERIFY(!surface->GridVisible());
    e.window->SetScale(0);
    QCOMPARE(e.window->Scale(), 1.0);
    e.window->SetScale(30);
    QCOMPARE(e.window->Scale(), 20.0);
    e.window->SetUnits(2);
    QCOMPARE(surface->GridKind(), int(gtInch));
    QCOMPARE(e.window->findChild<TfrxRuler *>("TopRuler")->Units(), ruInches);

    // Stored when the window goes; read back at the next start, the zoom always 2.5.
    e.window->SetModified(false);
    e.window.reset();
    const QByteArray stored = fileBytes(e.settings());
    QVERIFY(stored.contains("[Form.TFrmMain]\r\n"));
    QVERIFY(stored.contains("ShowGrid=0\r\n"));
    QVERIFY(stored.contains("Units=0\r\n"));
    QVERIFY(!stored.contains("Dock"));
    ProfileIni ini(e.settings());
    ini.writeInteger("Form.TFrmMain", "Units", 3);
    QVERIFY(ini.save());
    e.window = std::make_unique<TFrmMain>(e.dm, e.label, e.settings());
    QCOMPARE(e.window->Scale(), 2.5);
    QCOMPARE(e.window->Units(), 3);
    QVERIFY(!e.window->Workspace()->GridVisible());
    QCOMPARE(e.window->Workspace()->GridKind(), int(gtPoints));
}

void tst_Tagsmith::surfacePainting()
{
    Editor e;
    QVERIFY(e.open());
    TfrxDesignerWorkspace *surface = e.window->Workspace();
    e.window->SetUnits(1); // centimetre grid: a line each millimetre, light every 5, dark every 10
    auto *line = new TKorvaneLineView(e.window->CurrentPage());
    line->SetName("Line1");
    line->SetBounds(20, 100, 100, 0);
    line->SetLineWidth(1);
    auto *text = new TKorvaneMemoView(e.window->CurrentPage());
    text->SetName("String1");
    text->SetBounds(120, 20, 60, 30);
    text->Memo.clear();
    e.window->ReloadObjects();
    const QColor back = surface->BackColor();
    const QColor inverted(255 - back.red(), 255 - back.green(), 255 - back.blue());
    QImage img = surface->grab().toImage();
    // Grid at 250 %: dark at 0 and 94 pixels, light at 47, nothing at 9.
    QCOMPARE(img.pixelColor(94, 5), QColor(0xE8E8E8));
    QCOMPARE(img.pixelColor(47, 5), QColor(0xF8F8F8));
    QCOMPARE(img.pixelColor(9, 5), back);
    // The line across, in black; corner marks in red on the unframed text.
    QCOMPARE(img.pixelColor(150, 250), QColor(Qt::black));
    QCOMPARE(img.pixelColor(300, 50), QColor(Qt::red));
    QCOMPARE(img.pixelColor(302, 50), QColor(Qt::red));
    QVERIFY(img.pixelColor(310, 50) != QColor(Qt::red));
    // Selected alone: handles at its corners, inverted pixels.
    e.window->Selection = { text };
    img = surface->grab().toImage();
    QCOMPARE(img.pixelColor(450, 88), inverted);
    // Without grid, without marks: the background where they were.
    e.click("btnShowGridB");
    surface->MarkUnframed = false;
    e.window->Selection.clear();
    img = surface->grab().toImage();
    QCOMPARE(img.pixelColor(94, 5), back);
    QCOMPARE(img.pixelColor(302, 50), back);
    // Double click on an empty page opens the attribute dialog to modify the label.
    QString title;
    onModal([&](QDialog *d) { title = d->windowTitle(); });
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(5, 300));
    QTRY_COMPARE(title, QString("修改标签"));
}

void tst_Tagsmith::missingCatalogue()
{
    QTemporaryDir dir;
    TDM dm;
    LabelMsgRecorder rec;
    QVERIFY(!dm.DataModuleCreate(dir.path()));
    QCOMPARE(rec.texts, QStringList{ "提示|" + TDM::MissingCatalogueText + "|64" });
}

QTEST_MAIN(tst_Tagsmith)
#include "tst_tagsmith.moc"
