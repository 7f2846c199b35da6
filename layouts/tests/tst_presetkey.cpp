/*
 * Checks the key widget alone, with neither database nor host window: the caption it composes,
 * where its labels lie, what its setters refuse, and how it reports the mouse. The caption and
 * geometry tests are driven by tables, while the others take one key through a sequence in which
 * later checks rely on values set earlier. The drag hook is set on the class and not on a key, so
 * the mouse test has to clear it when done.
 */
#include "layouts/ui/Unit_presetkey.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

class tst_PresetKey : public QObject
{
    Q_OBJECT

private slots:
    // The show type decides which parts join and in what order. Type 1 leaves the text out: value
    // 100 between its prefix and suffix gives 皮重100g, and the x appears nowhere. Type 3 puts the
    // text before the value inside the prefix and suffix, so V and 7 become <V7>.
    void caption_data()
    {
        QTest::addColumn<int>("showType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("caption");
        QTest::newRow("value and text") << 2 << "123"
                                        << "Apple"
                                        << ""
                                        << ""
                                        << "123Apple";
        QTest::newRow("tare") << 1 << "100"
                              << "x"
                              << "皮重"
                              << "g"
                              << "皮重100g";
        QTest::newRow("text") << 0 << "1"
                              << "Apple"
                              << ""
                              << ""
                              << "Apple";
        QTest::newRow("text and value") << 3 << "7"
                                        << "V"
                                        << "<"
                                        << ">"
                                        << "<V7>";
        // A type outside 0..3 is not refused; it composes as type 0 does, so the value 1 is
        // dropped.
        QTest::newRow("unknown as text") << 7 << "1"
                                         << "Apple"
                                         << ""
                                         << ""
                                         << "Apple";
    }
    void caption()
    {
        QFETCH(int, showType);
        QFETCH(QString, value);
        QFETCH(QString, desc);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, caption);
        QCOMPARE(TPresetKey::ComposeCaption(showType, value, desc, prefix, suffix), caption);
        // The control shows the same through its setters.
        TPresetKey key;
        key.resize(60, 60);
        // Two layers must be on before the texts are set, because with one layer the setters leave
        // the caption of lblLayer2 as it was.
        key.SaveFPresetKeyLayerNum(2);
        key.SaveFShowType2(showType);
        key.SaveFKeyValue2(value);
        key.SaveFKeyDesc2(desc);
        key.SaveFPrefixDesc2(prefix);
        key.SaveFSuffixDesc2(suffix);
        QCOMPARE(key.lblLayer2->text(), caption);
    }

    // The first label starts at y 1, the divider lies at the label height plus 2, and the second
    // label one pixel below that. With two layers the label height fits half of the height less 4,
    // rounded up: 60 gives 28, 30 and 31, while 61 gives 29, 31 and 32. With one layer it is the
    // height less 4, so 60 gives 56.
    void geometry_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("labelHeight");
        QTest::addColumn<int>("dividerTop");
        QTest::addColumn<int>("layer2Top");
        QTest::newRow("60, two") << 60 << 2 << 28 << 30 << 31;
        QTest::newRow("61, two, rounded up") << 61 << 2 << 29 << 31 << 32;
        // The -1 tells the test to leave out the geometry of the second label, which is hidden
        // here.
        QTest::newRow("60, one") << 60 << 1 << 56 << 58 << -1;
    }
    void geometry()
    {
        QFETCH(int, height);
        QFETCH(int, layers);
        QFETCH(int, labelHeight);
        QFETCH(int, dividerTop);
        QFETCH(int, layer2Top);
        TPresetKey key;
        key.SaveFPresetKeyLayerNum(layers);
        key.resize(50, height);
        // A key is placed while hidden; its layers follow once it is shown.
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        QCOMPARE(key.lblLayer1->geometry(), QRect(1, 1, 48, labelHeight));
        // The divider is placed even when one layer hides it, so its position and width are
        // checked in every row.
        QCOMPARE(key.shpDivider->y(), dividerTop);
        QCOMPARE(key.shpDivider->width(), 48);
        QCOMPARE(key.shpDivider->isVisibleTo(&key), layers == 2);
        QCOMPARE(key.lblLayer2->isVisibleTo(&key), layers == 2);
        if (layer2Top >= 0)
            QCOMPARE(key.lblLayer2->geometry(), QRect(1, layer2Top, 48, labelHeight));
    }

    // Every setter's bounds: out of range keeps the old value (font size is held to 9..38).
    void setterBounds()
    {
        TPresetKey key;
        // A new key starts at 8, below what its setter accepts, so saving that same 8 raises it to
        // 9.
        QCOMPARE(key.FontSize(), 8);
        QCOMPARE(key.ForeColor1(), QColor(Qt::black));
        QCOMPARE(key.CurrentLayer(), 0);
        key.SaveFFontSize(8);
        QCOMPARE(key.FontSize(), 9);
        key.SaveFFontSize(40);
        QCOMPARE(key.FontSize(), 38);
        QCOMPARE(key.lblLayer1->font().pointSize(), 38);
        key.SaveFRow(3);
        key.SaveFRow(0);
        key.SaveFRow(11);
        // One check after both bad values is enough: had 0 or 11 been taken, the row would no
        // longer be 3.
        QCOMPARE(key.Row(), 3);
        key.SaveFCol(20);
        key.SaveFCol(21);
        key.SaveFCol(0);
        QCOMPARE(key.Col(), 20);
        key.SaveFKeyType1(3);
        key.SaveFKeyDesc1("d");
        key.SaveFKeyType1(11);
        QCOMPARE(key.KeyType1(), 3);
        // 10 is the highest type accepted; 11 was refused above, and -1 is refused here.
        key.SaveFKeyType2(10);
        key.SaveFKeyType2(-1);
        QCOMPARE(key.KeyType2(), 10);
    }

    // One layer hides the second and never touches its caption; switching back shows the texts
    // set meanwhile. Selection turns only the frame red.
    void layersAndSelection()
    {
        TPresetKey key;
        key.resize(60, 60);
        key.SaveFPresetKeyLayerNum(2);
        key.SaveFKeyDesc2("old");
        key.SaveFPresetKeyLayerNum(1);
        key.SaveFKeyDesc2("new");
        QCOMPARE(key.lblLayer2->text(), QString("old"));
        // This key is never shown, so isVisible() would be false whatever the layer count.
        // isVisibleTo() tells whether the label itself is hidden within the key.
        QVERIFY(!key.lblLayer2->isVisibleTo(&key));
        key.SaveFPresetKeyLayerNum(2);
        QCOMPARE(key.lblLayer2->text(), QString("new"));
        QVERIFY(key.lblLayer2->isVisibleTo(&key));

        // The background is set before selecting, so that the checks below can tell a red frame
        // from a repainted label.
        key.SaveFBackColor1(Qt::yellow);
        QCOMPARE(key.frameColor(), QColor(Qt::blue));
        key.SaveFSelFlag(true);
        QCOMPARE(key.frameColor(), QColor(Qt::red));
        QCOMPARE(key.lblLayer1->palette().color(QPalette::Window), QColor(Qt::yellow));
        QCOMPARE(key.lblLayer2->text(), QString("new"));
    }

    // Shift with a button on a layer drags that layer (row, column, layer); without Shift
    // nothing is dragged and a click reaches the host once, with the layer.
    void mouseOnLayers()
    {
        TPresetKey key;
        key.resize(60, 60);
        key.SaveFPresetKeyLayerNum(2);
        key.SaveFRow(7);
        key.SaveFCol(3);
        // The labels get their places only once the key is shown, and the mouse positions below
        // are relative to a label.
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        QList<TPresetKey::LayerDrag> drags;
        TPresetKey::SetDragHook([&](const QMimeData &data) {
            const auto drag = TPresetKey::readLayerDrag(&data);
            // A failed QVERIFY leaves only this lambda, so unreadable data adds no entry and the
            // test runs on to the count of drags.
            QVERIFY(drag);
            drags << *drag;
        });
        QSignalSpy clicks(&key, &TPresetKey::keyClicked);
        QSignalSpy doubles(&key, &TPresetKey::keyDoubleClicked);

        // No button is down: moving over a label is enough to make its layer the current one.
        QTest::mouseMove(key.lblLayer1, QPoint(5, 5));
        QCOMPARE(key.CurrentLayer(), 1);
        QTest::mouseMove(key.lblLayer2, QPoint(5, 5));
        QCOMPARE(key.CurrentLayer(), 2);

        // Either button starts a drag with Shift, once for a press and release together, and
        // neither reaches the host as a click.
        QTest::mouseClick(key.lblLayer2, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
        QTest::mouseClick(key.lblLayer1, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
        QCOMPARE(drags.size(), 2);
        QCOMPARE(drags[0].row, 7);
        QCOMPARE(drags[0].col, 3);
        QCOMPARE(drags[0].layer, 2);
        QCOMPARE(drags[1].layer, 1);
        QCOMPARE(clicks.size(), 0);

        QTest::mouseClick(key.lblLayer1, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(drags.size(), 2);
        QCOMPARE(clicks.size(), 1);
        // The second argument of both signals is the layer.
        QCOMPARE(clicks[0][1].toInt(), 1);
        QTest::mouseDClick(key.lblLayer2, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(doubles[0][1].toInt(), 2);
        // The hook holds a reference to the local drags, so it must not outlive this test.
        TPresetKey::SetDragHook({});
    }

    // Only our own drag data reads as a key layer.
    void dragData()
    {
        // The caller owns the returned data, hence the unique_ptr. The braces give row 2, column
        // 11, layer 2.
        std::unique_ptr<QMimeData> ours(TPresetKey::layerDragData({ 2, 11, 2 }));
        const auto drag = TPresetKey::readLayerDrag(ours.get());
        QVERIFY(drag);
        QCOMPARE(drag->col, 11);
        // The same kind of numbers as plain text are refused, since the data lacks the key's own
        // format.
        QMimeData text;
        text.setText("2,11,2");
        QVERIFY(!TPresetKey::readLayerDrag(&text));
        // The format is right this time, so the content decides: a key has layers 1 and 2, and 3
        // is refused.
        QMimeData bad;
        bad.setData(TPresetKey::MimeType, "2,11,3");
        QVERIFY(!TPresetKey::readLayerDrag(&bad));
    }
};

QTEST_MAIN(tst_PresetKey)
#include "tst_presetkey.moc"
