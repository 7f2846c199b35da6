/*
 * Drives the list row dialog through its own widgets, then reads the list tables back through m_db
 * rather than the m_dm->conn the dialog works with, so the checks see stored rows and not what the
 * dialog claims. One TDM is built in initTestCase and shared by the tests, while init empties the
 * tables and resets the clock that new file numbers come from. A MsgRecorder collects the message
 * boxes as text, and a test that expects success also checks that nothing was recorded.
 */
#include "DmTestSupport.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"
#include "core/ui/Unit_frmxxxlistinput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The data-file list row dialog against the three list tables of a test database.
class tst_FrmXXXListInput : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the key file path and config.ini must be in place in the temporary
    // directory before TDM is built on that directory and DataModuleCreate runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_frmxxxlistinput");
        // The list tables' columns as the smart-scale subsystem keeps them, plus a column of
        // their own that the dialog must leave alone.
        for (const char *table : { "adpiclist", "plupiclist", "aiplulist" })
            testdb::exec(m_db,
                         QString("alter table %1 add column if not exists FileNr bigint not null "
                                 "default 0, add column if not exists DataSource integer not null "
                                 "default 0, add column if not exists FileDesc varchar(32) not "
                                 "null default '', add column if not exists RootDir text not null "
                                 "default 'pics', alter column RootDir set default 'pics'")
                                 .arg(table));
        // The database name matches the one given to createDatabase, so the data module and m_db
        // work on the same tables.
        writeFile(m_dir.filePath("config.ini"), dbSection("tst_frmxxxlistinput"));
        MsgRecorder rec;
        m_dm = std::make_unique<TDM>(m_dir.path());
        QVERIFY(m_dm->DataModuleCreate());
        // With the timer stopped no connection check can run in the middle of a test;
        // databaseDropsWhileDialogOpen calls the handler by hand instead.
        m_dm->TimerCheckConn->stop();
    }

    void init()
    {
        testdb::exec(m_db, "truncate adpiclist, plupiclist, aiplulist");
        // Month, hour, minute and second have one digit here, so the expected number
        // 20240131080509 also shows that each part is padded to two digits.
        m_now = QDateTime(QDate(2024, 1, 31), QTime(8, 5, 9));
        // The function reads m_now when it is called, so a test moves time by assigning m_now and
        // need not install the clock again.
        form::setFileNrClock([this] { return m_now; });
    }
    // The installed clock captures this, so it is replaced by an empty function before the test
    // object goes away.
    void cleanupTestCase() { form::setFileNrClock({}); }

    // listTable is the name handed to the dialog and table the one used in SQL; they differ in the
    // last row, where mixed case must still reach aiplulist. sources lists the exact items the
    // combo box must offer, in order.
    void addRows_data()
    {
        QTest::addColumn<QString>("listTable");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("advertisement folders") << "adpiclist"
                                               << "adpiclist" << QStringList{ "录入" };
        QTest::newRow("product photo folders")
                << "plupiclist"
                << "plupiclist" << QStringList{ "录入", "导入", "回收" };
        QTest::newRow("recognition data files")
                << "AIPluList"
                << "aiplulist" << QStringList{ "录入", "导入", "回收" };
    }
    void addRows()
    {
        QFETCH(QString, listTable);
        QFETCH(QString, table);
        QFETCH(QStringList, sources);
        QTableView view;
        grid::ListScreen list(&view, m_dm->conn);
        list.setQuery("select * from " + table, {}, "FileNr");
        QVERIFY(list.reload());
        MsgRecorder rec;
        TFrmXXXListInput dlg(*m_dm);
        dlg.ListTable = listTable;
        dlg.ListData = &list;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("AI商品识别数据文件"));
        QCOMPARE(dlg.edtNo->text(), QString("20240131080509"));
        QVERIFY(dlg.edtNo->isReadOnly());
        QStringList items;
        for (int i = 0; i < dlg.cboDataSource->count(); ++i)
            items << dlg.cboDataSource->itemText(i);
        QCOMPARE(items, sources);

        // Picks the last item offered. DataSource is stored as the item's index, so one source
        // gives 0 and three give 2, which is the sources.size() - 1 in the expected row.
        dlg.cboDataSource->setCurrentIndex(int(sources.size()) - 1);
        // The outer blanks must be trimmed and both straight quotes stored as ’, giving first
        // ’one’ in the table.
        dlg.edtDesc->setText(" first 'one' ");
        dlg.findChild<QPushButton *>("btnSave")->click();
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(dlg.isVisible()); // open for the next file
        QCOMPARE(rows(table),
                 QStringList{
                         QString("20240131080509|%1|first ’one’|pics").arg(sources.size() - 1) });
        // The save must also have reloaded the caller's list and moved it to the new row.
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.currentRow(), 0);
        QVERIFY(dlg.edtDesc->text().isEmpty());
        QCOMPARE(dlg.focusWidget(), dlg.cboDataSource);

        // A second file within the same second is refused; the number is not renewed by the
        // clock alone.
        dlg.edtDesc->setText("second");
        dlg.findChild<QPushButton *>("btnSave")->click();
        m_now = m_now.addSecs(1);
        dlg.findChild<QPushButton *>("btnSave")->click();
        // QStringList(2, text) is a list of two equal entries, one for each refused click: the
        // first with the clock unchanged, the other a second later with the old number still in
        // edtNo.
        QCOMPARE(rec.texts, QStringList(2, "提示|文件编号已经存在,请在检查后重试!|64"));
        QCOMPARE(dlg.focusWidget(), dlg.edtNo);
        QCOMPARE(dlg.edtDesc->text(), QString("second"));
        QCOMPARE(rows(table).size(), 1);

        // A new showing takes the clock again.
        rec.texts.clear();
        TFrmXXXListInput next(*m_dm);
        next.ListTable = listTable;
        next.ListData = &list;
        next.show();
        QCOMPARE(next.edtNo->text(), QString("20240131080510"));
        next.edtDesc->setText("second");
        next.findChild<QPushButton *>("btnSave")->click();
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(rows(table).size(), 2);
        QCOMPARE(list.rowCount(), 2);
        // A 14-digit file number does not fit in 32 bits, hence toLongLong here and bigint for the
        // column.
        QCOMPARE(list.currentValue("FileNr").toLongLong(), 20240131080510LL);
    }

    // source is the DataSource value expected in the table, the position of the text among 录入, 导入,
    // 回收 counted from 0. The last row types an item that is valid for the other lists but not
    // offered for adpiclist, so it must be refused.
    void dataSource_data()
    {
        QTest::addColumn<QString>("listTable");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("source"); // -1: refused
        QTest::newRow("typed item with blanks") << "plupiclist"
                                                << " 回收 " << 2;
        QTest::newRow("typed item") << "AIPluList"
                                    << "导入" << 1;
        QTest::newRow("typed other text") << "plupiclist"
                                          << "其他" << -1;
        QTest::newRow("empty") << "plupiclist"
                               << "" << -1;
        QTest::newRow("imported advertisement folder") << "adpiclist"
                                                       << "导入" << -1;
    }
    void dataSource()
    {
        QFETCH(QString, listTable);
        QFETCH(QString, typed);
        QFETCH(int, source);
        const QString table = TFrmXXXListInput::ListTableName(listTable);
        MsgRecorder rec;
        TFrmXXXListInput dlg(*m_dm);
        // ListData stays unset, so the accepted rows also show that saving works without a list to
        // refresh.
        dlg.ListTable = listTable;
        dlg.show();
        // Sets the text of the edit field without choosing an item, as typing does, so the dialog
        // has to match the text itself and cannot rely on the current index.
        dlg.cboDataSource->setEditText(typed);
        dlg.findChild<QPushButton *>("btnSave")->click();
        if (source < 0) {
            QCOMPARE(rec.texts, QStringList{ "提示|数据来源选择错误,请重新输入!|64" });
            QCOMPARE(dlg.focusWidget(), dlg.cboDataSource);
            QVERIFY(rows(table).isEmpty());
        } else {
            QVERIFY(rec.texts.isEmpty());
            // The description was never filled in: an empty one is accepted, so \" 回收 \" gives
            // 20240131080509|2||pics.
            QCOMPARE(rows(table), QStringList{ QString("20240131080509|%1||pics").arg(source) });
        }
    }

    void tableOutsideWhitelist_data()
    {
        QTest::addColumn<QString>("listTable");
        QTest::newRow("another table") << "userinfo";
        QTest::newRow("statement appended") << "adpiclist; delete from userinfo";
        QTest::newRow("quoted name") << "\"adpiclist\"";
        QTest::newRow("empty") << "";
    }
    void tableOutsideWhitelist()
    {
        QFETCH(QString, listTable);
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select count(*) from userinfo") && q.next());
        // Counted before the save and compared afterwards; a different count would mean the delete
        // appended to the table name had run.
        const int users = q.value(0).toInt();
        MsgRecorder rec;
        TFrmXXXListInput dlg(*m_dm);
        dlg.ListTable = listTable;
        dlg.show();
        dlg.edtDesc->setText("x");
        dlg.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts,
                 QStringList{ "提示|数据文件列表[" + listTable + "]不存在,请在检查后重试!|64" });
        QVERIFY(dlg.isVisible());
        QVERIFY(q.exec("select count(*) from userinfo") && q.next());
        QCOMPARE(q.value(0).toInt(), users);
        for (const char *table : { "adpiclist", "plupiclist", "aiplulist" })
            QVERIFY(rows(table).isEmpty());
    }

    // The second row must come through unchanged, which shows that the update is limited to
    // EditId. RootDir is 'keep' instead of the default 'pics', so a save that reset the column
    // would show.
    void modifyRow()
    {
        testdb::exec(m_db,
                     "insert into plupiclist (FileNr, DataSource, FileDesc, RootDir) values "
                     "(20230101000000, 0, 'old', 'keep'), (20230101000001, 1, 'other', 'x')");
        QTableView view;
        grid::ListScreen list(&view, m_dm->conn);
        list.setQuery("select * from plupiclist", {}, "FileNr");
        QVERIFY(list.reload());
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select id from plupiclist where FileNr = 20230101000000") && q.next());
        // The database assigns the id, so it is looked up by file number and then serves both to
        // select the row in the list and as EditId.
        const int id = q.value(0).toInt();
        QVERIFY(list.selectKey(id));
        MsgRecorder rec;
        TFrmXXXListInput dlg(*m_dm);
        dlg.setWindowTitle("商品图片数据文件");
        dlg.ListTable = "plupiclist";
        // EditMode and the fields are set before show, because showing is the moment when a dialog
        // in add mode takes a new number from the clock.
        dlg.EditMode = 2;
        dlg.EditId = id;
        dlg.ListData = &list;
        dlg.edtNo->setText("20230101000000");
        dlg.edtDesc->setText("old");
        dlg.cboDataSource->setCurrentIndex(0);
        dlg.show();
        QCOMPARE(dlg.edtNo->text(), QString("20230101000000")); // not renewed when modifying
        dlg.edtDesc->setText("new");
        dlg.cboDataSource->setCurrentIndex(2);
        dlg.findChild<QPushButton *>("btnSave")->click();
        QVERIFY(rec.texts.isEmpty());
        // A successful change closes the dialog, unlike adding, where it stays open for the next
        // file.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(rows("plupiclist"),
                 QStringList({ "20230101000000|2|new|keep", "20230101000001|1|other|x" }));
        QCOMPARE(list.currentValue("FileDesc").toString(), QString("new"));

        // The row deleted meanwhile: said, nothing written.
        testdb::exec(m_db, "delete from plupiclist where FileNr = 20230101000000");
        TFrmXXXListInput gone(*m_dm);
        gone.ListTable = "plupiclist";
        gone.EditMode = 2;
        // This id no longer has a row, so the update finds nothing to change; the dialog must
        // report that and stay open instead of inserting a new row.
        gone.EditId = id;
        gone.edtNo->setText("20230101000000");
        gone.show();
        gone.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts, QStringList{ "提示|数据文件已不存在,请在检查后重试!|64" });
        QVERIFY(gone.isVisible());
        QCOMPARE(rows("plupiclist"), QStringList{ "20230101000001|1|other|x" });
    }

    // A save that fails on a lost connection must keep what was typed, so that the same dialog can
    // save it once the connection is back.
    void databaseDropsWhileDialogOpen()
    {
        MsgRecorder rec;
        TFrmXXXListInput dlg(*m_dm);
        dlg.ListTable = "aiplulist";
        dlg.show();
        dlg.edtDesc->setText("typed");
        dlg.cboDataSource->setCurrentIndex(1);
        cutConnection(m_dm->conn, m_db);
        dlg.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts.size(), 1);
        // The database message; the driver's words go to the log.
        QCOMPARE(rec.texts.at(0),
                 QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.edtDesc->text(), QString("typed"));
        QCOMPARE(dlg.cboDataSource->currentIndex(), 1);
        m_dm->TimerCheckConnTimer(); // the keep-alive reconnects
        // Stopped again in case the handler has started the timer, so that it cannot fire during a
        // later test.
        m_dm->TimerCheckConn->stop();
        dlg.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts.size(), 1);
        // Exactly one row, still with the number from the first showing: the failed attempt left
        // nothing behind, and the retry did not take a new number.
        QCOMPARE(rows("aiplulist"), QStringList{ "20240131080509|1|typed|pics" });
    }

private:
    // Returns the rows as FileNr|DataSource|FileDesc|RootDir in file number order. A failed query
    // returns its error text as the only entry, so checks for an empty table fail too instead of
    // passing by mistake.
    QStringList rows(const QString &table)
    {
        QStringList out;
        QSqlQuery q(m_db);
        if (!q.exec(QString("select FileNr, DataSource, FileDesc, RootDir from %1 order by FileNr")
                            .arg(table)))
            return { q.lastError().text() };
        // The two texts go in with a single arg call, because with chained calls a %4 inside
        // FileDesc would be replaced by RootDir.
        while (q.next())
            out << QString("%1|%2|%3|%4")
                            .arg(q.value(0).toLongLong())
                            .arg(q.value(1).toInt())
                            .arg(q.value(2).toString(), q.value(3).toString());
        return out;
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Members are destroyed in reverse order, so the data module goes before m_db and before the
    // directory holding its configuration.
    std::unique_ptr<TDM> m_dm;
    QDateTime m_now;
};

// The dialogs are widgets and need the application object that QTEST_MAIN creates.
QTEST_MAIN(tst_FrmXXXListInput)
#include "tst_frmxxxlistinput.moc"
