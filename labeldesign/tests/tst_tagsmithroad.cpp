// The whole road of a label made with mouse and keys only: palette drops, moves, a resize, a
// group, a turn, one Undo, a copy and a paste; saved into the library and compared with a golden
// file, downloaded to a simulated scale, retrieved, and the retrieved label converts to the
// same packets (the same elements at the same dots).
#include "LabelPacketsTestSupport.h"
#include "LabelUiTestSupport.h"

#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/Unit_frmmain.h"
#include "transfer/sim/labelstore/LabelStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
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

Packets convertFile(const QString &path)
{
    Packets out;
    if (!addLabelPackets(path.toStdString(), out))
        return {};
    return out;
}

// The label with its creation and change dates set to a fixed value.
QByteArray withoutDates(QByteArray text)
{
    static const QRegularExpression date(R"(((?:CreateDate|LastChange)=")[^"]*")");
    return QString::fromLatin1(text).replace(date, "\\1D\"").toLatin1();
}

void moveTo(QWidget *w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

class tst_TagsmithRoad : public QObject
{
    Q_OBJECT
private slots:
    void madeByHandSavedSentAndBack();
};

void tst_TagsmithRoad::madeByHandSavedSentAndBack()
{
    transfer::sim::LabelStore store;
    transfer::sim::LabelStoreServer server{ store };
    QVERIFY(server.start("127.0.0.43"));
    QTemporaryDir dir;
    const QString app = dir.filePath("Tagsmith");
    QDir().mkpath(app + "/Labels/组");
    QDir().mkpath(app + "/Labels/回收");
    QFile::copy(SUITE_SOURCE_DIR "/labeldesign/app/ElementsList.ini", app + "/ElementsList.ini");
    QVERIFY(putFile(app + "/Labels/Labels.lst", gbk("组\r\n回收\r\n")));
    TDM dm;
    QVERIFY(dm.DataModuleCreate(app));
    QVERIFY(putFile(dm.AppPath + "ScaleAddress.ini",
                    QString("[1]\r\nIP=127.0.0.43\r\nPORT=%1\r\n").arg(server.port()).toLatin1()));
    TKorvaneLabel label;
    label.SetName("KorvaneLabel");
    TFrmMain w(dm, label, dir.filePath("settings.ini"));
    LabelMsgRecorder msgs;
    bool seen = false;
    onModal([](QDialog *d) { d->findChild<QPushButton *>("btnOk")->click(); }, &seen);
    w.show();
    QTRY_VERIFY(seen);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    TfrxDesignerWorkspace *s = w.Workspace();
    const double z = s->Zoom();
    auto px = [z](double x, double y) { return QPoint(int(x * z), int(y * z)); };
    auto *palette = w.findChild<QTreeWidget *>("tvTypeList");
    auto button = [&w](const char *name) { return w.findChild<QToolButton *>(name); };
    // Palette entries: 0 直线, 1 矩形, 3 条码, 5 and 6 the first two texts of the catalogue.
    auto drop = [&](int entry, double x, double y) {
        palette->setCurrentItem(palette->topLevelItem(entry));
        s->DropAt(palette, px(x, y));
    };
    auto click = [&](double x, double y, Qt::KeyboardModifiers mods = {}) {
        moveTo(s, px(x, y));
        QTest::mouseClick(s, Qt::LeftButton, mods, px(x, y));
    };
    // Alt from the press on: the exact delta.
    auto drag = [&](double x, double y, double x1, double y1) {
        moveTo(s, px(x, y));
        QTest::mousePress(s, Qt::LeftButton, Qt::AltModifier, px(x, y));
        moveTo(s, px(x1, y1), Qt::LeftButton, Qt::AltModifier);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::AltModifier, px(x1, y1));
    };

    drop(5, 10, 10); // String1 (10, 10) one line
    drop(6, 10, 40); // String2
    drop(3, 110, 10); // Barcode1 50 x 10 mm
    drop(0, 10, 100); // Line1 (10, 100)-(60, 100)
    drop(1, 110, 80); // Shape1 30 x 30
    const std::vector<TfrxComponent *> made = w.CurrentPage()->Objects();
    QCOMPARE(made.size(), size_t(5));
    TfrxComponent *bar = made[2];
    TfrxComponent *line = made[3];
    TfrxComponent *box = made[4];

    // Move the barcode, size the rectangle by its bottom-right handle.
    drag(bar->Left() + 5, bar->Top() + 5, bar->Left() + 25, bar->Top() + 15);
    click(box->Left() + 5, box->Top() + 5);
    const double right = box->Left() + box->Width();
    const double bottom = box->Top() + box->Height();
    drag(right, bottom, right + 20, bottom + 10);
    QCOMPARE(box->Width(), 50.0);
    // Group the two texts: click one, Ctrl+click the other, 组合.
    click(made[0]->Left() + 3, made[0]->Top() + 3);
    click(made[1]->Left() + 3, made[1]->Top() + 3, Qt::ControlModifier);
    QCOMPARE(w.Selection.size(), size_t(2));
    button("btnGroup")->click();
    QCOMPARE(made[0]->GroupIndex, 1);
    // Turn the barcode.
    click(bar->Left() + 5, bar->Top() + 5);
    button("btnRotation")->click();
    QCOMPARE(static_cast<TKorvaneBarcode *>(bar)->Rotation, 90);
    // A move of the line, taken back by one Undo.
    const double lineLeft = line->Left();
    drag(line->Left() + 20, line->Top(), line->Left() + 60, line->Top() + 30);
    QVERIFY(line->Left() != lineLeft);
    button("btnUndo")->click();
    line = w.CurrentPage()->Objects()[3];
    QCOMPARE(line->Left(), lineLeft);
    // Copy the rectangle with Ctrl+C, paste it with Ctrl+V; the copy follows the mouse (with
    // Alt by the exact delta) and a click places it.
    box = w.CurrentPage()->Objects()[4];
    click(box->Left() + 5, box->Top() + 5);
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    TfrxComponent *copy = w.CurrentPage()->Objects().back();
    QCOMPARE(copy->Name(), QString("Shape2"));
    QCOMPARE(QPointF(copy->Left(), copy->Top()), QPointF(0, 0));
    QVERIFY(s->Following());
    moveTo(s, px(160, 80), Qt::NoButton, Qt::AltModifier);
    QTest::mouseClick(s, Qt::LeftButton, Qt::AltModifier, px(160, 80));
    QVERIFY(!s->Following());
    QCOMPARE(QPointF(copy->Left(), copy->Top()), QPointF(160, 80));

    // Saved into the group through the name dialog.
    QTreeWidget *tree = w.findChild<QTreeWidget *>("tvLabel");
    tree->setCurrentItem(tree->findItems("组", Qt::MatchExactly).value(0));
    onModal([](QDialog *d) { typeAndOk(d, "road"); });
    button("btnSave")->click();
    QVERIFY(!w.Modified());
    const QString saved = dm.LabelPath + "组/road.Label";
    const QByteArray golden = fileBytes(SUITE_SOURCE_DIR "/labeldesign/tests/data/road.Label");
    QVERIFY(!golden.isEmpty());
    QCOMPARE(withoutDates(fileBytes(saved)), withoutDates(golden));
    QVERIFY(msgs.texts.isEmpty());

    // Downloaded to the scale from its node: the scale holds the packets of the saved file.
    QTreeWidgetItem *group = tree->findItems("组", Qt::MatchExactly).value(0);
    QCOMPARE(group->childCount(), 1);
    tree->setCurrentItem(group->child(0));
    QStringList ends;
    onModal([&](QDialog *d) {
        d->findChild<QPushButton *>("btnSelAll2")->click();
        d->findChild<QPushButton *>("btnDown")->click();
        auto *grid = d->findChild<QTableWidget *>("grid");
        QVERIFY(QTest::qWaitFor(
                [&] {
                    const QString st = grid->rowCount() > 1 && grid->item(1, 1)
                            ? grid->item(1, 1)->text()
                            : QString();
                    return st == "发送成功" || st == "发送失败";
                },
                20000));
        ends << grid->item(1, 1)->text();
        QTRY_VERIFY(d->findChild<QPushButton *>("btnReturn")->isEnabled());
    });
    button("btnTransmit")->click();
    QCOMPARE(ends, QStringList{ "发送成功" });
    const Packets sent = convertFile(saved);
    QVERIFY(!sent.empty());
    QVERIFY(store.packets() == sent);

    // Retrieved into the other group: the file converts to the same packets.
    tree->setCurrentItem(tree->findItems("回收", Qt::MatchExactly).value(0));
    onModal([](QDialog *d) {
        d->findChild<QComboBox *>("cboScaleList")->setCurrentText("127.0.0.43");
        d->findChild<QPushButton *>("btnFrmRetrieve")->click();
    });
    button("btnRetrieve")->click();
    QTreeWidgetItem *back = tree->findItems("回收", Qt::MatchExactly).value(0);
    QCOMPARE(back->childCount(), 1);
    const QString retrieved = dm.LabelPath + "回收/" + back->child(0)->text(0) + ".Label";
    QVERIFY(convertFile(retrieved) == sent);
    // It opens with the same six elements.
    TKorvaneLabel reread;
    QVERIFY(loadLabelFile(reread, retrieved));
    QCOMPARE(reread.Page(0)->Objects().size(), size_t(6));
}

QTEST_MAIN(tst_TagsmithRoad)
#include "tst_tagsmithroad.moc"
