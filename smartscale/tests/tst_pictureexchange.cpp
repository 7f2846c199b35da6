// The picture files exchanged with smart scales, without a database or a server: the summary
// and log wording of a send to several scales, the photo names of selected PLUs with their
// index, the photo files of a PLU, and the reading of the picture library's index.
#include "layouts/data/LayoutFiles.h"
#include "smartscale/data/PhotoStore.h"
#include "smartscale/data/PictureExchange.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The QVERIFY here ends only this helper when the file cannot be opened: the failure is recorded,
// but the calling test runs on. Truncate makes a second touch of the same name replace its bytes
// instead of leaving a longer old tail.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing target shows up as a failed
// comparison against the expected bytes. Comparing with an empty array would not tell a missing
// file from an empty one.
QByteArray content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Subfolders and hidden files are not listed, so a comparison with this list says nothing about
// them. The sort is case-sensitive and fixes the order on every platform: "123.PNG" comes before
// "77.PNG" because "1" sorts before "7".
QStringList files(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class tst_PictureExchange : public QObject
{
    Q_OBJECT

private slots:
    // Scale 1 served, scale 2 not reachable, or stopped halfway: the summary and log lines of
    // each wording.
    void sendSummaries_data()
    {
        QTest::addColumn<QString>("style");
        // One result per scale, in address order: the value the send callback returns for it.
        // Measured against a total of 4 files, 4 is a success, 2 gives "[2/4]" and -1 gives
        // "[Err:-1]". The length of the list also decides how many scales the row sends to.
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("log");
        const QString a1 = QStringLiteral("127.0.0.2");
        const QString a2 = QStringLiteral("127.0.0.3");
        // Each summary names a scale twice here, and the two-argument arg() fills both places of
        // %1 and of %2. The first line of each log pair comes before the sending, the second after
        // it.
        QTest::newRow("advertisement")
                << "ad" << QList<int>{ 4, -1 }
                << QStringLiteral("秤[%1]\n广告图片下发至：%1 成功!\n秤[%2]\n"
                                  "广告图片下发至：%2 失败[Err:-1]")
                           .arg(a1, a2)
                << QStringList{ QStringLiteral("下发 3 张广告图片至：") + a1,
                                QStringLiteral("广告图片下发至：%1 成功!").arg(a1),
                                QStringLiteral("下发 3 张广告图片至：") + a2,
                                QStringLiteral("广告图片下发至：%1 失败[Err:-1]").arg(a2) };
        // For a partial send the two wordings part: the summary names the scale, while the log
        // line has only the counts.
        QTest::newRow("advertisement partial")
                << "ad" << QList<int>{ 2 }
                << QStringLiteral("秤[%1]\n广告图片下发至：%1 失败[2/4]").arg(a1)
                << QStringList{ QStringLiteral("下发 3 张广告图片至：") + a1,
                                QStringLiteral("广告图片下发失败[2/4]") };
        QTest::newRow("photos")
                << "photo" << QList<int>{ 4, -1 }
                << QStringLiteral("图片下发至：%1 成功!\n图片下发至：%2 失败[Err:-1]").arg(a1, a2)
                << QStringList{ QStringLiteral("下发 3 张图片至：") + a1,
                                QStringLiteral("图片下发至：%1 成功!").arg(a1),
                                QStringLiteral("下发 3 张图片至：") + a2,
                                QStringLiteral("图片下发至：%1 失败[Err:-1]").arg(a2) };
        // The summary equals that of the photos row, but the failure's log line starts with a line
        // feed. That leading "\n" is part of the expected text and must not be tidied away.
        QTest::newRow("exchange pictures")
                << "xpic" << QList<int>{ 4, -1 }
                << QStringLiteral("图片下发至：%1 成功!\n图片下发至：%2 失败[Err:-1]").arg(a1, a2)
                << QStringList{ QStringLiteral("下发 3 张图片至：") + a1,
                                QStringLiteral("图片下发至：%1 成功!").arg(a1),
                                QStringLiteral("下发 3 张图片至：") + a2,
                                QStringLiteral("\n图片下发至：%1 失败[Err:-1]").arg(a2) };
        // The second scale takes 1 of 4 files, so this row covers a partial send as the last of
        // two scales. The summary has the address and the log line does not, as with the
        // advertisements.
        QTest::newRow("exchange models")
                << "xnpy" << QList<int>{ 4, 1 }
                << QStringLiteral("AI数据文件下发至：%1 成功!\nAI数据文件下发至：%2 失败[1/4]")
                           .arg(a1, a2)
                << QStringList{ QStringLiteral("下发 4 个AI数据文件至：") + a1,
                                QStringLiteral("AI数据文件下发至：%1 成功!").arg(a1),
                                QStringLiteral("下发 4 个AI数据文件至：") + a2,
                                QStringLiteral("AI数据文件下发失败[1/4]") };
    }
    void sendSummaries()
    {
        QFETCH(QString, style);
        QFETCH(QList<int>, results);
        QFETCH(QString, summary);
        QFETCH(QStringList, log);
        // Any style other than "ad", "photo" and "xpic" ends up with the model texts, so a
        // misspelt style in a new row would be tested against the wrong wording.
        const smartscale::data::SendTexts texts = style == "ad"
                ? smartscale::data::AdvertisementTexts()
                : style == "photo" ? smartscale::data::PhotoTexts()
                : style == "xpic"  ? smartscale::data::ExchangePictureTexts()
                                   : smartscale::data::ExchangeModelTexts();
        // The announced number is passed apart from the total of 4: picture styles announce 3 and
        // still count success as 4 of 4. Only for the models are the two equal.
        const int announced = style == "xnpy" ? 4 : 3;
        QStringList addresses{ "127.0.0.2", "127.0.0.3" };
        addresses = addresses.mid(0, results.size());
        QStringList lines;
        QString out;
        int call = 0;
        // The callback takes the next result at each call, so it relies on one call per address in
        // order; a retry would read past the list. AllTried is expected even in rows with a
        // failure, since a scale that returns -1 does not end the loop. The empty stop function
        // means that nobody can stop the run.
        QVERIFY(smartscale::data::SendToScales(
                        addresses, 4, announced, [&](const QString &) { return results[call++]; },
                        {}, [&](const QString &l) { lines << l; }, texts, &out)
                == smartscale::data::SendEnd::AllTried);
        QCOMPARE(out, summary);
        QCOMPARE(lines, log);
    }

    // A stop before the second scale: that scale is not tried and the loop says so.
    void sendStopsBetweenScales()
    {
        int calls = 0;
        bool stop = false;
        QString out;
        // The flag is raised while "a" is being served, so the first check that can see it is the
        // one before "b". The result of "a" still counts: 1 of 2 files is reported as a failure in
        // the summary, although the run was stopped. An empty log function is accepted as well.
        const smartscale::data::SendEnd end = smartscale::data::SendToScales(
                { "a", "b" }, 2, 1,
                [&](const QString &) {
                    ++calls;
                    stop = true;
                    return 1;
                },
                [&] { return stop; }, {}, smartscale::data::PhotoTexts(), &out);
        QVERIFY(end == smartscale::data::SendEnd::Stopped);
        QCOMPARE(calls, 1);
        QCOMPARE(out, QStringLiteral("图片下发至：a 失败[1/2]"));
    }

    // Rows 5, 7 and 9 selected (the photos named in any letter case): the last row first, .jpg
    // before .png, and the files take the names that are sent.
    void selectedPhotosAndTheirIndex()
    {
        QTemporaryDir dir;
        touch(dir.filePath("5.jpg"));
        touch(dir.filePath("7.JPG"));
        touch(dir.filePath("7.png"));
        touch(dir.filePath("9.jpg"));
        touch(dir.filePath("8.bmp"));
        // PLU 8 has only a .bmp and PLU 6 has no file, so both drop out without leaving a gap. The
        // result follows the order of the numbers passed in, and 7 gives two names, which is how
        // five numbers become four photos.
        const QStringList names = smartscale::data::PhotoNames(dir.path() + '/', { 9, 8, 7, 6, 5 });
        QCOMPARE(names, (QStringList{ "9.jpg", "7.jpg", "7.png", "5.jpg" }));
        // The file was created as 7.JPG. Where file names are case-sensitive this passes only if
        // PhotoNames renamed it on disk, so that the name in the list can be opened.
        QVERIFY(QFile::exists(dir.filePath("7.jpg")));
        QVERIFY(layouts::data::WritePicList(dir.path(), names));
        // Every name ends in CR LF, the last one too, and the order of the list is kept as given.
        QCOMPARE(content(dir.filePath("pic.lst")),
                 QByteArray("9.jpg\r\n7.jpg\r\n7.png\r\n5.jpg\r\n"));
    }

    // The photo files of PLU 123 before and after setting, clearing or thinning them out.
    void photoFiles_data()
    {
        QTest::addColumn<QStringList>("before");
        // "set:" is followed by the name of the source file in the same folder, "twins" thins out
        // PLUs 123 and 124, and anything else clears PLU 123.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("after");
        // The copy keeps the suffix as the source spells it, so 77.PNG becomes 123.PNG. The old
        // 123.jpg goes even though its type differs, and the source stays.
        QTest::newRow("77.PNG chosen") << QStringList{ "123.jpg", "77.PNG" } << "set:77.PNG"
                                       << QStringList{ "123.PNG", "77.PNG" };
        // Source and target are the same file here. It has to survive while the other photo of the
        // PLU goes, so removing all old photos before copying would lose the picture.
        QTest::newRow("shown photo confirmed")
                << QStringList{ "123.JPG", "123.png" } << "set:123.JPG" << QStringList{ "123.JPG" };
        // 123.png goes because a JPG of the same number exists, whatever its letter case; 124.png
        // has no such partner and stays.
        QTest::newRow("png twin of any case") << QStringList{ "123.JPG", "123.png", "124.png" }
                                              << "twins" << QStringList{ "123.JPG", "124.png" };
        // 1234.jpg begins with the same digits, so this row catches a match by prefix instead of
        // by the whole number.
        QTest::newRow("cleared") << QStringList{ "123.jpg", "123.PNG", "1234.jpg" } << "clear"
                                 << QStringList{ "1234.jpg" };
    }
    void photoFiles()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, action);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        // Each file holds its own name as content, so that the bytes of the target tell later
        // which file they came from.
        for (const QString &name : before)
            touch(dir.filePath(name), name.toUtf8());
        const QString d = dir.path() + '/';
        if (action.startsWith("set:")) {
            const QString source = dir.filePath(action.mid(4));
            QVERIFY(smartscale::data::SetPhoto(d, 123, source));
            const QString target = "123." + QFileInfo(source).suffix();
            QCOMPARE(content(dir.filePath(target)), action.mid(4).toUtf8());
        } else if (action == "twins") {
            smartscale::data::RemovePngTwins(d, { 123, 124 });
        } else {
            smartscale::data::RemovePhotos(d, 123);
        }
        QCOMPARE(files(dir.path()), after);
    }

    // A copy replaces the target, a failed one keeps it and leaves nothing beside it; the same
    // with the copy synced at once and with the copy of a run that syncs its folder at the end.
    void copyPicture_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::newRow("synced") << true;
        QTest::newRow("synced later") << false;
    }
    void copyPicture()
    {
        QFETCH(bool, synced);
        QTemporaryDir dir;
        touch(dir.filePath("new.jpg"), "new");
        touch(dir.filePath("1.jpg"), "old");
        // The target exists with other bytes, so success here means overwriting. The steps that
        // follow build on the result: "new" has to stay through the failed copies.
        QVERIFY(smartscale::data::CopyPicture(dir.filePath("new.jpg"), dir.filePath("1.jpg"),
                                              synced));
        QCOMPARE(content(dir.filePath("1.jpg")), QByteArray("new"));
        QVERIFY(!smartscale::data::CopyPicture(dir.filePath("gone.jpg"), dir.filePath("1.jpg"),
                                               synced));
        QCOMPARE(content(dir.filePath("1.jpg")), QByteArray("new"));
        // A missing target folder makes the copy fail; it is not created on the way.
        QVERIFY(!smartscale::data::CopyPicture(dir.filePath("new.jpg"),
                                               dir.filePath("no/such/1.jpg"), synced));
        // Copying a file onto itself counts as success, and the listing below shows that the file
        // is still there.
        QVERIFY(smartscale::data::CopyPicture(dir.filePath("1.jpg"), dir.filePath("1.jpg"),
                                              synced));
        QCOMPARE(files(dir.path()), QStringList({ "1.jpg", "new.jpg" }));
        QVERIFY(smartscale::data::SyncFolder(dir.path()));
        QVERIFY(!smartscale::data::SyncFolder(dir.filePath("no such folder")));
    }

    void indexPieces()
    {
        QByteArray longLine(5000, 'a');
        // The text yields "head", the bare line end, 4095 letters, the remaining 905 with their
        // line feed, and "last": five pieces. Pieces keep their line ends, hence the + 1 below,
        // and a last line without a line feed still counts.
        const QList<QByteArray> pieces =
                smartscale::data::IndexPieces("\xEF\xBB\xBFhead\r\n\r\n" + longLine + "\nlast");
        QCOMPARE(pieces.size(), 5);
        QCOMPARE(pieces[2].size(), 4095);
        QCOMPARE(pieces[3].size(), 5000 - 4095 + 1);
        QCOMPARE(smartscale::data::IndexLine(pieces[1]), QString());
        QCOMPARE(smartscale::data::IndexLine(" \t x,y \r\n"), QStringLiteral("x,y"));
    }

    void indexEntries_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("exclusions");
        QTest::addColumn<QString>("keyword2");
        QTest::addColumn<QString>("picture");
        // The fourth field holds the keyword, a slash and the exclusions parted by "|"; the fifth
        // is the second keyword and the sixth the picture. Brackets stay part of an exclusion
        // here, unlike in HeaderWords.
        QTest::newRow("exclusions") << "1,水果,苹果,apple/juice|(dried),,fruit/a.jpg"
                                    << "apple" << QStringList{ "juice", "(dried)" } << ""
                                    << "fruit/a.jpg";
        // The empty item between the two bars ends the list, so "y" is lost although it is not
        // empty. Fields after the picture are ignored.
        QTest::newRow("list ends at an empty item") << "1,a,b,k/x||y/ignored,k2,p.PNG,more"
                                                    << "k" << QStringList{ "x" } << "k2"
                                                    << "p.PNG";
        // A short line gives an entry with empty parts, not an error, so a caller has to look at
        // the picture field itself.
        QTest::newRow("missing fields") << "1,a"
                                        << "" << QStringList{} << ""
                                        << "";
        QTest::newRow("empty keyword") << "1,a,b,/(x),,p.jpg"
                                       << "" << QStringList{ "(x)" } << ""
                                       << "p.jpg";
    }
    void indexEntries()
    {
        QFETCH(QString, line);
        const smartscale::data::IndexEntry e = smartscale::data::ParseIndexEntry(line);
        QTEST(e.keyword, "keyword");
        QTEST(e.exclusions, "exclusions");
        QTEST(e.keyword2, "keyword2");
        QTEST(e.picture, "picture");
    }

    void headerWords()
    {
        // Only bracketed items after the slash in the fourth field count, and they lose their
        // brackets: "film" is dropped. Without a slash the same field gives nothing, and a second
        // slash ends the list, which leaves "(c)" out.
        QCOMPARE(smartscale::data::HeaderWords(",,,/(bag)|film"), QStringList{ "bag" });
        QCOMPARE(smartscale::data::HeaderWords("no,slash,here,(bag)"), QStringList{});
        QCOMPARE(smartscale::data::HeaderWords("1,2,3,x/(a)|(b)/(c)"), (QStringList{ "a", "b" }));
    }

    // Library paths: "\" read as "/", letter case ignored; absolute paths and ways out refused.
    void libraryFiles_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("found"); // relative to the library, empty: refused
        QTest::newRow("plain") << "fruit/Apple.jpg"
                               << "fruit/Apple.jpg";
        // The result has the spelling found on disk, not the one asked for.
        QTest::newRow("backslash, other case") << "FRUIT\\apple.JPG"
                                               << "fruit/Apple.jpg";
        QTest::newRow("leaving") << "../../etc/passwd"
                                 << "";
        QTest::newRow("leaving inside") << "fruit/../../secret.jpg"
                                        << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("drive") << "C:\\x.jpg"
                               << "";
        QTest::newRow("folder") << "fruit"
                                << "";
        QTest::newRow("missing") << "fruit/pear.jpg"
                                 << "";
    }
    void libraryFiles()
    {
        QFETCH(QString, relative);
        QFETCH(QString, found);
        QTemporaryDir root;
        QDir(root.path()).mkpath("lib/fruit");
        touch(root.filePath("lib/fruit/Apple.jpg"));
        // This file lies beside the library, exactly where "fruit/../../secret.jpg" leads. It
        // exists, so the empty result of that row comes from the refusal and not from a missing
        // file.
        touch(root.filePath("secret.jpg"));
        const QString lib = root.filePath("lib");
        const QString result = smartscale::data::LibraryFile(lib, relative);
        QCOMPARE(result, found.isEmpty() ? QString() : lib + '/' + found);
    }
};

QTEST_GUILESS_MAIN(tst_PictureExchange)
#include "tst_pictureexchange.moc"
