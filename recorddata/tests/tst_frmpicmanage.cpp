// Label pictures: the choice of a file (only monochrome bitmaps, and only ones whose sizes add
// up), numbering while adding, replacing, deleting and the send in its three modes to the
// simulated scale through the real chooser.
#include "RecordTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/SendStep.h"
#include "recorddata/ui/Unit_frmpicmanage.h"
#include "recorddata/ui/Unit_frmselpic.h"
#include "transfer/frame/Records.h"
#include "transfer/ui/TransferScreens.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// A 1-bit bitmap, bottom-up, palette black then white; rows given top first as bytes of the
// dots (1 bit a dot, MSB first), padded to 4 bytes.
QByteArray monoBmp(int width, const QList<QByteArray> &rowsTopFirst, int bitCount = 1)
{
    const int height = int(rowsTopFirst.size());
    // A row takes whole groups of 4 bytes: 9 dots give (9 + 31) / 32 * 4 = 4, and so do 16 dots,
    // while 33 would give 8.
    const int stride = (width + 31) / 32 * 4;
    QByteArray bits;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row = rowsTopFirst[y];
        // Pads a short row, but also cuts a long one: the 27 bytes of the 24-bit case end as 4, so
        // that file stands out by its bit count field, not by its layout.
        row.resize(stride, '\0');
        bits += row;
    }
    // 62 bytes are the 14-byte file header, the 40-byte info header and two palette entries of 4
    // bytes. What is not written below stays 0, which is also what makes index 0 black.
    QByteArray f(62, '\0');
    f[0] = 'B';
    f[1] = 'M';
    qToLittleEndian<quint32>(quint32(62 + bits.size()), f.data() + 2);
    qToLittleEndian<quint32>(62, f.data() + 10);
    qToLittleEndian<quint32>(40, f.data() + 14);
    qToLittleEndian<qint32>(width, f.data() + 18);
    qToLittleEndian<qint32>(height, f.data() + 22);
    qToLittleEndian<quint16>(1, f.data() + 26);
    qToLittleEndian<quint16>(quint16(bitCount), f.data() + 28);
    f[58] = f[59] = f[60] = char(0xFF); // index 1 white
    return f + bits;
}

// The 9 x 3 picture of the tests: a frame of dots (index 1) with a gap (index 0) inside.
QByteArray nineByThree()
{
    return monoBmp(
            9, { QByteArray("\xFF\x80", 2), QByteArray("\x80\x80", 2), QByteArray("\xFF\x80", 2) });
}

} // namespace

// initTestCase sets up the database, the scale and the two choosers once. Qt Test calls init
// before each test function and each data row, so a test starts with an empty picture table and
// adds what it needs itself.
class tst_FrmPicManage : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    // Runs on the fixture's database, so it has to stay declared after it: members are destroyed
    // in reverse order and the scale then goes first.
    SimScales m_sim;
    QString m_chosen;
    QStringList m_filters;

    // Number and byte length, such as "3:74 7:74", so a replaced picture shows by its size. An
    // empty table aggregates to null and gives an empty string.
    QString pictures()
    {
        return scalar(m_fx.db,
                      "select string_agg(picnr || ':' || length(pic), ' ' order by "
                      "picnr) from picturelist")
                .toString();
    }

    // Writes past the dialog and its checks, so an open frame has to read its list again to show
    // the row.
    void addPicture(int nr, const QByteArray &bmp)
    {
        QSqlQuery q(m_fx.db);
        q.prepare("insert into picturelist (picnr, pic) values (?, ?)");
        q.addBindValue(nr);
        q.addBindValue(bmp);
        QVERIFY(q.exec());
    }

    // Returns the messages of this one choice, empty if there were none. In addSeries the outer
    // recorder must receive again once this one is gone, since later checks read its last text.
    QString choose(TFrmSelPic &d, const QByteArray &content)
    {
        m_chosen = m_fx.dir.filePath("chosen.bmp");
        writeFile(m_chosen, content);
        MsgRecorder rec;
        d.btnSelPic->click();
        return rec.texts.join(';');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmpicmanage"));
        QVERIFY(m_sim.start(m_fx.db));
        installScaleChooser();
        // The hook reads m_chosen when the dialog asks, so choose() has to set the path before it
        // clicks.
        choose::setFileHook([this](QWidget *, const choose::FileRequest &r) {
            m_filters << r.filter;
            return m_chosen;
        });
    }

    void init()
    {
        testdb::exec(m_fx.db, "delete from picturelist");
        m_sim.scale.clearTables();
        m_filters.clear();
    }

    void chooseFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QString notMono =
                "提示|程序仅支持单色位图，不支持当前选择的文件，请重新选择其它图片!|64";
        const QString loadFailed = "提示|图片加载异常，请尝试选择其它图片!|64";
        QTest::newRow("9 x 3 monochrome") << nineByThree() << "";
        QTest::newRow("24-bit") << monoBmp(9, { QByteArray(27, 'x') }, 24) << notMono;
        QTest::newRow("not a bitmap") << QByteArray(100, 'x') << notMono;
        // The file ends right after the two headers: the bit count still says 1, but the palette
        // is missing.
        QTest::newRow("54 bytes") << nineByThree().left(54) << notMono;
        QByteArray badOffset = nineByThree();
        qToLittleEndian<quint32>(5000, badOffset.data() + 10);
        QTest::newRow("bad offset") << badOffset << loadFailed;
        QByteArray huge = nineByThree();
        // 10000 dots need 1252 bytes a row, so the header announces 12,520,000 bytes of dots where
        // 12 follow.
        qToLittleEndian<qint32>(10000, huge.data() + 18);
        qToLittleEndian<qint32>(10000, huge.data() + 22);
        QTest::newRow("10000 x 10000 header") << huge << loadFailed;
        QTest::newRow("cut short") << nineByThree().left(66) << loadFailed;
    }
    void chooseFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TFrmSelPic d(*DM);
        // A picture is shown beforehand so that the three endings differ: replaced by the new
        // file, kept, or emptied.
        d.SetPicture(nineByThree());
        QCOMPARE(choose(d, content), message);
        QCOMPARE(m_filters, QStringList("所有位图 (*.bmp)|*.bmp"));
        // The data rows share this path. The accepted file leaves its copy here, and the refused
        // ones after it need it gone again.
        const QString work = DM->AppPath + "~tmp~.bmp";
        if (message.isEmpty()) {
            QCOMPARE(d.Picture(), content);
            QCOMPARE(readFile(work), content); // the copy, unchanged
        } else if (message.contains("单色位图")) {
            QVERIFY(!QFile::exists(work));
            QCOMPARE(d.Picture(), nineByThree()); // the preview keeps what it showed
        } else {
            QVERIFY(d.Picture().isEmpty());
        }
    }

    // Saving 7 leaves the dialog open with 8 and an empty preview; 99999 leaves both; a taken
    // number, a bad number or no picture is refused.
    void addSeries()
    {
        addPicture(3, nineByThree());
        MsgRecorder rec;
        TFrmPicManage frame(*DM);
        frame.RefreshList();
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmSelPic *>(dialog);
            QCOMPARE(d->windowTitle(), QString("添加图片"));
            d->edtNr->setText("7");
            d->btnSave->click();
            QCOMPARE(rec.texts.last(), QString("提示|图片不存在，请先选择图片!|64"));
            choose(*d, nineByThree());
            d->btnSave->click();
            QCOMPARE(d->edtNr->text(), QString("8"));
            QVERIFY(d->Picture().isEmpty());
            QCOMPARE(frame.Pictures().size(), 2); // the frame read again
            choose(*d, nineByThree());
            // A good picture is loaded by now, so the number alone can be the reason for the
            // refusal.
            for (const char *bad : { "0", "" }) {
                d->edtNr->setText(bad);
                d->btnSave->click();
                QCOMPARE(rec.texts.last(), QString("提示|图片号输入有误，请重新输入!|64"));
            }
            d->edtNr->setText("3");
            d->btnSave->click();
            QCOMPARE(rec.texts.last(), QString("提示|相同编号的图片已经存在，请重新输入!|64"));
            d->edtNr->setText("99999");
            d->btnSave->click();
            QCOMPARE(d->edtNr->text(), QString("99999"));
            QVERIFY(!d->Picture().isEmpty());
        });
        frame.btnAppend->click();
        const int size = int(nineByThree().size());
        QCOMPARE(pictures(), QString("3:%1 7:%1 99999:%1").arg(size));
        QCOMPARE(frame.grid->rowCount(), 1);
        QVERIFY(frame.grid->item(0, 2));
    }

    void modifyAndDelete()
    {
        addPicture(1, nineByThree());
        addPicture(2, nineByThree());
        // 16 x 1 dots make 62 + 4 = 66 bytes against the 74 of the other picture, which lets
        // pictures() tell them apart.
        const QByteArray wide = monoBmp(16, { QByteArray("\xF0\x0F", 2) });
        MsgRecorder rec;
        TFrmPicManage frame(*DM);
        frame.RefreshList();
        frame.SelectPicture(1);
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmSelPic *>(dialog);
            QCOMPARE(d->windowTitle(), QString("修改图片"));
            QVERIFY(!d->edtNr->isEnabled());
            QCOMPARE(d->edtNr->text(), QString("2"));
            QCOMPARE(d->Picture(), nineByThree());
            choose(*d, wide);
            d->btnSave->click();
        });
        frame.btnModify->click();
        QCOMPARE(pictures(), QString("1:%1 2:%2").arg(nineByThree().size()).arg(wide.size()));
        frame.SelectPicture(0);
        // Both clicks start from picture 1. That 2 is still stored at the end shows that no more
        // than one deletion took place.
        rec.answer = msg::IDNO;
        frame.btnDelete->click();
        rec.answer = msg::IDYES;
        frame.btnDelete->click();
        QCOMPARE(rec.texts.last(), QString("提示|确认要删除当前记录吗？|36"));
        QCOMPARE(pictures(), QString("2:%1").arg(wide.size()));
    }

    // The 9 x 3 picture arrives as one chunk: width, height, then two bytes a row, inverted,
    // the bits past the width 0. "仅清空" on an empty list clears; "仅下发" sends nothing.
    void sendToScale()
    {
        TFrmPicManage frame(*DM);
        frame.RefreshList();
        QList<int> codes;
        sendstep::setObserver(
                [&codes](const QString &, int code, const QString &, int) { codes << code; });
        frame.N2->trigger();
        QVERIFY(codes.isEmpty());
        // A picture on the scale that the database does not know; without it, an empty table after
        // clearing would prove nothing.
        std::vector<uint8_t> stale(PictureChunkRecord::Size);
        PictureChunkRecord{ 50, 0, {} }.encode(stale);
        m_sim.scale.putRecord(1817, stale);
        answerChooser({ 1 });
        frame.N1->trigger();
        QCOMPARE(codes, QList<int>{ 1817 });
        QVERIFY(m_sim.scale.records(1817).empty());

        addPicture(4, nineByThree());
        frame.RefreshList();
        answerChooser({ 1 });
        frame.N3->trigger();
        // The observer refers to the local list of codes and must be gone before that list is.
        sendstep::setObserver({});
        const auto records = m_sim.scale.records(1817);
        QCOMPARE(records.size(), std::size_t(1));
        const PictureChunkRecord chunk = *PictureChunkRecord::decode(records[0]);
        QCOMPARE(chunk.picNr, 4);
        QCOMPARE(chunk.chunkIndex, 0);
        // Width 9 and height 3 come as little-endian pairs. The outer rows FF 80 invert to 00 7F,
        // and of the second byte just the top bit belongs to the nine dots, which leaves 00 00.
        // The middle row 80 80 inverts to 7F 7F and becomes 7F 00 in the same way.
        const std::array<uint8_t, 10> expected{ 9, 0, 3, 0, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00 };
        QVERIFY(std::equal(expected.begin(), expected.end(), chunk.bytes.begin()));
        QVERIFY(std::all_of(chunk.bytes.begin() + 10, chunk.bytes.end(),
                            [](uint8_t b) { return b == 0; }));
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }
};

QTEST_MAIN(tst_FrmPicManage)
#include "tst_frmpicmanage.moc"
