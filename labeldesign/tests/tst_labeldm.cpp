// The label editor's data module: the element catalogue, the start-up folders, the line heights,
// the number, hex and address routines, and the library folder operations that must never reach
// outside the library.
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "labeldesign/model/LabelDM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace labeldesign::model;

namespace {

// QVERIFY leaves a function with a plain return, so the helper has to be void, and a failed open
// ends the helper but not the calling test. The text is stored as GBK, the encoding in which the
// catalogue is read.
void writeGbk(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const std::string gbk = text::utf16ToGbk(text.toStdU16String());
    f.write(gbk.data(), static_cast<qint64>(gbk.size()));
}

// One byte is enough where the mere presence of a file counts, as with ElementsList.ini in
// deleteFolder() and renamePath().
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Takes the place of the message display while it lives: a message is recorded and answered with
// IDOK. Create it before the call whose messages are wanted. The sink holds a pointer to this
// object, so it must not be copied or moved.
struct MsgRecorder
{
    MsgRecorder()
    {
        m_old = msg::setSink([this](const QString &text, const QString &caption, int f) {
            texts << text;
            captions << caption;
            flags << f;
            return int(msg::IDOK);
        });
    }
    // Without this a later message would call into a recorder that no longer exists.
    ~MsgRecorder() { msg::setSink(m_old); }
    QStringList texts, captions;
    QList<int> flags;

private:
    msg::Sink m_old;
};

} // namespace

// The tests share no state: one that needs a TDM makes its own, and one that needs files works in
// a temporary folder that goes away with its QTemporaryDir.
class tst_LabelDM : public QObject
{
    Q_OBJECT
private slots:
    void catalogue();
    void catalogueNumbers_data();
    void catalogueNumbers();
    void startWithoutCatalogue();
    void lineHeights();
    void formatFixed_data();
    void formatFixed();
    void hexTexts();
    void ipv4_data();
    void ipv4();
    void namesStayInLibrary();
    void deleteFolder();
    void renamePath();
};

void tst_LabelDM::catalogue()
{
    QTemporaryDir dir;
    writeGbk(dir.filePath("ElementsList.ini"),
             "[ElementsList]\r\n"
             "Element012_EnName=Weight\r\n"
             "Element005_CnName= 品名 \r\n"
             "Element005_EnName=Name\r\n"
             "Element005_DataSourceStr=PLUName\r\n"
             "Element005_DispStr=苹果\r\n"
             "Element005_LockOneLine=1\r\n"
             "Element005_StaticStringFlag=1\r\n"
             "Element005_DefaultWidth=40\r\n"
             "Element007_DispStr=nameless\r\n"
             "Element1000_CnName=最后\r\n");
    MsgRecorder rec;
    TDM dm;
    QVERIFY(dm.DataModuleCreate(dir.path()));
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(dm.AppPath, QDir(dir.path()).absolutePath() + "/");
    QCOMPARE(dm.LabelPath, dm.AppPath + "Labels/");
    QVERIFY(QFileInfo(dm.LabelPath + "自定义标签").isDir());
    QVERIFY(QFileInfo(dm.LabelPath + "默认标签").isDir());

    // The five built-in elements come first, then the catalogue entries by number and not in file
    // order: 005, 012, 1000. Entry 007 has no name in either language and is left out, so 5 + 3 =
    // 8.
    QCOMPARE(dm.ElementCount(), 8);
    const auto builtIns = builtInElements();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(dm.Elements[std::size_t(i)], builtIns[std::size_t(i)]);
    QCOMPARE(dm.Elements[2].CnName, QString("圆"));
    QCOMPARE(dm.Elements[2].ShapeCode, 3);
    QCOMPARE(dm.Elements[3].ElementKind, 2);
    QCOMPARE(dm.Elements[0].DefaultWidth, 0);
    QCOMPARE(dm.Elements[0].LineSpacing, 0);

    const TSysElements &name = dm.Elements[5];
    QCOMPARE(name.CnName, QString("品名"));
    QCOMPARE(name.DataSourceStr, QString("PLUName"));
    QCOMPARE(name.DispStr, QString("苹果"));
    QCOMPARE(name.ElementKind, 4);
    QCOMPARE(name.ShapeCode, 0);
    QCOMPARE(name.LockOneLine, 1);
    QCOMPARE(name.StaticStringFlag, 1);
    QCOMPARE(name.LineSpacing, 1);
    QCOMPARE(name.WordBreakFlag, 0);
    // Widths are given in millimetres and kept in whole pixels: 40 mm are 151.18 px. Without a
    // width an entry gets 113, the pixels of 30 mm.
    QCOMPARE(name.DefaultWidth, 151);
    // Only the English name: an empty palette line.
    QVERIFY(dm.Elements[6].CnName.isEmpty());
    QCOMPARE(dm.Elements[6].EnName, QString("Weight"));
    QCOMPARE(dm.Elements[6].DefaultWidth, 113);
    QCOMPARE(dm.Elements[7].CnName, QString("最后"));
}

void tst_LabelDM::catalogueNumbers_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lockOneLine");
    QTest::addColumn<int>("staticFlag");

    // The width is held between 1 and 54 mm: 0.5 and -3 give 4, the rounded 3.78 px of 1 mm, and
    // 60 gives the 204 of 54 mm. Text that is no number falls back to 30 mm, but nan ends at the
    // lower bound.
    QTest::newRow("defaults") << "" << 113 << 0 << 0;
    QTest::newRow("30 mm") << "DefaultWidth=30" << 113 << 0 << 0;
    QTest::newRow("54 mm") << "DefaultWidth=54" << 204 << 0 << 0;
    QTest::newRow("half a mm") << "DefaultWidth=0.5" << 4 << 0 << 0;
    QTest::newRow("60 mm") << "DefaultWidth=60" << 204 << 0 << 0;
    QTest::newRow("negative") << "DefaultWidth=-3" << 4 << 0 << 0;
    QTest::newRow("not a number") << "DefaultWidth=abc" << 113 << 0 << 0;
    QTest::newRow("nan") << "DefaultWidth=nan" << 4 << 0 << 0;
    // The two flags treat other numbers differently: 5 turns LockOneLine on, while 2 leaves
    // StaticStringFlag off.
    QTest::newRow("lock 5") << "LockOneLine=5" << 113 << 1 << 0;
    QTest::newRow("lock text") << "LockOneLine=yes" << 113 << 0 << 0;
    QTest::newRow("static 2") << "StaticStringFlag=2" << 113 << 0 << 0;
    QTest::newRow("static 1") << "StaticStringFlag=1" << 113 << 0 << 1;
}

void tst_LabelDM::catalogueNumbers()
{
    QFETCH(QString, lines);
    QFETCH(int, width);
    QFETCH(int, lockOneLine);
    QFETCH(int, staticFlag);
    QTemporaryDir dir;
    // The name is needed in each row, because an entry without one is dropped and there would be
    // no sixth element.
    QString ini = "[ElementsList]\r\nElement001_CnName=x\r\n";
    if (!lines.isEmpty())
        ini += "Element001_" + lines + "\r\n";
    writeGbk(dir.filePath("ElementsList.ini"), ini);
    TDM dm;
    QVERIFY(dm.DataModuleCreate(dir.path()));
    QCOMPARE(dm.ElementCount(), 6);
    QCOMPARE(dm.Elements[5].DefaultWidth, width);
    QCOMPARE(dm.Elements[5].LockOneLine, lockOneLine);
    QCOMPARE(dm.Elements[5].StaticStringFlag, staticFlag);
}

void tst_LabelDM::startWithoutCatalogue()
{
    QTemporaryDir dir;
    MsgRecorder rec;
    TDM dm;
    QVERIFY(!dm.DataModuleCreate(dir.path()));
    QCOMPARE(rec.texts,
             QStringList{ "系统主配置文件[ElementsList.ini]不存在，系统将无法正常运行！" });
    QCOMPARE(rec.captions, QStringList{ "提示" });
    // value(0) gives 0 if no message was recorded, where plain indexing would read past the end.
    QCOMPARE(rec.flags.value(0), int(msg::MB_OK | msg::MB_ICONINFORMATION));
    // The folders exist by then.
    QVERIFY(QFileInfo(dir.filePath("Labels/自定义标签")).isDir());
    QVERIFY(QFileInfo(dir.filePath("Labels/默认标签")).isDir());
}

void tst_LabelDM::lineHeights()
{
    TDM dm;
    // In a new TDM the heights are zero until FillLineHeights() has run.
    QCOMPARE(dm.LineHeights[1], 0.0L);
    dm.FillLineHeights();
    // The heights do not simply grow with the index: entry 7 is lower than entry 6, and 8 and 9
    // are equal.
    const double expected[] = { 9.0709,  13.7197, 18.2929, 23.0551, 32.2772,
                                41.4992, 39.1937, 6.9165,  6.9165 };
    // The table is used from index 1, so entry n belongs to expected[n - 1]. It holds long
    // doubles, which are rounded to the four decimals listed.
    for (std::size_t n = 1; n <= 9; ++n)
        QCOMPARE(std::round(double(dm.LineHeights[n]) * 10000) / 10000, expected[n - 1]);
}

void tst_LabelDM::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // Halves go away from zero: 1.25 gives 1.3 and -2.5 gives -3, where rounding to even would
    // give 1.2 and -2. A carry may add a digit in front, as in 9.96 to 10.0, and a negative value
    // that rounds to zero loses its sign.
    QTest::newRow("one decimal") << 113.385826771654 << 1 << "113.4";
    QTest::newRow("exact half") << 1.25 << 1 << "1.3";
    QTest::newRow("half to whole") << 2.5 << 0 << "3";
    QTest::newRow("negative half") << -2.5 << 0 << "-3";
    QTest::newRow("carry") << 9.96 << 1 << "10.0";
    QTest::newRow("small half") << 0.05 << 1 << "0.1";
    QTest::newRow("below half") << 0.4 << 0 << "0";
    QTest::newRow("tiny") << 1e-30 << 2 << "0.00";
    QTest::newRow("negative to zero") << -0.04 << 1 << "0.0";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    QTest::newRow("padded") << 56.0 << 3 << "56.000";
    QTest::newRow("one mm") << 3.77952755905512 << 2 << "3.78";
}

void tst_LabelDM::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(FormatFixed(value, decimals), text);
    // The expected texts have no digit grouping, so a dot in them can only be the decimal point
    // and may be swapped for the comma.
    QCOMPARE(FormatFixed(value, decimals, QLatin1Char(',')), QString(text).replace('.', ','));
}

void tst_LabelDM::hexTexts()
{
    QCOMPARE(StrToHex("abc"), QString("616263"));
    QCOMPARE(StrToHex("   "), QString("20"));
    QCOMPARE(StrToHex(" \tPrice\r\n"), QString("5072696365"));
    // The text is put into GBK before it is coded, so this one character gives two bytes.
    QCOMPARE(StrToHex("价"), QString("BCDB"));
    // Starts as false so that the check after the call proves the function sets it.
    bool ok = false;
    QCOMPARE(HexToStr("20", &ok), QString(" "));
    QVERIFY(ok);
    QCOMPARE(HexToStr("616"), QString());
    QCOMPARE(HexToStr(""), QString());
    QCOMPARE(HexToStr("61006200"), QString("a"));
    QCOMPARE(HexToStr(" BCDB "), QString("价"));
    QCOMPARE(HexToStr("6G", &ok), QString());
    QVERIFY(!ok);
    // At most 1023 bytes are decoded.
    QCOMPARE(HexToStr(QString("41").repeated(1100)).size(), 1023);
}

void tst_LabelDM::ipv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("blanks around") << "  10.0.0.1 " << true;
    QTest::newRow("three parts") << "10.0.0" << false;
    QTest::newRow("five parts") << "10.0.0.1.2" << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << true;
    // Splits into four parts with an empty second one, so it is refused for the empty part and not
    // for the count.
    QTest::newRow("two dots") << "1..2.3" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LabelDM::ipv4()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidIPv4(text), valid);
}

void tst_LabelDM::namesStayInLibrary()
{
    TDM dm;
    // The path is set by hand and no such folder is made; the joined paths come back all the same.
    dm.LabelPath = "/shop/Labels/";
    QCOMPARE(dm.GroupPath("默认标签"), QString("/shop/Labels/默认标签"));
    QCOMPARE(dm.LabelFilePath("默认标签", "Price 1"),
             QString("/shop/Labels/默认标签/Price 1.Label"));
    // An empty result means refusal. A bad name is tried as group, as label and as the group of a
    // good label, since either part could lead out of the library.
    for (const QString &bad : QStringList{ "", ".", "..", "a/b", "..\\x", "a\tb", "/etc" }) {
        QVERIFY2(dm.GroupPath(bad).isEmpty(), qPrintable(bad));
        QVERIFY2(dm.LabelFilePath("g", bad).isEmpty(), qPrintable(bad));
        QVERIFY2(dm.LabelFilePath(bad, "n").isEmpty(), qPrintable(bad));
    }
}

void tst_LabelDM::deleteFolder()
{
    QTemporaryDir dir;
    // DataModuleCreate() fails without this file, whatever the folders look like.
    touch(dir.filePath("ElementsList.ini"));
    TDM dm;
    QVERIFY(dm.DataModuleCreate(dir.path()));
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    touch(outside + "/keep.txt");

    // A group with labels, a sub-folder, a hidden file and links to the outside.
    const QString group = dm.LabelPath + "自定义标签";
    touch(group + "/A.Label");
    touch(group + "/.hidden");
    QVERIFY(QDir().mkpath(group + "/sub/deeper"));
    touch(group + "/sub/deeper/B.Label");
    // A recursive delete that followed this link would empty the outside folder. The link itself
    // has to go instead.
    QVERIFY(QFile::link(outside, group + "/sub/link"));
    QVERIFY(QFile::link(outside + "/keep.txt", group + "/filelink"));
    // A folder can be removed only when it is empty, so the hidden file and this link without a
    // target must be found and removed too.
    QVERIFY(QFile::link(dir.filePath("nowhere"), group + "/broken"));
    QVERIFY(dm.DeleteFolder(group));
    QVERIFY(!QFileInfo::exists(group));
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));

    // A group that is a link to the outside: the link goes, the target stays.
    const QString linked = dm.LabelPath + "linked";
    QVERIFY(QFile::link(outside, linked));
    QVERIFY(!dm.RemovePath(linked + "/keep.txt")); // through the link: outside
    QVERIFY(!dm.DeleteFolder(linked + "/sub"));
    QVERIFY(dm.DeleteFolder(linked + "/")); // the trailing separator must not follow the link
    // isSymLink() looks at the entry itself, while exists() would follow it to its target.
    QVERIFY(!QFileInfo(linked).isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
    QVERIFY(QFile::link(outside, linked));
    QVERIFY(dm.RemovePath(linked));
    QVERIFY(!QFileInfo(linked).isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));

    // Paths outside the library, the library itself and missing folders.
    QVERIFY(!dm.DeleteFolder(outside));
    // The text begins with LabelPath but leads out of it, so comparing the beginnings without
    // resolving the two dots would let it pass.
    QVERIFY(!dm.DeleteFolder(dm.LabelPath + "../outside"));
    QVERIFY(!dm.DeleteFolder(dm.LabelPath));
    QVERIFY(!dm.RemovePath(dm.LabelPath + ".."));
    QVERIFY(!dm.DeleteFolder(dm.LabelPath + "missing"));
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
    QVERIFY(QFileInfo(dm.LabelPath + "默认标签").isDir());
}

void tst_LabelDM::renamePath()
{
    QTemporaryDir dir;
    touch(dir.filePath("ElementsList.ini"));
    TDM dm;
    QVERIFY(dm.DataModuleCreate(dir.path()));
    const QString a = dm.LabelPath + "自定义标签", b = dm.LabelPath + "Fruit";
    touch(a + "/A.Label");
    QVERIFY(dm.RenamePath(a, b));
    QVERIFY(QFileInfo::exists(b + "/A.Label"));
    QVERIFY(!QFileInfo::exists(a));

    // An existing target is never replaced.
    const QString other = dm.LabelPath + "默认标签";
    // On POSIX systems a plain rename() replaces an empty folder or an existing file without
    // asking, so both refusals need a check of their own.
    QVERIFY(!dm.RenamePath(b, other));
    QVERIFY(QFileInfo::exists(b + "/A.Label"));
    touch(b + "/B.Label");
    QVERIFY(!dm.RenamePath(b + "/A.Label", b + "/B.Label"));
    QVERIFY(dm.RenamePath(b + "/A.Label", b + "/C.Label"));

    // Nothing moves out of the library or in from outside.
    QVERIFY(!dm.RenamePath(b, dir.filePath("moved")));
    // Here the target is in the library and the source is not, so checking the target alone would
    // not be enough.
    QVERIFY(!dm.RenamePath(dir.filePath("ElementsList.ini"), b + "/x.Label"));
    QVERIFY(!dm.RenamePath(b, dm.LabelPath + "../moved"));
    QVERIFY(QFileInfo::exists(b + "/C.Label"));
    QVERIFY(!dm.RenamePath(dm.LabelPath + "missing", dm.LabelPath + "new"));
}

// Creates a QCoreApplication without any GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_LabelDM)
#include "tst_labeldm.moc"
