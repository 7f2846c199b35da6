/*
 * Maps a scale type number to its display texts, all but one drawn from a single table behind one
 * range check.
 */
#include "transfer/link/ScaleRecord.h"

#include <QStringList>

#include <array>

namespace transfer::link {
namespace {
// Index 6 is the one place where the grid name and the dialog's item differ.
constexpr std::array<const char *, Count> GridNames = {
    "TK00-5200",    "TK00-5210",    "TK00-5211", "TK00-W5200", "TK00-W5210", "TK00-W5211",
    "TK00-H-W5210", "TK00-5210Pro", "TK51-6101", "TK53-6110",  "TK53-6111",
};
constexpr const char *ComboItem6 = "TK00-H-W5211";
} // namespace

bool isKnown(int scaleTypeNo)
{
    // modelName() casts the number to unsigned for indexing, so negatives must fail here.
    return scaleTypeNo >= 0 && scaleTypeNo < Count;
}

QString modelName(int scaleTypeNo)
{
    return isKnown(scaleTypeNo) ? QString::fromLatin1(GridNames[std::size_t(scaleTypeNo)])
                                : QString();
}

QString gridText(int scaleTypeNo)
{
    // 2 gives "TK00-5211", 11 gives "11".
    return isKnown(scaleTypeNo) ? modelName(scaleTypeNo) : QString::number(scaleTypeNo);
}

QString comboItem(int scaleTypeNo)
{
    // Tested first, since modelName(6) would return "TK00-H-W5210".
    if (scaleTypeNo == 6)
        return QString::fromLatin1(ComboItem6);
    return modelName(scaleTypeNo);
}

QStringList comboItems()
{
    QStringList items;
    // Position i must hold type i, or ComboPresetIndex would preset another model.
    for (int i = 0; i < Count; ++i)
        items << comboItem(i);
    return items;
}

} // namespace transfer::link
