// Any bytes as a recognition text: every piece keeps to the loader's buffer, and every piece
// parses into a record whose line, written and read again, gives the same record (the
// price at two decimals, every line break in a text as CR LF: a lone CR or LF is written as a
// line break and read back as CR LF).
#include "smartscale/data/RecognitionText.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString breaksAsCrLf(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\n')) {
            if (s[i] == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &piece : smartscale::data::splitPieces(bytes)) {
        if (piece.size() > smartscale::data::MaxPieceBytes || piece.size() <= 2
            || piece.contains('\0'))
            std::abort();
        QString text;
        // The import parses a line whatever its decoding said (and counts a bad one as failed).
        (void)smartscale::data::pieceText(piece, false, text);
        smartscale::data::RecognitionRecord r = smartscale::data::parseLine(text);
        const QString line = smartscale::data::formatLine(r);
        r.unitPrice = QString::number(r.unitPrice, 'f', 2).toDouble(); // written with 2 decimals
        for (QString *t : { &r.name1, &r.kvGroup, &r.category })
            *t = breaksAsCrLf(*t);
        for (smartscale::data::RecognitionSlot &slot : r.entries)
            slot.keyName = breaksAsCrLf(slot.keyName);
        if (smartscale::data::parseLine(line) != r)
            std::abort();
    }
    return 0;
}
