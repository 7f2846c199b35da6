/*
 * Checks ini files by their exact bytes: writeRaw lays down a file, a ProfileIni reads and edits
 * it, save() writes it back and readRaw shows what is on disk. The tests share one temporary
 * directory, so each works under its own file name. The last two run on a small disk that can fill
 * up, and the final one drives safesave::FileWriter directly through open, write and commit.
 */
#include "core/base/ProfileIni.h"
#include "core/base/SafeSave.h"
#include "core/text/Gbk.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Gives only the permission bits, such as 0600, since the mask drops the file type; -1 means stat
// failed and can match no real mode.
static int fileMode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class tst_ProfileIni : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void readsCaseInsensitiveAndKeepsLayout()
    {
        const QString path = m_dir.filePath("keep.ini");
        writeRaw(path,
                 "; shop settings\r\n[System]\r\nDBType=2\r\n\r\n[db]\r\n"
                 "  ServerIP =  10.0.0.5  \r\nfoo bar\r\n");
        ProfileIni ini(path);
        QVERIFY(ini.loaded());
        QCOMPARE(ini.readInteger("SYSTEM", "dbtype", 1), 2);
        QCOMPARE(ini.readString("DB", "SERVERIP", "x"), QString("10.0.0.5"));
        QCOMPARE(ini.readString("DB", "missing", "dflt"), QString("dflt"));

        ini.writeInteger("system", "DBTYPE", 4); // existing key keeps its spelling
        // The new key goes right after DBType=4, ahead of the blank line that separates [System]
        // from [db].
        ini.writeString("System", "AIPLUFUN", "0"); // appended to its section
        ini.writeString("Other", "Key", "v"); // new section at the end
        QVERIFY(ini.save());
        // Comment, blank line, the spaces around the ServerIP value and the line without "=" all
        // come back byte for byte, although readString returned the value trimmed.
        QCOMPARE(readRaw(path),
                 QByteArray("; shop settings\r\n[System]\r\nDBType=4\r\nAIPLUFUN=0\r\n\r\n[db]\r\n"
                            "  ServerIP =  10.0.0.5  \r\nfoo bar\r\n[Other]\r\nKey=v\r\n"));
    }

    void eraseSectionAndKey()
    {
        const QString path = m_dir.filePath("erase.ini");
        writeRaw(path,
                 "[Scale]\r\nScaleNoList=1,255\r\n[1]\r\nIP=10.0.0.1\r\n\r\n"
                 "[255]\r\nIP=10.0.0.255\r\nResult=4\r\n[2]\r\nIP=10.0.0.2\r\n");
        ProfileIni ini(path);
        QCOMPARE(ini.sections(), QStringList({ "Scale", "1", "255", "2" }));
        QVERIFY(ini.eraseSection("255"));
        // A second removal finds nothing and returns false; the same holds for deleteKey below,
        // whose names match whatever their case.
        QVERIFY(!ini.eraseSection("255"));
        QVERIFY(ini.deleteKey("scale", "scalenolist"));
        QVERIFY(!ini.deleteKey("Scale", "ScaleNoList"));
        QVERIFY(ini.save());
        // Section 255 goes from its header up to the next one, while the blank line before it
        // belongs to [1] and stays. [Scale] keeps its header even with no keys left.
        QCOMPARE(readRaw(path),
                 QByteArray("[Scale]\r\n[1]\r\nIP=10.0.0.1\r\n\r\n[2]\r\nIP=10.0.0.2\r\n"));
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("negative") << "-3" << -3 << true;
        QTest::newRow("hex") << "0x10" << 16 << true;
        // The reading test passes 7 and true as defaults, so 7 in this and the following rows
        // means the text was refused as a whole: "12abc" does not yield 12.
        QTest::newRow("garbage") << "abc" << 7 << true;
        QTest::newRow("trailing garbage") << "12abc" << 7 << true;
        QTest::newRow("empty") << "" << 7 << true;
        // Above 2147483647, the largest 32-bit int, so the default is returned instead of a
        // wrapped number.
        QTest::newRow("too large") << "99999999999" << 7 << true;
    }
    void typedValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        const QString path = m_dir.filePath("typed.ini");
        writeRaw(path, "[S]\r\nk=" + raw.toLatin1() + "\r\n");
        ProfileIni ini(path);
        QCOMPARE(ini.readInteger("S", "k", 7), asInt);
        QCOMPARE(ini.readBool("S", "k", true), asBool);
    }

    void gbkOnDisk()
    {
        const QString path = m_dir.filePath("gbk.ini");
        const std::string gbk = text::utf8ToGbk("秤房");
        writeRaw(path, QByteArray("[DB]\r\nDATABASE=") + QByteArray::fromStdString(gbk) + "\r\n");
        ProfileIni ini(path);
        QCOMPARE(ini.readString("DB", "DATABASE", ""), QString::fromUtf8("秤房"));
        ini.writeString("DB", "UID", QString::fromUtf8("店长"));
        QVERIFY(ini.save());
        const QByteArray raw = readRaw(path);
        // The value written as Unicode must reach the disk in GBK, like the text that was there
        // before.
        QVERIFY(raw.contains(QByteArray::fromStdString(text::utf8ToGbk("UID=店长\r\n"))));
        QVERIFY(raw.contains(QByteArray::fromStdString(gbk)));
    }

    void invalidBytesDoNotStopReading()
    {
        const QString path = m_dir.filePath("bad.ini");
        // The UID bytes are not valid GBK; the key after them must still be readable and writable.
        writeRaw(path, "[DB]\r\nUID=\xff\xff\x81\r\nPORT=5432\r\n");
        ProfileIni ini(path);
        QCOMPARE(ini.readInteger("DB", "PORT", 0), 5432);
        ini.writeInteger("DB", "PORT", 5433);
        QVERIFY(ini.save());
        QVERIFY(readRaw(path).contains("PORT=5433\r\n"));
    }

    void lineBreakInValueStaysOnOneLine()
    {
        const QString path = m_dir.filePath("br.ini");
        ProfileIni ini(path);
        // Carriage return and line feed each turn into one space, hence the two spaces in "a
        // b=c". Left as they were, they would make "b=c" a key of its own on the next load.
        ini.writeString("S", "k", "a\r\nb=c");
        QVERIFY(ini.save());
        QCOMPARE(readRaw(path), QByteArray("[S]\r\nk=a  b=c\r\n"));
        QCOMPARE(ProfileIni(path).readString("S", "k", ""), QString("a  b=c"));
    }

    void newFilePermissionsAndExistingKept()
    {
        const QString path = m_dir.filePath("perm.ini");
        ProfileIni ini(path);
        ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ini.writeBool("S", "b", true);
        QVERIFY(ini.save());
        QCOMPARE(fileMode(path), 0600);
        // This second object is given no permissions, so 0600 after its save shows that the mode
        // of the existing file was carried over.
        ProfileIni again(path);
        QCOMPARE(again.readBool("S", "b", false), true);
        again.writeBool("S", "b", false);
        QVERIFY(again.save());
        QCOMPARE(fileMode(path), 0600);
    }

    void unreadableFileIsNotReplaced()
    {
        const QString path = m_dir.filePath("locked.ini");
        writeRaw(path, "[S]\r\nk=1\r\n");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QFile probe(path);
        // Some accounts, such as root, can read the file whatever its mode, and then the case
        // cannot be set up.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with privileges that read any file");
        ProfileIni ini(path);
        QVERIFY(!ini.loaded());
        ini.writeString("S", "k", "2");
        // Saving after a failed load must be refused, since the object never saw the contents it
        // would overwrite.
        QVERIFY(!ini.save());
        // Read permission has to return before readRaw, which would otherwise give an empty array.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readRaw(path), QByteArray("[S]\r\nk=1\r\n"));
    }

    // The disk full while config.ini is saved: the save says so and the file (with the sealed
    // database password, kept nowhere else) stays as it was.
    void fullDiskKeepsOldFile()
    {
        testdisk::SmallDisk disk;
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const QString path = disk.filePath("config.ini");
        const QByteArray before = "[db]\r\nServerIP=10.0.0.5\r\nPassword=sealed:AAECAwQF\r\n";
        writeRaw(path, before);
        // Filled only after config.ini is written, so the old file is complete and just the save
        // runs out of room.
        QVERIFY(disk.fill());
        ProfileIni ini(path);
        QVERIFY(ini.loaded());
        ini.writeString("db", "ServerIP", "10.0.0.6");
        QVERIFY(!ini.save());
        QVERIFY2(ini.errorString().contains("No space"), qPrintable(ini.errorString()));
        QCOMPARE(readRaw(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList({ "config.ini", "filler" })); // no temporary file left behind
    }

    // A file written in pieces (a large export): it replaces the old file only when committed;
    // a writer dropped halfway, or a disk that fills up halfway, leaves the old file and no
    // temporary file.
    void fileWrittenInPieces()
    {
        testdisk::SmallDisk disk;
        QVERIFY2(disk.mounted(), qPrintable(disk.error()));
        const QString path = disk.filePath("export.plu");
        writeRaw(path, "old");
        const QByteArray piece(40 * 1024, 'x');
        {
            // The inner block destroys the writer without a commit, so the 40 KB written must not
            // show up under the final name.
            safesave::FileWriter out(path);
            QVERIFY(out.open());
            QVERIFY(out.write(piece));
        }
        QCOMPARE(readRaw(path), QByteArray("old"));
        {
            safesave::FileWriter out(path);
            QVERIFY(out.open());
            QVERIFY(out.write(piece) && out.write("end"));
            QVERIFY(out.commit());
        }
        QCOMPARE(readRaw(path), piece + "end");
        {
            safesave::FileWriter out(path);
            QVERIFY(out.open());
            bool written = true;
            // The loop ends at the first write that fails, leaving written false.
            for (int i = 0; i < 10 && written; ++i) // 400 KB on a disk of 256 KB
                written = out.write(piece);
            QVERIFY(!written);
            QString error;
            // A commit after a failed write must fail too, and still report the disk's error;
            // otherwise a shortened export would replace the good one.
            QVERIFY(!out.commit(&error));
            QVERIFY2(error.contains("No space"), qPrintable(error));
        }
        QCOMPARE(readRaw(path), piece + "end");
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList({ "export.plu" }));
    }

private:
    // The file is closed, and so flushed, when f goes out of scope, which lets the code under test
    // see all the bytes. Truncating matters for typed.ini, written anew for each data row.
    static void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so comparing it with expected bytes fails.
    static QByteArray readRaw(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// Needs no display, as only files are handled.
QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "tst_profileini.moc"
