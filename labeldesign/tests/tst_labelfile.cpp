// The label model and its .Label file: writing order and forms, reading rules and errors, and
// a label with every element kind written, read and written again byte for byte.
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/model/LabelFile.h"
#include "tests/support/SmallDisk.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace labeldesign::model;

// Builds labels in memory, turns them into text, reads them back and compares bytes, fields and
// error messages. Each test makes its own TKorvaneLabel, so the tests share no state and can run
// in any order. An element created with a page as its parent joins that page and is written with
// it. Broken file structure is expected to throw, while a bad element leaves a message in
// LoadErrors and the load goes on. A slot ending in _data supplies the rows for the slot of the
// same name.
class tst_LabelFile : public QObject
{
    Q_OBJECT
private slots:
    void newLabelText();
    void namesAndSizes();
    void elementSetters();
    void writeReadWrite();
    void readerRules();
    void readerErrors_data();
    void readerErrors();
    void saveFailure();
};

// The text is split at line feeds, so the carriage return stays at the end of each piece and the
// CRLF line ending is checked too.
void tst_LabelFile::newLabelText()
{
    TKorvaneLabel doc;
    doc.NewLabel();
    const QByteArray text = saveLabelText(doc);
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"));
    // The compared pieces stop right before the values of CreateDate and LastChange, which keeps
    // the test independent of them.
    QVERIFY(lines[1].startsWith(
            "<TKorvaneLabel Name=\"\" PreviewOptions.Buttons=\"2047\" "
            "PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"HEX44656661756C74\" "
            "LabelOptions.CreateDate=\""));
    QVERIFY(lines[1].contains(
            "LabelOptions.Description.Text=\"HEX20\" LabelOptions.LastChange=\""));
    QVERIFY(lines[2].startsWith("  <TKorvaneLabelPage Name=\"Label1\" Font.Charset=\"134\""));
    QVERIFY(lines[2].contains(" PaperWidth=\"56\" PaperHeight=\"40\" PaperSize=\"256\" "
                              "LabelNo=\"0\" LabelDirection=\"0\""));
    QVERIFY(lines[2].endsWith("/>\r")); // no elements: no closing page line
    QCOMPARE(lines[3], QByteArray("</TKorvaneLabel>\r"));
}

// Names are unique within a label without regard to case, and MakeUniqueName takes the lowest free
// number after the stem.
void tst_LabelFile::namesAndSizes()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *a = new TKorvaneMemoView(page);
    a->SetName("String1");
    auto *b = new TKorvaneMemoView(page);
    b->SetName("string3");
    auto *c = new TKorvaneMemoView(page);
    // String1 and string3 are taken, the latter in another case, so the gap at 2 is filled.
    c->MakeUniqueName("String");
    QCOMPARE(c->Name(), QString("String2"));
    auto *d = new TKorvaneMemoView(page);
    // STRING4x is a different name from String4 and does not block it. Numbers 1 to 3 are in use,
    // so 4 comes next.
    d->SetName("STRING4x");
    d->MakeUniqueName("String");
    QCOMPARE(d->Name(), QString("String4"));
    a->MakeUniqueName("String"); // its own name counts as taken
    QCOMPARE(a->Name(), QString("String5"));
    // The clash is with String2, held by c. A refused name must leave the old one in place, which
    // the next check shows.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, b->SetName("STRING2"));
    QCOMPARE(b->Name(), QString("string3"));
    QCOMPARE(doc.FindObject("string2"), c);

    // The numbers agree with 56 x 40 read as millimetres at 96 pixels per inch and rounded: 56 /
    // 25.4 * 96 = 211.65 gives 212, and 40 gives 151.18, so 151.
    QCOMPARE(page->Width(), 212.0);
    QCOMPARE(page->Height(), 151.0);
    page->SetPaperSize(5);
    QCOMPARE(page->PaperHeight(), 60);
    // The repeated call must change nothing. The first one turns the height of 60 into the width;
    // a second swap would put it back.
    page->SetOrientation(1);
    page->SetOrientation(1);
    QCOMPARE(page->PaperWidth(), 60);
    QCOMPARE(page->PaperHeight(), 54);
    page->SetPaperSize(14);
    QCOMPARE(page->PaperWidth(), 60);
    // The expected stems are the class names without the TKorvane prefix and, for
    // TKorvaneMemoView, without the View ending.
    QCOMPARE(page->TypeStem(), QString("LabelPage"));
    QCOMPARE(a->TypeStem(), QString("Memo"));
}

// The setters treat a value out of range in different ways: some move it to the nearest limit,
// some refuse it and some wrap it round. Code that sets a value must therefore read it back rather
// than assume it was kept.
void tst_LabelFile::elementSetters()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    auto *t = new TKorvaneMemoView(page);
    t->SetScaleFontSize(0);
    QCOMPARE(t->Font.Size, 6.0);
    // Size 7 is not kept but reads back as 6. The scale size also follows Font.Size: writing 10
    // there directly changes what ScaleFontSize returns.
    t->SetScaleFontSize(7);
    QCOMPARE(t->ScaleFontSize(), 6);
    t->Font.Size = 10;
    QCOMPARE(t->ScaleFontSize(), 10);
    // 450 wraps to 450 - 360 = 90. 45 is no quarter turn, so it is refused and 90 stays.
    t->SetRotation(450);
    QCOMPARE(t->Rotation(), 90);
    t->SetRotation(45);
    QCOMPARE(t->Rotation(), 90);
    // With this flag at 1, setting the display text sets the data source text as well.
    t->StaticStringFlag = 1;
    t->SetScaleDispStr("ABC");
    QCOMPARE(t->ScaleDataSourceStr(), QString("ABC"));
    // Every memo line is closed by CRLF, the last one included, so two lines give two line ends.
    t->Memo = QStringList{ "A", "B" };
    QCOMPARE(t->ScaleDispStr(), QString("A\r\nB\r\n"));
    // For level text limited to one line in design mode, the height ends at 0 although 30 was
    // asked for, while the width of 70 is kept.
    t->DesignMode = true;
    t->ScaleLimitOneLine = true;
    t->SetRotation(0);
    t->SetHeight(30);
    t->SetWidth(70);
    QCOMPARE(t->Height(), 0.0);
    QCOMPARE(t->Width(), 70.0);

    // The elements on the stack are declared after doc, so they are destroyed while doc still
    // exists.
    TKorvaneBarcode bc(page);
    // Barcode numbers are held between 1 and 99, so 0 becomes 1 and 150 becomes 99.
    bc.SetBarcodeNo(0);
    QCOMPARE(bc.BarcodeNo(), 1);
    bc.SetBarcodeNo(150);
    QCOMPARE(bc.BarcodeNo(), 99);
    bc.SetErrorLevel(5);
    QCOMPARE(bc.ErrorLevel(), 4);
    bc.SetZoomRate(-3);
    QCOMPARE(bc.ZoomRate(), 0);

    TKorvaneLineView line(page);
    line.SetLineWidth(0);
    QCOMPARE(line.LineWidth(), 1);
    line.SetLineWidth(9);
    QCOMPARE(line.LineWidth(), 5);
    line.SetLineWidth(3);
    // The frame width is the line width divided by 4.5, so 3 gives about 0.667.
    QCOMPARE(line.Frame.Width, 3 / 4.5);

    TKorvanePictureView pic(page);
    // A picture answers an odd angle differently from text: 135 reads back as 45, a value the text
    // element refuses.
    pic.SetRotation(135);
    QCOMPARE(pic.Rotation(), 45);
    pic.SetAutoSize(true);
    QCOMPARE(pic.ZoomRate(), 1);
    QImage canvas(300, 300, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // The element has no picture data. Its width is set to 30 but reads 50 after drawing, so the
    // check has to follow Draw.
    pic.SetBounds(0, 0, 30, 20);
    pic.Draw(painter, 1, 1, 0, 0);
    QCOMPARE(pic.Width(), 50.0);

    // A horizontal line of width 3 draws one-pixel lines at Y - 1, Y and Y + 1.
    canvas.fill(Qt::white);
    TKorvaneLineView h(page);
    h.SetBounds(10, 50, 100, 0);
    h.SetLineWidth(3);
    h.Draw(painter, 1, 1, 0, 0);
    painter.end();
    const int x = 10 + 212 / 2; // inside the page's own offset-free coordinates
    Q_UNUSED(x);
    QCOMPARE(QColor(canvas.pixel(60, 49)), QColor(Qt::black));
    QCOMPARE(QColor(canvas.pixel(60, 51)), QColor(Qt::black));
    QCOMPARE(QColor(canvas.pixel(60, 52)), QColor(Qt::white));
}

// Saves a label, loads it, saves it again and expects identical bytes. Chinese text, a fractional
// position, a turned text and an embedded picture are included because they are the values most
// easily changed on the way.
void tst_LabelFile::writeReadWrite()
{
    TKorvaneLabel doc;
    TKorvaneLabelPage *page = doc.NewLabel();
    page->LabelNo = 3;
    page->LabelDesc = QStringLiteral("猪肉 标签");
    auto *t = new TKorvaneMemoView(page);
    t->MakeUniqueName("String");
    t->SetBounds(10.5, 20, 120, 18.8976377952756);
    t->SetScaleDataSourceStr(QStringLiteral("品名"));
    t->SetScaleDispStr(QStringLiteral("样品\r\n第二行"));
    t->ScaleObjTypeName = QStringLiteral("文本对象");
    t->SetScaleFontSize(4);
    t->SetScaleFontBold(true);
    t->HAlign = 2;
    t->ScaleLineGap = 1.5f;
    t->SetRotation(270);
    auto *b = new TKorvaneBarcode(page);
    b->MakeUniqueName("Barcode");
    b->SetBounds(5, 60, 113.385826771654, 45.3543307086614);
    b->SetBarcodeNo(12);
    b->ShowText = false;
    auto *l = new TKorvaneLineView(page);
    l->MakeUniqueName("Line");
    l->SetBounds(0, 100, 200, 0);
    l->DotLineFlag = true;
    auto *r = new TKorvaneShapeView(page);
    r->MakeUniqueName("Shape");
    r->SetBounds(1, 2, 50, 40);
    auto *e = TKorvaneShapeView::CreateForDesign(page, skEllipse);
    e->MakeUniqueName("Shape");
    e->SetBounds(60, 2, 50, 40);
    auto *p = new TKorvanePictureView(page);
    p->MakeUniqueName("Pic");
    p->SetBounds(120, 10, 60, 60);
    // 70000 is above 65535, so a 16-bit field on the way would change the number.
    p->PicNo = 70000;
    p->PicType = 3;
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    p->SetPictureData(png);

    const QByteArray first = saveLabelText(doc);
    // Both shapes take the stem Shape and share one tag name. The ellipse is told apart by its
    // Shape attribute.
    QVERIFY(first.contains("<TKorvaneShapeView Name=\"Shape2\""));
    QVERIFY(first.contains("Shape=\"skEllipse\""));
    QVERIFY(first.contains("ScaleFontSize=\"4\""));
    QVERIFY(first.contains("Font.Height=\"-20\""));
    QVERIFY(!first.contains("ShowText=\"True\""));
    QVERIFY(first.contains("ScaleReverseDisp=\"False\""));
    // A plain char may be signed, and a byte above 127 would then be negative and pass the test.
    // The cast to unsigned char prevents that.
    for (const char c : first)
        QVERIFY(static_cast<unsigned char>(c) < 128);

    QTemporaryDir dir;
    const QString path = dir.filePath("a.Label");
    QVERIFY(saveLabelFile(doc, path));
    TKorvaneLabel again;
    QVERIFY(loadLabelFile(again, path));
    // Errors in single elements do not stop a load, so the list is checked in addition to the
    // returned result.
    QVERIFY2(again.LoadErrors.isEmpty(), qPrintable(again.LoadErrors.join('\n')));
    const QByteArray second = saveLabelText(again);
    QCOMPARE(second, first);
    // Equal texts alone would not reveal a value already lost in the first write, as both texts
    // would lack it. Two values are therefore read from the loaded element. The display text comes
    // back with a CRLF after its last line.
    auto *t2 = dynamic_cast<TKorvaneMemoView *>(again.Page(0)->Objects()[0]);
    QCOMPARE(t2->ScaleDispStr(), QStringLiteral("样品\r\n第二行\r\n"));
    QCOMPARE(t2->Left(), 10.5);

    // The converter reads the written file.
    labeldesign::convert::TXMLLabelToScaleFmt conv;
    conv.SetSingleLabelFile(path.toStdString());
    QVERIFY(conv.LoadLabelText(0));
    QVERIFY(conv.ConvertToScaleFormat());
    // The label number stands in the upper 16 bits of the key and this first packet adds 0: 3 *
    // 65536 = 196608.
    QCOMPARE(conv.Packet(0).key(), 196608u);
    // Bytes 10 to 15 are six ones, and the label holds six elements: a text, a barcode, a line,
    // two different shapes and a picture.
    QCOMPARE(std::vector<int>(conv.Packet(0).header.begin() + 10,
                              conv.Packet(0).header.begin() + 16),
             (std::vector<int>{ 1, 1, 1, 1, 1, 1 }));
}

// One text gathers what the reader tolerates: junk before the XML header, a comment, short and
// full attribute names, an unknown attribute and a closing tag in another case.
void tst_LabelFile::readerRules()
{
    TKorvaneLabel doc;
    loadLabelText(doc,
                  "junk <?xml version=\"1.0\"?>\r\n<TKorvaneLabel Name=\"X\" "
                  "EngineOptions.MaxMemSize=\"99\" "
                  "PreviewOptions.OutlineWidth=\"77\">\r\n"
                  "<!-- a comment -->\r\n"
                  "  <TKorvaneLabelPage Name=\"Label1\">\r\n"
                  "    <TKorvaneMemoView Name=\"String1\" l=\"10\" t=\"20\" x=\"HEX414243\" "
                  "ScaleObjTypeName=\"A&#66;C\" left=\"11\" Memo.Text=\"HEX20\" Bogus=\"1\"/>\r\n"
                  "    <TfrxNullBand Name=\"Band1\" Foo=\"bar\"/>\r\n"
                  "    <TUnknown Name=\"U1\"><TKorvaneLineView Name=\"Line1\"/></TUnknown>\r\n"
                  "  </tkorvanelabelpage>\r\n</TKorvaneLabel>");
    // The Name and MaxMemSize given in the file are not taken over, while OutlineWidth is.
    QCOMPARE(doc.Name(), QString("KorvaneLabel"));
    QCOMPARE(doc.engineOptions.MaxMemSize, 10);
    QCOMPARE(doc.previewOptions.OutlineWidth, 77);
    // The unknown element is dropped together with the line inside it and reported once. The text
    // and the band remain, hence two objects.
    QCOMPARE(doc.LoadErrors, QStringList{ "Couldn't find class TUnknown" });
    TKorvaneLabelPage *page = doc.Page(0);
    QCOMPARE(page->Objects().size(), std::size_t(2));
    auto *t = dynamic_cast<TKorvaneMemoView *>(page->Objects()[0]);
    // Attributes apply in file order: l sets 10, then left sets 11 and wins.
    QCOMPARE(t->Left(), 11.0);
    QCOMPARE(t->Top(), 20.0);
    QCOMPARE(t->Memo, QStringList{ " " });
    QCOMPARE(t->ScaleObjTypeName, QString("ABC"));
    // The band's attribute Foo is kept and written back, so saving does not lose it.
    QVERIFY(saveLabelText(doc).contains("<TfrxNullBand Name=\"Band1\" Foo=\"bar\"/>"));
    QVERIFY(!loadLabelFile(doc, "/nonexistent/x.Label"));
    // A failed load leaves the document empty instead of keeping the earlier label.
    QCOMPARE(doc.PageCount(), 0);
}

void tst_LabelFile::readerErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // The document and the page are left open here, so a row using this text must supply its own
    // ending, or omit it on purpose.
    const QByteArray head = "<?xml version=\"1.0\"?>\r\n<TKorvaneLabel "
                            "Name=\"\">\r\n<TKorvaneLabelPage Name=\"Label1\">\r\n";
    QTest::newRow("no header") << QByteArray("<TKorvaneLabel Name=\"\"/>") << "Invalid file format";
    QTest::newRow("unterminated tag") << head + "<TKorvaneLineView Name=\"Line1\""
                                      << "Invalid file format";
    // The document is closed while its page is still open.
    QTest::newRow("wrong closing") << head + "</TKorvaneLabel>"
                                   << "Invalid file format";
    QTest::newRow("unclosed") << head << "Invalid file format";
    QTest::newRow("lt in tag") << head + "<TKorvaneLineView <x>"
                               << "Invalid file format";
    QTest::newRow("bad float") << head
                    + "<TKorvaneLineView Name=\"Line1\" "
                      "Left=\"abc\"/></TKorvaneLabelPage></TKorvaneLabel>"
                               << "'abc' is not a valid floating point value";
    // The message quotes the digits without the HEX prefix.
    QTest::newRow("bad hex") << head
                    + "<TKorvaneMemoView Name=\"String1\" "
                      "ScaleObjTypeName=\"HEX4G\"/></TKorvaneLabelPage></TKorvaneLabel>"
                             << "'4G' is not a valid hexadecimal value";
    QTest::newRow("duplicate name") << head
                    + "<TKorvaneLineView Name=\"Line1\"/><TKorvaneLineView "
                      "Name=\"line1\"/></TKorvaneLabelPage></TKorvaneLabel>"
                                    << "Duplicate name";
}

// The expected message picks the branch: a structure error must throw and empty the document, any
// other must be recorded while the page survives.
void tst_LabelFile::readerErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    TKorvaneLabel doc;
    // The document starts with one page, so a count of 0 after the exception proves that it was
    // cleared.
    doc.NewLabel();
    if (error == "Invalid file format") {
        try {
            loadLabelText(doc, text);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString(e.what()), error);
        }
        QCOMPARE(doc.PageCount(), 0);
    } else {
        loadLabelText(doc, text);
        QCOMPARE(doc.LoadErrors, QStringList{ error });
        QCOMPARE(doc.PageCount(), 1);
    }
}

void tst_LabelFile::saveFailure()
{
    TKorvaneLabel doc;
    doc.NewLabel();
    QString error;
    QVERIFY(!saveLabelFile(doc, "/nonexistent-folder/x.Label", &error));
    QVERIFY(!error.isEmpty());

    // The disk full while a label is saved over its old file: the save fails and the old
    // label is there as it was.
    testdisk::SmallDisk disk;
    QVERIFY2(disk.mounted(), qPrintable(disk.error()));
    const QString path = disk.filePath("a.Label");
    QVERIFY(saveLabelFile(doc, path));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    QVERIFY(disk.fill());
    // The document is renewed before the failing save; the old file must still match the bytes
    // read earlier.
    doc.NewLabel();
    error.clear();
    QVERIFY(!saveLabelFile(doc, path, &error));
    QVERIFY2(error.contains("No space"), qPrintable(error));
    // Opening by path again reads whatever file now bears the name, so a replaced file would be
    // noticed as well as a truncated one.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
}

// The elements use fonts and are painted, which needs the GUI application object that QTEST_MAIN
// creates when Qt Gui is linked.
QTEST_MAIN(tst_LabelFile)
#include "tst_labelfile.moc"
