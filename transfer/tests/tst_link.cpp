// The transfer layer end to end against simulated scales on 127.0.0.x: sends of every kind,
// receives of every text, memory images, faults, bad input.

#include "core/base/ProfileIni.h"
#include "core/exchange/PluText.h"
#include "core/tests/GbkTestSupport.h"
#include "core/text/Gbk.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"
#include "transfer/link/ExchangeText.h"
#include "transfer/link/ScaleRecord.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace transfer::frame;
using namespace transfer::link;
using namespace testbytes;
using transfer::sim::Fault;
using transfer::sim::SimScale;

namespace {

// The file's bytes, empty when it cannot be read.
QByteArray readAll(const QString &path)
{
    return readFile(path, {});
}

// The order is the contract with pluRow(): values are matched to columns by position, so a change
// here needs the same change there.
QStringList pluColumns()
{
    return { "PluNr",
             "EAN",
             "DepartmentNr",
             "GroupNr",
             "Name1",
             "UnitPrice1",
             "UnitPrice2",
             "LabelNr1",
             "TareNr",
             "PrintPacketDateFlag",
             "PrintPacketDateOffset",
             "PrintPacketDate",
             "Name2",
             "WeightUnitFlag" };
}

// One row of 14 values in the order of pluColumns(). Prices are given as text, and the second name
// carries a comma and a line break, the characters that the exchange texts must escape.
QVariantList pluRow(int nr, const QString &name, const QString &price)
{
    return { nr,
             QString("69%1").arg(nr),
             2,
             3,
             name,
             price,
             "0",
             1,
             4,
             1,
             -1,
             QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
             QString("说明%1,第二行\r\n尾").arg(nr),
             3 };
}

// Each element must be a valid PLU record, since the decoded value is taken without a check.
std::vector<PluDownloadRecord> decodePlu(const std::vector<std::vector<uint8_t>> &raw)
{
    std::vector<PluDownloadRecord> out;
    for (const auto &r : raw)
        out.push_back(*PluDownloadRecord::decode(r));
    return out;
}

// The records a block file holds, used as the expected content of a scale. An unreadable or
// damaged file gives an empty list, so callers compare sizes or contents and do not merely loop
// over the result.
std::vector<PluDownloadRecord> pluOfFile(const QString &path)
{
    const QByteArray b = readAll(path);
    std::vector<ScaleFrame> frames;
    std::vector<PluDownloadRecord> out;
    if (ReadDataBlockFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(b.constData()),
                                                   std::size_t(b.size())),
                          frames)
                != BlockFileError::None
        || !DecodeRecords(frames, out))
        return {};
    return out;
}

// The PLU records of a received PLU text (Recv.plu), through the blocks the text turns into;
// empty when the text does not convert.
std::vector<PluDownloadRecord> pluOfReceivedText(const QString &path)
{
    std::vector<uint8_t> blocks;
    QString error;
    std::vector<ScaleFrame> frames;
    std::vector<PluDownloadRecord> out;
    // Text to blocks, blocks to frames, frames to records: each step needs the result of the one
    // before it, and the first failure ends the chain.
    if (TextFileToBlocks(1207, path, 2, blocks, &error) != 0
        || ReadDataBlockFile(blocks, frames) != BlockFileError::None || !DecodeRecords(frames, out))
        return {};
    return out;
}

// The wire form of a record. R::Size must be known at compile time, and encode() fills the buffer
// of exactly that length.
template <class R>
std::vector<uint8_t> encoded(const R &r)
{
    std::vector<uint8_t> b(R::Size);
    r.encode(b);
    return b;
}

} // namespace

// Runs the library's own send and receive calls over real sockets. Three simulated scales live for
// the whole run, while init() gives each case and data row empty tables, no fault and a fresh
// address file. A case writes a data file into m_dir, makes the call, then checks the return
// value, the records held by the simulator and the result noted in the address file. The transfer
// settings are global, so a case that changes them has to put them back.
class tst_Link : public QObject
{
    Q_OBJECT

private:
    // Also the folder in which the library looks for ScaleAddress.ini, see initTestCase().
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimScale>> m_scales; // scale n at index n - 1, on 127.0.0.n
    int m_deadPort = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    SimScale &scale(int n) { return *m_scales[std::size_t(n - 1)]; }

    // ScaleAddress.ini with scales 1..3 on their simulators and scale 4 on a closed port.
    void writeAddresses()
    {
        // Starts from nothing, so sections 5 and 6 that single cases add do not live on into later
        // ones.
        QFile::remove(path("ScaleAddress.ini"));
        ProfileIni ini(path("ScaleAddress.ini"));
        QStringList list;
        for (int n = 1; n <= 4; ++n) {
            const QString sec = QString::number(n);
            ini.writeString(sec, "Name", transfer::link::modelName(2));
            ini.writeString(sec, "IP", QString("127.0.0.%1").arg(n));
            ini.writeInteger(sec, "Port", n <= 3 ? scale(n).port() : m_deadPort);
            // No transfer result has this value, so a -1 found afterwards means the scale was not
            // touched.
            ini.writeInteger(sec, "Result", -1);
            list << sec;
        }
        ini.writeString("Scale", "ScaleNoList", list.join(','));
        QVERIFY(ini.save());
    }

    // Opens the file anew on each call and so sees what the library has just written. A missing
    // entry gives -99, which differs from both the -1 of writeAddresses() and the real results.
    int resultOf(int scaleNo)
    {
        return ProfileIni(path("ScaleAddress.ini"))
                .readInteger(QString::number(scaleNo), "Result", -99);
    }

    // Writes PLUs 1, 2 and 30 in one of the writer's modes. The selection holds row positions
    // counted from 0, not PLU numbers, and matters for modes 3 and 4. An empty string means that
    // the writer failed.
    QString writePluFile(int mode, const QList<int> &selection = {})
    {
        RecordRowSource rows(pluColumns(), {});
        rows.append(pluRow(1, "苹果", "12.345"));
        rows.append(pluRow(2, "香蕉,进口", "3.5"));
        rows.append(pluRow(30, "白菜", "0.99"));
        const QString file = path(QString("plu%1.bin").arg(mode));
        const int r = WritePluFile(rows, selection, file, mode, 2);
        return r == 0 ? file : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int n = 1; n <= 3; ++n) {
            auto s = std::make_unique<SimScale>();
            // Port 0 lets the system choose a free port, so parallel runs do not collide.
            // writeAddresses() asks each simulator for the port it was given.
            QVERIFY2(s->start(QString("127.0.0.%1").arg(n).toStdString(), 0), "cannot listen");
            m_scales.push_back(std::move(s));
        }
        // A port that was free a moment ago: nothing listens there.
        SimScale probe;
        QVERIFY(probe.start("127.0.0.4", 0));
        m_deadPort = probe.port();
        probe.stop();

        // Short waits keep the fault cases quick. The 400 ms answer wait is the measure for them:
        // a delay of 50 ms must pass and one of 1000 ms must not.
        TransferSettings s;
        s.addressFolder = m_dir.path();
        s.connectTimeoutMs = 500;
        s.answerTimeoutMs = 400;
        s.retries = 1;
        SetTransferSettings(s);
    }

    void init()
    {
        for (auto &s : m_scales) {
            s->clearTables();
            s->setFault(Fault::None);
        }
        writeAddresses();
        // The dialog state and its hook belong to the library, not to the test object. A hook left
        // by an earlier case would still refer to that case's local variables.
        DoNotShowTransferDialog();
        SetTransferDialogHook({});
    }

    void scaleModels()
    {
        // The model name and the combo box text differ for the same number, so one cannot be
        // derived from the other.
        QCOMPARE(transfer::link::modelName(6), QString("TK00-H-W5210"));
        QCOMPARE(transfer::link::comboItem(6), QString("TK00-H-W5211"));
        QCOMPARE(transfer::link::comboItems().size(), 11);
        // The models run from 0 to 10. The first number past the end has no name, and the grid
        // then shows the number itself.
        QCOMPARE(transfer::link::modelName(11), QString());
        QCOMPARE(transfer::link::gridText(11), QString("11"));
        QCOMPARE(transfer::link::comboItems().at(transfer::link::ComboPresetIndex),
                 QString("TK00-5211"));
    }

    // Every mode of the PLU writer arrives as the scale reads it; a PLU already on the scale
    // survives only the modes without a clearing block.
    void pluModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QList<int>>("expected"); // PLU numbers on the scale afterwards
        QTest::newRow("0 clear only") << 0 << QList<int>() << QList<int>();
        QTest::newRow("1 all rows") << 1 << QList<int>() << QList<int>{ 1, 2, 30, 99 };
        QTest::newRow("2 clear and all rows") << 2 << QList<int>() << QList<int>{ 1, 2, 30 };
        // Selection { 2, 0 } means the third and the first row, so PLUs 30 and 1 go out and PLU 2
        // stays behind. The scale lists them by number, whatever the order of the selection.
        QTest::newRow("3 selected rows") << 3 << QList<int>{ 2, 0 } << QList<int>{ 1, 30, 99 };
        QTest::newRow("4 clear and selected") << 4 << QList<int>{ 2, 0 } << QList<int>{ 1, 30 };
    }

    void pluModes()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, selection);
        QFETCH(QList<int>, expected);
        // PLU 99 is on the scales beforehand and is not in any file. Whether it is still there
        // afterwards shows if the mode cleared the table.
        PluDownloadRecord old;
        old.pluNr = 99;
        old.name1 = u"旧";
        for (int n = 1; n <= 2; ++n)
            scale(n).putRecord(1207, encoded(old));
        const QString file = writePluFile(mode, selection);
        QVERIFY(!file.isEmpty());

        // One call serves both scales. The last argument says what the file is: 1 for ready
        // blocks, 0 for an exchange text.
        QCOMPARE(SendDataToScale("1,2", 1207, QFile::encodeName(file).constData(), 1), 0);
        QCOMPARE(resultOf(1), 0);
        QCOMPARE(resultOf(2), 0);
        QCOMPARE(resultOf(3), -1); // not in the list: untouched

        const std::vector<PluDownloadRecord> sent = pluOfFile(file);
        for (int n = 1; n <= 2; ++n) {
            const auto held = decodePlu(scale(n).records(1207));
            QList<int> numbers;
            for (const auto &p : held) {
                numbers << p.pluNr;
                // PLU 99 has no counterpart in the file. Whether it should be here at all is
                // decided by the comparison of the number lists below.
                if (p.pluNr == 99)
                    continue;
                auto it = std::find_if(sent.begin(), sent.end(),
                                       [&](const auto &s) { return s.pluNr == p.pluNr; });
                QVERIFY(it != sent.end());
                QVERIFY(*it == p);
            }
            QCOMPARE(numbers, expected);
        }
        if (mode == 2) {
            const auto p = decodePlu(scale(1).records(1207)).front();
            QCOMPARE(QString::fromStdU16String(p.name1), QString("苹果"));
            // Prices are held in hundredths and rounded: 12.345 becomes 1234.5 and then 1235.
            QCOMPARE(p.unitPrice1, 1235);
            QCOMPARE(p.packetDate.offsetDays, -1);
        }
    }

    // Each received table gives exactly the text its screen parses.
    void receivedTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::addColumn<QString>("expected");

        // Neighbouring fields get different values where possible, such as labels 1, 2, 3 and
        // graphics 4, 5, 6, so that two swapped columns show up in the text.
        PluDownloadRecord p;
        p.pluNr = 7;
        p.ean = u"6901234";
        p.departmentNr = 2;
        p.groupNr = 3;
        p.name1 = u"苹果,红";
        p.unitPrice1 = 1250;
        p.unitPrice2 = 1200;
        p.labelNr = { 1, 2, 3 };
        p.graphic = { 4, 5, 6 };
        p.pluType = 1;
        p.fixWeight = 100;
        p.barcodeNr = 8;
        p.tareNr = 9;
        p.countUnit = u"个";
        p.packetDate = { 1, 0, -1, { 2024, 3, 5, 8, 9, 10 } };
        p.sellByDate = { 0, 1, 3, {} };
        p.extractTextNr = 11;
        p.nfNr = 12;
        p.specialPriceStartDate = { 2024, 1, 1, 0, 0, 0 };
        p.specialPrice = -150;
        p.changePriceFlag = 1;
        p.specialPriceFlag = 1;
        p.weightUnitFlag = 3;
        p.name2 = u"第一行\n第二行 it's";
        // Turns a record into the raw bytes that the data column can carry. receivedTexts() hands
        // them to the simulator unchanged.
        auto bytes = [](const auto &r) {
            const auto b = encoded(r);
            return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
        };
        // Prices are printed without needless zeros: 1250 gives 12.5, 1200 gives 12 and -150 gives
        // -1.5. A date that is not set appears as 1899-12-30 00:00:00. A comma in a name becomes
        // [<2C>], a line break [<br>], and the straight apostrophe a typographic one, so that no
        // text can break the line apart.
        QTest::newRow("1207 PLU") << 1207 << QList<QByteArray>{ bytes(p) }
                                  << QString("7,6901234,2,3,苹果[<2C>]红,12.5,12,1,2,3,4,5,6,1,100,"
                                             "8,9,个,1,0,-1,2024-03-05 08:09:10,0,1,3,"
                                             "1899-12-30 00:00:00,0,0,0,1899-12-30 00:00:00,11,12,"
                                             "2024-01-01 00:00:00,1899-12-30 00:00:00,-1.5,1,0,1,0,"
                                             "3,0,第一行[<br>]第二行 it’s\r\n");

        OperatorRecord op{ 5, u"12,4", u"张'三" };
        QTest::newRow("1204 operators")
                << 1204 << QList<QByteArray>{ bytes(op) } << QString("5,12[<2C>]4,张’三\r\n");

        AiPluRecord ai;
        ai.pluNr = 3;
        ai.name1 = u"香蕉";
        ai.unitPrice = 399;
        ai.kvGroup = u"水果";
        ai.category = u"C";
        ai.entries[0] = { 1, 17, u"蕉,a", 5 };
        // The line has room for ten entries and one is set. The other nine are still written, each
        // as "0,0,,0,", so the number of fields stays fixed and the line ends in a comma.
        QString aiLine = "3,香蕉,3.99,0,水果,C,1,17,蕉[<2C>]a,5,";
        for (int i = 2; i <= 10; ++i)
            aiLine += "0,0,,0,";
        QTest::newRow("1208 recognition")
                << 1208 << QList<QByteArray>{ bytes(ai) } << aiLine + "\r\n";

        ExtraTextRecord et;
        // Eight segments need seven [<pr>] marks, and the empty ones count as well: the four after
        // x leave four marks at the end of the line.
        et.etNr = 12;
        et.text = ExtraTextRecord::joinSegments(
                { u"abc", u"d,e\r\nf", u"", u"x", u"", u"", u"", u"" });
        QTest::newRow("1209 extra texts")
                << 1209 << QList<QByteArray>{ bytes(et) }
                << QString("12,abc[<pr>]d[<2C>]e[<br>]f[<pr>][<pr>]x[<pr>][<pr>][<pr>][<pr>]\r\n");

        BarcodeFormatRecord bc{ 1, 2, 3, 4, 5, 6, 7, u"F,1" };
        QTest::newRow("1214 barcodes")
                << 1214 << QList<QByteArray>{ bytes(bc) } << QString("1,2,3,4,5,6,7,F[<2C>]1\r\n");

        // Tares are held in tenths, so 123 gives 12.3 and 50 gives 5. They are stored as 2, 1 and
        // must come out as 1, 2.
        QTest::newRow("1215 tares")
                << 1215
                << QList<QByteArray>{ bytes(TareRecord{ 2, 50 }), bytes(TareRecord{ 1, 123 }) }
                << QString("1,12.3\r\n2,5\r\n");

        PresetKeyRecord k1{ 0, 1, 2, 0, u"101", u"苹,果" };
        // Its number text is empty, and the expected text below has no line for it.
        PresetKeyRecord k2{ 1, 1, 1, 1, u"", u"空" };
        QTest::newRow("1216 preset keys") << 1216 << QList<QByteArray>{ bytes(k1), bytes(k2) }
                                          << QString("0,1,2,0,101,苹[<2C>]果\r\n");

        QTest::newRow("1217 layout groups")
                << 1217 << QList<QByteArray>{ bytes(LayoutGroupRecord{ 5, 2, u"蔬菜" }) }
                << QString("5,2,蔬菜\r\n");
        QTest::newRow("1218 layout keys")
                << 1218
                << QList<QByteArray>{ bytes(LayoutKeyRecord{ 1, 5, 0, 3, 1, 1001, u"白菜" }) }
                << QString("1,5,0,3,1,1001,白菜\r\n");
    }

    void receivedTexts()
    {
        QFETCH(int, code);
        QFETCH(QList<QByteArray>, records);
        QFETCH(QString, expected);
        // Fills the simulator directly and not through a send, so a fault in the sending half
        // cannot hide one in the receiving half.
        for (const QByteArray &r : records)
            scale(2).putRecord(
                    uint16_t(code),
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(r.constData()),
                                             std::size_t(r.size())));
        const QString file = path("Recv.txt");
        QCOMPARE(RecvDataFromScale(2, code, 0, 0, QFile::encodeName(file).constData()), 0);
        // Compared as GBK bytes, which is the encoding of the received file.
        QCOMPARE(readAll(file), gbk(expected));
        QCOMPARE(resultOf(2), 0);
    }

    // PLUs sent to a scale and received back give a Recv.plu that reads as the same records.
    void pluRoundTrip()
    {
        // Mode 2 clears the table first, so scale 3 holds exactly the records of this file.
        const QString file = writePluFile(2);
        QCOMPARE(SendDataToScale("3", 1207, QFile::encodeName(file).constData(), 1), 0);
        const QString recv = path("Recv.plu");
        QCOMPARE(RecvDataFromScale(3, 1207, 0, 0, QFile::encodeName(recv).constData()), 0);
        const auto back = pluOfReceivedText(recv);
        const auto sent = pluOfFile(file);
        // Must stay before the loop, which indexes both lists by the size of one.
        QCOMPARE(back.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            QVERIFY2(back[i] == sent[i], qPrintable(QString("PLU %1").arg(sent[i].pluNr)));
    }

    // A large data file is read and checked in pieces, on several threads, into memory kept
    // from one send to the next: each send delivers its own file's records, also after a larger
    // file, and a damaged block in any piece refuses the whole file with nothing sent.
    void largeFilesOneAfterAnother()
    {
        // The count is part of the file name, so both files stay on disk and the larger one can be
        // damaged further down.
        auto write = [&](int count, const QString &tag) {
            RecordRowSource rows(pluColumns(), {});
            for (int i = 1; i <= count; ++i)
                rows.append(pluRow(i, tag + QString::number(i), "1.5"));
            const QString file = path(QString("large%1.bin").arg(count));
            return WritePluFile(rows, {}, file, 2, 2) == 0 ? file : QString();
        };
        // About 12 000 and 8 500 blocks: two and more pieces of 4096 blocks.
        for (const auto &[count, tag] :
             { std::pair{ 24000, QString("大") }, std::pair{ 17000, QString("小") } }) {
            // The larger file goes first. Should its tail stay in the kept memory, the second send
            // would deliver more than 17000 records or the wrong names.
            const QString file = write(count, tag);
            QVERIFY(!file.isEmpty());
            QCOMPARE(SendDataToScale("1", 1207, QFile::encodeName(file).constData(), 1), 0);
            const auto held = decodePlu(scale(1).records(1207));
            const auto sent = pluOfFile(file);
            QCOMPARE(held.size(), std::size_t(count));
            QVERIFY(held == sent);
        }
        QByteArray damaged = readAll(path("large24000.bin"));
        // Flips a single bit near the end of the file, so the fault lies far behind the first
        // piece and the checksum there no longer fits.
        damaged[damaged.size() - 700] = char(damaged[damaged.size() - 700] ^ 0x20);
        writeFile(path("damaged.bin"), damaged);
        QCOMPARE(SendDataToScale("1", 1207, QFile::encodeName(path("damaged.bin")).constData(), 1),
                 int(TransferFileError));
        // The file begins with a clearing block, so even one frame sent would have emptied the
        // table. The 17000 records of the second send are still there, which proves that nothing
        // went out.
        QCOMPARE(scale(1).records(1207).size(), std::size_t(17000));
    }

    // The exchange texts have one definition: a text written by the shared line codecs, sent with
    // flag 0 and received back, comes back byte for byte.
    void exchangeTextRoundTrip()
    {
        QString plus;
        // The numbers rise because the received text comes in number order. Any other order would
        // fail the comparison although the records are right.
        for (int n : { 3, 17, 250 }) {
            PluRecord r = PluRecord::newRecord(QDate(2024, 3, 5));
            r.PluNr = n;
            r.EAN = QString("69%1").arg(n);
            r.DepartmentNr = 2;
            r.Name1 = QString("苹果,%1").arg(n);
            r.Name2 = QString("产地'山东'\r\n第二行 %1").arg(n);
            r.UnitPrice1 = 12.35;
            r.UnitPrice2 = n;
            r.SpecialPrice = -0.5;
            r.CountUnit = "个";
            r.PrintSellByDateOffset = -2;
            r.WeightUnitFlag = 3;
            r.ChangeUnitPriceType = 0;
            // Each line needs its own CR LF, as the formatter returns the bare line and the
            // received file ends each line that way.
            plus += exchange::formatStandardLine(r) + "\r\n";
        }
        writeFile(path("kv.txt"), gbk(plus));
        QCOMPARE(SendDataToScale("2", 1207, QFile::encodeName(path("kv.txt")).constData(), 0), 0);
        QCOMPARE(RecvDataFromScale(2, 1207, 0, 0, QFile::encodeName(path("Recv.plu")).constData()),
                 0);
        QCOMPARE(QString::fromStdU16String(
                         text::gbkToUtf16(readAll(path("Recv.plu")).toStdString())),
                 plus);

        QString ets;
        for (int n : { 4, 9 }) {
            // Texts 0, 2 and 7 are filled and the rest left empty, so the gaps between them must
            // survive the trip as well.
            exchange::EtTextRecord et;
            et.Number = n;
            et.Texts[0] = "配料:苹果,糖";
            et.Texts[2] = "第一行\r\n第二行";
            et.Texts[7] = QString::number(n);
            ets += exchange::formatEtLine(et) + "\r\n";
        }
        writeFile(path("kv.Et"), gbk(ets));
        QCOMPARE(SendDataToScale("2", 1209, QFile::encodeName(path("kv.Et")).constData(), 0), 0);
        QCOMPARE(RecvDataFromScale(2, 1209, 0, 0, QFile::encodeName(path("Recv.Et")).constData()),
                 0);
        QCOMPARE(
                QString::fromStdU16String(text::gbkToUtf16(readAll(path("Recv.Et")).toStdString())),
                ets);
    }

    void memoryImage_data()
    {
        QTest::addColumn<int>("size");
        // The sizes cover an image far smaller than one chunk, one without a remainder, and one of
        // 102417 bytes whose last chunk is partly filled.
        QTest::newRow("one byte") << 1;
        QTest::newRow("whole chunks") << 4096;
        QTest::newRow("100 KB") << 100 * 1024 + 17;
    }

    void memoryImage()
    {
        QFETCH(int, size);
        QByteArray image(size, Qt::Uninitialized);
        // Seeded with the size, so a row that fails can be repeated with the same bytes.
        QRandomGenerator rng{ quint32(size) };
        for (char &c : image)
            c = char(rng.bounded(256));
        writeFile(path("image.SRAM"), image);
        QCOMPARE(SendDataToScale("1,3", 1999, QFile::encodeName(path("image.SRAM")).constData(), 1),
                 0);
        // Scale 1 is checked for length, scale 3 for content by reading the image back. Together
        // they cover both targets of the send.
        QCOMPARE(scale(1).image()->size(), std::size_t(size));
        const QString recv = path("Recv.qram");
        QCOMPARE(RecvDataFromScale(3, 1999, 0, 0, QFile::encodeName(recv).constData()), 0);
        QCOMPARE(readAll(recv), image);
    }

    // Faults of a scale: a clear result within bounded time, recorded in ScaleAddress.ini.
    void faults_data()
    {
        QTest::addColumn<int>("fault");
        // The number of frames the simulator still handles properly before the fault sets in; 0
        // hits the first one.
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("expected");
        QTest::newRow("status 1") << int(Fault::Status1) << 0 << int(TransferRefused);
        QTest::newRow("status 1 mid-file") << int(Fault::Status1) << 2 << int(TransferRefused);
        QTest::newRow("bad CRC") << int(Fault::BadCrc) << 0 << int(TransferBadAnswer);
        QTest::newRow("garbage") << int(Fault::Garbage) << 0 << int(TransferBadAnswer);
        QTest::newRow("silent") << int(Fault::Silent) << 0 << int(TransferTimeout);
        QTest::newRow("dropped") << int(Fault::Drop) << 1 << int(TransferConnectFailed);
        // Needs the 1000 ms delay set in faults(), which is longer than the 400 ms answer wait.
        QTest::newRow("slow beyond the wait") << int(Fault::Slow) << 0 << int(TransferTimeout);
    }

    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, after);
        QFETCH(int, expected);
        scale(1).setSlowMs(1000);
        // Without a third argument the fault is not limited to one occurrence, so the retry meets
        // it as well and the send has to fail.
        scale(1).setFault(Fault(fault), after);
        const QString file = writePluFile(2);
        const QByteArray name = QFile::encodeName(file);
        QElapsedTimer t;
        t.start();
        QCOMPARE(SendDataToScale("1,2", 1207, name.constData(), 1), expected);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(resultOf(1), expected);
        // The faulty scale comes first in the list and must not keep the next one from its data.
        QCOMPARE(resultOf(2), 0);

        // A receive from the same scale fails as clearly and leaves the old file alone.
        const QString recv = path("Recv.plu");
        writeFile(recv, "old");
        // Armed again with a count of 0, so the very first request fails even in the rows where
        // the send got further.
        scale(1).setFault(Fault(fault), 0);
        const int r = RecvDataFromScale(1, 1207, 0, 0, QFile::encodeName(recv).constData());
        // Merely a failure is required here. The exact code is checked for the send above.
        QVERIFY(r != 0);
        QCOMPARE(readAll(recv), QByteArray("old"));
        // The pattern and the hidden flag would also find a work file next to the target, such as
        // one with a longer ending. The old file must be the only match.
        QCOMPARE(QDir(m_dir.path()).entryList({ "Recv.plu*" }, QDir::Files | QDir::Hidden).size(),
                 1);
    }

    // A fault inside the window: the send goes on from the first frame not acknowledged, on a
    // new connection, and the scale ends up with every record in order; a refusal is final.
    void faultInsideTheWindow_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("expected");
        // 1 means that each frame waits for its answer, 8 leaves several in flight, and 64 is more
        // than the 51 frames of the file, so all of it may be on its way when the fault strikes.
        for (int window : { 1, 8, 64 }) {
            const QByteArray w = " window " + QByteArray::number(window);
            QTest::newRow("dropped" + w) << int(Fault::Drop) << window << 0;
            QTest::newRow("garbage" + w) << int(Fault::Garbage) << window << 0;
            QTest::newRow("bad CRC" + w) << int(Fault::BadCrc) << window << 0;
            QTest::newRow("silent" + w) << int(Fault::Silent) << window << 0;
            QTest::newRow("status 1" + w) << int(Fault::Status1) << window << int(TransferRefused);
        }
    }

    void faultInsideTheWindow()
    {
        QFETCH(int, fault);
        QFETCH(int, window);
        QFETCH(int, expected);
        TransferSettings s = transferSettings();
        // Kept so that the settings can be restored right after the send and before its result is
        // compared. A failed comparison leaves the function at once and would hand this window to
        // the cases that follow.
        const TransferSettings saved = s;
        s.window = window;
        SetTransferSettings(s);
        RecordRowSource rows(pluColumns(), {});
        // Two PLUs fit into a frame, so 100 of them make 50 data frames, and the clearing frame in
        // front makes 51.
        for (int n = 1; n <= 100; ++n)
            rows.append(pluRow(n, QString("品%1").arg(n), "1.5"));
        const QString file = path("plu100.bin");
        QCOMPARE(WritePluFile(rows, {}, file, 2, 2), 0);
        PluDownloadRecord old;
        // Stands for the old content. It must be gone both after a complete send and after a
        // refusal, because the clearing frame comes before the fault.
        old.pluNr = 999;
        scale(1).putRecord(1207, encoded(old));
        scale(1).setFault(Fault(fault), 20, 1); // frame 21 of 51 meets the fault, once
        const int r = SendDataToScale("1", 1207, QFile::encodeName(file).constData(), 1);
        SetTransferSettings(saved);
        QCOMPARE(r, expected);
        QCOMPARE(resultOf(1), expected);
        const auto held = decodePlu(scale(1).records(1207));
        if (expected == 0) {
            // Exactly 100 shows that no record was lost at the break, and that the old PLU was not
            // left over.
            QCOMPARE(held.size(), std::size_t(100));
            QVERIFY(held.front() == pluOfFile(file).front());
            QCOMPARE(held.back().pluNr, 100);
        } else {
            // Refused at frame 21: the 19 data frames before it are held, the old table is gone.
            QVERIFY(held.size() >= 38);
            // Frame 1 clears the table and frames 2 to 20 carry two PLUs each, hence the 38. The
            // size is checked as a minimum, since with a wider window later frames may already be
            // on their way when the refusal arrives.
            QCOMPARE(held.front().pluNr, 1);
            QVERIFY(held.back().pluNr != 999);
        }
    }

    // A fault in the middle of a receive: it goes on from the first frame not yet taken, on a
    // new connection, and the file holds every record once and in order; a refusal is final and
    // leaves the old file. (Reads go one request at a time: their answers carry no frame number,
    // so a scale that skipped one answer among several requests in flight would shift every
    // later frame unnoticed.)
    void faultInTheMiddleOfAReceive_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("expected");
        QTest::newRow("dropped") << int(Fault::Drop) << 0;
        QTest::newRow("garbage") << int(Fault::Garbage) << 0;
        QTest::newRow("bad CRC") << int(Fault::BadCrc) << 0;
        QTest::newRow("silent") << int(Fault::Silent) << 0;
        QTest::newRow("status 1") << int(Fault::Status1) << int(TransferRefused);
    }
    void faultInTheMiddleOfAReceive()
    {
        QFETCH(int, fault);
        QFETCH(int, expected);
        // An odd number, so 50 answers carry two records and the last carries one. This gives the
        // 51 requests and tests an answer that is not full.
        for (int n = 1; n <= 101; ++n) {
            PluDownloadRecord r;
            r.pluNr = n;
            scale(1).putRecord(1207, encoded(r));
        }
        const QString recv = path("Recv.plu");
        writeFile(recv, "old");
        scale(1).setFault(Fault(fault), 20, 1); // request 21 of 51 meets the fault, once
        const int r = RecvDataFromScale(1, 1207, 0, 0, QFile::encodeName(recv).constData());
        QCOMPARE(r, expected);
        if (expected != 0) {
            // The text must not be written over until the table has arrived whole, so the old
            // content is still here after a refusal.
            QCOMPARE(readAll(recv), QByteArray("old"));
            return;
        }
        const auto back = pluOfReceivedText(recv);
        // Checked before the loop, which reads 101 elements by index.
        QCOMPARE(back.size(), std::size_t(101));
        for (int n = 1; n <= 101; ++n)
            QCOMPARE(back[std::size_t(n - 1)].pluNr, n);
    }

    void slowWithinTheWait()
    {
        // 50 ms for an answer lies inside the 400 ms wait, so slowness alone must not be treated
        // as a fault.
        scale(1).setSlowMs(50);
        scale(1).setFault(Fault::Slow);
        QCOMPARE(SendDataToScale("1", 1207, QFile::encodeName(writePluFile(1)).constData(), 1), 0);
        // Mode 1 sends no clearing block. The table holds just the three PLUs of the file because
        // init() emptied it.
        QCOMPARE(decodePlu(scale(1).records(1207)).size(), std::size_t(3));
    }

    // A dead scale among good ones: the others get the data, the call reports the failure, and
    // the dialog hook hears about every scale only while it is shown.
    void deadScaleAmongOthers()
    {
        QList<TransferEvent> events;
        // The hook keeps a reference to the local list. It stays installed when the case ends, and
        // init() takes it away before the next case makes a call.
        SetTransferDialogHook([&](const TransferEvent &e) { events << e; });
        ShowTransferDialog();
        // The dead scale stands in the middle, so scale 3 shows that the send goes on after a
        // failure.
        QCOMPARE(SendDataToScale("1,4,3", 1207, QFile::encodeName(writePluFile(2)).constData(), 1),
                 int(TransferConnectFailed));
        QCOMPARE(resultOf(1), 0);
        QCOMPARE(resultOf(4), int(TransferConnectFailed));
        QCOMPARE(resultOf(3), 0);
        QCOMPARE(decodePlu(scale(3).records(1207)).size(), std::size_t(3));
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.first().kind, TransferEvent::Begin);
        QCOMPARE(events.first().scaleCount, 3);
        QCOMPARE(events.last().kind, TransferEvent::End);
        // The closing event reports the failure of the whole call, the same value the call
        // returns, though two of the three scales succeeded.
        QCOMPARE(events.last().result, int(TransferConnectFailed));
        int done = 0;
        // Adds 1 for each event of this kind. The dead scale is reported as done as well, which
        // makes three.
        for (const TransferEvent &e : events)
            done += e.kind == TransferEvent::ScaleDone;
        QCOMPARE(done, 3);

        events.clear();
        // The hook stays installed and just the dialog is switched off. That alone must silence
        // the events.
        DoNotShowTransferDialog();
        QCOMPARE(SendDataToScale("1", 1207, QFile::encodeName(writePluFile(2)).constData(), 1), 0);
        QVERIFY(events.isEmpty());
    }

    // Texts of the automatic download program (flag 0) arrive as records.
    void flagZeroTexts()
    {
        const QString plu = path("kv_1.txt");
        // The marks are written as [<2c>] and [<BR>] here, against [<2C>] and [<br>] elsewhere, so
        // their case must not matter. The price 8.8 has to arrive as 880.
        QByteArray text =
                gbk("5,2001,1,2,鸡蛋[<2c>]散装,8.8,0,1,0,0,0,0,0,1,0,0,0,斤,1,1,2,"
                    "2024-03-05 08:09:10,0,0,0,,0,0,0,,3,0,,,,1,0,0,0,2,0,说明'一[<BR>]二\r\n");
        text += "\r\n"; // blank lines are skipped
        // Nearly all fields are empty here. An empty field is accepted and the line still gives a
        // record.
        text += gbk("6,,,,Pushrun,1.5,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n"); // 41 fields
        writeFile(plu, text);
        QCOMPARE(SendDataToScale("2", 1207, QFile::encodeName(plu).constData(), 0), 0);
        const auto held = decodePlu(scale(2).records(1207));
        QCOMPARE(held.size(), std::size_t(2));
        QCOMPARE(held[0].pluNr, 5);
        QCOMPARE(QString::fromStdU16String(held[0].name1), QString("鸡蛋,散装"));
        QCOMPARE(held[0].unitPrice1, 880);
        QCOMPARE(held[0].pluType, 1);
        // Flag, type and date come from the group 1,1,2,2024-03-05 08:09:10 in the first line. A
        // reader that is off by one column would fail here.
        QCOMPARE(held[0].packetDate.flag, 1);
        QCOMPARE(held[0].packetDate.type, 1);
        QCOMPARE(held[0].packetDate.date, (ScaleDateTime{ 2024, 3, 5, 8, 9, 10 }));
        QCOMPARE(held[0].weightUnitFlag, 2);
        // The line break mark arrives as CR LF, and the straight apostrophe as a typographic one.
        QCOMPARE(QString::fromStdU16String(held[0].name2), QString("说明’一\r\n二"));
        QCOMPARE(held[1].pluNr, 6);
        QCOMPARE(held[1].unitPrice1, 150);

        const QString et = path("kv_1.Et");
        // A bare comma separates texts, as the extra-text screen reads the file.
        writeFile(et, gbk("12,abc[<pr>]d[<2C>]e[<br>]f[<pr>][<pr>]x\r\n7,a[<2C>]b\r\n8,p,q\r\n"));
        QCOMPARE(SendDataToScale("2", 1209, QFile::encodeName(et).constData(), 0), 0);
        const auto raw = scale(2).records(1209);
        QCOMPARE(raw.size(), std::size_t(3));
        // The file lists the texts as 12, 7, 8, but the scale returns them by number, so index 0
        // is text 7.
        const auto e7 = *ExtraTextRecord::decode(raw[0]);
        const auto e8 = *ExtraTextRecord::decode(raw[1]);
        const auto e12 = *ExtraTextRecord::decode(raw[2]);
        QCOMPARE(e7.etNr, 7);
        // The escaped comma stays inside one text, whereas the bare comma of number 8 splits it
        // into p and q.
        QVERIFY(e7.text == u"a,b");
        QVERIFY(e8.text
                == ExtraTextRecord::joinSegments({ u"p", u"q", u"", u"", u"", u"", u"", u"" }));
        QCOMPARE(e12.etNr, 12);
        QVERIFY(e12.text
                == ExtraTextRecord::joinSegments(
                        { u"abc", u"d,e\r\nf", u"", u"x", u"", u"", u"", u"" }));
    }

    // The blocks of a text are built anew for every send in a buffer the sends share: a short
    // text after a long one sends only its own records, and a text refused after a good one
    // sends nothing of either.
    void textsOneAfterAnother()
    {
        QByteArray longText;
        // Gives PLUs 101 to 109. The lines stop after the sixth field, which shows that missing
        // fields at the end are allowed.
        for (int n = 1; n <= 9; ++n)
            longText += QByteArray::number(100 + n) + ",,0,0,long,1.5\r\n";
        const QString first = path("kv_long.txt");
        writeFile(first, longText);
        QCOMPARE(SendDataToScale("2", 1207, QFile::encodeName(first).constData(), 0), 0);
        QCOMPARE(decodePlu(scale(2).records(1207)).size(), std::size_t(9));

        const QString second = path("kv_short.txt");
        writeFile(second, "7,,0,0,short,2.5\r\n");
        // Empties the simulator, so whatever it holds afterwards comes from the next send. The
        // same is done before the refused text.
        scale(2).clearTables();
        QCOMPARE(SendDataToScale("2", 1207, QFile::encodeName(second).constData(), 0), 0);
        const auto held = decodePlu(scale(2).records(1207));
        QCOMPARE(held.size(), std::size_t(1));
        QCOMPARE(held[0].pluNr, 7);
        QCOMPARE(held[0].unitPrice1, 250);

        const QString bad = path("kv_bad.txt");
        // The first line is valid and the second has PLU number 0. One bad line refuses the whole
        // text, so PLU 8 must not arrive either.
        writeFile(bad, "8,,0,0,fine,1\r\n0,,0,0,zero,1\r\n");
        scale(2).clearTables();
        QCOMPARE(SendDataToScale("2", 1207, QFile::encodeName(bad).constData(), 0), 3);
        QVERIFY(scale(2).records(1207).empty());
    }

    // Bad input never reaches a scale, gets a clear result and hangs nothing.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("code");
        // Besides "plu" there are "cut" for a good file that lost its last 100 bytes, "none" for
        // no file at all, and two words starting with "late" for a large file with a fault far
        // inside. Other values are written to the file as they stand.
        QTest::addColumn<QByteArray>("content"); // "plu" for a good PLU file
        QTest::addColumn<int>("flag");
        // 1 means that the call itself is wrong, such as a malformed list or flag, 2 that the
        // scale number is not in the address file, and 3 that the file cannot be used.
        QTest::addColumn<int>("expected");
        QTest::newRow("empty file") << QByteArray("1") << 1207 << QByteArray("") << 1 << 3;
        QTest::newRow("truncated file") << QByteArray("1") << 1207 << QByteArray("cut") << 1 << 3;
        // The blocks are for table 1207 while the call asks for 1204. A file for the wrong table
        // must be refused although its blocks are valid.
        QTest::newRow("other table in the file")
                << QByteArray("1") << 1204 << QByteArray("plu") << 1 << 3;
        QTest::newRow("missing file") << QByteArray("1") << 1207 << QByteArray("none") << 1 << 3;
        // A large file is checked in pieces side by side: a fault far from the start still
        // stops the send before its first byte.
        QTest::newRow("large file, bad CRC in the last block")
                << QByteArray("1") << 1207 << QByteArray("late crc") << 1 << 3;
        QTest::newRow("large file, second half of another table")
                << QByteArray("1") << 1207 << QByteArray("late table") << 1 << 3;
        QTest::newRow("empty image") << QByteArray("1") << 1999 << QByteArray("") << 1 << 3;
        QTest::newRow("empty flag-0 text")
                << QByteArray("1") << 1207 << QByteArray("\r\n") << 0 << 3;
        QTest::newRow("flag-0 text with a bad date")
                << QByteArray("1") << 1207 << QByteArray("1,,,,a,1,,,,,,,,,,,,,,,,yesterday\r\n")
                << 0 << 3;
        QTest::newRow("unknown scale number")
                << QByteArray("9") << 1207 << QByteArray("plu") << 1 << 2;
        QTest::newRow("list 1,,3") << QByteArray("1,,3") << 1207 << QByteArray("plu") << 1 << 1;
        QTest::newRow("list with a letter")
                << QByteArray("1,x") << 1207 << QByteArray("plu") << 1 << 1;
        QTest::newRow("empty list") << QByteArray("") << 1207 << QByteArray("plu") << 1 << 1;
        QTest::newRow("flag 0 for a block table")
                << QByteArray("1") << 1214 << QByteArray("plu") << 0 << 1;
        QTest::newRow("unknown flag") << QByteArray("1") << 1207 << QByteArray("plu") << 7 << 1;
    }

    void badInput()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, code);
        QFETCH(QByteArray, content);
        QFETCH(int, flag);
        QFETCH(int, expected);
        QString file = path("bad.bin");
        // The rows share this name. Without the removal the "none" row would find the file of an
        // earlier row.
        QFile::remove(file);
        if (content == "plu") {
            file = writePluFile(2);
        } else if (content == "cut") {
            QByteArray b = readAll(writePluFile(2));
            b.chop(100);
            writeFile(file, b);
        } else if (content.startsWith("late")) {
            // The clearing block, then one data block again and again.
            const QByteArray small = readAll(writePluFile(2));
            const qsizetype block = qsizetype(DataBlockSize);
            QByteArray b = small.left(block);
            const int blocks = 10000;
            for (int i = 0; i < blocks; ++i)
                b += small.mid(block, block);
            // Data block i of the large file. The clearing block stands in front, hence i + 1. The
            // span points into b, so b must not grow while one is in use.
            auto at = [&](int i) {
                return std::span<uint8_t>(reinterpret_cast<uint8_t *>(b.data()) + (i + 1) * block,
                                          DataBlockSize);
            };
            if (content == "late crc") {
                // The block is not sealed again, so its checksum no longer fits.
                at(blocks - 1)[100] ^= 1;
            } else {
                // The second half gets another table number at offset 8 and is sealed again. The
                // checksums are then right and the table number is the only thing wrong; without
                // the sealing this row would just repeat the one with the bad checksum.
                for (int i = blocks / 2; i < blocks; ++i) {
                    transfer::frame::putLe16(at(i), 8, 1204);
                    SealFrame(at(i));
                }
            }
            writeFile(file, b);
        } else if (content != "none") {
            writeFile(file, content);
        }
        // Counts good and bad frames together, so anything at all that reaches scale 1 changes the
        // sum.
        const int framesBefore = scale(1).framesAccepted() + scale(1).framesRejected();
        QElapsedTimer t;
        t.start();
        QCOMPARE(SendDataToScale(list.constData(), code, QFile::encodeName(file).constData(), flag),
                 expected);
        QVERIFY(t.elapsed() < 3000);
        // An empty table alone would prove little, as a lone clearing frame leaves it empty too.
        // The frame count in the next line settles it.
        QVERIFY(scale(1).records(1207).empty());
        QCOMPARE(scale(1).framesAccepted() + scale(1).framesRejected(), framesBefore);
        // A file error is noted for each scale named in the list, though none was contacted. The
        // rows with results 1 and 2 are not checked for an entry.
        if (expected == 3)
            QCOMPARE(resultOf(1), 3);
    }

    // A scale that reads the stream in small pieces (the client's writes end inside frames) and
    // whose answers arrive split over two reads: every frame is taken once, in order.
    void framesAndAnswersInPieces_data()
    {
        QTest::addColumn<int>("split"); // bytes of each answer in its first piece (-1: all but one)
        QTest::newRow("after the prefix byte") << 1;
        QTest::newRow("inside the header") << 6;
        QTest::newRow("inside the CRC") << -1;
    }
    void framesAndAnswersInPieces()
    {
        QFETCH(int, split);
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small receive buffer fills up quickly, so the client's writes are accepted in part and
        // must go on in the middle of a frame.
        const int small = 4096; // taken over by the accepted connection
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.6", &sa.sin_addr);
        // The port in sa is still 0, so the system picks one. It is read back below and written
        // into the address file.
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        QCOMPARE(::listen(listener, 1), 0);
        socklen_t len = sizeof sa;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &len);
        SimScale sim; // answers through handle(), without a socket of its own
        std::thread peer([listener, split, &sim] {
            pollfd p{ listener, POLLIN, 0 };
            // Gives up after five seconds without a client, so the join further down cannot wait
            // for ever.
            if (::poll(&p, 1, 5000) != 1)
                return;
            const int fd = ::accept(listener, nullptr, nullptr);
            SimScale::Session session;
            std::vector<uint8_t> in;
            // An odd size for a read, so the pieces keep ending at different places inside the
            // frames.
            uint8_t piece[700];
            for (int reads = 0;; ++reads) {
                const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
                if (n <= 0)
                    break;
                in.insert(in.end(), piece, piece + n);
                if (reads % 8 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // One read may complete several frames or none. Whole frames are answered and
                // removed from the front, and the rest waits for the next read.
                for (;;) {
                    // Gives no size until enough of the header has arrived, so both conditions
                    // mean that more bytes are needed.
                    const auto size = frameSizeFromHeader(in);
                    if (!size || in.size() < *size)
                        break;
                    bool closeAfter = false;
                    const std::vector<uint8_t> answer = sim.handle(
                            std::span<const uint8_t>(in.data(), *size), session, closeAfter);
                    in.erase(in.begin(), in.begin() + std::ptrdiff_t(*size));
                    // Length of the first piece. A split of -1 holds back the last byte alone, so
                    // the answer lacks part of its checksum at first.
                    const std::size_t first = split < 0 ? answer.size() - 1 : std::size_t(split);
                    (void)::send(fd, answer.data(), first, MSG_NOSIGNAL);
                    // A short pause, so that the client can read the first piece before the second
                    // is there.
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                    (void)::send(fd, answer.data() + first, answer.size() - first, MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        });
        {
            // Adds section 6 for this case. init() writes the file anew and so removes it again.
            ProfileIni ini(path("ScaleAddress.ini"));
            ini.writeString("6", "IP", "127.0.0.6");
            ini.writeInteger("6", "Port", ntohs(sa.sin_port));
            QVERIFY(ini.save());
        }
        TransferSettings s = transferSettings();
        const TransferSettings saved = s;
        // More than the 501 frames of the file, so the client need not stop for answers and does
        // run into the full buffers.
        s.window = 1024; // the whole file may be in flight
        // The peer reads slowly on purpose. The usual 400 ms could end in a time-out, and the
        // retry would spoil the exact frame count.
        s.answerTimeoutMs = 2000;
        SetTransferSettings(s);
        RecordRowSource rows(pluColumns(), {});
        for (int n = 1; n <= 1000; ++n) // more than the socket buffers hold
            rows.append(pluRow(n, QString("品%1").arg(n), "1.5"));
        const QString file = path("plu-pieces.bin");
        QCOMPARE(WritePluFile(rows, {}, file, 2, 2), 0);
        const int r = SendDataToScale("6", 1207, QFile::encodeName(file).constData(), 1);
        SetTransferSettings(saved);
        // The peer thread changes sim, so the counts and records may be read only after it has
        // ended. It ends when the client closes its connection.
        peer.join();
        ::close(listener);
        QCOMPARE(r, int(TransferOk));
        // 1000 PLUs at two per frame make 500, plus the clearing frame. A frame taken twice would
        // raise this number.
        QCOMPARE(sim.framesAccepted(), 501);
        QCOMPARE(sim.framesRejected(), 0);
        const auto held = decodePlu(sim.records(1207));
        QCOMPARE(held.size(), std::size_t(1000));
        QVERIFY(held == pluOfFile(file));
    }

    // The end answer of an empty table may carry no records and record size 0: the receive
    // takes it, so the table arrives whole and empty, not as a bad answer.
    void bareEndFrameOfAnEmptyTable()
    {
        // A socket served by hand is used here to send exactly this bare answer, with every field
        // chosen by the case.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.5", &sa.sin_addr);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        QCOMPARE(::listen(listener, 1), 0);
        socklen_t len = sizeof sa;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &len);
        // One connection, one read request (21 bytes), one answer: status 4, size 0, no records.
        std::thread peer([listener] {
            pollfd p{ listener, POLLIN, 0 };
            if (::poll(&p, 1, 5000) != 1)
                return;
            const int fd = ::accept(listener, nullptr, nullptr);
            uint8_t request[21];
            std::size_t got = 0;
            // TCP may deliver the request in several parts, so the loop collects all 21 bytes
            // before the answer is sent.
            while (got < sizeof request) {
                const ssize_t n = ::recv(fd, request + got, sizeof request - got, 0);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            const FrameControlWord cw{ uint8_t(FrameOperation::ReadRequest),
                                       FrameControlWord::SuiteType,
                                       uint8_t(FrameStatus::EndOfData) };
            // An answer starts with one prefix byte in front of the frame itself.
            std::vector<uint8_t> answer{ ScaleReplyPrefix };
            const std::vector<uint8_t> frame = ScaleFrame::make(1204, cw.value(), 0, {}).encode();
            answer.insert(answer.end(), frame.begin(), frame.end());
            // A request that is too short gets no answer and the connection is simply closed,
            // which the client then reports as a failure.
            if (got == sizeof request)
                (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        });
        {
            ProfileIni ini(path("ScaleAddress.ini"));
            ini.writeString("5", "IP", "127.0.0.5");
            ini.writeInteger("5", "Port", ntohs(sa.sin_port));
            QVERIFY(ini.save());
        }
        const QString file = path("Recv.empty");
        const int result = RecvDataFromScale(5, 1204, 0, 0, QFile::encodeName(file).constData());
        // Joined before the listener is closed, as the thread still uses that socket.
        peer.join();
        ::close(listener);
        QCOMPARE(result, int(TransferOk));
        // readAll() returns nothing for a missing file as well, so this line is what proves that
        // an empty file was written.
        QVERIFY(QFile::exists(file));
        QCOMPARE(readAll(file), QByteArray());
    }

    void noScaleSection()
    {
        // An address file without the scale's section (or without any file) names no scale.
        QFile::remove(path("ScaleAddress.ini"));
        // Writing the data file does not need the address file, so the calls below fail for the
        // missing scale and not for a missing file.
        const QString file = writePluFile(2);
        QCOMPARE(SendDataToScale("1", 1207, QFile::encodeName(file).constData(), 1),
                 int(TransferUnknownScale));
        QCOMPARE(RecvDataFromScale(1, 1207, 0, 0, QFile::encodeName(path("Recv.plu")).constData()),
                 int(TransferUnknownScale));
        // The failed calls have nowhere to note their result and must not create an address file
        // for it.
        QVERIFY(!QFile::exists(path("ScaleAddress.ini")));
        // 1211 is not a table that can be received. The scale is unknown as well, yet the result
        // is the bad call, so the code is checked before the address is looked up.
        QCOMPARE(RecvDataFromScale(1, 1211, 0, 0, QFile::encodeName(path("Recv.x")).constData()),
                 int(TransferBadCall));
    }
};

QTEST_GUILESS_MAIN(tst_Link)
#include "tst_link.moc"
