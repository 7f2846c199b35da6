#pragma once
// The retrieval side of label packets: classifying a scale's answer to a label read request and
// rebuilding .Label text from the packets received. The scale's answers are outside input:
// every length in them is checked before it is used.

#include "labeldesign/convert/LabelPacket.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace labeldesign::convert {

inline constexpr int kMaxRetrievedPackets = 256;
inline constexpr std::size_t kRequestFrameSize = 41;

// What one answer to a read request means.
enum class RetrieveStep {
    Failure, // no answer, not 0x66, bad checksum, status 1, or lengths that do not add up
    Repeat, // a frame of another table, type or status: ask again
    Packet, // status 0: out holds the packet
    End, // status 4: the scale has no further packet
};

// reply: the bytes received (the 0x66 prefix first), length r (-1: nothing in time).
RetrieveStep classifyRetrieveReply(const std::uint8_t *reply, long r, LabelPacket &out,
                                   std::string *why = nullptr);

// Rebuilds the labels of one retrieval. Packets whose key text (LabelNo_WxH) matches an earlier
// label are added to that label.
class LabelRebuilder
{
public:
    struct Label
    {
        std::string keyText; // e.g. "3_56x40"
        std::vector<std::string> lines; // without the key text, without line ends
    };

    // False when the packet's counts, lengths or strings do not fit its data; the packet then
    // adds nothing.
    [[nodiscard]] bool addPacket(const LabelPacket &packet, std::string *why = nullptr);
    const std::vector<Label> &labels() const { return m_labels; }
    // The file text of label i: every line ended by CR LF, then the closing lines.
    std::string fileText(std::size_t i) const;

private:
    std::vector<Label> m_labels;
};

// "%0.<decimals>f" without the locale's decimal separator.
std::string formatFixed(double v, int decimals);

} // namespace labeldesign::convert
