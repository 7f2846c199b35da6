#pragma once
// Helpers of the transfer screens' tests: a program folder with its data module on a test
// database, a driver for modal dialogs, and the check that ScaleAddress.ini (both copies)
// matches the registry.

#include "core/base/ProfileIni.h"
#include "core/dm/Unit_dm.h"
#include "core/tests/DmTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

struct ProgramFolder
{
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;

    // A fresh database of this name, config.ini pointing at it, TDM started and published.
    bool start(const QString &database)
    {
        if (!dir.isValid())
            return false;
        SecretStore::setKeyFile(dir.filePath("secret.key"));
        testdb::createDatabase(database);
        writeFile(dir.filePath("config.ini"), dbSection(database));
        QDir(dir.path()).mkpath("Tagsmith");
        MsgRecorder quiet;
        dm = std::make_unique<TDM>(dir.path());
        if (!dm->DataModuleCreate())
            return false;
        DM = dm.get();
        return true;
    }
    QString path(const QString &relative) const { return dir.filePath(relative); }
};

inline void sql(const QString &statement)
{
    QSqlQuery q(DM->conn);
    if (!q.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
}

inline void addScale(int no, const QString &ip, int type = 2, int port = 3001)
{
    QSqlQuery q(DM->conn);
    q.prepare("insert into scaleinfo (scaleno, scaleip, scaletypeno, port) values (?, ?, ?, ?)");
    q.addBindValue(no);
    q.addBindValue(ip);
    q.addBindValue(type);
    q.addBindValue(port);
    if (!q.exec())
        qFatal("addScale: %s", qPrintable(q.lastError().text()));
}

// The registry as "no@ip" in scale number order.
inline QStringList scaleRows()
{
    QStringList out;
    QSqlQuery q(DM->conn);
    q.exec("select scaleno, scaleip from scaleinfo order by scaleno");
    while (q.next())
        out << q.value(0).toString() + "@" + q.value(1).toString();
    return out;
}

// Runs action on the next modal dialog of type T, once it is shown. Gives up after 10 s; the
// returned timer can be deleted to stop waiting earlier.
template <typename T>
QTimer *onModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        T *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d && ++*waited < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (d)
            action(d);
    });
    timer->start();
    return timer;
}

// Empty when ScaleAddress.ini and its Tagsmith copy hold exactly the registry (orderedNos: the
// expected ScaleNoList); otherwise what differs.
inline QString iniMismatch(const QString &appPath, const QString &orderedNos)
{
    static const char *const names[] = { "TK00-5200",  "TK00-5210",  "TK00-5211",    "TK00-W5200",
                                         "TK00-W5210", "TK00-W5211", "TK00-H-W5210", "TK00-5210Pro",
                                         "TK51-6101",  "TK53-6110",  "TK53-6111" };
    const QString file = appPath + "/ScaleAddress.ini";
    const QByteArray main = readFile(file);
    if (main.isEmpty())
        return "no ScaleAddress.ini";
    if (readFile(appPath + "/Tagsmith/ScaleAddress.ini") != main)
        return "the Tagsmith copy differs";
    ProfileIni ini(file);
    QStringList numbered;
    for (const QString &s : ini.sections()) {
        bool isNo = false;
        s.toInt(&isNo);
        if (isNo)
            numbered << s;
    }
    QStringList expectedSections;
    QSqlQuery q(DM->conn);
    q.exec("select scaleno, scaleip, scaletypeno, port from scaleinfo order by scaleno");
    while (q.next()) {
        const QString sec = q.value(0).toString();
        expectedSections << sec;
        const int type = q.value(2).toInt();
        const QString name = type >= 0 && type <= 10 ? QString(names[type]) : QString();
        if (ini.readString(sec, "Name", "<none>") != (name.isEmpty() ? "<none>" : name))
            return sec + ": Name " + ini.readString(sec, "Name", "<none>");
        if (ini.readString(sec, "IP", "") != q.value(1).toString())
            return sec + ": IP";
        if (ini.readInteger(sec, "Port", 0) != q.value(3).toInt())
            return sec + ": Port";
        if (ini.readString(sec, "Result", "") != "-1")
            return sec + ": Result";
        if (ini.hasKey(sec, "Depart"))
            return sec + ": Depart kept";
    }
    numbered.sort();
    expectedSections.sort();
    if (numbered != expectedSections)
        return "sections " + numbered.join(',') + " expected " + expectedSections.join(',');
    if (ini.readString("Scale", "ScaleNoList", "<none>") != orderedNos)
        return "ScaleNoList " + ini.readString("Scale", "ScaleNoList", "<none>");
    return QString();
}

// The registry's numbers in scale number order, as the file lists them by default.
inline QString registryNos()
{
    QStringList nos;
    QSqlQuery q(DM->conn);
    q.exec("select scaleno from scaleinfo order by scaleno");
    while (q.next())
        nos << q.value(0).toString();
    return nos.join(',');
}
