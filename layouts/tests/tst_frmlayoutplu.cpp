#include "core/tests/ScreenTestSupport.h"

#include "layouts/ui/Unit_frmlayoutedit.h"
#include "layouts/ui/Unit_frmlayoutplu.h"
#include "layouts/ui/Unit_presetkey.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr qint64 FileNr = 20260401000001LL;

// Groups of the file at places 1..18 with group number 19 - place (so that number order and
// place order differ), the first `inUse` of them in use and named "G<number>".
void setGroups(QSqlDatabase db, int inUse)
{
    testdb::exec(db, "delete from layout_group");
    for (int place = 1; place <= 18; ++place)
        testdb::exec(db,
                     QStringLiteral("insert into layout_group (filenr, position, groupno,"
                                    " groupname, useflag) values (%1, %2, %3, 'G%3', %4)")
                             .arg(FileNr)
                             .arg(place)
                             .arg(19 - place)
                             .arg(place <= inUse ? 1 : 0));
}

// The keys of the file as "group/subgroup/position type plu name", ordered.
QStringList keys(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec("select groupno, subgroupno, position, rectype, plunr, plunameorsubgroupname"
           " from layout_subgroup_plu order by groupno, subgroupno, rectype, position, id");
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1/%2/%3 %4 %5 %6")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt())
                        .arg(q.value(4).toInt())
                        .arg(q.value(5).toString());
    return out;
}

// Receives the URLs the editor hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class tst_FrmLayoutPlu : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

    std::unique_ptr<TFrmLayoutPlu> open(qint64 file = FileNr)
    {
        auto editor = std::make_unique<TFrmLayoutPlu>(*DM);
        editor->FileNr = QString::number(file);
        editor->pnlMain->setFixedSize(1000, 600);
        editor->show();
        return editor;
    }

    static void drop(TFrmLayoutPlu &editor, int k)
    {
        QMimeData mime;
        mime.setData(TFrmLayoutPlu::PluMimeType, QByteArray());
        TPresetKey *target = editor.key(k);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        emit target->keyDropped(target, 1, &event);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmlayoutplu"));
        testdb::exec(m_fx.db,
                     "insert into plulist (filenr, filedesc) values (20260401000010, 'fruit'),"
                     " (20260401000011, 'other')");
        for (int plu = 1; plu <= 5; ++plu)
            testdb::exec(m_fx.db,
                         QStringLiteral("insert into pluinfo (filenr, plunr, name1)"
                                        " values (20260401000010, %1, 'P%1')")
                                 .arg(plu));
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values (20260401000011, 1,"
                     " 'Other one')");
    }

    void init()
    {
        testdb::exec(m_fx.db, "drop trigger if exists refuse_key_change on layout_subgroup_plu");
        testdb::exec(m_fx.db, "delete from layout_subgroup_plu");
        setGroups(m_fx.db, 3);
    }

    // Keys for a 1000 × 600 key area: 155 × 137 pixels, numbered down each column, 10-pixel
    // gaps; one layer, font 20, value and caption shown.
    void keyGeometry_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("first") << 0 << QRect(10, 10, 155, 137);
        QTest::newRow("fourth, down the column") << 3 << QRect(10, 451, 155, 137);
        QTest::newRow("fifth, next column") << 4 << QRect(175, 10, 155, 137);
        QTest::newRow("last") << 23 << QRect(835, 451, 155, 137);
    }
    void keyGeometry()
    {
        QFETCH(int, k);
        QFETCH(QRect, rect);
        auto editor = open();
        QVERIFY(editor->key(23) && !editor->key(24));
        TPresetKey *key = editor->key(k);
        QCOMPARE(key->geometry(), rect);
        QCOMPARE(key->PresetKeyLayerNum(), 1);
        QCOMPARE(key->FontSize(), 20);
        QCOMPARE(key->ShowType1(), 2);
        QCOMPARE(key->KeyValue2(), QString::number(k + 1));
        // The first group in use by place is current: place 1 holds group 18.
        QCOMPARE(editor->CurGroupNo, 18);
        QCOMPARE(editor->lblHint->text(), QString("组编辑状态"));
    }

    // Without a group in use every command that needs one refuses with the same message.
    void commandsWithoutGroup_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : { "click", "double-click", "drop", "tile", "clear", "page", "send" })
            QTest::newRow(c) << c;
    }
    void commandsWithoutGroup()
    {
        QFETCH(QString, command);
        setGroups(m_fx.db, 0);
        auto editor = open();
        QCOMPARE(editor->CurGroupNo, 0);
        QVERIFY(!editor->groupButtons[0]->isVisibleTo(editor.get()));
        editor->RS_Plu->selectRow(0);
        editor->btnSelAll1->click();
        MsgRecorder msgs;
        TPresetKey *k = editor->key(0);
        if (command == "click")
            emit k->keyClicked(k, 1, {});
        else if (command == "double-click")
            emit k->keyDoubleClicked(k, 1);
        else if (command == "drop")
            drop(*editor, 0);
        else if (command == "tile")
            editor->Button8->click();
        else if (command == "clear")
            editor->Button7->click();
        else if (command == "page")
            editor->pageButtons[2]->click();
        else
            editor->btnDown->click();
        QCOMPARE(msgs.texts, QStringList{ "提示|请先设置并选择好准备布局的组!|64" });
        QCOMPARE(keys(m_fx.db), QStringList());
    }

    // The bar shows six groups a page; "上一页" and "下一页" only past six; "下一页" on the second of
    // two pages shows the first again, on the third of three it stays; "上一页" on the first
    // stays there.
    void groupBarPaging_data()
    {
        QTest::addColumn<int>("inUse");
        QTest::addColumn<QList<int>>("shownPerPage"); // buttons shown on pages 1, 2, 3
        QTest::newRow("6") << 6 << QList<int>{ 6 };
        QTest::newRow("7") << 7 << QList<int>{ 6, 1 };
        QTest::newRow("12") << 12 << QList<int>{ 6, 6 };
        QTest::newRow("13") << 13 << QList<int>{ 6, 6, 1 };
    }
    void groupBarPaging()
    {
        QFETCH(int, inUse);
        QFETCH(QList<int>, shownPerPage);
        setGroups(m_fx.db, inUse);
        auto editor = open();
        const auto shown = [&] {
            int n = 0;
            for (QPushButton *b : editor->groupButtons)
                n += b->isVisibleTo(editor.get()) ? 1 : 0;
            return n;
        };
        const bool paging = shownPerPage.size() > 1;
        QCOMPARE(editor->btnGroupPagePrior->isVisibleTo(editor.get()), paging);
        QCOMPARE(editor->btnGroupPageNext->isVisibleTo(editor.get()), paging);
        // The current group's button stands higher.
        QCOMPARE(editor->groupButtons[0]->y(), 7);
        QCOMPARE(editor->groupButtons[1]->y(), 12);
        for (int page = 1; page <= shownPerPage.size(); ++page) {
            QCOMPARE(editor->GroupBarPage, page);
            QCOMPARE(shown(), shownPerPage[page - 1]);
            // Place (page - 1) * 6 + 1 holds group 19 - that place.
            QCOMPARE(editor->groupButtons[0]->text(), QString("G%1").arg(19 - (page - 1) * 6 - 1));
            if (paging)
                editor->btnGroupPageNext->click();
        }
        if (paging) {
            // Requests are held to the bar's three pages first: past the third stays there.
            const int last = shownPerPage.size() == 3 ? 3 : 1;
            QCOMPARE(editor->GroupBarPage, last);
            editor->btnGroupPagePrior->click();
            QCOMPARE(editor->GroupBarPage, std::max(last - 1, 1));
        }
        // Paging the bar keeps the current group.
        QCOMPARE(editor->CurGroupNo, 18);
        editor->groupButtons[1]->click();
        QCOMPARE(editor->CurGroupNo, 19 - ((editor->GroupBarPage - 1) * 6 + 2));
    }

    // A PLU dropped from the grid becomes a key at once; a double click opens the key dialog
    // with the key, whose accepted values are stored; a subgroup key asks whether to go inside.
    void dropEditAndSubgroup()
    {
        testdb::exec(m_fx.db,
                     "insert into layout_subgroup_plu (filenr, position, groupno, subgroupno,"
                     " rectype, plunr, plunameorsubgroupname) values"
                     " (20260401000001, 30, 18, 4, 2, 0, 'Fruit'),"
                     " (20260401000001, 1, 18, 4, 1, 3, ''),"
                     " (20260401000001, 2, 18, 4, 1, 9, '')");
        auto editor = open();
        QVERIFY(editor->RS_Plu->selectKey(scalar(m_fx.db,
                                                 "select id from pluinfo where plunr = 2"
                                                 " and filenr = 20260401000010")));
        drop(*editor, 5);
        QCOMPARE(keys(m_fx.db).first(), QString("18/0/6 1 2 P2"));
        QCOMPARE(editor->key(5)->lblLayer1->text(), QString("2P2"));

        MsgRecorder msgs;
        QString seen;
        onModalOf<TFrmLayoutEdit>([&](auto *dialog) {
            seen = dialog->lblPosition->text() + ' ' + dialog->edtKeyValue->text() + ' '
                    + dialog->edtKeyDesc->text();
            dialog->edtKeyDesc->setText("Pear's");
            dialog->btnSave->click();
        });
        TPresetKey *k = editor->key(5);
        emit k->keyDoubleClicked(k, 1);
        QCOMPARE(seen, QString("6 2 P2"));
        QCOMPARE(keys(m_fx.db).first(), QString("18/0/6 1 2 Pear’s"));
        QCOMPARE(k->KeyDesc1(), QString("Pear's"));

        // Page 2 holds the subgroup key at 30 (k = 5); inside, the empty caption shows the PLU's
        // name from the chosen data file, or "未知".
        editor->pageButtons[1]->click();
        QCOMPARE(editor->pageButtons[1]->y(), 9);
        QCOMPARE(editor->pageButtons[0]->y(), 14);
        TPresetKey *sub = editor->key(5);
        QCOMPARE(sub->KeyType1(), 2);
        emit sub->keyDoubleClicked(sub, 1);
        QCOMPARE(msgs.texts, QStringList{ "提示|是否编辑子组布局？|36" });
        QCOMPARE(editor->CurSubgroupNo, 4);
        QCOMPARE(editor->lblHint->text(), QString("子组【Fruit】编辑状态"));
        QCOMPARE(editor->key(0)->KeyDesc1(), QString("P3"));
        QCOMPARE(editor->key(1)->KeyDesc1(), QString("未知"));
        editor->cboFileList->setCurrentIndex(1);
        QCOMPARE(editor->key(0)->KeyDesc1(), QString("未知"));

        // A group button leaves the subgroup for page 1 of the group.
        editor->groupButtons[0]->click();
        QCOMPARE(editor->CurSubgroupNo, 0);
        QCOMPARE(editor->GroupPage, 1);
        QCOMPARE(editor->lblHint->text(), QString("组编辑状态"));
    }

    // Saves the database refuses (the key dialog, a drop): the database's words are shown, and
    // the keys show and hold what they held.
    void refusedSaveKeepsKeys()
    {
        auto editor = open();
        QVERIFY(editor->RS_Plu->selectKey(scalar(m_fx.db,
                                                 "select id from pluinfo where plunr = 2"
                                                 " and filenr = 20260401000010")));
        drop(*editor, 5);
        const QString emptyKey = editor->key(6)->KeyValue1();
        testdb::exec(m_fx.db,
                     "create or replace function refuse_key_change() returns trigger"
                     " language plpgsql as $$ begin raise exception 'keys locked'; end $$");
        testdb::exec(m_fx.db,
                     "create trigger refuse_key_change before insert or update on"
                     " layout_subgroup_plu for each row execute function refuse_key_change()");
        MsgRecorder msgs;
        onModal([&](QDialog *d) {
            auto *dialog = qobject_cast<TFrmLayoutEdit *>(d);
            QVERIFY(dialog);
            dialog->edtKeyDesc->setText("Pear");
            dialog->btnSave->click();
        });
        TPresetKey *k = editor->key(5);
        emit k->keyDoubleClicked(k, 1);
        drop(*editor, 6);
        testdb::exec(m_fx.db, "drop trigger refuse_key_change on layout_subgroup_plu");
        QCOMPARE(msgs.texts.size(), 2);
        for (const QString &text : msgs.texts)
            QVERIFY2(text.startsWith("提示|数据库操作失败，数据未保存，请在检查后重试！\n")
                             && text.contains("keys locked"),
                     qPrintable(text));
        QCOMPARE(k->KeyDesc1(), QString("P2"));
        QCOMPARE(editor->key(6)->KeyValue1(), emptyKey);
        QCOMPARE(keys(m_fx.db), QStringList{ "18/0/6 1 2 P2" });
    }

    // Tiling from the selected key asks before spilling onto the next page; No keeps the page.
    void tilingFromSelectedKey()
    {
        auto editor = open();
        MsgRecorder msgs;
        editor->btnSelAll2->click();
        editor->Button8->click();
        QCOMPARE(msgs.texts, QStringList{ "提示|请先选择需要平铺的商品!|64" });
        msgs.texts.clear();
        msgs.answer = msg::IDNO;
        TPresetKey *k = editor->key(21);
        emit k->keyClicked(k, 1, {});
        QVERIFY(k->SelFlag());
        editor->btnSelAll1->click();
        editor->Button8->click();
        QCOMPARE(msgs.texts,
                 QStringList{
                         "提示|当前选中的商品数量超出当前页剩余空间，是否自动排入后续页面？|36" });
        QCOMPARE(keys(m_fx.db),
                 QStringList({ "18/0/22 1 1 P1", "18/0/23 1 2 P2", "18/0/24 1 3 P3" }));
        QCOMPARE(editor->key(23)->KeyValue1(), QString("3"));

        // "清空组内布局" asks, then empties the group.
        msgs.texts.clear();
        msgs.answer = msg::IDYES;
        editor->Button7->click();
        QCOMPARE(msgs.texts, QStringList{ "提示|是否清空当前组内布局？|36" });
        QCOMPARE(keys(m_fx.db), QStringList());
        QCOMPARE(editor->key(23)->KeyValue1(), QString());
    }

    // A program folder where the picture folder cannot be made: the message, and an editor
    // without keys and groups.
    void pictureFolderRefused()
    {
        writeFile(m_fx.dir.filePath("20260401000002"), "a file where the folder should be");
        MsgRecorder msgs;
        auto editor = open(20260401000002LL);
        QCOMPARE(msgs.texts, QStringList{ "提示|图片目录创建失败，请在检查后重试！|64" });
        QVERIFY(!editor->key(0));
        QCOMPARE(editor->CurGroupNo, 0);
    }

    // "打开图片目录" hands the picture folder to the desktop as a local URL.
    void openPictureFolder()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        auto editor = open();
        editor->btnOpenPicDir->click();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(QDir(catcher.urls[0].toLocalFile()).absolutePath(),
                 QDir(m_fx.dir.filePath("20260401000001/PLUPics")).absolutePath());
        QCOMPARE(TFrmLayoutPlu::OpenExplorerAt("  "), 0);
        QCOMPARE(TFrmLayoutPlu::OpenExplorerAt(m_fx.dir.filePath("missing")), 0);
    }
};

QTEST_MAIN(tst_FrmLayoutPlu)
#include "tst_frmlayoutplu.moc"
