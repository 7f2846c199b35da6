// libFuzzer target over the .Label reader and the retrieval's answer parser and rebuild: the
// first input byte chooses which one gets the rest.
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/convert/PacketToLabel.h"
#include "labeldesign/model/LabelFile.h"

#include <cstdint>

// The first byte modulo 3 picks the branch, so a corpus entry starting with byte 7 reaches the
// converter. Results are dropped, since a run looks for crashes and not for wrong answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without this check the selector byte would be read from an empty input.
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        labeldesign::model::TKorvaneLabel doc;
        // A std::exception counts as rejected input here, while one leaving the other branches
        // ends the run as a crash.
        try {
            labeldesign::model::loadLabelText(
                    doc,
                    QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
            labeldesign::model::saveLabelText(doc);
        } catch (const std::exception &) {
        }
    } else if (mode == 1) {
        labeldesign::convert::TXMLLabelToScaleFmt conv;
        conv.SetLabelText(std::string_view(reinterpret_cast<const char *>(data), size));
        conv.ConvertToScaleFormat();
    } else {
        labeldesign::convert::LabelPacket p;
        std::vector<std::uint8_t> reply(data, data + size);
        // Only a reply classified as a packet fills p for the rebuilder, and text is built only
        // once that packet was accepted.
        if (labeldesign::convert::classifyRetrieveReply(reply.data(),
                                                        static_cast<long>(reply.size()), p)
            == labeldesign::convert::RetrieveStep::Packet) {
            labeldesign::convert::LabelRebuilder r;
            if (r.addPacket(p))
                r.fileText(0);
        }
    }
    return 0;
}
