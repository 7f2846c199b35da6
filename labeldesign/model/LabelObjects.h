#pragma once
// The label object tree: the document, its page and the elements on the page. Geometry is in
// screen pixels (96 per inch); the page's paper size in whole millimetres. Every object lists its
// published properties in the order the .Label file writes them (LabelFile.h reads and writes
// them); every element draws itself with QPainter, so the designer, previews and tests share one
// drawing path.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace labeldesign::model {

class TKorvaneLabel;
class TKorvaneLabelPage;

inline constexpr int kColorNone = 0x1FFFFFFF;

// Kinds of property values, each with its own text form in the file.
enum class PropKind { Int, Bool, Enum, Float, Text, Lines, Data, Raw }; // Raw: kept as read

struct PropRef
{
    QString name; // as written, sub-objects with their prefix ("Frame.Color")
    PropKind kind;
    std::function<QVariant()> get;
    std::function<void(const QVariant &)> set;
    bool stored = true; // written to the file
    const QStringList *enumNames = nullptr;
};

class Props
{
public:
    std::vector<PropRef> list;
    void add(const QString &name, PropKind kind, std::function<QVariant()> get,
             std::function<void(const QVariant &)> set, bool stored,
             const QStringList *enumNames = nullptr)
    {
        list.push_back({ name, kind, std::move(get), std::move(set), stored, enumNames });
    }
    template <class T>
    void field(const QString &name, PropKind kind, T &ref, bool stored,
               const QStringList *enumNames = nullptr)
    {
        add(
                name, kind, [&ref] { return QVariant::fromValue(ref); },
                [&ref](const QVariant &v) { ref = v.value<T>(); }, stored, enumNames);
    }
};

// The font of label objects. Its attributes in the file are one fixed table (fontProps).
struct LabelFont
{
    int Charset = 134; // GB2312
    int Color = 0;
    double Size = 9; // points
    QString Name = QStringLiteral("Arial");
    int Style = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    bool operator==(const LabelFont &) const = default;
    QFont toQFont(double scale = 1.0) const;
};
// The one table of the font's attributes: Font.Charset, Font.Color, Font.Height (pixels, negative:
// the character height at 96 per inch), Font.Name, Font.Style (written when not empty).
void fontProps(Props &p, const QString &prefix, LabelFont &font, std::function<void()> changed,
               bool stored = true);

struct TfrxFrame
{
    int Color = 0;
    bool DropShadow = false;
    int ShadowColor = 0x008000;
    double ShadowWidth = 4;
    int Style = 0; // fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble
    int Typ = 0; // bit 0 left, 1 right, 2 top, 3 bottom
    double Width = 1;
    bool operator==(const TfrxFrame &) const = default;
};
void frameProps(Props &p, TfrxFrame &frame);

enum Restriction { rfDontModify = 1, rfDontSize = 2, rfDontMove = 4, rfDontDelete = 8 };
enum Align { baNone, baLeft, baRight, baCenter, baWidth, baBottom };

class TfrxComponent
{
public:
    explicit TfrxComponent(TfrxComponent *owner = nullptr);
    virtual ~TfrxComponent();
    TfrxComponent(const TfrxComponent &) = delete;
    TfrxComponent &operator=(const TfrxComponent &) = delete;

    virtual QString className() const { return QStringLiteral("TfrxComponent"); }
    QString TypeStem() const;
    virtual QString description() const { return className(); }

    // Children and parent.
    TfrxComponent *Parent() const { return m_parent; }
    void SetParent(TfrxComponent *parent);
    // Moves the object to the end of its parent's children (drawn last, on top) or to the start.
    void BringToFront();
    void SendToBack();
    const std::vector<TfrxComponent *> &Objects() const { return m_objects; }
    void Clear();
    std::vector<TfrxComponent *> AllObjects() const;
    TfrxComponent *FindObject(const QString &name) const;
    TKorvaneLabel *document();
    TKorvaneLabelPage *page();

    // Names: unique in the document without regard to case; "Duplicate name" otherwise.
    const QString &Name() const { return m_name; }
    void SetName(const QString &name); // throws std::runtime_error
    void MakeUniqueName(const QString &prefix);

    int Tag = 0;
    bool Visible = true;
    int Restrictions = 0;
    int GroupIndex = 0;
    bool DesignMode = false;

    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    virtual void SetLeft(double v);
    virtual void SetTop(double v);
    virtual void SetWidth(double v);
    virtual void SetHeight(double v);
    void SetBounds(double l, double t, double w, double h);
    double AbsLeft() const;
    double AbsTop() const;

    LabelFont Font;
    bool ParentFont() const { return m_parentFont; }
    void SetFont(const LabelFont &f);
    void SetParentFont(bool v);
    void ApplyFontChange();

    virtual void ApplyAlign();
    virtual void Draw(QPainter &, double /*scaleX*/, double /*scaleY*/, double /*offX*/,
                      double /*offY*/)
    {
    }

    // The published properties in written order (Name excluded: the element line carries it).
    virtual void properties(Props &p);

    // Copies another object's properties (not its children), keeping the own name.
    void Assign(TfrxComponent &source);

protected:
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_parentFont = false;

private:
    QString m_name;
    TfrxComponent *m_parent = nullptr;
    std::vector<TfrxComponent *> m_objects;
};

// An object of a class that files may name but the editor does not design with: its attributes
// are kept as read and written back unchanged.
class TfrxGenericObject : public TfrxComponent
{
public:
    TfrxGenericObject(const QString &cls, TfrxComponent *owner) : TfrxComponent(owner), m_class(cls)
    {
    }
    QString className() const override { return m_class; }
    void properties(Props &p) override;
    std::vector<std::pair<QString, QString>> rawAttributes;

private:
    QString m_class;
};

class TfrxView : public TfrxComponent
{
public:
    using TfrxComponent::TfrxComponent;
    int Align = baNone;
    int Cursor = 0;
    bool Printable = true;
    int ShiftMode = 1; // smDontShift, smAlways, smWhenOverlapped
    int Color = kColorNone;
    int BrushStyle = 0;
    TfrxFrame Frame;

    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int v);

    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;

    // Drawing state of the latest PrepareDraw.
    int X = 0, Y = 0, X1 = 0, Y1 = 0, DX = 0, DY = 0;
    double ScaleX = 0, ScaleY = 0;

protected:
    virtual void PrepareDraw(QPainter &c, double sx, double sy, double ox, double oy);
    void PaintBackground(QPainter &c);
    void PaintFrame(QPainter &c);
    void StrokeLine(QPainter &c, int x, int y, int x1, int y1, int w);
    void viewProps(Props &p); // the TfrxView part, in written order

private:
    int m_lineWidth = 2;
};

class TKorvaneMemoView : public TfrxView
{
public:
    explicit TKorvaneMemoView(TfrxComponent *owner = nullptr);
    QString className() const override { return QStringLiteral("TKorvaneMemoView"); }
    QString description() const override { return QStringLiteral("Text object"); }

    int StretchMode = 0;
    QStringList Memo;
    QString ScaleObjTypeName;
    bool AutoWidth = false;
    int HAlign = 0; // haLeft, haRight, haCenter, haBlock
    int VAlign = 0; // vaTop, vaBottom, vaCenter
    bool ScaleFontReverseDisp = false;
    bool ScaleFontAutoFill = false;
    bool ScaleLimitOneLine = false;
    float ScaleLineGap = 0;
    int StaticStringFlag = 0;
    bool Underlines = false;
    bool WordBreak = false;
    bool WordWrap = true;
    double LineSpacing = 1;
    bool ResizeUnlocked = false;

    QString ScaleDispStr() const;
    void SetScaleDispStr(const QString &v);
    QString ScaleDataSourceStr() const { return m_source; }
    void SetScaleDataSourceStr(const QString &v);
    int Rotation() const { return m_rotation; }
    void SetRotation(int v);
    int ScaleFontSize() const;
    void SetScaleFontSize(int v);
    bool ScaleFontBold() const { return Font.Style & 1; }
    void SetScaleFontBold(bool v);
    bool ScaleFontStrikeOut() const { return Font.Style & 8; }
    void SetScaleFontStrikeOut(bool v);
    bool ScaleFontNarrowFlag() const { return m_narrow; }
    void SetScaleFontNarrowFlag(bool v);

    void SetWidth(double v) override;
    void SetHeight(double v) override;
    // False while the one-line lock holds that extent: a one-line text in the designer keeps the
    // dimension across its line (the height at 0 and 180 degrees, the width at 90 and 270).
    bool WidthFree() const;
    bool HeightFree() const;
    // Outside the designer, an AutoWidth text first takes the width of its widest line.
    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;

    // Inner gaps of the text box, pixels.
    double GapX = 0, GapY = 0;
    // Where the text is laid out, set by PrepareDraw (inside the frame lines and the gaps).
    QRect TextBox;
    // Height of one laid-out line in pixels: the font's line height plus LineSpacing.
    double LineHeight() const;
    // Width of the widest line of Memo in pixels, without wrapping.
    double TextWidth() const;

protected:
    void PrepareDraw(QPainter &c, double sx, double sy, double ox, double oy) override;

private:
    QString m_source;
    int m_rotation = 0;
    bool m_narrow = false;
};

class TKorvaneBarcode : public TfrxView
{
public:
    explicit TKorvaneBarcode(TfrxComponent *owner = nullptr);
    QString className() const override { return QStringLiteral("TKorvaneBarcode"); }
    QString description() const override { return QStringLiteral("Barcode object"); }

    int BarType = 7; // bcCode128C
    bool CalcCheckSum = false;
    QString Expression;
    int HAlign = 0;
    int VAlign = 0;
    int Rotation = 0;
    bool ShowText = true;
    QString Text = QStringLiteral("12345678");

    int ZoomRate() const { return m_zoom; }
    void SetZoomRate(int v) { m_zoom = std::clamp(v, 0, 5); }
    int BarcodeNo() const { return m_no; }
    void SetBarcodeNo(int v) { m_no = std::clamp(v, 1, 99); }
    int ErrorLevel() const { return m_level; }
    void SetErrorLevel(int v) { m_level = std::clamp(v, 1, 4); }

    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;

private:
    int m_zoom = 3;
    int m_no = 1;
    int m_level = 1;
};

class TKorvaneLineView : public TfrxView
{
public:
    explicit TKorvaneLineView(TfrxComponent *owner = nullptr) : TfrxView(owner) { }
    QString className() const override { return QStringLiteral("TKorvaneLineView"); }
    QString description() const override { return QStringLiteral("Line object"); }
    int StretchMode = 0;
    bool DotLineFlag = false;
    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;
};

enum ShapeKind {
    skRectangle,
    skRoundRectangle,
    skEllipse,
    skTriangle,
    skDiamond,
    skDiagonal1,
    skDiagonal2
};

class TKorvaneShapeView : public TfrxView
{
public:
    explicit TKorvaneShapeView(TfrxComponent *owner = nullptr) : TfrxView(owner) { }
    static TKorvaneShapeView *CreateForDesign(TfrxComponent *owner, int shape);
    QString className() const override { return QStringLiteral("TKorvaneShapeView"); }
    QString description() const override { return QStringLiteral("Shape object"); }
    int Shape = skRectangle;
    bool DotLineFlag = false;
    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;
};

class TKorvanePictureView : public TfrxView
{
public:
    explicit TKorvanePictureView(TfrxComponent *owner = nullptr);
    QString className() const override { return QStringLiteral("TKorvanePictureView"); }
    QString description() const override { return QStringLiteral("Picture Area"); }

    // Folder of the sample bitmaps goods1.bmp .. goods4.bmp (the program folder).
    static void setSampleFolder(const QString &folder);

    bool Center = false;
    bool KeepAspectRatio = true;
    bool Stretched = false;
    int HAlign = 0;
    int VAlign = 0;
    int PicNo = 0;
    int PicType = 0;
    bool ScaleReverseDisp = false;

    const QImage &Picture() const { return m_picture; }
    void SetPictureData(const QByteArray &data); // the file's raw property data
    QByteArray PictureData() const;
    int Rotation() const { return m_rotation; }
    void SetRotation(int v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    int ZoomRate() const { return m_zoom; }
    void SetZoomRate(int v);

    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;

private:
    QImage m_picture;
    int m_rotation = 0;
    bool m_autoSize = false;
    int m_zoom = 0;
};

class TKorvaneLabelPage : public TfrxComponent
{
public:
    explicit TKorvaneLabelPage(TfrxComponent *owner = nullptr);
    QString className() const override { return QStringLiteral("TKorvaneLabelPage"); }
    QString description() const override { return QStringLiteral("KorvaneLabel page"); }

    int Orientation() const { return m_orientation; }
    void SetOrientation(int v); // 0 portrait, 1 landscape
    int PaperWidth() const { return m_paperWidth; }
    int PaperHeight() const { return m_paperHeight; }
    int PaperSize() const { return m_paperSize; }
    void SetPaperWidth(int mm);
    void SetPaperHeight(int mm);
    void SetPaperSize(int code);
    void SetColumns(int count);
    int Columns() const { return m_columns; }
    void UpdatePixelSize();
    void ResetToDefaults();

    QString LabelDesc;
    int LabelNo = 0;
    int LabelDirection = 0;
    double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    bool MirrorMargins = false;
    double ColumnWidth = 0;
    QStringList ColumnPositions;
    int Bin = 7, BinOtherPages = 7;
    int Duplex = 0;
    bool LargeDesignHeight = false;
    QString OutlineText;
    bool PrintIfEmpty = true;
    bool PrintOnPreviousPage = false;
    bool TitleBeforeHeader = true;
    QStringList HGuides, VGuides;
    QString OnAfterPrint, OnBeforePrint, OnManualBuild;
    // The hidden background element that carries Color, Frame and BackPicture.
    TKorvanePictureView Background;

    void ApplyAlign() override;
    void Draw(QPainter &c, double sx, double sy, double ox, double oy) override;
    void properties(Props &p) override;

private:
    int m_orientation = 0;
    int m_paperWidth = 56, m_paperHeight = 40, m_paperSize = 256;
    int m_columns = 0;
};

struct EngineOptions
{
    bool ConvertNulls = true, DoublePass = false;
    int MaxMemSize = 10;
    bool PrintIfEmpty = true, SilentMode = false;
    QString TempDir;
    bool UseFileCache = false;
};
struct PreviewOptions
{
    bool AllowEdit = true;
    int Buttons = 2047;
    bool DoubleBuffered = true, Maximized = true, MDIChild = false, Modal = true,
         OutlineVisible = false;
    int OutlineWidth = 120;
    bool ShowCaptions = false;
    double Zoom = 1;
    int ZoomMode = 0;
};
struct PrintOptions
{
    int Copies = 1;
    bool Collate = true;
    QString PageNumbers, Printer = QStringLiteral("Default");
    int PrintPages = 0;
    bool ShowDialog = true;
};
struct LabelOptions
{
    QString Author;
    bool Compressed = false;
    double CreateDate = 0;
    QStringList Description;
    QString InitString, Name;
    double LastChange = 0;
    QByteArray Picture;
    QString VersionBuild, VersionMajor, VersionMinor, VersionRelease;
};

// The current time as days since 30 December 1899.
double nowAsDays();

class TKorvaneLabel : public TfrxComponent
{
public:
    TKorvaneLabel();
    QString className() const override { return QStringLiteral("TKorvaneLabel"); }
    QString description() const override { return QStringLiteral("KorvaneLabel object"); }

    EngineOptions engineOptions;
    bool OldStyleProgress = false;
    PreviewOptions previewOptions;
    PrintOptions printOptions;
    LabelOptions labelOptions;
    bool ShowProgress = true;
    QString OnStartKorvaneLabel, OnStopKorvaneLabel;

    QStringList LoadErrors;
    QString LabelFileName;

    int PageCount() const { return static_cast<int>(Objects().size()); }
    TKorvaneLabelPage *Page(int i) const;
    // Clears the document and gives it one page "Label1" with the default size.
    TKorvaneLabelPage *NewLabel();
    void ClearLabel();

    void properties(Props &p) override;
};

} // namespace labeldesign::model
