#pragma once
// Converts .Label files into the scale's label packets. The files are read as plain lines and
// attributes found by text search, following the line layout that the label file writer and the
// retrieval keep; no XML parsing happens here.

#include "labeldesign/convert/LabelPacket.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesign::convert {

// Attribute access on one element line: the first occurrence of name="..." (case-sensitive).
std::string GetAttrText(std::string_view line, std::string_view name);
int GetAttrInt(std::string_view line, std::string_view name, int def);
double GetAttrFloat(std::string_view line, std::string_view name);
bool GetAttrBool(std::string_view line, std::string_view name, bool def);
// A text attribute: "HEX" + hex pairs decoded, anything else taken as it stands. *ok turns false
// when a pair is not hexadecimal.
std::string GetAttrHexText(std::string_view line, std::string_view name, bool *ok = nullptr);

// Rotation code of the packet records: 90 degrees -> 2, 270 -> 1, anything else 0.
int rotationCode(int rotation);
// Alignment byte: horizontal code + 16 x vertical code (1 left/top, 2 centre, 3 right/bottom).
int alignmentByte(std::string_view hAlign, std::string_view vAlign);

class TXMLLabelToScaleFmt
{
public:
    TXMLLabelToScaleFmt() = default;

    void SetSingleLabelFile(const std::string &path);
    // entries: group + "\" (or "/") + label name; files are looked up under appPath/Labels/.
    void SetLabelFiles(const std::string &appPath, const std::vector<std::string> &entries);
    int LabelFileCount() const { return static_cast<int>(m_files.size()); }
    std::string FileTitle(int index) const;
    const std::string &FilePath(int index) const
    {
        return m_files.at(static_cast<std::size_t>(index));
    }

    // Loads the file of list entry index as lines; false when it is missing or has at most 4 lines.
    [[nodiscard]] bool LoadLabelText(int index);
    // Loads the lines of a label held in memory (the retrieval's check, tests, benchmarks).
    void SetLabelText(std::string_view text);

    // Appends the packets of the loaded label. False when the download holds no packet, or when
    // the label is refused: it holds more elements than a label can carry, a text longer than
    // 256 characters, an ellipse radius above 255 dots or a text that is not valid hex. A refused
    // label adds no packet and LastError() says why.
    [[nodiscard]] bool ConvertToScaleFormat();
    const std::string &LastError() const { return m_error; }

    int PacketCount() const { return m_packetCount; }
    const LabelPacket &Packet(int i) const { return m_packets.at(static_cast<std::size_t>(i)); }
    // Resets the packet slots (as a new file list does).
    void ClearPackets();

private:
    struct TextStrings
    {
        std::array<char16_t, kMaxStringUnits + 1> source{};
        std::array<char16_t, kMaxStringUnits + 1> disp{};
        std::size_t sourceUnits = 0; // with the zero unit
        std::size_t dispUnits = 0;
    };

    [[nodiscard]] bool parseLines();
    void pack();
    [[nodiscard]] bool openPacket(int &index);
    void closePacket(std::size_t length);

    std::vector<std::string> m_files;
    std::vector<std::string> m_lines;
    std::string m_error;

    std::array<std::uint8_t, kHeaderSize> m_template{};
    std::array<std::array<std::array<std::uint8_t, 20>, kMaxTexts>, KindCount> m_records{};
    std::array<int, KindCount> m_counts{};
    std::array<TextStrings, kMaxTexts> m_strings{};
    std::array<std::uint8_t, kMaxData> m_staging{};

    std::array<LabelPacket, kMaxPackets> m_packets{};
    int m_packetCount = 0;
    int m_open = -1; // slot of the packet being filled
};

} // namespace labeldesign::convert
