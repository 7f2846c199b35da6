// The label editor's download and retrieval dialogs against simulated scales on 127.0.0.x:
// what reaches the scales, what comes back into the library, and the refusals on bad input.
#include "LabelPacketsTestSupport.h"
#include "LabelUiTestSupport.h"

#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/Unit_frmeditscalelist.h"
#include "labeldesign/ui/Unit_frmmain.h"
#include "labeldesign/ui/Unit_frmretrievelabel.h"
#include "labeldesign/ui/Unit_frmselobjattrib.h"
#include "labeldesign/ui/Unit_frmtrans.h"
#include "transfer/sim/labelstore/LabelStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <memory>

using namespace labeldesign::model;
using namespace labeldesign::ui;

namespace {

using Packets = LabelPackets;

// A label with a text, a line and a barcode, number no.
QByteArray sampleLabel(int no, int barcodes = 1)
{
    // Returns the saved text of the label, so the tests write it to disk as a .Label file and can
    // also hand that file to convertFiles.
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    page->LabelNo = no;
    auto *text = new TKorvaneMemoView(page);
    text->SetName("String1");
    text->SetBounds(10, 10, 120, 20);
    text->SetScaleDataSourceStr("PLUName");
    text->SetScaleDispStr("品名");
    auto *line = new TKorvaneLineView(page);
    line->SetName("Line1");
    line->SetBounds(0, 60, 200, 0);
    // Every barcode gets the same box, as only their number matters: one converts, while the 31
    // that choicesAndRefusals asks for make the converter refuse the label.
    for (int i = 1; i <= barcodes; ++i) {
        auto *bar = new TKorvaneBarcode(page);
        bar->SetName(QString("Barcode%1").arg(i));
        bar->SetBounds(10, 80, 100, 40);
    }
    return saveLabelText(doc);
}

// A label whose 30 long texts take one packet each.
QByteArray bulkyLabel(int no)
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    page->LabelNo = no;
    // By the record layout read in panelLabelOnTheScale, each text takes 20 fixed bytes plus two
    // strings of 250 characters and a closing zero: 20 + 2 * 251 * 2 = 1024 bytes.
    for (int i = 1; i <= 30; ++i) {
        auto *text = new TKorvaneMemoView(page);
        text->SetName(QString("String%1").arg(i));
        text->SetBounds(0, i, 100, 10);
        text->SetScaleDataSourceStr(QString(250, QChar('s')));
        text->SetScaleDispStr(QString(250, QChar('d')));
    }
    return saveLabelText(doc);
}

// The packets the converter makes of the given files, by key (header and data, as stored).
Packets convertFiles(const std::vector<std::string> &paths)
{
    // One file that fails to convert empties the whole result, so a comparison with packets a
    // scale really holds fails instead of passing on a part of them.
    Packets out;
    for (const std::string &p : paths)
        if (!addLabelPackets(p, out))
            return {};
    return out;
}

// One simulated scale: the server answers on the network and the store keeps what arrived. The
// store must stay declared first, since the server is built on a reference to it and has to be
// destroyed before it.
struct Scale
{
    transfer::sim::LabelStore store;
    transfer::sim::LabelStoreServer server{ store };
};

// A complete editor on a temporary program directory. The window refers to dm and label and its
// settings file lies in dir, so the members' order matters: the window is destroyed first and the
// directory last.
struct Editor
{
    QTemporaryDir dir;
    TDM dm;
    TKorvaneLabel label;
    std::unique_ptr<TFrmMain> window;

    // Lays out the program directory, loads it into dm and shows the window. Showing it brings up
    // a modal dialog, so the handler is registered before show(); the result is false if that
    // dialog does not appear within five seconds.
    bool start(const QByteArray &lst)
    {
        const QString app = dir.filePath("Tagsmith");
        QDir().mkpath(app + "/Labels/组");
        QDir().mkpath(app + "/Labels/回收");
        QFile::copy(SUITE_SOURCE_DIR "/labeldesign/app/ElementsList.ini",
                    app + "/ElementsList.ini");
        // In the index a line without indent names a group and a line with a tab names a label of
        // the group above. The label files themselves may be written later, as the tests do after
        // start().
        putFile(app + "/Labels/Labels.lst", lst);
        if (!dm.DataModuleCreate(app))
            return false;
        window = std::make_unique<TFrmMain>(dm, label, dir.filePath("settings.ini"));
        bool seen = false;
        onModal([](QDialog *) {}, &seen);
        window->show();
        return QTest::qWaitFor([&] { return seen; }, 5000);
    }
    // AppPath is joined without a slash, so it must already end in one. The tests write the list
    // only after start() has loaded the program directory.
    void scales(const QByteArray &ini) const { putFile(dm.AppPath + "ScaleAddress.ini", ini); }
    // The scale list naming the given scales (address and port) as [1], [2], ... in order.
    void scales(const std::vector<std::pair<const char *, int>> &at) const
    {
        QString ini;
        for (std::size_t i = 0; i < at.size(); ++i)
            ini += QString("[%1]\r\nIP=%2\r\nPORT=%3\r\n")
                           .arg(i + 1)
                           .arg(at[i].first)
                           .arg(at[i].second);
        scales(ini.toLatin1());
    }
    // Starts the scale on the address and the window on the library index; the scale list
    // names that scale alone.
    bool startWith(Scale &s, const char *address, const QByteArray &lst)
    {
        // The server has to run before the list is written, because its port is asked from it
        // afterwards.
        if (!s.server.start(address) || !start(lst))
            return false;
        scales({ { address, s.server.port() } });
        return true;
    }
    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("tvLabel"); }
    QTreeWidgetItem *group(const QString &name) const
    {
        // Without the recursive flag findItems looks at top-level nodes only, so a label with a
        // group's name is not mistaken for it. An unknown name gives null, which select() does not
        // accept.
        return tree()->findItems(name, Qt::MatchExactly).value(0);
    }
    void select(QTreeWidgetItem *n) const
    {
        tree()->setCurrentItem(n);
        // The current item and the selected items are separate in Qt, and whether setCurrentItem
        // also selects depends on the selection mode, so both are set.
        n->setSelected(true);
    }
    void click(const char *b) const { window->findChild<QToolButton *>(b)->click(); }
};

// The status texts of a download dialog, one for each scale being sent to. Row 0 of the grid holds
// the headings, column 0 the address and column 1 the status; with no scale rows the list is
// empty.
QStringList statuses(QDialog *d)
{
    auto *grid = d->findChild<QTableWidget *>("grid");
    QStringList out;
    for (int r = 1; r < grid->rowCount(); ++r)
        out << grid->item(r, 1)->text();
    return out;
}

void tickAllScales(QDialog *d)
{
    d->findChild<QPushButton *>("btnSelAll2")->click();
}

// Downloads the selected group's labels to every listed scale and waits for the end.
void downloadGroup(Editor &e, QStringList *ends)
{
    // The click on btnTransmit returns only when the dialog has closed, so everything done inside
    // the dialog is registered beforehand and runs while it is open.
    onModal([ends](QDialog *d) {
        tickAllScales(d);
        d->findChild<QPushButton *>("btnDown")->click();
        // Finished means at least one row and each row at one of the two sending results. A scale
        // that ends in "连接失败" matches neither and would run into the 20 second limit, so this
        // helper suits reachable scales only.
        QVERIFY(QTest::qWaitFor(
                [&] {
                    *ends = statuses(d);
                    return !ends->isEmpty()
                            && ends->count("发送成功") + ends->count("发送失败") == ends->size();
                },
                20000));
        // The rows can be final a little before the workers are done, and the dialog refuses to
        // close until then, so the handler waits for the return button before it ends.
        QTRY_VERIFY(d->findChild<QPushButton *>("btnReturn")->isEnabled());
    });
    e.click("btnTransmit");
}

} // namespace

// Each test builds its own editor and its own scales. The loopback addresses differ from test to
// test, so no test meets a server of another one.
class tst_TagsmithLink : public QObject
{
    Q_OBJECT
private slots:
    void downloadAndRetrieve();
    void badScales();
    void choicesAndRefusals();
    void labelsBeyondCapacityNamed();
    void scaleRows();
    void panelLabelOnTheScale();
};

// The full round trip: two labels go to two scales, are read back from one of them into another
// group, and must convert to the very packets that were sent.
void tst_TagsmithLink::downloadAndRetrieve()
{
    Scale s1, s2;
    QVERIFY(s1.server.start("127.0.0.41"));
    QVERIFY(s2.server.start("127.0.0.42"));
    Editor e;
    QVERIFY(e.start(gbk("组\r\n\ta\r\n\tb\r\n回收\r\n")));
    LabelMsgRecorder rec;
    // The numbers 3 and 4 come back later: they are the key by which the scale tells the labels
    // apart and they show in the names of the retrieved files.
    QVERIFY(putFile(e.dm.LabelPath + "组/a.Label", sampleLabel(3)));
    QVERIFY(putFile(e.dm.LabelPath + "组/b.Label", sampleLabel(4)));
    e.scales({ { "127.0.0.41", s1.server.port() }, { "127.0.0.42", s2.server.port() } });
    e.select(e.group("组"));
    QStringList entries, rows, ends;
    // Starts as true so that the later check also fails if the dialog never appeared.
    bool onlyOpenEnabled = true;
    onModal([&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("chkLstFileName");
        // Each entry is noted with "+" when ticked and "-" when not; the labels of the selected
        // group are expected to be ticked from the start.
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text() + (list->item(i)->checkState() ? "+" : "-");
        onlyOpenEnabled = d->findChild<QCheckBox *>("chkOnlyOpenFile")->isEnabled();
        tickAllScales(d);
        d->findChild<QPushButton *>("btnDown")->click();
        // The button must be off as soon as the click returns, before any event is processed, or a
        // second click could start a second download.
        QVERIFY(!d->findChild<QPushButton *>("btnDown")->isEnabled());
        QVERIFY(QTest::qWaitFor(
                [&] {
                    const QStringList st = statuses(d);
                    return st.size() == 2 && st.count("发送成功") + st.count("发送失败") == 2;
                },
                20000));
        ends = statuses(d);
        auto *grid = d->findChild<QTableWidget *>("grid");
        rows << grid->item(1, 0)->text() << grid->item(2, 0)->text();
        QTRY_VERIFY(d->findChild<QPushButton *>("btnReturn")->isEnabled());
    });
    e.click("btnTransmit");
    QCOMPARE(entries, (QStringList{ "组\\a+", "组\\b+" }));
    // No label is open at this point, so there is nothing the "only the open file" choice could
    // refer to.
    QVERIFY(!onlyOpenEnabled);
    QCOMPARE(rows, (QStringList{ "127.0.0.41", "127.0.0.42" }));
    QCOMPARE(ends, (QStringList{ "发送成功", "发送成功" }));
    const Packets expected = convertFiles({ (e.dm.LabelPath + "组/a.Label").toStdString(),
                                            (e.dm.LabelPath + "组/b.Label").toStdString() });
    // Each sample label fits in one packet, so two labels make two.
    QCOMPARE(expected.size(), std::size_t(2));
    QVERIFY(s1.store.packets() == expected);
    QVERIFY(s2.store.packets() == expected);
    QVERIFY(rec.texts.isEmpty());

    // Retrieval into the second group: two new nodes, the message, files that open and
    // reconvert to the packets the scale holds. The open label stays on the surface, while
    // the dialog (titled for what it does) is open and afterwards.
    emit e.tree()->itemDoubleClicked(e.group("组")->child(0), 0);
    const QString openCaption = e.window->windowTitle();
    QVERIFY(openCaption.endsWith(" - a.Label"));
    e.select(e.group("回收"));
    QString title;
    bool shownMeanwhile = false;
    onModal([&](QDialog *d) {
        title = d->windowTitle();
        // Read inside the handler because it is the state during the dialog that counts; the same
        // check on the sheet follows after it has closed.
        shownMeanwhile =
                e.window->Workspace()->sheet()->isVisible() && e.window->Workspace()->isVisible();
        d->findChild<QComboBox *>("cboScaleList")->setCurrentText("127.0.0.42");
        d->findChild<QPushButton *>("btnFrmRetrieve")->click();
    });
    e.click("btnRetrieve");
    QCOMPARE(title, QString("回收"));
    QVERIFY(shownMeanwhile);
    QVERIFY(e.window->Workspace()->sheet()->isVisible());
    QCOMPARE(e.window->windowTitle(), openCaption);
    QCOMPARE(rec.texts, QStringList{ "提示|标签回收成功，共[2]张标签！|64" });
    QTreeWidgetItem *group = e.group("回收");
    QCOMPARE(group->childCount(), 2);
    std::vector<std::string> files;
    // The nodes are expected in order of label number, the first ending in _3_56x40 and the second
    // in _4_56x40. Only the ending is compared, as the part before it is not fixed.
    for (int i = 0; i < group->childCount(); ++i) {
        const QString name = group->child(i)->text(0);
        QVERIFY(name.endsWith(i == 0 ? "_3_56x40" : "_4_56x40"));
        const QString path = e.dm.LabelPath + "回收/" + name + ".Label";
        files.push_back(path.toStdString());
        emit e.tree()->itemDoubleClicked(group->child(i), 0);
        QCOMPARE(e.window->windowTitle(), TDM::VersionText + " - " + name + ".Label");
    }
    // The retrieved files bear other names than a and b, yet the packets must be equal: they
    // depend on the label's number and contents, not on its file name.
    QVERIFY(convertFiles(files) == expected);
    // The index on disk must already list the new labels. The check stops at the tab after the
    // group, since the names that follow vary.
    QVERIFY(fileBytes(e.dm.LabelPath + "Labels.lst")
                    .startsWith(gbk("组\r\n\ta\r\n\tb\r\n回收\r\n\t")));
}

// Three kinds of failure: a scale that accepts the connection but never answers, one that cannot
// be reached, and one whose answers carry a wrong checksum.
void tst_TagsmithLink::badScales()
{
    Scale silent, crc;
    silent.store.setFault(transfer::sim::LabelFault::Silent);
    crc.store.setFault(transfer::sim::LabelFault::BadCrc);
    QVERIFY(silent.server.start("127.0.0.43"));
    QVERIFY(crc.server.start("127.0.0.44"));
    // A port nobody listens on: one taken and given back.
    int closedPort = 0;
    {
        // The inner scope destroys the server and so frees its port, leaving a number that was
        // valid a moment ago and now refuses connections.
        Scale gone;
        QVERIFY(gone.server.start("127.0.0.45"));
        closedPort = gone.server.port();
    }
    Editor e;
    QVERIFY(e.start(gbk("组\r\n\ta\r\n回收\r\n")));
    LabelMsgRecorder rec;
    QVERIFY(putFile(e.dm.LabelPath + "组/a.Label", sampleLabel(1)));
    e.scales({ { "127.0.0.43", silent.server.port() },
               { "127.0.0.45", closedPort },
               { "127.0.0.44", crc.server.port() } });
    e.select(e.group("组"));
    QStringList ends;
    QElapsedTimer timer;
    onModal([&](QDialog *d) {
        auto *scales = d->findChild<QListWidget *>("chkScaleIP");
        // Only the silent and the unreachable scale are ticked, so the grid gets two rows. The
        // third is kept for the retrieval below.
        scales->item(0)->setCheckState(Qt::Checked);
        scales->item(1)->setCheckState(Qt::Checked);
        timer.start();
        d->findChild<QPushButton *>("btnDown")->click();
        // Closing while the workers run is refused.
        d->reject();
        QVERIFY(d->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !static_cast<TFrmTrans *>(d)->downloading(); },
                                20000));
        // The event loop runs for another 50 ms before the rows are read, so that status changes
        // still queued can reach the grid.
        QTest::qWait(50);
        ends = statuses(d);
    });
    e.click("btnTransmit");
    // The texts tell the cases apart: a connection that was made but got no answer is a failed
    // sending, a refused one a failed connection.
    QCOMPARE(ends, (QStringList{ "发送失败", "连接失败" }));
    // The silent scale has to be given up by a timeout; this bounds the whole dialog, both scales
    // included, to ten seconds.
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(silent.store.packets().empty());

    // Retrieval whose answers fail the checksum: the message, no file, no node.
    e.select(e.group("回收"));
    onModal([](QDialog *d) {
        d->findChild<QComboBox *>("cboScaleList")->setCurrentText("127.0.0.44");
        d->findChild<QPushButton *>("btnFrmRetrieve")->click();
    });
    e.click("btnRetrieve");
    QCOMPARE(rec.texts, QStringList{ "提示|标签回收失败！|64" });
    QCOMPARE(e.group("回收")->childCount(), 0);
    // A failed retrieval must leave the library as it was, so neither an empty file nor one made
    // from damaged data may remain.
    QCOMPARE(QDir(e.dm.LabelPath + "回收").entryList(QDir::Files).size(), 0);
}

// The refusals before anything is sent. The dialog stays open after each of them, so one handler
// can provoke several in a row and gather their messages.
void tst_TagsmithLink::choicesAndRefusals()
{
    Scale s;
    Editor e;
    QVERIFY(e.startWith(s, "127.0.0.46", gbk("组\r\n\ta\r\n\tbad\r\n")));
    LabelMsgRecorder rec;
    QVERIFY(putFile(e.dm.LabelPath + "组/a.Label", sampleLabel(1)));
    QVERIFY(putFile(e.dm.LabelPath + "组/bad.Label", sampleLabel(2, 31)));

    // Nothing remembered and no open file: the warning, no dialog.
    e.tree()->setCurrentItem(nullptr);
    QVERIFY(!e.window->findChild<QToolButton *>("btnTransmit")->isEnabled());
    // A disabled button ignores click(), so the slot is called directly to reach the warning.
    e.window->btnTransmitClick();
    QCOMPARE(rec.texts, QStringList{ "提示|请先在左侧列表中选择要下发的标签组或标签！|48" });

    rec.texts.clear();
    e.select(e.group("组"));
    QStringList shown;
    onModal([&](QDialog *d) {
        auto *down = d->findChild<QPushButton *>("btnDown");
        d->findChild<QPushButton *>("btnSelNone1")->click();
        down->click(); // no label
        d->findChild<QPushButton *>("btnSelAll1")->click();
        down->click(); // no scale
        tickAllScales(d);
        down->click(); // 31 barcodes: refused, nothing sent
        // Copied while the dialog is still open, so that only the messages of these three clicks
        // are counted.
        shown = rec.texts;
    });
    e.click("btnTransmit");
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0), QString("提示|请先选择准备下发的标签！|64"));
    QCOMPARE(shown.at(1), QString("提示|请先选择准备下发的秤！|64"));
    QVERIFY2(shown.at(2).startsWith("提示|标签解析失败！\r\nbad.Label\r\n"),
             qPrintable(shown.at(2)));
    QVERIFY(shown.at(2).endsWith("|48"));
    // One label that cannot be converted stops the whole download: a.Label is valid and ticked as
    // well, but it is not sent either.
    QVERIFY(s.store.packets().empty());
    // The temporary copy belongs to an open label; none is open here, so none may be written.
    QVERIFY(!QFile::exists(e.dm.AppPath + "tmplbl.~~"));

    // Only the open label, without its copy on disk: the third choice message.
    rec.texts.clear();
    emit e.tree()->itemDoubleClicked(e.group("组")->child(0), 0);
    bool copyWhileOpen = false;
    onModal([&](QDialog *d) {
        copyWhileOpen = QFile::exists(e.dm.AppPath + "tmplbl.~~");
        auto *only = d->findChild<QCheckBox *>("chkOnlyOpenFile");
        QVERIFY(only->isEnabled());
        only->setChecked(true);
        QVERIFY(!d->findChild<QListWidget *>("chkLstFileName")->isEnabled());
        // With the copy gone the open label has nothing to send. The list is disabled by the check
        // box, so the dialog must refuse and not fall back to the ticked entries.
        QFile::remove(e.dm.AppPath + "tmplbl.~~");
        d->findChild<QPushButton *>("btnDown")->click();
    });
    e.click("btnTransmit");
    QVERIFY(copyWhileOpen);
    QCOMPARE(rec.texts, QStringList{ "提示|请先打开 或 选择准备下发的标签！|64" });
}

void tst_TagsmithLink::labelsBeyondCapacityNamed()
{
    Scale s;
    Editor e;
    QVERIFY(e.startWith(s, "127.0.0.47", gbk("组\r\n\tx\r\n\ty\r\n\tz\r\n")));
    LabelMsgRecorder rec;
    QVERIFY(putFile(e.dm.LabelPath + "组/x.Label", bulkyLabel(1)));
    QVERIFY(putFile(e.dm.LabelPath + "组/y.Label", bulkyLabel(2)));
    QVERIFY(putFile(e.dm.LabelPath + "组/z.Label", sampleLabel(3)));
    e.select(e.group("组"));
    QStringList ends;
    onModal([&](QDialog *d) {
        tickAllScales(d);
        d->findChild<QPushButton *>("btnDown")->click();
        // Waits on the workers and not on a status text, so the test reaches its comparison
        // whatever the row says in the end.
        QVERIFY(QTest::qWaitFor([&] { return !static_cast<TFrmTrans *>(d)->downloading(); },
                                30000));
        QTest::qWait(50);
        ends = statuses(d);
    });
    e.click("btnTransmit");
    QCOMPARE(rec.texts.size(), 1);
    // The message names each label that did not fit completely: y, which was cut off, and z, for
    // which no room was left. x is not named.
    QVERIFY(rec.texts.at(0).endsWith("\r\ny.Label\r\nz.Label|48"));
    // The scale still counts as sent to, because it took everything it had room for; the message
    // alone tells that labels are missing.
    QCOMPARE(ends, QStringList{ "发送成功" });
    // x fills 30 packets and y gets the remaining 18 of its 30, which makes 48.
    QCOMPARE(s.store.packets().size(), std::size_t(48));
}

// How the scale list is read, edited and saved, without contacting a scale.
void tst_TagsmithLink::scaleRows()
{
    Editor e;
    QVERIFY(e.start(gbk("组\r\n")));
    LabelMsgRecorder rec;
    // Port 80 is accepted, 79 and 65536 are not, an address of three parts drops its entry, and an
    // entry without a port stays with 3001, as the saved file shows. That leaves entries 1 and 5.
    e.scales("[1]\r\nIP=10.0.0.1\r\nPORT=80\r\n[2]\r\nIP=10.0.0.2\r\nPORT=79\r\n"
             "[3]\r\nIP=10.0.0.3\r\nPORT=65536\r\n[4]\r\nIP=10.0.0\r\nPORT=3001\r\n"
             "[5]\r\nIP=10.0.0.5\r\n[Scale]\r\nScaleNoList=1,5\r\n");
    TFrmTrans trans(e.dm);
    auto *list = trans.findChild<QListWidget *>("chkScaleIP");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    QCOMPARE(rows, (QStringList{ "10.0.0.1", "10.0.0.5" }));
    TFrmRetrieveLabel retrieve(e.dm);
    QCOMPARE(retrieve.findChild<QComboBox *>("cboScaleList")->count(), 2);

    // The list editor shows ports from 1000 only and writes its list back when it closes,
    // other sections kept; an entry added through its dialog is there.
    {
        TFrmEditScaleList editor(e.dm);
        // Entry 1 has port 80 and is below the editor's limit, so entry 5 with its default port is
        // the only row.
        QCOMPARE(editor.list().usedRows(), 1);
        onModal([](QDialog *d) {
            d->findChild<QLineEdit *>("edtIP")->setText("10.0.0.9");
            d->findChild<QPushButton *>("btnOk")->click();
            QVERIFY(d->isVisible());
            // The first addition took number 1, which was free in the editor. The dialog stays
            // open for further entries and offers the next free number, 2.
            QCOMPARE(d->findChild<QSpinBox *>("spinScaleNo")->value(), 2);
        });
        editor.btnAppendClick();
        QCOMPARE(editor.findChild<QTableWidget *>("grid")->item(1, 1)->text(), QString("10.0.0.9"));
        // Closing is what writes the file, so the saved text can be read only after this.
        editor.reject();
    }
    const QByteArray saved = fileBytes(e.dm.AppPath + "ScaleAddress.ini");
    // Values missing in the file are written out: the entry gains its name and the default port.
    QVERIFY(saved.contains("[5]\r\nNAME=5\r\nIP=10.0.0.5\r\nPORT=3001\r\n"));
    QVERIFY(saved.contains("[1]\r\nNAME=1\r\nIP=10.0.0.9\r\nPORT=3001\r\n"));
    QVERIFY(saved.contains("ScaleNoList=1,5"));
    // The old entry 1 was not shown in the editor, so the new one with the same number replaces
    // it. The line end in the pattern keeps longer addresses from matching.
    QVERIFY(!saved.contains("10.0.0.1\r\n"));

    // A list that cannot be written is reported.
    QVERIFY(QFile::remove(e.dm.AppPath + "ScaleAddress.ini"));
    // A directory under the file's name makes opening it for writing fail.
    QVERIFY(QDir().mkpath(e.dm.AppPath + "ScaleAddress.ini"));
    rec.texts.clear();
    {
        TFrmEditScaleList editor(e.dm);
        editor.reject();
    }
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(rec.texts.at(0).startsWith("提示|秤列表保存失败！"));
}

// Follows values from the property panel through the saved file and the download down to single
// bits in the packet held by the scale.
void tst_TagsmithLink::panelLabelOnTheScale()
{
    Scale s;
    Editor e;
    QVERIFY(e.startWith(s, "127.0.0.48", gbk("组\r\n\ta\r\n")));
    LabelMsgRecorder rec;
    {
        // Each element as the palette drops it, nothing set yet.
        TKorvaneLabel doc;
        TKorvaneLabelPage *page = doc.NewLabel();
        page->LabelNo = 5;
        auto *text = new TKorvaneMemoView(page);
        text->SetName("String1");
        text->SetBounds(10, 10, 120, 20);
        text->ScaleLimitOneLine = true;
        auto *bar = new TKorvaneBarcode(page);
        bar->SetName("Barcode1");
        bar->SetBounds(10, 40, 100, 40);
        auto *pic = new TKorvanePictureView(page);
        pic->SetName("Pic1");
        pic->SetBounds(120, 40, 40, 40);
        auto *line = new TKorvaneLineView(page);
        line->SetName("Line1");
        line->SetBounds(0, 100, 200, 0);
        QVERIFY(putFile(e.dm.LabelPath + "组/a.Label", saveLabelText(doc)));
    }
    emit e.tree()->itemDoubleClicked(e.group("组")->child(0), 0);
    TFrmMain &w = *e.window;
    QCOMPARE(w.windowTitle(), TDM::VersionText + " - a.Label");
    auto element = [&](const QString &name) {
        for (TfrxComponent *obj : w.CurrentPage()->Objects())
            if (obj->Name() == name)
                return obj;
        // qFatal ends the program, so callers never get a null element.
        qFatal("no element");
    };
    auto select = [&](const QString &name) {
        // The selection is set directly, without the mouse; UpdateControls then has to bring up
        // the panel for that element.
        w.Selection = { element(name) };
        w.UpdateControls();
        QVERIFY(w.FrmSelObjAttrib && w.FrmSelObjAttrib->isVisible());
    };
    auto control = [&](const char *name) {
        auto *c = w.FrmSelObjAttrib->findChild<QWidget *>(name);
        if (!c)
            qFatal("no control %s", name);
        return c;
    };
    auto choose = [&](const char *name, const QString &item) {
        // The cast is unchecked: the name must be that of a combo box. The same holds for the line
        // edits, spin boxes and check boxes below.
        auto *c = static_cast<QComboBox *>(control(name));
        const int index = c->findText(item);
        QVERIFY(index >= 0);
        c->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the panel take the value.
        emit c->activated(index);
    };
    auto typeInto = [&](const char *name, const QString &text) {
        auto *edit = static_cast<QLineEdit *>(control(name));
        // Selecting the old text first makes the typed keys replace it and not add to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    auto typeNumber = [&](const char *name, const QString &number) {
        auto *spin = static_cast<QSpinBox *>(control(name));
        spin->selectAll();
        QTest::keyClicks(spin, number);
    };
    // A click toggles, so this turns an option on only if it was off before.
    auto tick = [&](const char *name) { static_cast<QCheckBox *>(control(name))->click(); };

    select("String1");
    typeInto("edtData", "Price");
    typeInto("edtExample", "12.50");
    // The combo box is operated by keyboard here: the key 3 jumps to the entry beginning with that
    // digit, "3号字".
    QTest::sendKeyEvent(QTest::Click, control("cboFontSize"), Qt::Key_3, "3", Qt::NoModifier);
    tick("chkBold");
    tick("chkNarrow");
    choose("cboAngle2", "90度");
    select("Barcode1");
    typeNumber("spinBarcode", "7");
    choose("cboZoom3", "放大2倍");
    choose("cboAngle3", "270度");
    select("Pic1");
    choose("cboPicType", "商品图片1");
    typeNumber("spinPicNo", "12");
    select("Line1");
    choose("cboLineStyle", "点划线");
    typeNumber("spinLineWidth", "3");
    // Saved before the download so that the file on disk carries what was set in the panel.
    w.SaveLabel(false);
    QVERIFY(!w.Modified());

    e.select(e.group("组"));
    QStringList ends;
    downloadGroup(e, &ends);
    QCOMPARE(ends, QStringList{ "发送成功" });
    QVERIFY(rec.texts.isEmpty());
    const Packets stored = s.store.packets();
    QCOMPARE(stored.size(), std::size_t(1));
    const std::vector<std::uint8_t> &p = stored.begin()->second;
    // The label number stands in the upper 16 bits of the key and the lower 16 are 0 for this
    // single packet: 5 * 65536 = 327680.
    QCOMPARE(stored.begin()->first, 5u * 65536u);
    // One barcode, one line, one picture, one text, in that order after the header.
    const std::uint8_t counts[] = { 1, 1, 0, 0, 1, 1 };
    for (std::size_t kind = 0; kind < 6; ++kind)
        QCOMPARE(p[labeldesign::convert::kCountOffset + kind], counts[kind]);
    const std::uint8_t *bar = p.data() + labeldesign::convert::kHeaderSize;
    const std::uint8_t *line = bar + 16;
    const std::uint8_t *pic = line + 10;
    const std::uint8_t *text = pic + 16;

    QCOMPARE(labeldesign::convert::getLe16(bar + 8), 7u);
    const std::uint32_t barWord = labeldesign::convert::getLe32(bar + 12);
    QCOMPARE(barWord & 3u, 2u); // "270度" is stored as 90: rotation code 2
    // The magnification fills four bits from bit 3, above the rotation code in bits 0 and 1.
    QCOMPARE((barWord >> 3) & 15u, 2u); // "放大2倍"
    QCOMPARE(line[8], std::uint8_t(1)); // dotted
    QCOMPARE(line[9], std::uint8_t(3));
    QCOMPARE(labeldesign::convert::getLe16(pic + 8), 12u);
    QCOMPARE((labeldesign::convert::getLe32(pic + 12) >> 18) & 15u, 1u); // "商品图片1"
    // The checked fields add up to 283: size 3, narrow 8, bold 16 and rotation code 1 shifted by
    // eight bits, 256. Bit 10 stays 0 for a text limited to one line.
    const std::uint32_t textWord = labeldesign::convert::getLe32(text + 16);
    QCOMPARE(textWord & 7u, 3u); // "3号字"
    QCOMPARE((textWord >> 3) & 1u, 1u); // narrow
    QCOMPARE((textWord >> 4) & 1u, 1u); // bold
    QCOMPARE((textWord >> 8) & 3u, 1u); // "90度" is stored as 270: rotation code 1
    QCOMPARE((textWord >> 10) & 1u, 0u); // one line
    // The data source and then the sample, each a UTF-16 string with its closing zero.
    const std::size_t sourceUnits = labeldesign::convert::getLe16(text + 8);
    const std::size_t sampleUnits = labeldesign::convert::getLe16(text + 10);
    QString strings;
    for (std::size_t u = 0; u < sourceUnits + sampleUnits; ++u)
        strings += QChar(char16_t(labeldesign::convert::getLe16(text + 20 + 2 * u)));
    // The zeros are added as characters of their own, since a string literal with a zero inside
    // would be cut off there.
    QCOMPARE(strings, QString("Price") + QChar(0) + "12.50" + QChar(0));
}

// QTEST_MAIN supplies the application object that the widgets need. The moc output is included
// below it because the test class is declared in a source file and not in a header.
QTEST_MAIN(tst_TagsmithLink)
#include "tst_tagsmithlink.moc"
