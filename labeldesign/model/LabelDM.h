#pragma once
// The label editor's data module: its folders, the element catalogue of ElementsList.ini, the
// line heights of the scale font sizes, the values exchanged with the label-attribute dialog and
// the folder, hex and address routines. No database, no network, no widgets: the one message it
// shows (missing catalogue) goes through the ShowMsg sink.

#include <QString>

#include <array>
#include <vector>

class ProfileIni;

namespace labeldesign::model {

// One entry of the element catalogue (the palette of the designer).
struct TSysElements
{
    QString CnName;
    QString EnName;
    QString DataSourceStr;
    QString DispStr;
    int ElementKind = 0; // 1 frames, 2 barcode, 3 picture, 4 text
    int StaticStringFlag = 0;
    int ShapeCode =
            0; // what a drop creates: 0 text, 1 line, 2 rectangle, 3 ellipse, 4 barcode, 5 picture
    int LockOneLine = 0;
    int WordBreakFlag = 0;
    int LineSpacing = 0;
    int DefaultWidth = 0; // pixels
    bool operator==(const TSysElements &) const = default;
};

// The five entries every catalogue starts with: line, rectangle, circle, barcode, picture.
std::vector<TSysElements> builtInElements();
// Appends the entries Element001_ .. Element1000_ of the section "ElementsList" in number order;
// entries with neither name are skipped. Bad numbers take the key's default.
void loadElementsList(const ProfileIni &ini, std::vector<TSysElements> &elements);
// The width of a new text element: millimetres clamped to 1..54 (not a number: 1), in pixels.
int defaultWidthPixels(double mm);

// Fixed-point text of a value with exactly `decimals` digits after the separator, from its 18
// significant digits, halves rounded away from zero.
QString FormatFixed(long double value, int decimals, QChar separator = QLatin1Char('.'));

// The hex form of a text's trimmed GBK bytes ("20" when empty) and back; HexToStr stops at a
// decoded zero byte and decodes at most 1023 bytes. *ok is false when a pair is not hexadecimal.
QString StrToHex(const QString &text);
QString HexToStr(const QString &hex, bool *ok = nullptr);
bool IsValidIPv4(const QString &text);

class TDM
{
public:
    static inline const QString VersionText =
            QStringLiteral("Korvane标签编辑器 V1.06 build 20210902");
    static inline const QString MissingCatalogueText =
            QStringLiteral("系统主配置文件[ElementsList.ini]不存在，系统将无法正常运行！");

    // The start-up of the data module for a program in appPath: folders, catalogue. False after
    // the message about a missing ElementsList.ini: the program then ends.
    [[nodiscard]] bool DataModuleCreate(const QString &appPath);

    QString AppPath; // with a trailing "/"
    QString LabelPath; // AppPath + "Labels/"

    // Exchanged with the label-attribute dialog.
    int LabelNo = 0;
    QString LabelDesc;
    int PaperWidth = 0;
    int PaperHeight = 0;
    int LabelDirection = 0;

    std::vector<TSysElements> Elements;
    int ElementCount() const { return static_cast<int>(Elements.size()); }

    // Pixels of one text line for the scale font sizes 1..9 (index 0 unused); empty until the
    // main window fills them.
    std::array<long double, 10> LineHeights{};
    void FillLineHeights();

    // Folder operations of the label library. Each refuses (false, nothing touched) a path that
    // is not inside LabelPath, or that reaches outside it through a symbolic link; links inside
    // the library are removed or renamed themselves, never followed.
    [[nodiscard]] bool DeleteFolder(const QString &folder) const;
    [[nodiscard]] bool RemovePath(const QString &path) const;
    [[nodiscard]] bool RenamePath(const QString &oldPath, const QString &newPath) const;

    // Paths of the library built from a group and a label name; empty when a name is empty,
    // holds a separator or a control character, or is "." or "..".
    QString GroupPath(const QString &group) const;
    QString LabelFilePath(const QString &group, const QString &label) const;
    static bool isSafeName(const QString &name);
    // True when path lies strictly inside LabelPath, also after resolving the links of the
    // folders above it.
    bool insideLibrary(const QString &path) const;

private:
    [[nodiscard]] bool removeTree(const QString &path) const;
};

} // namespace labeldesign::model
