// A new user's way with smart-scale layouts, in one go from the main window's command: a new
// file, three groups named, switched on and given pictures, keys dropped, tiled and edited with
// pictures, a subgroup filled, the layout sent to two simulated scales and its pictures to two
// test FTP scales, then received into a second file from one of them.
#include "core/tests/ScreenTestSupport.h"
#include "layouts/tests/LayoutTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "layouts/ui/LayoutScreens.h"
#include "layouts/ui/Unit_frmlayoutedit.h"
#include "layouts/ui/Unit_frmlayoutgroupmanage.h"
#include "layouts/ui/Unit_frmlayoutlist.h"
#include "layouts/ui/Unit_frmlayoutlistinput.h"
#include "layouts/ui/Unit_frmlayoutplu.h"
#include "layouts/ui/Unit_presetkey.h"
#include "transfer/tests/SimScales.h"
#include "transfer/ui/TransferScreens.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Clicks a menu's item as the mouse does, while the menu is open.
void clickMenu(QMenu *menu, QAction *item)
{
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace

class tst_LayoutWalk : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;
    transfer::sim::SimScale m_sim2;
    QTemporaryDir m_ftpInfo;
    QString m_ftpRoot;
    int m_ticks = 0;
    QMimeData m_dragged; // what the last drag from the PLU grid carried

    // Adds a file through the list's dialog, typed in.
    qint64 addFile(TFrmLayoutList *frame, const QString &desc)
    {
        onModalOf<TFrmLayoutListInput>([&](auto *dialog) {
            dialog->cboDataSource->setCurrentText("录入");
            dialog->edtDesc->setText(desc);
            dialog->btnSave->click();
        });
        frame->btnAppend->click();
        return frame->currentFileNr();
    }

    // Presses on a row of the PLU grid, which starts its drag, and drops it on a key.
    void dragPlu(TFrmLayoutPlu *editor, int row, int k)
    {
        m_dragged.clear();
        const QRect cell = editor->grid->visualRect(editor->grid->model()->index(row, 0));
        QTest::mousePress(editor->grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(editor->grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(m_dragged.hasFormat(TFrmLayoutPlu::PluMimeType));
        TPresetKey *key = editor->key(k);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &m_dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(key, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &m_dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(key, &drop);
    }

    static void doubleClick(TPresetKey *key) { QTest::mouseDClick(key->lblLayer1, Qt::LeftButton); }

    // A small picture file of the given format.
    QString picture(const QString &name, const char *format, QColor colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_fx.dir.filePath("chosen/" + name);
        QDir().mkpath(m_fx.dir.filePath("chosen"));
        return image.save(path, format) ? path : QString();
    }

    static void chooseFile(const QString &path)
    {
        choose::setFileHook([path](QWidget *, const choose::FileRequest &) { return path; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_layoutwalk"));
        QVERIFY(m_sim.start(m_fx.db));
        QVERIFY(m_sim2.start("127.0.0.3", 0));
        form::setFileNrClock([this] {
            return QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0)).addSecs(m_ticks++);
        });
        TPresetKey::SetDragHook([this](const QMimeData &data) {
            for (const QString &format : data.formats())
                m_dragged.setData(format, data.data(format));
        });
        installScaleChooser();
        screens::clear();
        registerLayoutScreens();

        // Two simulated scales (1 and 3) and two scales of the test FTP server (4 and 5).
        const QString script = QStringLiteral(SUITE_SOURCE_DIR) + "/tests/support/ftp-fixture.sh";
        QProcess start;
        start.start(
                "bash",
                { script, "start", m_ftpInfo.path(), "127.0.0.41=kvscale", "127.0.0.43=kvscale" });
        QVERIFY(start.waitForFinished(30000));
        QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        int ftpPort = 0;
        for (const QByteArray &line : readFile(m_ftpInfo.filePath("ftp.env")).split('\n')) {
            if (line.startsWith("FTP_PORT="))
                ftpPort = line.mid(9).toInt();
            else if (line.startsWith("FTP_ROOT="))
                m_ftpRoot = QString::fromUtf8(line.mid(9));
        }
        QVERIFY(ftpPort > 0);
        DM->FtpPort = ftpPort;
        testdb::exec(m_fx.db,
                     QStringLiteral("insert into scaleinfo (scaleno, scaleip, scaletypeno, port)"
                                    " values (3, '127.0.0.3', 2, %1), (4, '127.0.0.41', 2, 3001),"
                                    " (5, '127.0.0.43', 2, 3001)")
                             .arg(m_sim2.port()));

        // A PLU data file: PLU 1 with a name longer than a key shows, PLUs 2..10 short.
        testdb::exec(m_fx.db,
                     "insert into plulist (filenr, filedesc) values (20260101000005, 'f')");
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values (20260101000005, 1,"
                     " '一二三四五六七八九十一二三四五六七八九十一二三四五六七八')");
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) select 20260101000005, n,"
                     " 'Item ' || n from generate_series(2, 10) n");
    }

    void cleanupTestCase()
    {
        form::setFileNrClock({});
        TPresetKey::SetDragHook({});
        choose::setFileHook({});
        QProcess::execute("bash",
                          { QStringLiteral(SUITE_SOURCE_DIR) + "/tests/support/ftp-fixture.sh",
                            "stop", m_ftpInfo.path() });
    }

    void fromCommandToReceivedCopy()
    {
        TFrmMain w(*DM);
        w.show();
        w.findChild<QToolButton *>("btnLayout1")->click();
        auto *frame = qobject_cast<TFrmLayoutList *>(w.FrmLayoutList.data());
        QVERIFY(frame);
        MsgRecorder msgs;

        const qint64 first = addFile(frame, "walk");
        QCOMPARE(first, 20260305120000LL);
        const QString folder = m_fx.dir.filePath(QString::number(first) + "/PLUPics");

        const QString red = picture("red.png", "PNG", Qt::red);
        const QString green = picture("green.jpg", "JPG", Qt::green);
        const QString blue = picture("blue.png", "PNG", Qt::blue);
        const QString apple = picture("apple.JPG", "JPG", Qt::yellow);
        const QString citrus = picture("citrus.png", "PNG", Qt::cyan);
        for (const QString &p : { red, green, blue, apple, citrus })
            QVERIFY(!p.isEmpty());

        QStringList barTexts;
        onModalOf<TFrmLayoutPlu>([&](auto *editor) {
            QCOMPARE(editor->PicFolder, folder + '/');

            // The groups dialog on the new file: 18 unnamed places; three are named, switched on
            // by a double click and given a picture.
            onModal([&](QDialog *g) {
                auto *groupsDialog = qobject_cast<TFrmLayoutGroupManage *>(g);
                QVERIFY(groupsDialog);
                QCOMPARE(groupsDialog->RS_Group->rowCount(), 18);
                const struct
                {
                    int row;
                    QString name;
                    QString picture;
                } named[] = { { 0, "蔬菜水果一二三四五六七八九十", red },
                              { 2, "Meat's", green },
                              { 5, "Fish", blue } };
                for (const auto &n : named) {
                    groupsDialog->List->selectRow(n.row);
                    groupsDialog->edtGroupname->setText(n.name);
                    groupsDialog->btnSaveGroupName->click();
                    // A double click as the mouse gives it: a click, then the second press.
                    const QPoint cell =
                            groupsDialog->DBGridEh1
                                    ->visualRect(groupsDialog->RS_Group->index(n.row, 1))
                                    .center();
                    QWidget *rows = groupsDialog->DBGridEh1->viewport();
                    QTest::mouseClick(rows, Qt::LeftButton, {}, cell);
                    QTest::mouseDClick(rows, Qt::LeftButton, {}, cell);
                    chooseFile(n.picture);
                    groupsDialog->btnSelPic->click();
                    QVERIFY(groupsDialog->Image1->pixmap().width() > 0);
                }
                groupsDialog->btnReturn->click();
            });
            editor->btnGroupManage->click();
            for (QPushButton *b : editor->groupButtons)
                if (b->isVisible())
                    barTexts << b->text();
            QCOMPARE(editor->CurGroupNo, 1);

            // Group 1: PLU 1 dropped on the first key, PLUs 2..5 tiled from the sixth.
            dragPlu(editor, 0, 0);
            editor->grid->clearSelection();
            for (int r = 1; r <= 4; ++r)
                editor->grid->selectionModel()->select(editor->grid->model()->index(r, 0),
                                                       QItemSelectionModel::Select
                                                               | QItemSelectionModel::Rows);
            QTest::mouseClick(editor->key(5)->lblLayer1, Qt::LeftButton);
            QVERIFY(editor->key(5)->SelFlag());
            editor->Button8->click();
            QCOMPARE(editor->key(8)->KeyValue1(), QString("5"));

            // The tiled PLU 2 gets a picture in the key dialog.
            onModal([&](QDialog *e) {
                auto *dialog = qobject_cast<TFrmLayoutEdit *>(e);
                QVERIFY(dialog);
                QCOMPARE(dialog->edtKeyValue->text(), QString("2"));
                chooseFile(apple);
                dialog->btnSelPic->click();
                dialog->btnSave->click();
            });
            doubleClick(editor->key(5));

            // The second key becomes subgroup 7 with a picture, and gets a PLU inside.
            onModal([&](QDialog *e) {
                auto *dialog = qobject_cast<TFrmLayoutEdit *>(e);
                QVERIFY(dialog);
                dialog->rb02->click();
                dialog->edtKeyValue->setText("007");
                dialog->edtKeyDesc->setText("Citrus, all");
                chooseFile(citrus);
                dialog->btnSelPic->click();
                dialog->btnSave->click();
            });
            doubleClick(editor->key(1));
            QCOMPARE(editor->key(1)->KeyType1(), 2);
            doubleClick(editor->key(1));
            QCOMPARE(editor->CurSubgroupNo, 7);
            QCOMPARE(editor->lblHint->text(), QString("子组【Citrus, all】编辑状态"));
            dragPlu(editor, 5, 0);

            // Group 3: PLU 7 on the last key of page 1 and PLU 8 on the first of page 2. Group 6
            // stays without keys.
            editor->groupButtons[1]->click();
            QCOMPARE(editor->CurGroupNo, 3);
            dragPlu(editor, 6, 23);
            editor->pageButtons[1]->click();
            dragPlu(editor, 7, 0);

            // The layout to the two simulated scales, the pictures to the two FTP scales.
            answerChooser({ 1, 3 });
            editor->btnDown->click();
            clickMenu(editor->PM1, editor->menuDownGroup);
            QTRY_COMPARE(int(m_sim2.records(1218).size()), 9);
            answerChooser({ 4, 5 });
            editor->btnDown->click();
            clickMenu(editor->PM1, editor->btnDownLayoutPic);
            QTRY_VERIFY(!editor->pnlState->isVisible());
            editor->Button11->click();
        });
        frame->btnEditLayout->click();

        QCOMPARE(barTexts, QStringList({ "蔬菜水果一二三四五六七八九十", "Meat's", "Fish" }));
        const QStringList sentKeys{
            "1|0|1|1|1|一二三四五六七八九十一二三四五六七八九十一二三四五六七八",
            "1|0|6|1|2|Item 2",
            "1|0|7|1|3|Item 3",
            "1|0|8|1|4|Item 4",
            "1|0|9|1|5|Item 5",
            "1|7|1|1|6|Item 6",
            "1|7|2|2|0|Citrus, all",
            "3|0|24|1|7|Item 7",
            "3|0|25|1|8|Item 8"
        };
        QCOMPARE(keys(m_fx.db, first), sentKeys);
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());
        for (const transfer::sim::SimScale *scale : { &m_sim.scale, &m_sim2 }) {
            QCOMPARE(int(scale->records(1217).size()), 3);
            QCOMPARE(int(scale->records(1218).size()), 9);
        }
        const QStringList pictures{ "2.JPG", "g_1-c_7.png", "g_1.png", "g_3.jpg", "g_6.png" };
        QCOMPARE(QDir(folder).entryList({ "*.png", "*.jpg", "*.JPG" }, QDir::Files, QDir::Name),
                 pictures);
        const QByteArray picList("2.JPG\r\ng_1-c_7.png\r\ng_1.png\r\ng_3.jpg\r\ng_6.png\r\n");
        QCOMPARE(msgs.texts.filter("图片下发"),
                 QStringList({ "提示|秤[127.0.0.41]图片下发成功\n秤[127.0.0.43]图片下发成功|64" }));
        for (const QString address : { "127.0.0.41", "127.0.0.43" }) {
            const QString remote = m_ftpRoot + '/' + address + "/PLUPics/";
            QCOMPARE(readFile(remote + "pic.lst"), picList);
            for (const QString &name : pictures)
                QCOMPARE(readFile(remote + name), readFile(folder + '/' + name));
        }

        // Received from the second scale into a second file: the groups in use at their places
        // with names cut to 12 characters and the apostrophe turned, the other places unnamed and
        // off; the keys with captions cut to 24.
        const qint64 second = addFile(frame, "received");
        QVERIFY(second > first);
        msgs.texts.clear();
        answerChooser({ 3 });
        frame->btnRecv->click();
        QCOMPARE(msgs.texts, LayoutReceivedTexts);
        QCOMPARE(groups(m_fx.db, second),
                 receivedGroups({ { 1, QString("1|1|蔬菜水果一二三四五六七八|1") },
                                  { 3, QString("3|3|Meat’s|1") },
                                  { 6, QString("6|6|Fish|1") } }));
        QStringList receivedKeys = sentKeys;
        receivedKeys[0] = "1|0|1|1|1|一二三四五六七八九十一二三四五六七八九十一二三四";
        QCOMPARE(keys(m_fx.db, second), receivedKeys);
        QCOMPARE(keys(m_fx.db, first), sentKeys);

        msgs.answer = msg::IDYES;
        w.close();
    }
};

QTEST_MAIN(tst_LayoutWalk)
#include "tst_layoutwalk.moc"
