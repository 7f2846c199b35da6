// The fixture itself: a fresh database carries every table of the schema with its sequence.
#include "TestDb.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Puts both sides of a comparison in the same form: list equality depends on order, and a table
// created in two files would otherwise count twice.
QStringList sorted(QStringList list)
{
    list.sort();
    list.removeDuplicates();
    return list;
}

// First column of every row. A failed query returns the database's message as the only element, so
// the comparison that follows fails and shows it.
QStringList column(QSqlDatabase db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return { q.lastError().text() };
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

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
        // A lower bound, not the exact count, so new tables do not break it; the message prints
        // the count found.
        QVERIFY2(q.value(0).toInt() >= 34, qPrintable(q.value(0).toString()));
        // Fails when the sequence is absent, which counting the tables would not show.
        QVERIFY(q.exec("select nextval('userinfo_id_seq')"));
        QVERIFY(q.next());
    }

    // Every table and every added column of every schema file in the source tree is in a fresh
    // database, and nothing else: a schema file left out of the install order is seen.
    void freshDatabaseMatchesEverySchemaFile()
    {
        QSqlDatabase db = testdb::createDatabase("tst_testdb_files");
        const QRegularExpression createTable(R"(create\s+table\s+(?:if\s+not\s+exists\s+)?(\w+))",
                                             QRegularExpression::CaseInsensitiveOption);
        // Captures table and column: "ALTER TABLE ONLY Sale ADD COLUMN IF NOT EXISTS Note text"
        // ends up in columns as "sale.note".
        const QRegularExpression addColumn(
                R"(alter\s+table\s+(?:if\s+exists\s+)?(?:only\s+)?(\w+)\s+add\s+column\s+)"
                R"((?:if\s+not\s+exists\s+)?(\w+))",
                QRegularExpression::CaseInsensitiveOption);
        QStringList tables;
        QStringList columns;
        int files = 0;
        const QDir source(QStringLiteral(SUITE_SOURCE_DIR));
        // Walks the folders themselves and not schema-order.txt, which applySchema follows; the
        // two lists have to come from different sources for an omission to show.
        for (const QString &folder : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(source.filePath(folder + QStringLiteral("/schema.sql")));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            QString sql = QString::fromUtf8(f.readAll());
            // Comments go first, or a commented-out CREATE TABLE would be expected in the
            // database.
            sql.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
            for (const auto &m : createTable.globalMatch(sql))
                tables << m.captured(1).toLower();
            for (const auto &m : addColumn.globalMatch(sql))
                columns << m.captured(1).toLower() + u'.' + m.captured(2).toLower();
        }
        QVERIFY2(files >= 6, qPrintable(QString::number(files)));
        // Compared in both directions: a table missing from the database fails, and so does one
        // that no file creates. Views are left out by the table_type condition.
        QCOMPARE(sorted(column(db,
                               "select table_name from information_schema.tables "
                               "where table_schema = 'public' and table_type = 'BASE TABLE'")),
                 sorted(tables));
        const QStringList present = column(db,
                                           "select table_name || '.' || column_name from "
                                           "information_schema.columns where table_schema = "
                                           "'public'");
        QStringList missing;
        // Checked one way only, since columns declared inside CREATE TABLE are not collected and
        // present therefore holds more than columns.
        for (const QString &c : std::as_const(columns))
            if (!present.contains(c))
                missing << c;
        QCOMPARE(missing, QStringList());
    }
};

// Needs no display: the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(tst_TestDb)
#include "tst_testdb.moc"
