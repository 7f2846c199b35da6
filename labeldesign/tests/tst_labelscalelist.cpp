// The label editor's scale list: what it shows of ScaleAddress.ini, what its saving keeps and
// drops, and the checks of the entry dialog.
#include "core/base/ShowMsg.h"
#include "labeldesign/link/ScaleList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace labeldesign::link;

namespace {

// Records every message and answers with a fixed button.
struct MsgRecorder
{
    explicit MsgRecorder(int answer = msg::IDYES)
    {
        // setSink returns the sink that was active before, kept for the destructor. The lambda
        // holds this, so a recorder must stay where it was made for as long as it is installed.
        m_old = msg::setSink([this, answer](const QString &text, const QString &caption, int f) {
            texts << text;
            captions << caption;
            flags << f;
            return answer;
        });
    }
    // Putting the old sink back makes recorders nestable, provided they end in the reverse order
    // of their creation, as scopes ensure.
    ~MsgRecorder() { msg::setSink(m_old); }
    // The three lists grow together, so the same index describes the same message.
    QStringList texts, captions;
    QList<int> flags;

private:
    msg::Sink m_old;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing and an empty file look alike to
    // the caller.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on. The file is opened without text mode, so the \r\n in the bytes is written as given.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void fill(ScaleListModel &list, int rows)
{
    for (int r = 1; r <= rows; ++r)
        list.row(r) = { QString::number(r), QStringLiteral("10.0.%1.%2").arg(r / 256).arg(r % 256),
                        QStringLiteral("3001") };
}

} // namespace

class tst_LabelScaleList : public QObject
{
    Q_OBJECT
private slots:
    void loadShowsOnlyListEntries();
    void saveKeepsOtherSections();
    void entryChecks_data();
    void entryChecks();
    void addModeStaysOpenWithNextNumber();
    void fullList();
    void changeRow();
    void deleteRow();
};

void tst_LabelScaleList::loadShowsOnlyListEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ScaleAddress.ini");
    // Kept are 3 with lower-case keys and the lowest port, 1 without a port, and 256 with blanks
    // around the address and the highest port. Dropped are 5 and 6 with ports just outside 1000 to
    // 65535 or well below it, 7 with a three-part address, and 257 with too high a number.
    writeFile(path,
              "[3]\r\nip=192.168.1.13\r\nport=1000\r\n"
              "[1]\r\nIP=192.168.1.11\r\n"
              "[5]\r\nIP=192.168.1.50\r\nPORT=900\r\n"
              "[6]\r\nIP=192.168.1.60\r\nPORT=65536\r\n"
              "[7]\r\nIP=192.168.1\r\n"
              "[256]\r\nIP= 10.0.0.1 \r\nPORT=65535\r\n"
              "[257]\r\nIP=10.0.0.2\r\n");
    ScaleListModel list(path);
    list.LoadScaleList();
    QCOMPARE(list.usedRows(), 3);
    // Rows come in the order of scale numbers, 1, 3, 256, although the file starts with 3.
    QCOMPARE(list.row(1).No, QString("1"));
    // A section without a port gets 3001.
    QCOMPARE(list.row(1).Port, QString("3001"));
    QCOMPARE(list.row(2).No, QString("3"));
    QCOMPARE(list.row(2).IP, QString("192.168.1.13"));
    QCOMPARE(list.row(3).No, QString("256"));
    QCOMPARE(list.row(3).IP, QString("10.0.0.1"));
    QVERIFY(list.row(4).isFree());

    int no = 0, port = 0;
    QString ip;
    // The argument is a row and not a scale number: row 2 holds scale 3.
    QVERIFY(list.entryOf(2, no, ip, port));
    QCOMPARE(no, 3);
    QCOMPARE(ip, QString("192.168.1.13"));
    QCOMPARE(port, 1000);
    // A free row has no entry to give, so the result is false.
    QVERIFY(!list.entryOf(4, no, ip, port));
}

void tst_LabelScaleList::saveKeepsOtherSections()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ScaleAddress.ini");
    // As the main program writes it: model name, address, port and result per scale.
    writeFile(path,
              "[Scale]\r\nScaleNoList=1,5\r\n"
              "[1]\r\nName=TM-30\r\nIP=192.168.1.10\r\nPort=3001\r\nResult=0\r\nDepart=Fruit\r\n"
              "[5]\r\nIP=192.168.1.50\r\nPORT=900\r\n"
              "[Other]\r\nKey=Value\r\n");
    ScaleListModel list(path);
    list.LoadScaleList();
    // Scale 5 is not loaded because its port 900 is below 1000, which leaves scale 1 alone in the
    // list.
    QCOMPARE(list.usedRows(), 1);
    list.row(2) = { QStringLiteral("12"), QStringLiteral("192.168.1.12"), QStringLiteral("4000") };
    // Rows the list editor would not show are dropped on saving.
    list.row(3) = { QStringLiteral("x"), QStringLiteral("192.168.1.13"), QStringLiteral("3001") };
    list.row(4) = { QStringLiteral("13"), QStringLiteral("192.168.1"), QStringLiteral("3001") };
    list.row(5) = { QStringLiteral("14"), QStringLiteral("192.168.1.14"), QStringLiteral("999") };
    QString error;
    QVERIFY2(list.SaveScaleList(&error), qPrintable(error));
    // Sections with a number are taken out and written anew at the end from the rows, so scale 5
    // disappears, and with it the Result and Depart keys of scale 1. NAME becomes the scale number
    // in place of TM-30. The other sections keep their text and order.
    QCOMPARE(readAll(path),
             QByteArray("[Scale]\r\nScaleNoList=1,5\r\n"
                        "[Other]\r\nKey=Value\r\n"
                        "[1]\r\nNAME=1\r\nIP=192.168.1.10\r\nPORT=3001\r\n"
                        "[12]\r\nNAME=12\r\nIP=192.168.1.12\r\nPORT=4000\r\n"));

    // Saving what was loaded again changes nothing.
    ScaleListModel again(path);
    again.LoadScaleList();
    QVERIFY(again.SaveScaleList());
    // Two scales, two NAME lines: had the second save appended its sections instead of replacing
    // the old ones, there would be more.
    QCOMPARE(readAll(path).count("NAME="), 2);
}

void tst_LabelScaleList::entryChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scaleNo");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");

    const int add = ScaleAddressInput::AddMode, change = ScaleAddressInput::ChangeMode;
    // The blanks around the address are accepted and must be gone in the stored row.
    QTest::newRow("new scale") << add << 3 << " 10.0.0.3 " << int(ScaleAddressInput::Added) << "";
    QTest::newRow("bad address") << add << 3 << "10.0.0" << int(ScaleAddressInput::Refused)
                                 << "请输入正确的IP地址!";
    QTest::newRow("empty address")
            << add << 3 << "" << int(ScaleAddressInput::Refused) << "请输入正确的IP地址!";
    // The address is unused, so the number alone causes the refusal; the next row turns this round
    // with a free number and a used address.
    QTest::newRow("same number") << add << 2 << "10.0.0.9" << int(ScaleAddressInput::Refused)
                                 << "相同的秤号已存在,请在检查后重试!";
    QTest::newRow("same address") << add << 9 << "10.0.0.2" << int(ScaleAddressInput::Refused)
                                  << "相同的秤地址已存在,请在检查后重试!";
    // Row 1 (scale 1) is being changed: its own number and address do not count.
    QTest::newRow("change keeps own address")
            << change << 1 << "10.0.0.1" << int(ScaleAddressInput::Changed) << "";
    QTest::newRow("change to other's number")
            << change << 2 << "10.0.0.1" << int(ScaleAddressInput::Refused)
            << "相同的秤号已存在,请在检查后重试!";
    QTest::newRow("change to other's address")
            << change << 1 << "10.0.0.2" << int(ScaleAddressInput::Refused)
            << "相同的秤地址已存在,请在检查后重试!";
}

void tst_LabelScaleList::entryChecks()
{
    QFETCH(int, mode);
    QFETCH(int, scaleNo);
    QFETCH(QString, ip);
    QFETCH(int, outcome);
    QFETCH(QString, message);

    QTemporaryDir dir;
    ScaleListModel list(dir.filePath("ScaleAddress.ini"));
    fill(list, 2); // scales 1 and 2 at 10.0.0.1 and 10.0.0.2
    // These are copies, so they keep the old contents while the dialog works on the list.
    const ScaleListRow before1 = list.row(1), before3 = list.row(3);

    MsgRecorder rec;
    // The last argument is the row to change and is 0 when adding. Here and below the test relies
    // on ChangeMode having the value 2.
    ScaleAddressInput input(list, ScaleAddressInput::Mode(mode), mode == 2 ? 1 : 0);
    input.setSpinScaleNo(scaleNo);
    // A port other than the 3001 from fill() shows that the port is written too.
    input.setSpinPort(4001);
    input.edtIP = ip;
    QCOMPARE(int(input.btnOkClick()), outcome);
    if (message.isEmpty()) {
        QVERIFY(rec.texts.isEmpty());
        // Two rows are taken, so an added scale lands in row 3, the first free one; a change stays
        // in row 1.
        const int row = mode == 2 ? 1 : 3;
        QCOMPARE(list.row(row).No, QString::number(scaleNo));
        QCOMPARE(list.row(row).IP, ip.trimmed());
        QCOMPARE(list.row(row).Port, QString("4001"));
    } else {
        // One refusal gives exactly one message.
        QCOMPARE(rec.texts, QStringList{ message });
        QCOMPARE(rec.captions, QStringList{ "提示" });
        QCOMPARE(rec.flags.value(0), int(msg::MB_OK | msg::MB_ICONINFORMATION));
        QCOMPARE(list.row(1).IP, before1.IP);
        QCOMPARE(list.row(3).No, before3.No);
        QCOMPARE(list.usedRows(), 2);
    }
}

void tst_LabelScaleList::addModeStaysOpenWithNextNumber()
{
    QTemporaryDir dir;
    ScaleListModel list(dir.filePath("ScaleAddress.ini"));
    MsgRecorder rec;
    ScaleAddressInput input(list, ScaleAddressInput::AddMode);
    // With an empty list the dialog proposes scale 1 and port 3001.
    QCOMPARE(input.spinScaleNo(), 1);
    QCOMPARE(input.spinPort(), 3001);
    input.setSpinPort(80); // the spin edit holds 1000..65535
    QCOMPARE(input.spinPort(), 1000);
    input.setSpinPort(3001);

    input.setSpinScaleNo(255);
    input.edtIP = "10.0.0.255";
    // After adding, the dialog moves on to the next number and clears the address, ready for
    // another entry.
    QCOMPARE(input.btnOkClick(), ScaleAddressInput::Added);
    QCOMPARE(input.spinScaleNo(), 256);
    QVERIFY(input.edtIP.isEmpty());
    input.edtIP = "10.0.1.0";
    QCOMPARE(input.btnOkClick(), ScaleAddressInput::Added);
    QCOMPARE(input.spinScaleNo(), 256); // at most 256
    // The address is new, but the number is still 256 and now taken, so the entry is refused by
    // its number.
    input.edtIP = "10.0.1.1";
    QCOMPARE(input.btnOkClick(), ScaleAddressInput::Refused);
    QCOMPARE(rec.texts, QStringList{ "相同的秤号已存在,请在检查后重试!" });
    QCOMPARE(list.usedRows(), 2);
    QCOMPARE(list.row(2).No, QString("256"));
}

void tst_LabelScaleList::fullList()
{
    QTemporaryDir dir;
    ScaleListModel list(dir.filePath("ScaleAddress.ini"));
    fill(list, kScaleListRows);
    // Free a number but keep every row taken: scale 256 becomes 300, which no entry may have.
    list.row(256).No = QStringLiteral("300");
    MsgRecorder rec;
    ScaleAddressInput input(list, ScaleAddressInput::AddMode);
    // Number 256 is free again and the address is new, so both duplicate checks pass and the lack
    // of a free row is the one reason left to refuse.
    input.setSpinScaleNo(256);
    input.edtIP = "192.168.9.9";
    QCOMPARE(input.btnOkClick(), ScaleAddressInput::Refused);
    QCOMPARE(rec.texts, QStringList{ "秤列表已满,请在检查后重试!" });
}

void tst_LabelScaleList::changeRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ScaleAddress.ini");
    ScaleListModel list(path);
    fill(list, 3);
    MsgRecorder rec;
    ScaleAddressInput input(list, ScaleAddressInput::ChangeMode, 2);
    input.setSpinScaleNo(20);
    input.edtIP = "10.0.0.20";
    // The row is overwritten in place with its new number and address, and the count stays at 3.
    QCOMPARE(input.btnOkClick(), ScaleAddressInput::Changed);
    QCOMPARE(list.row(2).No, QString("20"));
    QCOMPARE(list.row(2).IP, QString("10.0.0.20"));
    QCOMPARE(list.usedRows(), 3);
    QVERIFY(!QFile::exists(path)); // the entry dialog never touches the file
}

void tst_LabelScaleList::deleteRow()
{
    QTemporaryDir dir;
    ScaleListModel list(dir.filePath("ScaleAddress.ini"));
    fill(list, 3);
    {
        // The block ends this recorder before the next one is made, so the answer No does not
        // reach the later deletions.
        MsgRecorder no(msg::IDNO);
        QVERIFY(!list.btnDelClick(1));
        QCOMPARE(no.texts, QStringList{ "确定要删除所选择的秤吗?" });
        QCOMPARE(no.flags.value(0), int(msg::MB_YESNO | msg::MB_ICONQUESTION));
        QCOMPARE(list.usedRows(), 3);
    }
    MsgRecorder yes;
    QVERIFY(!list.btnDelClick(4)); // a free row asks nothing
    QVERIFY(yes.texts.isEmpty());
    // The rows below move up by one: scale 2 goes to row 1 and scale 3 to row 2.
    QVERIFY(list.btnDelClick(1));
    QCOMPARE(list.row(1).No, QString("2"));
    QCOMPARE(list.row(2).No, QString("3"));
    QCOMPARE(list.row(2).IP, QString("10.0.0.3"));
    QVERIFY(list.row(3).isFree());
    // The last row must be emptied after the move, or scale 3 would be in the list twice.
    QVERIFY(list.row(3).IP.isEmpty());
}

// No widgets are used: the model and the checks of the entry dialog run with a plain
// QCoreApplication.
QTEST_GUILESS_MAIN(tst_LabelScaleList)
#include "tst_labelscalelist.moc"
