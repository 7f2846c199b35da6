#pragma once
// One registered scale (a row of ScaleInfo) and the list of scale models.

#include <QString>

struct ScaleInfo
{
    int ID = 0;
    int ScaleNo = 0; // 1 .. 255, unique
    QString ScaleIP; // dotted decimal without leading zeros, unique
    int ScaleTypeNo = 2; // index into the model list
    int Port = 3001; // TCP port of the scale's data service
    QString Notes; // at most 64 characters
    int SelFlag = 0; // mark of the target scale chooser

    bool operator==(const ScaleInfo &) const = default;
};

namespace transfer::link {

inline constexpr int Count = 11; // ScaleTypeNo 0 .. 10
inline constexpr int DefaultPort = 3001;
inline constexpr int MinScaleNo = 1;
inline constexpr int MaxScaleNo = 255;
inline constexpr int NotesMaxLength = 64;
inline constexpr int IpMaxLength = 15;

bool isKnown(int scaleTypeNo);
// The name the registry grid and ScaleAddress.ini use; empty for a number outside the list.
QString modelName(int scaleTypeNo);
// What the registry grid shows: the model name, or the bare number for an unknown model.
QString gridText(int scaleTypeNo);
// The item of the entry dialog's model box; it differs from modelName() only at index 6.
QString comboItem(int scaleTypeNo);
// The combo box's items in order; the preset text is the item of index 2.
QStringList comboItems();
inline constexpr int ComboPresetIndex = 2;

} // namespace transfer::link
