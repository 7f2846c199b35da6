#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "layouts/ui/Unit_frmlayoutgroupmanage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

namespace {

constexpr qint64 FileNr = 20260101000001LL;

// The groups as the grid shows them: "place|number|name|use" per row.
QStringList gridRows(const TFrmLayoutGroupManage &d)
{
    QStringList out;
    for (int r = 0; r < d.RS_Group->rowCount(); ++r) {
        QStringList f;
        for (int c = 0; c < d.RS_Group->columnCount(); ++c)
            if (!d.DBGridEh1->isColumnHidden(c))
                f << d.RS_Group->index(r, c).data().toString();
        out << f.join(u'|');
    }
    return out;
}

QStringList storedGroups(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select position, groupno, groupname, useflag from layout_group"
                          " where filenr = %1 order by position, id")
                   .arg(FileNr));
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toString())
                        .arg(q.value(3).toInt());
    return out;
}

void savePicture(const QString &path, const QColor &color, const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, format));
}

// The colour in the middle of the shown picture; invalid when the box is empty.
QColor shownColor(const QLabel *box)
{
    const QPixmap p = box->pixmap();
    if (p.isNull())
        return {};
    return p.toImage().pixelColor(p.width() / 2, p.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return a.isValid() && qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
            && qAbs(a.blue() - b.blue()) < 40;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return out + crc;
}

// A valid black PNG of side × side pixels, one bit a pixel, built without holding the picture.
QByteArray hugePng(int side)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(side), header.data());
    qToBigEndian(quint32(side), header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // grey
    const QByteArray raw(qsizetype(side) * (1 + (side + 7) / 8), '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
            + pngChunk("IEND", {});
}

} // namespace

class tst_FrmLayoutGroupManage : public QObject
{
    Q_OBJECT

    DmFixture m_fx;
    QString m_chosen; // what the picture dialog answers
    QList<choose::FileRequest> m_requests;

    QString picFolder() const { return m_fx.dir.filePath("20260101000001/PLUPics"); }

    void addGroup(int place, int no, const QString &name, int use)
    {
        QSqlQuery q(m_fx.db);
        q.prepare("insert into layout_group (filenr, position, groupno, groupname, useflag)"
                  " values (?, ?, ?, ?, ?)");
        for (const QVariant &v :
             { QVariant(FileNr), QVariant(place), QVariant(no), QVariant(name), QVariant(use) })
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // The dialog shown on the file, as the editor opens it.
    std::unique_ptr<TFrmLayoutGroupManage> open()
    {
        auto d = std::make_unique<TFrmLayoutGroupManage>(*DM);
        d->FileNr = QString::number(FileNr);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            return nullptr;
        d->activateWindow();
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_frmlayoutgroupmanage"));
        choose::setFileHook([this](QWidget *, const choose::FileRequest &r) {
            m_requests << r;
            return m_chosen;
        });
    }

    void cleanupTestCase() { choose::setFileHook({}); }

    void init()
    {
        testdb::exec(m_fx.db, "delete from layout_group");
        QDir(m_fx.dir.filePath("20260101000001")).removeRecursively();
        QFile::remove(m_fx.dir.filePath("20260101000001"));
        m_requests.clear();
        m_chosen.clear();
    }

    // Opening fills every place without a group: the smallest free number at that moment,
    // unnamed and off; existing groups stay as they are. The folder is made, the first group is
    // current with its name trimmed.
    void opensWithAllPlaces_data()
    {
        QTest::addColumn<QString>("before"); // place:number:name:use;...
        QTest::addColumn<QString>("after"); // rows 1, 2, 3, 4, 18 as the grid shows them
        QTest::addColumn<QString>("name");
        QTest::newRow("empty file") << ""
                                    << "1|1|未命名|停用 2|2|未命名|停用 3|3|未命名|停用"
                                       " 4|4|未命名|停用 18|18|未命名|停用"
                                    << "未命名";
        QTest::newRow("gaps") << "2:1: Fruit :1;4:3:Meat:7;18:18:Fish:0"
                              << "1|2|未命名|停用 2|1| Fruit |启用 3|4|未命名|停用"
                                 " 4|3|Meat|停用 18|18|Fish|停用"
                              << "未命名";
        QTest::newRow("first place taken") << "1:5: Fruit :1"
                                           << "1|5| Fruit |启用 2|1|未命名|停用 3|2|未命名|停用"
                                              " 4|3|未命名|停用 18|18|未命名|停用"
                                           << "Fruit";
    }
    void opensWithAllPlaces()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, name);
        for (const QString &g : before.split(u';', Qt::SkipEmptyParts)) {
            const QStringList f = g.split(u':');
            addGroup(f[0].toInt(), f[1].toInt(), f[2], f[3].toInt());
        }
        MsgRecorder msgs;
        const auto d = open();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString("布局商品组"));
        QStringList titles;
        for (int c = 0; c < d->RS_Group->columnCount(); ++c)
            if (!d->DBGridEh1->isColumnHidden(c))
                titles << d->RS_Group->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({ "序号", "组号", "组名", "是否启用" }));
        const QStringList rows = gridRows(*d);
        QCOMPARE(rows.size(), 18);
        QCOMPARE(QStringList({ rows[0], rows[1], rows[2], rows[3], rows[17] }).join(u' '), after);
        QCOMPARE(d->List->currentRow(), 0);
        QCOMPARE(d->edtGroupname->text(), name);
        QVERIFY(QFileInfo(picFolder()).isDir());
        QCOMPARE(msgs.texts, QStringList());
        // The numbers of a file stay distinct.
        QCOMPARE(scalar(m_fx.db, "select count(distinct groupno) from layout_group").toInt(), 18);
    }

    // Up and down exchange the places of two neighbours and keep the moved group current; the
    // first group up and the last down change nothing.
    void moveUpDown()
    {
        for (int place = 1; place <= 18; ++place)
            addGroup(place, place, QStringLiteral("G%1").arg(place), place == 1 ? 1 : 0);
        const auto d = open();
        QVERIFY(d);
        const QStringList untouched = storedGroups(m_fx.db);
        d->btnUp->click();
        QCOMPARE(storedGroups(m_fx.db), untouched);
        d->btnDown->click();
        d->btnDown->click();
        QCOMPARE(d->List->currentRow(), 2);
        QCOMPARE(d->edtGroupname->text(), QString("G1"));
        QCOMPARE(storedGroups(m_fx.db).mid(0, 3),
                 QStringList({ "1|2|G2|0", "2|3|G3|0", "3|1|G1|1" }));
        d->btnUp->click();
        QCOMPARE(d->List->currentRow(), 1);
        QCOMPARE(storedGroups(m_fx.db).mid(0, 3),
                 QStringList({ "1|2|G2|0", "2|1|G1|1", "3|3|G3|0" }));

        d->List->selectRow(17);
        const QStringList before = storedGroups(m_fx.db);
        d->btnDown->click();
        QCOMPARE(storedGroups(m_fx.db), before);
        QCOMPARE(d->List->currentRow(), 17);
    }

    // The name is saved trimmed, an empty one refused; a double-click switches the use, any
    // value but 1 counting as off.
    void nameAndUse()
    {
        addGroup(1, 4, "Old", 7);
        const auto d = open();
        QVERIFY(d);
        MsgRecorder msgs;
        d->edtGroupname->setText("   ");
        d->btnSaveGroupName->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|组名不能为空！|48" }));
        QTRY_COMPARE(QApplication::focusWidget(), d->edtGroupname);
        QCOMPARE(storedGroups(m_fx.db).first(), QString("1|4|Old|7"));

        msgs.texts.clear();
        d->edtGroupname->setText("  Fish, 'sea' ");
        d->btnSaveGroupName->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|保存成功！|64" }));
        QCOMPARE(storedGroups(m_fx.db).first(), QString("1|4|Fish, 'sea'|7"));
        QCOMPARE(gridRows(*d).first(), QString("1|4|Fish, 'sea'|停用"));

        const QModelIndex cell = d->RS_Group->index(0, 1);
        emit d->DBGridEh1->doubleClicked(cell);
        QCOMPARE(storedGroups(m_fx.db).first(), QString("1|4|Fish, 'sea'|1"));
        QCOMPARE(gridRows(*d).first(), QString("1|4|Fish, 'sea'|启用"));
        emit d->DBGridEh1->doubleClicked(cell);
        QCOMPARE(storedGroups(m_fx.db).first(), QString("1|4|Fish, 'sea'|0"));
        QCOMPARE(msgs.texts.size(), 1);
    }

    // The group picture: "g_<number>" with the chosen file's extension; ".png" before ".jpg"
    // when the row becomes current, the choice shown at once; names found whatever their case.
    void pictures()
    {
        addGroup(1, 3, "A", 1);
        addGroup(2, 9, "B", 1);
        const QString red = m_fx.dir.filePath("red.png");
        const QString blue = m_fx.dir.filePath("Blue.JPG");
        savePicture(red, Qt::red, "PNG");
        savePicture(blue, Qt::blue, "JPG");
        QVERIFY(QDir().mkpath(picFolder()));
        savePicture(picFolder() + "/G_9.PNG", Qt::green, "PNG");
        const auto d = open();
        QVERIFY(d);
        QVERIFY(!shownColor(d->Image1).isValid());
        MsgRecorder msgs;

        m_chosen.clear(); // cancelled
        d->btnSelPic->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].title, QString("选择图片"));
        QCOMPARE(m_requests[0].filter,
                 QString("All (*.png;*.jpg)|*.png;*.jpg|Portable Network Graphics (*.png)|*.png"
                         "|JPEG Image File (*.jpg)|*.jpg"));
        QCOMPARE(QDir(picFolder()).entryList(QDir::Files, QDir::Name), QStringList({ "G_9.PNG" }));

        m_chosen = red;
        d->btnSelPic->click();
        QVERIFY(near(shownColor(d->Image1), Qt::red));
        m_chosen = blue;
        d->btnSelPic->click();
        QVERIFY(near(shownColor(d->Image1), Qt::blue));
        QCOMPARE(QDir(picFolder()).entryList(QDir::Files, QDir::Name),
                 QStringList({ "G_9.PNG", "g_3.jpg", "g_3.png" }));
        d->List->selectRow(1);
        QVERIFY(near(shownColor(d->Image1), Qt::green));
        d->List->selectRow(0);
        QVERIFY(near(shownColor(d->Image1), Qt::red));

        // A new picture replaces the one of that name whatever its case; the group's own
        // picture chosen again stays whole.
        d->List->selectRow(1);
        m_chosen = red;
        d->btnSelPic->click();
        QCOMPARE(QDir(picFolder()).entryList(QDir::Files, QDir::Name),
                 QStringList({ "g_3.jpg", "g_3.png", "g_9.png" }));
        const QByteArray own = readFile(picFolder() + "/g_9.png");
        m_chosen = picFolder() + "/g_9.png";
        d->btnSelPic->click();
        QCOMPARE(readFile(picFolder() + "/g_9.png"), own);
        QVERIFY(near(shownColor(d->Image1), Qt::red));
        QCOMPARE(msgs.texts, QStringList());
    }

    // Bad pictures: a file that does not decode is refused and the group keeps its picture; a
    // picture of 12000 × 12000 pixels neither stalls nor breaks the dialog; a large JPEG is
    // decoded at the box's size and shown.
    void badPictures()
    {
        addGroup(1, 3, "A", 1);
        const QString red = m_fx.dir.filePath("red.png");
        savePicture(red, Qt::red, "PNG");
        const auto d = open();
        QVERIFY(d);
        m_chosen = red;
        d->btnSelPic->click();
        MsgRecorder msgs;

        const QString broken = m_fx.dir.filePath("broken.png");
        writeFile(broken, "this is no picture");
        m_chosen = broken;
        d->btnSelPic->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|图片文件无法读取，请重新选择！|64" }));
        QCOMPARE(readFile(picFolder() + "/g_3.png"), readFile(red));
        QVERIFY(near(shownColor(d->Image1), Qt::red));

        msgs.texts.clear();
        const QString huge = m_fx.dir.filePath("huge.png");
        writeFile(huge, hugePng(12000));
        QElapsedTimer clock;
        clock.start();
        m_chosen = huge;
        d->btnSelPic->click();
        d->List->selectRow(0);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(msgs.texts, QStringList());
        QCOMPARE(readFile(picFolder() + "/g_3.png"), readFile(huge));
        QVERIFY(d->isVisible());

        QImage big(6000, 6000, QImage::Format_Grayscale8);
        big.fill(200);
        const QString bigJpg = m_fx.dir.filePath("big.jpg");
        QVERIFY(big.save(bigJpg, "JPG"));
        big = QImage();
        QFile::remove(picFolder() + "/g_3.png");
        clock.restart();
        m_chosen = bigJpg;
        d->btnSelPic->click();
        d->List->selectRow(0);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(near(shownColor(d->Image1), QColor(200, 200, 200)));
        QCOMPARE(msgs.texts, QStringList());
    }

    // A picture folder that cannot be made: said once when opening, the groups are still made
    // and named, only the picture choice is refused.
    void folderCannotBeMade()
    {
        writeFile(m_fx.dir.filePath("20260101000001"), "a file where the folder belongs");
        MsgRecorder msgs;
        const auto d = open();
        QVERIFY(d);
        QCOMPARE(msgs.texts, QStringList({ "提示|图片目录创建失败，请在检查后重试！|64" }));
        QCOMPARE(d->RS_Group->rowCount(), 18);
        d->edtGroupname->setText("Fruit");
        d->btnSaveGroupName->click();
        QCOMPARE(storedGroups(m_fx.db).first(), QString("1|1|Fruit|0"));
        msgs.texts.clear();
        m_chosen = m_fx.dir.filePath("red.png");
        savePicture(m_chosen, Qt::red, "PNG");
        d->btnSelPic->click();
        QCOMPARE(msgs.texts, QStringList({ "提示|图片目录不存在，请在检查后重试！|64" }));
    }
};

QTEST_MAIN(tst_FrmLayoutGroupManage)
#include "tst_frmlayoutgroupmanage.moc"
