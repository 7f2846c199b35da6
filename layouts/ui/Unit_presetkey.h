#pragma once
// One preset key on screen (keyboard editor and layout editor): the key's text in one or two
// stacked layers, a dotted frame that turns red while the key is selected, and the layer the
// mouse is over. The key knows nothing of the database: its host reads and stores keys and
// listens to the signals, which come once per key with the layer the user touched.
//
//   auto *key = new TPresetKey(panel);
//   key->SaveFPresetKeyLayerNum(2);
//   key->SaveFShowType1(2); key->SaveFKeyValue1("123"); key->SaveFKeyDesc1("Apple"); // 123Apple
//   connect(key, &TPresetKey::keyDropped, this, &Editor::keyDropped);
//
// Shift with a mouse button on a layer starts a drag of that layer at once; the drag carries
// MimeType with the key's row, column and layer.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;

class TPresetKey : public QWidget
{
    Q_OBJECT

public:
    explicit TPresetKey(QWidget *parent = nullptr);

    // The drag of a key layer: row, column and layer of the key it came from.
    struct LayerDrag
    {
        int row = 0;
        int col = 0;
        int layer = 0;
    };
    static const QString MimeType;
    static QMimeData *layerDragData(const LayerDrag &drag);
    static std::optional<LayerDrag> readLayerDrag(const QMimeData *data);
    // Tests see a drag's data here instead of a real drag loop (empty: real drags).
    static void SetDragHook(std::function<void(const QMimeData &)> hook);
    // Runs a drag from source with this data (owned by the drag), or hands it to the hook. The
    // keys and the keyboard editor's lists start their drags here.
    static void RunDrag(QWidget *source, QMimeData *mime);

    // What a layer shows: its content by show type (1 value, 2 value and text, 3 text and
    // value, anything else the text) between prefix and suffix, nothing in between.
    static QString ComposeCaption(int showType, const QString &value, const QString &desc,
                                  const QString &prefix, const QString &suffix);

    // Places of the layer labels and the divider in a key of this height.
    struct Geometry
    {
        int labelHeight = 0;
        int dividerTop = 0;
        int layer2Top = 0;
    };
    static Geometry LayerGeometry(int keyHeight, int layerNum);

    int CurrentLayer() const { return m_currentLayer; }
    int FontSize() const { return m_fontSize; }
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    bool SelFlag() const { return m_selFlag; }
    int PresetKeyLayerNum() const { return m_layerNum; }
    int ShowType1() const { return m_layer[0].showType; }
    QString PrefixDesc1() const { return m_layer[0].prefix; }
    QString SuffixDesc1() const { return m_layer[0].suffix; }
    int KeyType1() const { return m_layer[0].keyType; }
    QString KeyValue1() const { return m_layer[0].value; }
    QString KeyDesc1() const { return m_layer[0].desc; }
    QColor BackColor1() const { return m_layer[0].back; }
    QColor ForeColor1() const { return m_layer[0].fore; }
    int ShowType2() const { return m_layer[1].showType; }
    QString PrefixDesc2() const { return m_layer[1].prefix; }
    QString SuffixDesc2() const { return m_layer[1].suffix; }
    int KeyType2() const { return m_layer[1].keyType; }
    QString KeyValue2() const { return m_layer[1].value; }
    QString KeyDesc2() const { return m_layer[1].desc; }
    QColor BackColor2() const { return m_layer[1].back; }
    QColor ForeColor2() const { return m_layer[1].fore; }

    void SaveFRow(int row); // 1..10, others ignored
    void SaveFCol(int col); // 1..20, others ignored
    void SaveFSelFlag(bool on);
    void SaveFPresetKeyLayerNum(int layers);
    void SaveFFontSize(int size); // held to 9..38
    void SaveFShowType1(int showType);
    void SaveFPrefixDesc1(const QString &text);
    void SaveFSuffixDesc1(const QString &text);
    void SaveFKeyType1(int keyType); // 0..10, others ignored
    void SaveFKeyValue1(const QString &text);
    void SaveFKeyDesc1(const QString &text);
    void SaveFBackColor1(const QColor &color);
    void SaveFForeColor1(const QColor &color);
    void SaveFShowType2(int showType);
    void SaveFPrefixDesc2(const QString &text);
    void SaveFSuffixDesc2(const QString &text);
    void SaveFKeyType2(int keyType);
    void SaveFKeyValue2(const QString &text);
    void SaveFKeyDesc2(const QString &text);
    void SaveFBackColor2(const QColor &color);
    void SaveFForeColor2(const QColor &color);

    // Recomputes places, texts, colours and the selection mark, and repaints.
    void UpdateUI();

    // The frame's pen colour: red while selected, blue otherwise.
    QColor frameColor() const;

    QLabel *lblLayer1;
    QLabel *lblLayer2;
    QWidget *shpDivider;

signals:
    // modifiers: the keys held with the click (Ctrl selects).
    void keyClicked(TPresetKey *key, int layer, Qt::KeyboardModifiers modifiers);
    void keyDoubleClicked(TPresetKey *key, int layer);
    // The host accepts or ignores the event; layer is the one under the cursor.
    void keyDragOver(TPresetKey *key, int layer, QDragMoveEvent *event);
    void keyDropped(TPresetKey *key, int layer, QDropEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Layer
    {
        int showType = 0;
        QString prefix;
        QString suffix;
        int keyType = 0;
        QString value;
        QString desc;
        QColor back = Qt::white;
        QColor fore = Qt::black;
    };
    int layerOf(const QObject *label) const;
    int layerAt(const QPoint &pos) const;
    void startDrag(int layer);
    void applyColors();

    int m_currentLayer = 0;
    int m_fontSize = 8;
    int m_row = 0;
    int m_col = 0;
    bool m_selFlag = false;
    int m_layerNum = 0;
    Layer m_layer[2];
    QObject *m_pressed = nullptr;
};
