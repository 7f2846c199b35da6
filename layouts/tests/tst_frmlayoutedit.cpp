/*
 * Drives the dialog that edits one key of a layout through its own widgets and checks what it
 * shows, asks and hands back. The fixture opens a database, the start-up slot fills it with a few
 * products and subgroups and writes a good and a bad picture, and each test then opens a fresh
 * dialog on the same key position. Message boxes are recorded and the file chooser is answered by
 * a hook, so nothing waits for a user. A small PNG writer supplies a picture that is tiny on disk
 * but huge once decoded.
 */
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "layouts/ui/Unit_frmlayoutedit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>

namespace {

// The subgroup rows inserted in initTestCase() carry this same number as a literal. The two have
// to stay equal, or the subgroup lookups find nothing.
constexpr qint64 LayoutFile = 20260301000001LL;

// A PNG of width × height black-and-white pixels that is only a few kilobytes on disk.
QByteArray hugePng(quint32 width, quint32 height)
{
    // Bitwise CRC-32 as PNG uses it. 0u - (c & 1u) is all ones when the low bit is set and 0
    // otherwise, so the polynomial is mixed in without a branch.
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : bytes) {
            c ^= static_cast<quint8>(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // Lays out a chunk as length, type, data and checksum. The length counts the data alone, while
    // the checksum covers type and data; a decoder rejects a chunk that mixes these up.
    const auto chunk = [&](const char *type, const QByteArray &data) {
        QByteArray body = QByteArray(type, 4) + data;
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        out += body;
        QByteArray sum(4, '\0');
        qToBigEndian(crc(body), sum.data());
        return out + sum;
    };
    // The 13 bytes are width, height, depth, colour type and three method bytes. Those last three
    // stay 0, which means deflate, standard filtering and no interlace.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // grey
    // Each row is one filter byte plus its pixels packed eight to a byte, rounded up. A width of
    // 12000 gives 1 + 1500 bytes, so 12000 rows make 18,012,000 zero bytes, which compress to very
    // little.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // qCompress() puts a four-byte length before the zlib stream; PNG wants the bare stream, so it
    // is cut off.
    const QByteArray zlib = qCompress(rows, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib)
            + chunk("IEND", {});
}

} // namespace

// The slots share the database and the two picture files, which the tests only read, so a test
// does not depend on what an earlier one did in its dialog.
class tst_FrmLayoutEdit : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    QString m_good;
    QString m_bad;

    // Opens the dialog on position 55 of group 1. The inputs are set before show() so that they
    // are in place when it appears; subgroup 0 stands for the group's own level, any other number
    // for a place inside that subgroup.
    std::unique_ptr<TFrmLayoutEdit> open(int type, const QString &value, const QString &name,
                                         int subgroup = 0)
    {
        auto d = std::make_unique<TFrmLayoutEdit>(*DM);
        d->PluFileNr = "20260301000010";
        d->EditLayoutFileNr = QString::number(LayoutFile);
        d->EditGroupNo = 1;
        d->EditSubgroupNo = subgroup;
        d->EditPosition = 55;
        d->EditKeyType = type;
        d->EditKeyValue = value;
        d->EditKeyName = name;
        d->show();
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmlayoutedit"));
        // Product 7 exists only in the first data file and 9 only in the second, and subgroups 5
        // and 6 belong to groups 1 and 2. The lookups tell a right match from a wrong one by this
        // split.
        testdb::exec(m_fx.db,
                     "insert into plulist (filenr, filedesc) values (20260301000010, 'a'),"
                     " (20260301000011, 'b')");
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values"
                     " (20260301000010, 7, 'Seven'), (20260301000011, 9, 'Nine')");
        testdb::exec(m_fx.db,
                     "insert into layout_subgroup_plu (filenr, position, groupno, subgroupno,"
                     " rectype, plunr, plunameorsubgroupname) values"
                     " (20260301000001, 3, 1, 5, 2, 0, 'Fruit'),"
                     " (20260301000001, 4, 2, 6, 2, 0, 'Other group')");
        m_good = m_fx.dir.filePath("good.png");
        QImage(40, 30, QImage::Format_RGB32).save(m_good);
        // The name ends like a picture but the content is text, so a check of the extension alone
        // would let it through.
        m_bad = m_fx.dir.filePath("bad.png");
        writeFile(m_bad, "this is not a picture");
    }

    // The hook set in pictures() refers to a local variable of that test, so it must not stay in
    // place for later use.
    void cleanupTestCase() { choose::setFileHook({}); }

    // What the dialog offers for each kind of key and level.
    void showing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subgroup");
        QTest::addColumn<bool>("plu");
        QTest::addColumn<bool>("subgroupOffered");
        QTest::newRow("product key") << 1 << 0 << true << true;
        QTest::newRow("subgroup key") << 2 << 0 << false << true;
        // The key is handed in as a subgroup key, yet the dialog has to come up as a product key,
        // since a subgroup is not offered inside another.
        QTest::newRow("inside a subgroup") << 2 << 3 << true << false;
    }
    void showing()
    {
        QFETCH(int, type);
        QFETCH(int, subgroup);
        QFETCH(bool, plu);
        QFETCH(bool, subgroupOffered);
        auto d = open(type, "12", "Name", subgroup);
        QCOMPARE(d->lblPosition->text(), QString("55"));
        QCOMPARE(d->rb01->isChecked(), plu);
        // isVisibleTo() asks whether the button itself is hidden within the dialog, whatever the
        // state of the window on screen.
        QCOMPARE(d->rb02->isVisibleTo(d.get()), subgroupOffered);
        QCOMPARE(d->lblValue->text(), QString(plu ? "PLU编号" : "子组编号"));
        QCOMPARE(d->lblDesc->text(), QString(plu ? "PLU名称" : "子组名称"));
        QCOMPARE(d->edtKeyValue->maxLength(), plu ? 8 : 3);
        QCOMPARE(d->edtKeyValue->text(), QString("12"));
        QCOMPARE(d->edtKeyDesc->text(), QString("Name"));
    }

    // Switching the kind clears number, caption and picture; clicking the kind already chosen
    // changes nothing.
    void typeSwitchClears()
    {
        auto d = open(1, "7", "Seven");
        QVERIFY(d->SetPicture(m_good));
        d->rb01->click();
        QCOMPARE(d->edtKeyValue->text(), QString("7"));
        d->rb02->click();
        QCOMPARE(d->edtKeyValue->text(), QString());
        QCOMPARE(d->edtKeyDesc->text(), QString());
        QCOMPARE(d->edtPicFileName->text(), QString());
        QVERIFY(d->Image1->pixmap().isNull());
        QCOMPARE(d->lblValue->text(), QString("子组编号"));
        // Key clicks obey the length limit, which setText() would not show as typing does: of 1234
        // only 123 gets in. Going back to products must lift the limit to 8 again.
        QTest::keyClicks(d->edtKeyValue, "1234");
        QCOMPARE(d->edtKeyValue->text(), QString("123"));
        d->rb01->click();
        QCOMPARE(d->edtKeyValue->text(), QString());
        QCOMPARE(d->edtKeyValue->maxLength(), 8);
    }

    // Typing a number looks its caption up: a PLU in the chosen data file (any file without
    // one), a subgroup key of the same group.
    void lookups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("pluFile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("PLU in the file") << 1 << "20260301000010"
                                         << "7"
                                         << "Seven";
        // A product that is not found empties the caption, so the starting text "kept" must be
        // gone. An unknown subgroup, in the last row, leaves the caption alone.
        QTest::newRow("PLU of another file") << 1 << "20260301000010"
                                             << "9" << QString();
        QTest::newRow("no file chosen") << 1 << QString() << "9"
                                        << "Nine";
        QTest::newRow("leading zeros") << 1 << QString() << "007"
                                       << "Seven";
        QTest::newRow("subgroup of the group") << 2 << QString() << "5"
                                               << "Fruit";
        QTest::newRow("subgroup of another group") << 2 << QString() << "6"
                                                   << "kept";
    }
    void lookups()
    {
        QFETCH(int, type);
        QFETCH(QString, pluFile);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        auto d = open(type, QString(), "kept");
        // Replaces the file number that open() set. It has to happen before the typing, because
        // the lookup runs as the digits arrive.
        d->PluFileNr = pluFile;
        QTest::keyClicks(d->edtKeyValue, typed);
        QCOMPARE(d->edtKeyDesc->text(), caption);
    }

    // The save: number range per kind, leading zeros dropped, at most 8 digits, a caption.
    void save_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("value");
        QTest::newRow("007") << 1 << "007"
                             << "Seven" << QString() << "7";
        // The ninth digit is lost while typing, not refused at the save, so no message is expected
        // and 12345678 is stored.
        QTest::newRow("no ninth digit") << 1 << "123456789"
                                        << "x" << QString() << "12345678";
        QTest::newRow("PLU 0") << 1 << "0"
                               << "x"
                               << "提示|商品编号输入有误,请重新输入!|64" << QString();
        QTest::newRow("subgroup 0") << 2 << "0"
                                    << "x"
                                    << "提示|子组号输入有误,请重新输入!|64" << QString();
        QTest::newRow("subgroup 999") << 2 << "999"
                                      << " Veg " << QString() << "999";
        QTest::newRow("empty caption") << 1 << "7"
                                       << "   "
                                       << "提示|名称不能为空!|64" << QString();
    }
    void save()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, value);
        MsgRecorder msgs;
        auto d = open(type, QString(), QString());
        QVERIFY(d->SetPicture(m_good));
        QTest::keyClicks(d->edtKeyValue, typed);
        // Set after the number, because typing 7 looks up "Seven" and would overwrite the blank
        // caption that one row needs.
        d->edtKeyDesc->setText(caption);
        // Taken after the typing, since a changed number clears the picture; what counts is that
        // the save itself leaves the box as it was.
        const QString picture = d->edtPicFileName->text();
        d->btnSave->click();
        QCOMPARE(msgs.texts, message.isEmpty() ? QStringList() : QStringList{ message });
        QCOMPARE(d->result() == QDialog::Accepted, message.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(d->EditKeyValue, value);
            QCOMPARE(d->EditKeyName, caption.trimmed());
            QCOMPARE(d->EditKeyType, type);
            QCOMPARE(d->EditAction, 0);
            QCOMPARE(d->edtPicFileName->text(), picture);
        }
    }

    // Empty, insert and delete ask first; No leaves the dialog open and unchanged.
    void questions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        // An accepted question closes the dialog with 1 for empty, 2 for insert and 3 for delete;
        // 0 is what a plain save leaves, and also what a refused question leaves.
        QTest::addColumn<int>("action"); // -1: still open
        QTest::newRow("empty, yes")
                << "btnEmpty" << 6 << "是否确认要清空当前选中位置的布局内容？" << 1;
        QTest::newRow("insert, yes")
                << "btnInsert" << 6
                << "是否确入要在此位置进入插入？\r\n如确认，后面的布局将依次向后移动！" << 2;
        QTest::newRow("delete, yes")
                << "btnDelete" << 6
                << "是否确认要删除当前选中位置的布局内容？\r\n如确认，后面的布局将依次向前移动！"
                << 3;
        QTest::newRow("delete, no")
                << "btnDelete" << 7
                << "是否确认要删除当前选中位置的布局内容？\r\n如确认，后面的布局将依次向前移动！"
                << -1;
    }
    void questions()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, action);
        MsgRecorder msgs;
        // The answer must be set before the click, as the question is asked and answered within
        // it.
        msgs.answer = answer;
        auto d = open(1, "7", "Seven");
        d->findChild<QPushButton *>(button)->click();
        QCOMPARE(msgs.texts, QStringList{ "提示|" + question + "|36" });
        QCOMPARE(d->isVisible(), action < 0);
        QCOMPARE(d->EditAction, action < 0 ? 0 : action);
        QCOMPARE(d->edtKeyValue->text(), QString("7"));
    }

    // Pictures: an unreadable file and a picture of 12 000 × 12 000 pixels neither stop nor
    // crash the dialog; a chosen file that is no picture is refused and the key keeps its
    // picture; a changed number clears the chosen picture.
    void pictures()
    {
        const QString huge = m_fx.dir.filePath("huge.png");
        writeFile(huge, hugePng(12000, 12000));
        // Guards the test picture itself: it has to be small on disk while standing for 144
        // million pixels, so that only the decoding can be slow.
        QVERIFY(QFileInfo(huge).size() < 200 * 1024);
        MsgRecorder msgs;
        auto d = open(1, "7", "Seven");
        QVERIFY(!d->SetPicture(m_bad));
        QVERIFY(d->Image1->pixmap().isNull());
        QElapsedTimer t;
        t.start();
        // The result is left unchecked because the picture may be shown or not. Required are a
        // return within five seconds and the path kept in the box.
        d->SetPicture(huge);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(d->edtPicFileName->text(), huge);

        QString chosen;
        // The path is captured by reference, so assigning chosen before a click decides the next
        // answer. A request with another title gets an empty path.
        choose::setFileHook([&](QWidget *, const choose::FileRequest &r) {
            return r.title == "选择图片" ? chosen : QString();
        });
        chosen = m_good;
        d->btnSelPic->click();
        QCOMPARE(d->edtPicFileName->text(), m_good);
        QVERIFY(!d->Image1->pixmap().isNull());
        // A refused choice must leave both the path and the shown picture of the earlier good one,
        // which is why that one is chosen first.
        chosen = m_bad;
        d->btnSelPic->click();
        QCOMPARE(msgs.texts, QStringList{ "提示|图片文件无法读取，请重新选择！|48" });
        QCOMPARE(d->edtPicFileName->text(), m_good);
        QVERIFY(!d->Image1->pixmap().isNull());

        QTest::keyClicks(d->edtKeyValue, "1");
        QCOMPARE(d->edtPicFileName->text(), QString());
        QVERIFY(d->Image1->pixmap().isNull());
    }
};

// Supplies main() with an application object, which widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_FrmLayoutEdit)
#include "tst_frmlayoutedit.moc"
