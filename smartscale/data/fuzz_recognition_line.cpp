// Any bytes as a recognition text: every piece keeps to the loader's buffer, and every piece
// parses into a record whose line, written and read again, gives the same record (the
// price at two decimals).
#include "smartscale/data/RecognitionText.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &piece : aidata::splitPieces(bytes)) {
        if (piece.size() > aidata::MaxPieceBytes || piece.size() <= 2 || piece.contains('\0'))
            std::abort();
        QString text;
        aidata::pieceText(piece, false, text);
        aidata::RecognitionRecord r = aidata::parseLine(text);
        const QString line = aidata::formatLine(r);
        r.unitPrice = QString::number(r.unitPrice, 'f', 2).toDouble(); // written with 2 decimals
        if (aidata::parseLine(line) != r)
            std::abort();
    }
    return 0;
}
