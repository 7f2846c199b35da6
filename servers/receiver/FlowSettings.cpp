/*
 * Takes the receiver's port from config.ini, with the caller's default as fallback, and puts the
 * value used back into the file.
 */
#include "servers/receiver/FlowSettings.h"

#include "core/base/ProfileIni.h"

namespace servers::receiver {

FlowSettings FlowSettings::load(const QString &iniPath, const FlowSettings &defaults,
                                QString *error)
{
    FlowSettings s;
    ProfileIni ini(iniPath);
    s.FlowServerPort = ini.readInteger("FlowInfo", "FlowServerPort", defaults.FlowServerPort);
    ini.writeInteger("FlowInfo", "FlowServerPort", s.FlowServerPort);
    // A failed save only fills error; the settings are returned all the same.
    if (ini.isModified() && !ini.save() && error)
        *error = ini.errorString();
    return s;
}

} // namespace servers::receiver
