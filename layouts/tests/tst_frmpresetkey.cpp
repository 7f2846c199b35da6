/*
 * Drives the preset key editor against a real database. A test seeds key rows, opens a
 * TFrmPresetKey through open(), acts on it by drops, buttons, clicks or direct calls, and then
 * compares the rows left in presetkeyinfo with what the keys show. The keyboard types, PLUs and
 * tare are put in once and shared by all tests, while the key rows are emptied before each test
 * and each data row. Keys the editor should show have to be inserted before open(). The data
 * module DM is shared too, so a test that changes a setting there has to put it back.
 */
#include "core/tests/ScreenTestSupport.h"
#include "layouts/tests/LayoutTestSupport.h"

#include "layouts/ui/Unit_frmpresetkey.h"
#include "layouts/ui/Unit_frmpresetkeyedit.h"
#include "layouts/ui/Unit_presetkey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

namespace {

// The SQL texts and stored() repeat this number as a literal, so a change here has to be made
// there as well.
constexpr qint64 FileNr = 20260101000001LL;

// The data carries just the kind of list, not which record is dragged. The record comes from the
// list's current row, so a test has to select one before the drop.
std::unique_ptr<QMimeData> listDrag(const char *kind)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(TFrmPresetKey::ListMimeType, kind);
    return mime;
}

// Takes ownership of the raw pointer layerDragData() returns. KeyDragOver and KeyDragDrop are
// handed get(), so the data is freed here in the test and not by the editor.
std::unique_ptr<QMimeData> layerDrag(int row, int col, int layer)
{
    return std::unique_ptr<QMimeData>(TPresetKey::layerDragData({ row, col, layer }));
}

// The stored keys of the file the tests edit, as presetKeys() reads them.
QStringList stored(QSqlDatabase db)
{
    // Each row reads "layer/row/col type value|description showtype prefix|suffix fontsize".
    // "2/1/2 0 5|Five 2 | 9" is layer 2 of the key in row 1, column 2: type 0, value 5,
    // description Five, show type 2, no prefix or suffix, size 9. Rows inserted without a font
    // size come back with 9.
    return presetKeys(db, 20260101000001LL);
}

} // namespace

class tst_FrmPresetKey : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

    // The three fields are set before show() because the tests read placed and loaded keys
    // straight after this returns, with no further call. The type is passed by its keyboardtype
    // name, not by its id.
    std::unique_ptr<TFrmPresetKey> open(const QString &type, int layers)
    {
        auto editor = std::make_unique<TFrmPresetKey>(*DM);
        editor->FileNr = QString::number(FileNr);
        editor->KeyBoardType = type;
        editor->PresetkeyLayerNum = layers;
        editor->show();
        return editor;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpresetkey"));
        // Type 300 has 11 rows and 15 columns, one row over the limit with the columns just at it,
        // so keyPlaces sees that too many rows alone are enough to show no keys.
        testdb::exec(m_fx.db,
                     "insert into keyboardtypelist (id, keyboardtype, row, col, keywidth,"
                     " keyheight, h_gap, v_gap) values (1, 56, 7, 4, 15.7, 15.7, 0.6, 0.6),"
                     " (2, 154, 7, 11, 15.7, 15.7, 0.6, 0.6), (3, 300, 11, 15, 10, 10, 1, 1)");
        // This is the one PLU file in the table, and pluListAndSelection expects the editor to
        // pick it without being told.
        testdb::exec(m_fx.db,
                     "insert into plulist (filenr, filedesc) values (20260101000005, 'f')");
        // The order matters to tiling(), which expects 123 and 124 to be the first two placed.
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values"
                     " (20260101000005, 123, 'Apple'), (20260101000005, 124, 'Pear'),"
                     " (20260101000005, 125, 'Plum'), (20260101000005, 126, 'Fig'),"
                     " (20260101000005, 127, 'Kiwi')");
        testdb::exec(m_fx.db, "insert into tareinfo (tarenr, tarevalue) values (1, 100)");
    }

    void init()
    {
        // A trigger left over from refusedTilingStoresNone would refuse later inserts into column
        // 4, so it goes before anything is seeded. On the first run there is none, hence "if
        // exists".
        testdb::exec(m_fx.db, "drop trigger if exists refuse_key on presetkeyinfo");
        testdb::exec(m_fx.db, "delete from presetkeyinfo");
    }

    // Keys from the type's row in whole millimetres: 60-pixel keys at 3, 68, 132 … 646; a 7 × 4
    // keyboard covers 3..256 across and 3..449 down. A type beyond 10 × 15 shows no keys.
    void keyPlaces()
    {
        auto editor = open("154", 2);
        // The editor covers the screen's work area (on the test's small screen its lists and
        // buttons make it wider still).
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(editor->height(), area.height());
        // Only a minimum is asked of the width, and the position may be off by 2 pixels.
        QVERIFY2(editor->width() >= area.width() && std::abs(editor->x() - area.x()) <= 2
                         && std::abs(editor->y() - area.y()) <= 2,
                 qPrintable(QString("%1,%2 %3x%4")
                                    .arg(editor->x())
                                    .arg(editor->y())
                                    .arg(editor->width())
                                    .arg(editor->height())));
        QList<int> lefts;
        for (int c = 1; c <= 11; ++c)
            lefts << editor->key(1, c)->x();
        // The numbers fit 96 dots per inch, fractions cut off, with 15.7 mm taken as 16 and 0.6 mm
        // as 1. One column is then 17 mm. Column 1 starts at 1 mm = 3.78, so 3; column 2 at 18 mm
        // = 68.03, so 68; column 4 at 52 mm = 196.5, so 196. A key of 16 mm is 60.47, so 60.
        QCOMPARE(lefts, QList<int>({ 3, 68, 132, 196, 260, 325, 389, 453, 517, 582, 646 }));
        QCOMPARE(editor->key(1, 1)->size(), QSize(60, 60));
        // Rows and columns count from 1, and a place outside the type gives a null pointer, so
        // callers have to check it.
        QVERIFY(!editor->key(8, 1));

        auto small = open("56", 1);
        const QRect last = small->key(7, 4)->geometry();
        QCOMPARE(small->key(1, 1)->pos(), QPoint(3, 3));
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the edge:
        // column 4 starts at 196 and 196 + 60 = 256; row 7 starts at 389 and 389 + 60 = 449.
        QCOMPARE(last.right() + 1, 256);
        QCOMPARE(last.bottom() + 1, 449);
        // isVisibleTo() asks whether the label itself is hidden inside its key, whatever the state
        // of the window around it.
        QVERIFY(!small->key(1, 1)->lblLayer2->isVisibleTo(small->key(1, 1)));

        auto tooLarge = open("300", 2);
        QCOMPARE(tooLarge->rowCount(), 0);
        QVERIFY(!tooLarge->key(1, 1));
        // The function keys were put in on the first opening.
        QCOMPARE(scalar(m_fx.db, "select count(*) from funkeylist").toInt(), 36);
    }

    // Keys of the file come back onto their places; keys outside the type are left out.
    void loadsKeys()
    {
        // The third row sits in column 9, beyond the four columns of type 56. The first two are
        // the two layers of one key, with different show types and font sizes.
        testdb::exec(m_fx.db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype, prefixdesc, suffixdesc, fontsize) values"
                     " (20260101000001, 1, 2, 3, 3, '100', '100', 1, '皮重', 'g', 12),"
                     " (20260101000001, 2, 2, 3, 0, '7', ' Plum ', 2, '', '', 11),"
                     " (20260101000001, 1, 1, 9, 0, '8', 'x', 0, '', '', 9)");
        auto editor = open("56", 2);
        TPresetKey *k = editor->key(2, 3);
        // Show type 1 puts the value between prefix and suffix. Show type 2 puts the description
        // after the value with its outer blanks cut, so '7' and ' Plum ' make "7Plum".
        QCOMPARE(k->lblLayer1->text(), QString("皮重100g"));
        QCOMPARE(k->lblLayer2->text(), QString("7Plum"));
        // The layers were stored with 12 and 11, but a key has a single font size, and the one of
        // layer 2 stays.
        QCOMPARE(k->FontSize(), 11);
    }

    // Drops: what is accepted on which layer and what is stored.
    void drops_data()
    {
        QTest::addColumn<QString>("source"); // "plu", "tare", "fun" or "layer r c l"
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("rows");
        // A PLU dropped on layer 2 gets a row of its own with show type 2; the tare on layer 1 of
        // the same key is left alone.
        QTest::newRow("PLU on layer 2")
                << "plu" << 2 << true
                << QStringList({ "1/1/1 3 100|100 1 皮重|g 9", "2/1/1 0 123|Apple 2 | 9" });
        QTest::newRow("tare on layer 2")
                << "tare" << 2 << false << QStringList({ "1/1/1 3 100|100 1 皮重|g 9" });
        // For "fun" the table is emptied before the drop, so a refusal leaves no row at all.
        QTest::newRow("function on layer 2") << "fun" << 2 << false << QStringList();
        // A function key is stored as type 2 here, with show type 0 and a prefix that comes from
        // the function list.
        QTest::newRow("V2 on layer 1")
                << "fun" << 1 << true << QStringList({ "1/1/1 2 VKey(2)|V2 0 操作员| 9" });
        // The numbers after "layer" are row, column and layer of the dragged key. Layer 2 refuses
        // a tare from another layer just as it refuses one from the list.
        QTest::newRow("tare key's layer 1 onto layer 2")
                << "layer 1 1 1" << 2 << false
                << QStringList({ "1/1/1 3 100|100 1 皮重|g 9", "1/1/2 0 5|Five 2 | 9" });
        QTest::newRow("same key and layer")
                << "layer 1 1 1" << 1 << false
                << QStringList({ "1/1/1 3 100|100 1 皮重|g 9", "1/1/2 0 5|Five 2 | 9" });
        // The drag moves the key: the row 1/1/2 is gone afterwards and 2/1/2 has its content.
        QTest::newRow("PLU key's layer 1 onto its layer 2")
                << "layer 1 2 1" << 2 << true
                << QStringList({ "1/1/1 3 100|100 1 皮重|g 9", "2/1/2 0 5|Five 2 | 9" });
    }
    void drops()
    {
        QFETCH(QString, source);
        QFETCH(int, layer);
        QFETCH(bool, accepted);
        QFETCH(QStringList, rows);
        testdb::exec(m_fx.db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype, prefixdesc, suffixdesc) values"
                     " (20260101000001, 1, 1, 1, 3, '100', '100', 1, '皮重', 'g'),"
                     " (20260101000001, 1, 1, 2, 0, '5', 'Five', 2, '', '')");
        auto editor = open("56", 2);
        editor->RS_Plu->selectRow(0);
        editor->RS_Tare->selectRow(0);
        // Has to come after open(), because the editor itself fills funkeylist when it first
        // opens; the id is looked up by the key's value.
        editor->RS_Other->selectKey(scalar(m_fx.db,
                                           "select id from funkeylist where keyvalue ="
                                           " 'VKey(2)'"));
        std::unique_ptr<QMimeData> mime;
        TPresetKey *target = editor->key(1, 1);
        if (source.startsWith("layer")) {
            const QStringList p = source.split(' ');
            mime = layerDrag(p[1].toInt(), p[2].toInt(), p[3].toInt());
            // A layer drag is dropped on the key it came from, so these rows test moves between
            // the two layers of one key.
            target = editor->key(p[1].toInt(), p[2].toInt());
        } else {
            mime = listDrag(source.toLatin1());
            // Done after the editor has loaded, so that the expected rows hold the target key
            // alone.
            testdb::exec(m_fx.db, "delete from presetkeyinfo where col = 2");
            if (source == "fun")
                testdb::exec(m_fx.db, "delete from presetkeyinfo");
        }
        QCOMPARE(editor->KeyDragOver(mime.get(), target, layer), accepted);
        // The drop is made even when KeyDragOver has refused it. The stored rows then show that
        // KeyDragDrop applies the same rule by itself.
        editor->KeyDragDrop(mime.get(), target, layer);
        QCOMPARE(stored(m_fx.db), rows);
    }

    // Tiling five PLUs from the selected key (7, 3) of a 7 × 4 keyboard fills (7, 3) and (7, 4)
    // and stops; without a selected PLU it says so.
    void tiling()
    {
        auto editor = open("56", 2);
        MsgRecorder msgs;
        // Takes away any selection in the PLU list, so that TilePlus has nothing to place and must
        // complain.
        editor->btnSelAll2->click();
        editor->TilePlus(1, 2);
        QCOMPARE(msgs.texts, QStringList({ "提示|请先选择需要平铺的商品!|64" }));
        editor->key(2, 4)->SaveFSelFlag(true);
        editor->key(7, 4)->SaveFSelFlag(true);
        // Tiling starts at the key selected last. (2, 4) and (7, 4) were selected earlier and do
        // not become the start, although (2, 4) comes first on the keyboard.
        editor->key(7, 3)->SaveFSelFlag(true);
        editor->btnSelAll1->click();
        // The arguments are the layer and the show type. From (7, 3) there are two places left, so
        // PLUs 125 to 127 find no key.
        editor->TilePlus(2, 1);
        QCOMPARE(stored(m_fx.db),
                 QStringList({ "2/7/3 0 123|Apple 1 | 9", "2/7/4 0 124|Pear 1 | 9" }));
        // With show type 1 the key shows the number without the name.
        QCOMPARE(editor->key(7, 4)->lblLayer2->text(), QString("124"));
    }

    // Tiling whose second key the database refuses stores none of the keys and shows the
    // database's words.
    void refusedTilingStoresNone()
    {
        auto editor = open("56", 2);
        editor->key(7, 3)->SaveFSelFlag(true);
        editor->btnSelAll1->click();
        // "or replace" because the function stays in the database; only the trigger is dropped.
        testdb::exec(m_fx.db,
                     "create or replace function refuse_key() returns trigger language plpgsql"
                     " as $$ begin raise exception 'keys locked'; end $$");
        // The first key, (7, 3), passes and the second, (7, 4), raises the error. An empty table
        // at the end therefore means that the first insert was undone together with the second.
        testdb::exec(m_fx.db,
                     "create trigger refuse_key before insert on presetkeyinfo for each row"
                     " when (new.col = 4) execute function refuse_key()");
        MsgRecorder msgs;
        editor->TilePlus(2, 1);
        // Dropped before the checks, since a failing QCOMPARE leaves the function at once.
        testdb::exec(m_fx.db, "drop trigger refuse_key on presetkeyinfo");
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY2(msgs.texts[0].contains("keys locked"), qPrintable(msgs.texts[0]));
        QCOMPARE(stored(m_fx.db), QStringList());
    }

    // "8号字" stores 8 in the rows and config.ini while the keys show 9; a configured size the
    // menu lacks opens on "9号字".
    void fontSize()
    {
        testdb::exec(m_fx.db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keyvalue)"
                     " values (20260101000001, 1, 1, 1, '5')");
        DM->PresetKeyFontSize = 15;
        auto editor = open("56", 2);
        // 15 is not in the menu, so opening the editor also puts the setting itself back to 9, not
        // just the tick in the menu.
        QCOMPARE(DM->PresetKeyFontSize, 9);
        QVERIFY(editor->fontItems[1]->isChecked());
        editor->fontItems[0]->trigger();
        QCOMPARE(DM->PresetKeyFontSize, 8);
        QCOMPARE(scalar(m_fx.db, "select fontsize from presetkeyinfo").toInt(), 8);
        // 9 is the smallest size drawn here, so the shown size must not be taken for the stored
        // one.
        QCOMPARE(editor->key(1, 1)->FontSize(), 9);
        QVERIFY(readFile(m_fx.dir.filePath("config.ini")).contains("PresetKeyFontSize=8"));
        QVERIFY(editor->fontItems[0]->isChecked());
        // DM outlives this test, and the rows other tests expect end in size 9.
        DM->PresetKeyFontSize = 9;
    }

    // Clearing keeps a tare key's type; Delete removes the rows and resets the type.
    void clearAndDelete()
    {
        testdb::exec(m_fx.db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype, prefixdesc, suffixdesc) values"
                     " (20260101000001, 1, 1, 1, 3, '100', '100', 1, '皮重', 'g'),"
                     " (20260101000001, 1, 1, 2, 0, '5', 'Five', 2, '', '')");
        auto editor = open("56", 2);
        editor->key(1, 1)->SaveFSelFlag(true);
        editor->ClearKeys(true, 0);
        // Clearing leaves blank rows instead of removing them, and it writes one for layer 2
        // although that layer had none before.
        QCOMPARE(stored(m_fx.db),
                 QStringList({ "1/1/1 3 | 0 | 9", "1/1/2 0 5|Five 2 | 9", "2/1/1 0 | 0 | 9" }));
        QVERIFY(!editor->key(1, 1)->SelFlag());
        // The emptied layer still has type 3, so it counts as a tare and layer 2 refuses it.
        QVERIFY(!editor->KeyDragOver(layerDrag(1, 1, 1).get(), editor->key(1, 2), 2));
        // Clearing took the selection away, and Delete works on the selected keys, so the key is
        // selected again.
        editor->key(1, 1)->SaveFSelFlag(true);
        editor->btnDel->trigger();
        QCOMPARE(stored(m_fx.db), QStringList({ "1/1/2 0 5|Five 2 | 9" }));
        QCOMPARE(editor->key(1, 1)->KeyType1(), 0);
    }

    // A double click opens the key dialog on that layer; an empty key starts at show type 2,
    // and what the dialog accepts is stored. The show type of all keys reaches every row.
    void keyDialogAndShowType()
    {
        testdb::exec(m_fx.db,
                     "insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                     " keyvalue, keydesc, showtype) values"
                     " (20260101000001, 1, 1, 1, 0, '5', 'Five', 0)");
        auto editor = open("56", 2);
        TPresetKey *k = editor->key(2, 1);
        QString shown;
        // Set up before the double click is emitted, because the dialog runs modally inside that
        // call and the emit returns only once it has closed.
        onModalOf<TFrmPresetkeyEdit>([&](auto *dialog) {
            shown = dialog->cboShowType->currentText() + ' ' + dialog->lblPosition->text();
            dialog->edtKeyValue->setText("0123");
            dialog->btnSave->click();
        });
        emit k->keyDoubleClicked(k, 2);
        QCOMPARE(shown, QString("2,键值+描述 第2行,第1列,第2层"));
        // The dialog looked up 123 and filled in Apple by itself, and the leading zero is gone.
        // The rows are ordered by layer first, so the new layer 2 row is the last.
        QCOMPARE(stored(m_fx.db).last(), QString("2/2/1 0 123|Apple 2 | 9"));
        editor->SetShowType(3);
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(distinct showtype::text, ',')"
                        " from presetkeyinfo")
                         .toString(),
                 QString("3"));
        // Show type 3 is the description followed by the value, here "Five" and "5".
        QCOMPARE(editor->key(1, 1)->lblLayer1->text(), QString("Five5"));
    }

    // The PLU list: search by number and name as "contains", the count of selected rows;
    // key selection by Ctrl-click, the shortcuts and the tick box.
    void pluListAndSelection()
    {
        auto editor = open("56", 1);
        QCOMPARE(editor->PluFileNr, QString("20260101000005"));
        // Every seeded number contains a 2, so the name does the narrowing: only Fig and Kiwi have
        // an "i".
        editor->edtPluNr->setText("2");
        editor->edtPluName->setText("i");
        editor->btnSearch->click();
        QCOMPARE(editor->RS_Plu->rowCount(), 2); // Fig 126, Kiwi 127
        // The count reads selected/listed; one row is already selected after a search.
        QCOMPARE(editor->lblCount->text(), QString("选中1/2"));
        editor->btnCancelSearch->click();
        QCOMPARE(editor->RS_Plu->rowCount(), 5);
        // Cancelling lists all the PLUs again but leaves the typed text in its field.
        QCOMPARE(editor->edtPluName->text(), QString("i"));
        // "全部选中" and "全部不选" count at once.
        editor->btnSelAll1->click();
        QCOMPARE(editor->lblCount->text(), QString("选中5/5"));
        editor->btnSelAll2->click();
        QCOMPARE(editor->lblCount->text(), QString("选中0/5"));

        TPresetKey *k = editor->key(3, 2);
        // The click lands on the label that covers the key, so the label has to pass it on. With
        // Ctrl it selects the key; the plain click below takes the selection away.
        QTest::mouseClick(k->lblLayer1, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QVERIFY(k->SelFlag());
        QTest::mouseClick(k->lblLayer1, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!k->SelFlag());
        editor->chkSelAll->setChecked(true);
        QVERIFY(editor->key(7, 4)->SelFlag());
        editor->btnSelNone->trigger();
        QVERIFY(!editor->key(7, 4)->SelFlag());
        editor->btnSelAll->trigger();
        QVERIFY(editor->key(1, 1)->SelFlag());
        QCOMPARE(editor->btnDel->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    // A drag from a list without a current row stores nothing.
    void dropFromEmptyList()
    {
        auto editor = open("56", 2);
        // Closing the list leaves it without a current row while the drag still names a valid
        // kind.
        editor->RS_Plu->close();
        editor->KeyDragDrop(listDrag("plu").get(), editor->key(1, 1), 1);
        QCOMPARE(stored(m_fx.db), QStringList());
    }
};

// The Q_OBJECT class lives in this .cpp, so the .moc include has to stay at the end, after the
// class.
QTEST_MAIN(tst_FrmPresetKey)
#include "tst_frmpresetkey.moc"
