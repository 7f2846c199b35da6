// Merchdesk's "标签编辑" on a program folder laid out as installed: the real Tagsmith starts from
// its folder Tagsmith/ and lays out its label library there.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Unit_frmmain.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QToolButton>

#include <csignal>
#include <sys/types.h>

namespace {

// Processes whose program file is `exe` (the editor this test started).
QList<pid_t> processesOf(const QString &exe)
{
    QList<pid_t> out;
    const QString target = QFileInfo(exe).canonicalFilePath();
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool ok = false;
        const int pid = QFileInfo(dir).fileName().toInt(&ok);
        if (ok && QFileInfo(dir + "/exe").symLinkTarget() == target)
            out << static_cast<pid_t>(pid);
    }
    return out;
}

} // namespace

class tst_TagsmithStart : public QObject
{
    Q_OBJECT
private slots:
    void labelEditButtonStartsTagsmith()
    {
        DmFixture f;
        QVERIFY(f.open("tst_tagsmithstart"));
        const QString folder = f.dir.filePath("Tagsmith");
        QVERIFY(QDir().mkpath(folder));
        const QString built = SUITE_BINARY_DIR "/bin/Tagsmith/";
        for (const char *name : { "Tagsmith", "ElementsList.ini", "goods1.bmp" })
            QVERIFY(QFile::copy(built + name, folder + "/" + name));
        // Its settings stay inside the test folder.
        qputenv("XDG_CONFIG_HOME", f.dir.filePath("config").toUtf8());

        MsgRecorder rec;
        TFrmMain w(*f.dm);
        w.show();
        w.findChild<QToolButton *>("btnLblEdit1")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + "/Labels/默认标签").isDir(), 15000);
        QVERIFY(QFileInfo(folder + "/Labels/自定义标签").isDir());
        QVERIFY(rec.texts.isEmpty());
        const QList<pid_t> started = processesOf(folder + "/Tagsmith");
        QCOMPARE(started.size(), 1);
        QCOMPARE(QFileInfo(QString("/proc/%1/cwd").arg(started.first())).symLinkTarget(),
                 QFileInfo(folder).canonicalFilePath());
        for (pid_t pid : started)
            ::kill(pid, SIGTERM);
        QTRY_VERIFY(processesOf(folder + "/Tagsmith").isEmpty());
        rec.answer = msg::IDYES;
        w.close();
    }
};

QTEST_MAIN(tst_TagsmithStart)
#include "tst_tagsmithstart.moc"
