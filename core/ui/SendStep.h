#pragma once
// The send step of the list screens: every data file a screen hands to the transfer layer
// goes through here, so tests can read the records and their order before the send.

#include <QString>

#include <functional>

class TDM;

namespace sendstep {

using Observer =
        std::function<void(const QString &scaleList, int tableCode, const QString &file, int flag)>;
// Installs an observer and returns the previous one (empty: none).
Observer setObserver(Observer observer);

// dm.SendToScale, with the observer told first. 0 on success.
int toScale(TDM &dm, const QString &scaleList, int tableCode, const QString &file, int flag);

} // namespace sendstep
