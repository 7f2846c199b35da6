#pragma once
// The packets the converter makes of saved label files, for the tests that compare them with
// what a scale received.

#include "labeldesign/convert/LabelToScale.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Packets by key: header and data, as stored.
using LabelPackets = std::map<std::uint32_t, std::vector<std::uint8_t>>;

// Adds the packets of one label file; false when the file does not load or convert.
inline bool addLabelPackets(const std::string &path, LabelPackets &out)
{
    labeldesign::convert::TXMLLabelToScaleFmt one;
    one.SetSingleLabelFile(path);
    if (!one.LoadLabelText(0) || !one.ConvertToScaleFormat())
        return false;
    for (int i = 0; i < one.PacketCount(); ++i) {
        const labeldesign::convert::LabelPacket &pk = one.Packet(i);
        std::vector<std::uint8_t> bytes(pk.header.begin(), pk.header.end());
        bytes.insert(bytes.end(), pk.data.begin(), pk.data.begin() + pk.dataLength);
        out[labeldesign::convert::getLe32(pk.header.data())] = bytes;
    }
    return true;
}
