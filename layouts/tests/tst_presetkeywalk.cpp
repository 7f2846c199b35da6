// A new user's way with preset keys, in one go from the main window's command: a new two-layer
// 154 file, keys dragged and tiled in the editor, the sheet previewed, the keys sent to the
// simulated scale and received into a second file, exported and imported into a third: every
// file ends with the same keys.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "layouts/tests/PresetKeyTestSupport.h"
#include "layouts/ui/LayoutScreens.h"
#include "layouts/ui/Unit_frmpresetkey.h"
#include "layouts/ui/Unit_frmpresetkeylist.h"
#include "layouts/ui/Unit_frmpresetkeylistinput.h"
#include "layouts/ui/Unit_presetkey.h"
#include "transfer/tests/SimScales.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

void dropList(TFrmPresetKey *editor, const char *kind, int row, int col, int layer)
{
    QMimeData mime;
    mime.setData(TFrmPresetKey::ListMimeType, kind);
    QVERIFY(editor->KeyDragOver(&mime, editor->key(row, col), layer));
    editor->KeyDragDrop(&mime, editor->key(row, col), layer);
}

} // namespace

class tst_PresetKeyWalk : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    int m_ticks = 0;

    // Adds a file through the list's dialog: type 154, two layers, typed in.
    qint64 addFile(TFrmPresetkeyList *frame, const QString &desc)
    {
        onModalOf<TFrmPresetkeyListInput>([&](auto *dialog) {
            dialog->cboKeyBoardType->setCurrentText("154");
            dialog->spinPresetkeyLayerNum->setValue(2);
            dialog->cboDataSource->setCurrentText("录入");
            dialog->edtDesc->setText(desc);
            dialog->btnSave->click();
        });
        frame->btnAppend->click();
        return frame->currentFileNr();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_presetkeywalk"));
        QVERIFY(m_sim.start(m_fx.db));
        // Each dialog a second later than the one before.
        form::setFileNrClock([this] {
            return QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0)).addSecs(m_ticks++);
        });
        installScaleChooser();
        screens::clear();
        registerLayoutScreens();
        testdb::exec(m_fx.db,
                     "insert into plulist (filenr, filedesc) values (20260101000005, 'f')");
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) select 20260101000005, n,"
                     " 'Item ' || n from generate_series(1, 32) n");
        testdb::exec(m_fx.db, "insert into tareinfo (tarenr, tarevalue) values (1, 100)");
    }

    void cleanupTestCase()
    {
        form::setFileNrClock({});
        choose::setFileHook({});
    }

    void fromCommandToImportedCopy()
    {
        TFrmMain w(*DM);
        w.show();
        w.findChild<QToolButton *>("btnPreKeyEdit1")->click();
        auto *frame = qobject_cast<TFrmPresetkeyList *>(w.FrmPresetkeyList.data());
        QVERIFY(frame);
        MsgRecorder msgs;

        const qint64 first = addFile(frame, "walk");
        QCOMPARE(first, 20260305120000LL);
        QCOMPARE(scalar(m_fx.db,
                        "select keyboardtype || ' ' || presetkeylayernum from presetkeylist")
                         .toString(),
                 QString("154 2"));

        // The editor: two PLUs on both layers of the first key, a tare and V2 beside it, then
        // 30 PLUs tiled from the start of row 2; the sheet previewed; the keys sent.
        bool previewed = false;
        int pages = 0;
        onModalOf<TFrmPresetKey>([&](auto *editor) {
            QCOMPARE(editor->colCount(), 11);
            editor->RS_Plu->selectRow(0);
            dropList(editor, "plu", 1, 1, 1);
            editor->RS_Plu->selectRow(1);
            dropList(editor, "plu", 1, 1, 2);
            editor->RS_Tare->selectRow(0);
            dropList(editor, "tare", 1, 2, 1);
            editor->RS_Other->selectKey(scalar(m_fx.db,
                                               "select id from funkeylist where keyvalue ="
                                               " 'VKey(2)'"));
            dropList(editor, "fun", 1, 3, 1);
            editor->btnSelAll2->click();
            editor->btnSelAll1->click();
            editor->grid->clearSelection();
            for (int r = 2; r < 32; ++r)
                editor->grid->selectionModel()->select(editor->RS_Plu->model()->index(r, 0),
                                                       QItemSelectionModel::Select
                                                               | QItemSelectionModel::Rows);
            editor->key(2, 1)->SaveFSelFlag(true);
            editor->TilePlus(1, 2);

            onModal([&](QDialog *preview) {
                previewed = preview->objectName() == "SheetPreview";
                auto *pagesView = preview->findChild<QPrintPreviewWidget *>();
                QTRY_VERIFY(pagesView && pagesView->pageCount() > 0);
                pages = pagesView->pageCount();
                QCOMPARE(pagesView->orientation(), QPageLayout::Landscape);
            });
            editor->menuPrint->trigger();

            answerChooser({ 1 });
            editor->btnDown->click();
        });
        frame->btnEditPresetKey->click();
        QVERIFY(previewed);
        QCOMPARE(pages, 1);
        const QStringList keys = keyFields(m_fx.db, first);
        QCOMPARE(keys.size(), 34);
        QVERIFY(keys.contains("1|1|1|0|1|Item 1"));
        QVERIFY(keys.contains("2|1|1|0|2|Item 2"));
        QVERIFY(keys.contains("1|1|2|3|100|100"));
        QVERIFY(keys.contains("1|1|3|2|VKey(2)|V2"));
        QVERIFY(keys.contains("1|2|1|0|3|Item 3"));
        QVERIFY(keys.contains("1|4|8|0|32|Item 32"));
        QCOMPARE(int(m_sim.scale.records(1216).size()), 34);

        // Received into a second, empty file: nothing asked, the same keys.
        const qint64 second = addFile(frame, "received");
        QVERIFY(second > first);
        answerChooser({ 1 });
        frame->btnRecv->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|回收预置键成功！|64" }));
        QCOMPARE(keyFields(m_fx.db, second), keys);

        // Exported from the second and imported into a third.
        const QString path = m_fx.dir.filePath("walk.pky");
        choose::setFileHook([&](QWidget *, const choose::FileRequest &) { return path; });
        frame->btnExport->click();
        const qint64 third = addFile(frame, "imported");
        QVERIFY(third > second);
        frame->btnImport->click();
        QCOMPARE(msgs.texts.mid(1),
                 QStringList({ "提示|预置键导出成功！|64", "提示|预置键导入成功！|64" }));
        QCOMPARE(keyFields(m_fx.db, third), keys);
        QCOMPARE(keyFields(m_fx.db, first), keys);
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());

        msgs.answer = msg::IDYES;
        w.close();
    }
};

QTEST_MAIN(tst_PresetKeyWalk)
#include "tst_presetkeywalk.moc"
