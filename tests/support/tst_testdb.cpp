// The fixture itself: a fresh database carries every table of the schema with its sequence.
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

class tst_TestDb : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabaseHasTheSchema()
    {
        QSqlDatabase db = testdb::createDatabase("tst_testdb");
        QSqlQuery q(db);
        QVERIFY(q.exec(
                "select count(*) from information_schema.tables where table_schema='public'"));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toInt() >= 34, qPrintable(q.value(0).toString()));
        QVERIFY(q.exec("select nextval('userinfo_id_seq')"));
        QVERIFY(q.next());
    }
};

QTEST_GUILESS_MAIN(tst_TestDb)
#include "tst_testdb.moc"
