#include "core/tests/FileListTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/SendStep.h"
#include "layouts/tests/PresetKeyTestSupport.h"
#include "layouts/ui/LayoutScreens.h"
#include "layouts/ui/PresetKeySend.h"
#include "transfer/frame/Records.h"
#include "transfer/tests/SimScales.h"
#include "transfer/ui/TransferScreens.h"

#include "layouts/ui/Unit_frmpresetkey.h"
#include "layouts/ui/Unit_frmpresetkeylist.h"
#include "layouts/ui/Unit_frmpresetkeylistinput.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

const QDateTime Noon(QDate(2026, 3, 5), QTime(12, 0, 0));

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The keys of a file as "layer/row/col" in key order.
QString keys(QSqlDatabase db, qint64 fileNr)
{
    QSqlQuery q(db);
    q.prepare("select layer, row, col from presetkeyinfo where presetkeyfilenr = ?"
              " order by layer, row, col");
    q.addBindValue(fileNr);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1/%2/%3")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt());
    return out.join(' ');
}

void addKey(QSqlDatabase db, qint64 fileNr, int layer, int row, int col)
{
    QSqlQuery q(db);
    q.prepare("insert into presetkeyinfo (presetkeyfilenr, layer, row, col, keytype, keyvalue,"
              " keydesc) values (?, ?, ?, ?, 0, '1', 'k')");
    for (const QVariant &v : { QVariant(fileNr), QVariant(layer), QVariant(row), QVariant(col) })
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

} // namespace

class tst_FrmPresetkeyList : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    SimScales m_sim;

    // Files 1 (154, two layers), 2 (56, one layer, imported) and 3 (56, two layers, received),
    // each with keys spread over its layers and columns.
    void seedFiles()
    {
        testdb::exec(m_fx.db,
                     "insert into presetkeylist (id, filenr, keyboardtype, presetkeylayernum,"
                     " datasource, filedesc) values (1, 20260101000001, '154', 2, 0, 'a'),"
                     " (2, 20260101000002, '56', 1, 1, 'b'), (3, 20260101000003, '56', 2, 2, 'c')");
        testdb::exec(m_fx.db, "select setval('presetkeylist_id_seq', 3)");
        for (qint64 file : { 20260101000001LL, 20260101000002LL, 20260101000003LL })
            for (int layer : { 1, 2 })
                for (int col : { 1, 4, 5, 11 })
                    addKey(m_fx.db, file, layer, 7, col);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpresetkeylist"));
        QVERIFY(m_sim.start(m_fx.db));
        form::setFileNrClock([] { return Noon; });
        installScaleChooser();
    }

    void cleanupTestCase()
    {
        form::setFileNrClock({});
        choose::setFileHook({});
    }

    void init()
    {
        testdb::exec(m_fx.db, "delete from presetkeyinfo");
        testdb::exec(m_fx.db, "delete from presetkeylist");
        testdb::exec(m_fx.db, "delete from keyboardtypelist");
        m_sim.scale.clearTables();
        m_sim.scale.setFault(transfer::sim::Fault::None);
    }

    // The first dialog on an empty type table puts the two types in with their ids and moves the
    // sequence past them; later dialogs add nothing.
    void keyboardTypesSeeded()
    {
        {
            TFrmPresetkeyListInput dialog(*DM);
            QCOMPARE(comboItems(dialog.cboKeyBoardType), QStringList({ "56", "154" }));
            QCOMPARE(dialog.spinPresetkeyLayerNum->value(), 2);
            QCOMPARE(dialog.cboDataSource->currentText(), QString());
        }
        TFrmPresetkeyListInput again(*DM);
        QCOMPARE(again.cboKeyBoardType->count(), 2);
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(id || ':' || keyboardtype || ':' || row || 'x'"
                        " || col || ':' || keywidth || ':' || v_gap, ' ' order by id)"
                        " from keyboardtypelist")
                         .toString(),
                 QString("1:56:7x4:15.70:0.60 2:154:7x11:15.70:0.60"));
        testdb::exec(m_fx.db,
                     "insert into keyboardtypelist (keyboardtype, row, col)"
                     " values (300, 10, 15)");
        QCOMPARE(scalar(m_fx.db, "select max(id) from keyboardtypelist").toInt(), 3);
    }

    // The checks in their order, each keeping the dialog as typed and nothing stored.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("number") << ""
                                << "99"
                                << "x"
                                << "文件编号输入有误,请在检查后重试!"
                                << "";
        QTest::newRow("unknown type") << "20260305120000"
                                      << "99"
                                      << "x"
                                      << "键盘类型选择错误,请重新输入!"
                                      << "cboKeyBoardType";
        QTest::newRow("type part") << "20260305120000"
                                   << "5"
                                   << "录入"
                                   << "键盘类型选择错误,请重新输入!"
                                   << "cboKeyBoardType";
        QTest::newRow("source") << "20260305120000"
                                << " 154 "
                                << "录"
                                << "数据来源选择错误,请重新输入!"
                                << "cboDataSource";
        QTest::newRow("number taken") << "20260101000002"
                                      << "56"
                                      << " 回收"
                                      << "文件编号已经存在,请在检查后重试!"
                                      << "edtNo";
    }
    void saveRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, type);
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        seedFiles();
        TFrmPresetkeyListInput dialog(*DM);
        dialog.cboKeyBoardType->setCurrentText(type);
        checkSaveRefused(dialog, number, source, message, focus);
        QCOMPARE(scalar(m_fx.db, "select count(*) from presetkeylist").toInt(), 3);
    }

    // Adding stays open with the next number from the clock: within the same second it is the
    // one just saved and the next save is refused; the list comes to the new row.
    void addTwiceInOneSecond()
    {
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        onModalOf<TFrmPresetkeyListInput>([&](auto *dialog) {
            QCOMPARE(dialog->edtNo->text(), QString("20260305120000"));
            dialog->cboKeyBoardType->setCurrentText("154");
            dialog->spinPresetkeyLayerNum->setValue(1);
            dialog->cboDataSource->setCurrentText("导入");
            dialog->edtDesc->setText("Tom's keys");
            dialog->btnSave->click();
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->edtDesc->text(), QString());
            QCOMPARE(dialog->edtNo->text(), QString("20260305120000"));
            dialog->btnSave->click();
            QVERIFY(dialog->isVisible());
        });
        frame.btnAppend->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|文件编号已经存在,请在检查后重试!|64" }));
        QCOMPARE(scalar(m_fx.db,
                        "select filenr || ' ' || keyboardtype || ' ' || presetkeylayernum"
                        " || ' ' || datasource || ' ' || filedesc from presetkeylist")
                         .toString(),
                 QString("20260305120000 154 1 1 Tom\u2019s keys"));
        QCOMPARE(frame.RS->totalRows(), 1);
        QCOMPARE(frame.currentFileNr(), 20260305120000LL);
        QCOMPARE(frame.lblCount->text(), QString("1"));
    }

    // Modify fits the keys to the row as it stands after the dialog, whatever its outcome.
    void modifyFitsKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("layers");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("left");
        QTest::newRow("154 to 56") << 0 << "56" << 2 << true << "1/7/1 1/7/4 2/7/1 2/7/4";
        QTest::newRow("154 to 56, one layer") << 0 << "56" << 1 << true << "1/7/1 1/7/4";
        QTest::newRow("cancelled")
                << 0 << "56" << 1 << false << "1/7/1 1/7/4 1/7/5 1/7/11 2/7/1 2/7/4 2/7/5 2/7/11";
        QTest::newRow("56 to 154")
                << 2 << "154" << 2 << true << "1/7/1 1/7/4 1/7/5 1/7/11 2/7/1 2/7/4 2/7/5 2/7/11";
        // A file left at one layer loses layer-2 keys again, even on a cancelled modify.
        QTest::newRow("one layer, cancelled")
                << 1 << "56" << 1 << false << "1/7/1 1/7/4 1/7/5 1/7/11";
    }
    void modifyFitsKeys()
    {
        QFETCH(int, row);
        QFETCH(QString, type);
        QFETCH(int, layers);
        QFETCH(bool, save);
        QFETCH(QString, left);
        seedFiles();
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        frame.List->selectRow(row);
        const qint64 fileNr = frame.currentFileNr();
        MsgRecorder msgs;
        onModalOf<TFrmPresetkeyListInput>([&](auto *dialog) {
            QCOMPARE(dialog->edtNo->text(), QString::number(fileNr));
            dialog->cboKeyBoardType->setCurrentText(type);
            dialog->spinPresetkeyLayerNum->setValue(layers);
            if (save)
                dialog->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(keys(m_fx.db, fileNr), left);
        QCOMPARE(frame.currentFileNr(), fileNr);
        // Other files keep every key.
        const qint64 other = row == 0 ? 20260101000003LL : 20260101000001LL;
        QCOMPARE(keys(m_fx.db, other).count(' '), 7);
    }

    // Delete asks; Yes removes the current file's keys and row only, and the list stays at the
    // row's place.
    void deleteCurrentFile()
    {
        seedFiles();
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        frame.List->selectRow(1);
        MsgRecorder msgs;
        msgs.answer = msg::IDNO;
        frame.btnDelete->click();
        QCOMPARE(scalar(m_fx.db, "select count(*) from presetkeylist").toInt(), 3);
        msgs.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(msgs.texts, QStringList(2, "提示|确认要删除当前预置键信息吗？|36"));
        QCOMPARE(scalar(m_fx.db,
                        "select string_agg(filenr::text, ' ' order by filenr)"
                        " from presetkeylist")
                         .toString(),
                 QString("20260101000001 20260101000003"));
        QCOMPARE(keys(m_fx.db, 20260101000002LL), QString());
        QCOMPARE(keys(m_fx.db, 20260101000003LL).count(' '), 7);
        QCOMPARE(frame.currentFileNr(), 20260101000003LL);
        QCOMPARE(frame.lblCount->text(), QString("2"));
    }

    // Editing the keys of a one-layer file drops its layer-2 keys first.
    void editKeysOfOneLayerFile()
    {
        seedFiles();
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        frame.List->selectRow(1);
        QString seen;
        const auto look = [&seen](QDialog *d) {
            auto *editor = qobject_cast<TFrmPresetKey *>(d);
            QVERIFY(editor);
            seen = editor->FileNr + ' ' + editor->KeyBoardType + ' '
                    + QString::number(editor->PresetkeyLayerNum);
        };
        onModal(look);
        frame.btnEditPresetKey->click();
        QCOMPARE(seen, QString("20260101000002 56 1"));
        QCOMPARE(keys(m_fx.db, 20260101000002LL), QString("1/7/1 1/7/4 1/7/5 1/7/11"));
        frame.List->selectRow(0);
        onModal(look);
        frame.btnEditPresetKey->click();
        QCOMPARE(seen, QString("20260101000001 154 2"));
        QCOMPARE(keys(m_fx.db, 20260101000001LL).count(' '), 7);
    }

    // The grid: titles, source as text, title sort descending first, RefreshList back in file
    // order, the print with its header.
    void listAndPrint()
    {
        seedFiles();
        testdb::exec(m_fx.db, "update presetkeylist set datasource = 7 where id = 3");
        TFrmPresetkeyList frame(*DM);
        checkFileGrid(frame, { "文件编号", "键盘类型", "预置键层数", "数据来源", "数据描述" },
                      20260101000001LL, 20260101000002LL, 20260101000003LL);
        frame.grid->horizontalHeader()->sectionClicked(frame.RS->columnOf("keyboardtype"));
        QCOMPARE(frame.RS->fieldValue(0, "keyboardtype").toString(), QString("56"));
    }

    // The main window's command finds the frame by its class and refreshes it by name.
    void registeredFrame()
    {
        seedFiles();
        checkRegisteredFileList<TFrmPresetkeyList>(registerLayoutScreens,
                                                   screens::Frame::PresetkeyList, 3);
    }

    // A list that cannot be read is left empty, quietly, and its count says the read failed;
    // the row commands then do nothing.
    void failedReadLeavesEmptyGrid()
    {
        seedFiles();
        TFrmPresetkeyList frame(*DM);
        testdb::exec(m_fx.db, "alter table presetkeylist rename column filedesc to filedesc_x");
        MsgRecorder msgs;
        frame.RefreshList();
        testdb::exec(m_fx.db, "alter table presetkeylist rename column filedesc_x to filedesc");
        QCOMPARE(frame.RS->rowCount(), 0);
        QCOMPARE(frame.lblCount->text(), QString("读取失败"));
        frame.btnDelete->click();
        frame.btnModify->click();
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(scalar(m_fx.db, "select count(*) from presetkeylist").toInt(), 3);
    }

    // Export of one file and import into another through the file dialogs; the import asks
    // whether to clear only when the file has keys, and No merges.
    void exportImport()
    {
        seedFiles();
        testdb::exec(m_fx.db,
                     "update presetkeyinfo set keydesc = E'a,b\\r\\nc'"
                     " where presetkeyfilenr = 20260101000001 and col = 1");
        testdb::exec(m_fx.db, "delete from presetkeyinfo where presetkeyfilenr = 20260101000003");
        const QString path = m_fx.dir.filePath("keys.pky");
        QList<choose::FileRequest> requests;
        choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
            requests << r;
            return path;
        });
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        frame.btnExport->click();
        frame.List->selectRow(2);
        frame.btnImport->click();
        QCOMPARE(msgs.texts,
                 QStringList({ "提示|预置键导出成功！|64", "提示|预置键导入成功！|64" }));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].title, QString("导出预置键"));
        QCOMPARE(requests[0].filter, QString("预置键|*.pky"));
        QCOMPARE(requests[1].title, QString("导入预置键"));
        QCOMPARE(keys(m_fx.db, 20260101000003LL), keys(m_fx.db, 20260101000001LL));
        QCOMPARE(scalar(m_fx.db,
                        "select keydesc from presetkeyinfo where presetkeyfilenr ="
                        " 20260101000003 and layer = 2 and col = 1")
                         .toString(),
                 QString("a,b\r\nc"));

        // Again with keys there: No merges (same places, no doubles).
        msgs.texts.clear();
        msgs.answer = msg::IDNO;
        frame.btnImport->click();
        QCOMPARE(msgs.texts,
                 QStringList(
                         { "提示|是否清空当前文件中预置键信息？|36", "提示|预置键导入成功！|64" }));
        QCOMPARE(keys(m_fx.db, 20260101000003LL), keys(m_fx.db, 20260101000001LL));

        // Yes to clearing, but no line of the file can be stored: the keys stay, and the
        // message counts and names the refused lines.
        msgs.texts.clear();
        msgs.answer = msg::IDYES;
        const QStringList before = { keys(m_fx.db, 20260101000003LL) };
        writeFile(path, "0,1,x,0,5,a\r\n0,1,2,0,5,\xff\xfe\r\n");
        frame.btnImport->click();
        QCOMPARE(msgs.texts.last(),
                 QString("提示|预置键导入失败！\n已导入0行，失败2行\nline 1: field 3 is not a "
                         "whole number\nline 2: not GBK text|64"));
        QCOMPARE(QStringList{ keys(m_fx.db, 20260101000003LL) }, before);

        // A file of which every line is skipped: no key stored, the keys stay, and the message
        // says so rather than success.
        msgs.texts.clear();
        writeFile(path, "0,9,1,0,5,a\r\n0,1,1,0,0,b\r\n");
        frame.btnImport->click();
        QCOMPARE(msgs.texts.last(), QString("提示|导入的文件中没有预置键，原有预置键未改变！|64"));
        QCOMPARE(QStringList{ keys(m_fx.db, 20260101000003LL) }, before);

        // An unreadable file: the failure, nothing lost.
        msgs.texts.clear();
        QFile::remove(path);
        frame.btnImport->click();
        QCOMPARE(msgs.texts.last(), QString("提示|预置键导入失败！|64"));
        QCOMPARE(keys(m_fx.db, 20260101000003LL).count(' '), 7);
    }

    // "终止" while the text is read ends the import with the keys as they were, also when the
    // user asked to clear them, and the message says so.
    void stoppedImportKeepsKeys()
    {
        seedFiles();
        const QString path = m_fx.dir.filePath("many.pky");
        QByteArray bytes;
        for (int i = 0; i < 3 * layouts::data::StopCheckLines; ++i)
            bytes += "0,1," + QByteArray::number(1 + i % 11) + ",0,5,k\r\n";
        writeFile(path, bytes);
        choose::setFileHook([&](QWidget *, const choose::FileRequest &) { return path; });
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        const QString before = keys(m_fx.db, 20260101000001LL);
        MsgRecorder msgs;
        msgs.answer = msg::IDYES;
        QTimer::singleShot(0, &frame, [&] {
            QVERIFY(!frame.pnlWait->isHidden());
            QTest::mouseClick(frame.btnStop, Qt::LeftButton);
        });
        frame.btnImport->click();
        QCOMPARE(msgs.texts,
                 QStringList({ "提示|是否清空当前文件中预置键信息？|36",
                               "提示|预置键导入已被人为中止，文件中的预置键未改变！|64" }));
        QCOMPARE(keys(m_fx.db, 20260101000001LL), before);
        QVERIFY(frame.pnlWait->isHidden());

        // The next import is not stopped by the last one's stop.
        msgs.texts.clear();
        frame.btnImport->click();
        QCOMPARE(msgs.texts.last(), QString("提示|预置键导入成功！|64"));
        QCOMPARE(keys(m_fx.db, 20260101000001LL),
                 QString("1/1/1 1/1/2 1/1/3 1/1/4 1/1/5 1/1/6 1/1/7 1/1/8 1/1/9 1/1/10 1/1/11"));
    }

    // Receive: a good transfer replaces the keys with the scale's; a silent scale gives the
    // failure after a bounded wait and the keys stay; No to the question starts nothing.
    void receive()
    {
        seedFiles();
        for (int col : { 1, 2 }) {
            PresetKeyRecord r;
            r.layer = 1;
            r.row = 2;
            r.col = col;
            r.keyValue = u"12";
            r.keyText = u"Pear";
            std::vector<uint8_t> bytes(PresetKeyRecord::Size);
            r.encode(bytes);
            m_sim.scale.putRecord(1216, bytes);
        }
        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        MsgRecorder msgs;
        msgs.answer = msg::IDNO;
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(keys(m_fx.db, 20260101000001LL).count(' '), 7);

        msgs.answer = msg::IDYES;
        m_sim.scale.setFault(transfer::sim::Fault::Silent);
        QVERIFY(timedChosenClick(frame.btnRecv, { 1 }) < 10000);
        QCOMPARE(msgs.texts.last(), QString("提示|回收预置键失败！|64"));
        QCOMPARE(keys(m_fx.db, 20260101000001LL).count(' '), 7);

        m_sim.scale.setFault(transfer::sim::Fault::None);
        msgs.texts.clear();
        const auto seen = answerChooser({ 1 });
        frame.btnRecv->click();
        QVERIFY(seen->singleMode);
        QCOMPARE(msgs.texts.first(),
                 QString("提示|当前预置键文件中已经存在预置键信息,\n如继续系统将自动清空现有预置键"
                         "信息！\n\n是否继续？|36"));
        QCOMPARE(msgs.texts.last(), QString("提示|回收预置键成功！|64"));
        QCOMPARE(keys(m_fx.db, 20260101000001LL), QString("2/2/1 2/2/2"));
        QVERIFY(frame.pnlWait->isHidden());

        // A scale without keys: the receive of nothing keeps the file's keys and says so.
        m_sim.scale.clearTables();
        msgs.texts.clear();
        answerChooser({ 1 });
        frame.btnRecv->click();
        QCOMPARE(msgs.texts.last(), QString("提示|回收的数据中没有预置键，原有预置键未改变！|64"));
        QCOMPARE(keys(m_fx.db, 20260101000001LL), QString("2/2/1 2/2/2"));
    }

    // What is sent comes back: the keys of a two-layer 154 file sent to the scale and received
    // into a second, empty 154 file are the same keys, field by field.
    void sendThenReceive()
    {
        seedFiles();
        testdb::exec(m_fx.db,
                     "insert into keyboardtypelist (id, keyboardtype, row, col) values"
                     " (1, 56, 7, 4), (2, 154, 7, 11)");
        testdb::exec(m_fx.db,
                     "update presetkeyinfo set keytype = 3, keyvalue = '500', keydesc = '皮重'"
                     " where presetkeyfilenr = 20260101000001 and layer = 1 and col = 4");
        testdb::exec(m_fx.db,
                     "update presetkeyinfo set keydesc = '苹果,红' where presetkeyfilenr ="
                     " 20260101000001 and layer = 2 and col = 11");
        testdb::exec(m_fx.db,
                     "insert into presetkeylist (id, filenr, keyboardtype, presetkeylayernum,"
                     " datasource, filedesc) values (4, 20260101000004, '154', 2, 0, 'd')");
        const auto fullKeys = [this](qint64 fileNr) { return keyFields(m_fx.db, fileNr); };
        const QStringList sent = fullKeys(20260101000001LL);
        QCOMPARE(sent.size(), 8);

        QWidget screen;
        MsgRecorder msgs;
        answerChooser({ 1 });
        SendPresetKeyFile(*DM, &screen, 20260101000001LL, "154");
        QCOMPARE(int(m_sim.scale.records(1216).size()), 8);

        TFrmPresetkeyList frame(*DM);
        frame.RefreshList();
        QVERIFY(frame.List->selectKey(4));
        answerChooser({ 1 });
        frame.btnRecv->click(); // an empty file: nothing asked
        QCOMPARE(msgs.texts, QStringList({ "提示|回收预置键成功！|64" }));
        QCOMPARE(fullKeys(20260101000004LL), sent);
        QCOMPARE(fullKeys(20260101000001LL), sent);
    }

    // A read of the send that fails is said with the database's words; nothing is sent and the
    // work file goes.
    void sendReadFails_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("keyboard types") << "keyboardtypelist"
                                        << "col";
        QTest::newRow("keys") << "presetkeyinfo"
                              << "keydesc";
    }
    void sendReadFails()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        testdb::exec(m_fx.db,
                     "insert into keyboardtypelist (id, keyboardtype, row, col) values"
                     " (1, 56, 7, 4), (2, 154, 7, 11)");
        addKey(m_fx.db, 20260101000009LL, 1, 1, 1);
        testdb::exec(m_fx.db,
                     QStringLiteral("alter table %1 rename column %2 to %2_x").arg(table, column));
        QWidget screen;
        MsgRecorder msgs;
        answerChooser({ 1 });
        SendPresetKeyFile(*DM, &screen, 20260101000009LL, "154");
        testdb::exec(m_fx.db,
                     QStringLiteral("alter table %1 rename column %2_x to %2").arg(table, column));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY2(msgs.texts[0].startsWith("提示|数据库操作失败") && msgs.texts[0].contains(column)
                         && msgs.texts[0].endsWith("|48"),
                 qPrintable(msgs.texts[0]));
        QCOMPARE(int(m_sim.scale.records(1216).size()), 0);
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());
    }

    // The send: keys in layer, row, column order, a clearing block first, eight records a
    // block; keys outside the type's geometry stay out; the work file goes; no scale chosen or
    // no key: no transfer.
    void send_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("keys"); // keys of the file, columns 1..4 and 9 spread over rows
        QTest::addColumn<int>("sent");
        QTest::addColumn<qint64>("fileBytes");
        QTest::newRow("154, 17 keys") << "154" << 17 << 17 << qint64(4 * 1300);
        QTest::newRow("56, column 9 left out") << "56" << 17 << 14 << qint64(3 * 1300);
        QTest::newRow("no key") << "154" << 0 << 0 << qint64(-1);
        QTest::newRow("unknown type") << "99" << 17 << 0 << qint64(-1);
    }
    void send()
    {
        QFETCH(QString, type);
        QFETCH(int, keys);
        QFETCH(int, sent);
        QFETCH(qint64, fileBytes);
        testdb::exec(m_fx.db,
                     "insert into keyboardtypelist (id, keyboardtype, row, col) values"
                     " (1, 56, 7, 4), (2, 154, 7, 11)");
        const int cols[] = { 1, 2, 3, 4, 9 };
        for (int i = 0; i < keys; ++i)
            addKey(m_fx.db, 20260101000009LL, 1 + i / 10, 1 + (i / 5) % 7, cols[i % 5]);
        qint64 seenBytes = -1;
        QString seenFile;
        sendstep::setObserver([&](const QString &scales, int code, const QString &file, int) {
            QCOMPARE(scales, QString("1"));
            QCOMPARE(code, 1216);
            seenFile = file;
            seenBytes = QFileInfo(file).size();
        });
        QWidget screen;
        MsgRecorder msgs;
        answerChooser({ 1 });
        SendPresetKeyFile(*DM, &screen, 20260101000009LL, type);
        sendstep::setObserver({});
        QCOMPARE(seenBytes, fileBytes);
        QCOMPARE(int(m_sim.scale.records(1216).size()), sent);
        QVERIFY(seenFile.isEmpty() || !QFile::exists(seenFile));
        QCOMPARE(QDir(m_fx.dir.filePath("tmp")).entryList({ "*.bin" }, QDir::Files), QStringList());
        if (sent > 0) {
            const auto first = PresetKeyRecord::decode(m_sim.scale.records(1216).front());
            QVERIFY(first);
            QCOMPARE(first->layer, 0);
            QCOMPARE(first->row, 1);
            QCOMPARE(first->col, 1);
        }

        // A chooser closed without a scale sends nothing.
        m_sim.scale.clearTables();
        answerChooser({}, false);
        SendPresetKeyFile(*DM, &screen, 20260101000009LL, type);
        QCOMPARE(int(m_sim.scale.records(1216).size()), 0);
        QCOMPARE(msgs.texts, QStringList());
    }
};

QTEST_MAIN(tst_FrmPresetkeyList)
#include "tst_frmpresetkeylist.moc"
