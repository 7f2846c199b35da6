#pragma once
// Settings of the transaction receiver in config.ini: the section FlowInfo.

#include <QString>

namespace servers::receiver {

struct FlowSettings
{
    int FlowServerPort = 5002;

    // Reads FlowInfo over the given defaults and writes FlowServerPort straight back (the only
    // key the receiver writes at start). *error gets the reason when config.ini cannot be
    // written.
    static FlowSettings load(const QString &iniPath, const FlowSettings &defaults,
                             QString *error = nullptr);
};

} // namespace servers::receiver
