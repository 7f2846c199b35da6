/*
 * Moves three groups of settings between a ProfileIni and plain structs. The reads take their
 * fallbacks from a struct the caller passes. Nothing here saves the ini, so a caller that changes
 * it must call save() afterwards. Passwords pass through SecretStore, opened on the way in and
 * protected on the way out, and a step that fails leaves the earlier value in place.
 */
#include "core/dm/DmSettings.h"

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

namespace {
const QString System = QStringLiteral("System");
const QString Ftp = QStringLiteral("SmartScaleFtp");
} // namespace

SystemSection SystemSection::read(const ProfileIni &ini, const SystemSection &defaults)
{
    SystemSection s;
    s.AIPLUFUN = ini.readBool(System, QStringLiteral("AIPLUFUN"), defaults.AIPLUFUN);
    s.NavigationShowFlag =
            ini.readBool(System, QStringLiteral("NavigationShowFlag"), defaults.NavigationShowFlag);
    s.UnitPriceDotNum =
            ini.readInteger(System, QStringLiteral("UnitPriceDotNum"), defaults.UnitPriceDotNum);
    s.PresetKeyFontSize = ini.readInteger(System, QStringLiteral("PresetKeyFontSize"),
                                          defaults.PresetKeyFontSize);
    return s;
}

// NavigationShowFlag and PresetKeyFontSize are read but not written, so their keys stay as they
// stand in the file.
void SystemSection::write(ProfileIni &ini) const
{
    ini.writeBool(System, QStringLiteral("ThirdSoftSellByDateMode"), false);
    ini.writeInteger(System, QStringLiteral("DBType"), 4);
    ini.writeBool(System, QStringLiteral("AIPLUFUN"), AIPLUFUN);
    ini.writeInteger(System, QStringLiteral("UnitPriceDotNum"), UnitPriceDotNum);
}

AdminSection AdminSection::read(const ProfileIni &ini, const AdminSection &defaults)
{
    AdminSection s = defaults;
    const QString name = ini.readString(System, QStringLiteral("AdminName"), defaults.name);
    if (!name.isEmpty())
        s.name = name;
    const QString stored = ini.readString(System, QStringLiteral("AdminInitPwd"), QString());
    if (!stored.isEmpty()) {
        bool ok = true;
        const QString init = SecretStore::reveal(stored, &ok);
        if (ok)
            s.initPassword = init;
    }
    return s;
}

void AdminSection::protectInitPassword(ProfileIni &ini)
{
    const QString stored = ini.readString(System, QStringLiteral("AdminInitPwd"), QString());
    // A value already protected is left alone, so repeated calls do not wrap it a second time.
    if (stored.isEmpty() || SecretStore::isProtected(stored))
        return;
    const QString prot = SecretStore::protect(stored);
    // An empty result is not written: it would erase the only copy of the password.
    if (!prot.isEmpty())
        ini.writeString(System, QStringLiteral("AdminInitPwd"), prot);
}

SmartScaleFtpSection SmartScaleFtpSection::read(const ProfileIni &ini,
                                                const SmartScaleFtpSection &defaults,
                                                bool *passwordOpened)
{
    SmartScaleFtpSection s = defaults;
    s.user = ini.readString(Ftp, QStringLiteral("User"), defaults.user);
    bool ok = true;
    const QString plain = SecretStore::reveal(
            ini.readString(Ftp, QStringLiteral("Password"), defaults.password), &ok);
    if (ok)
        s.password = plain;
    if (passwordOpened)
        *passwordOpened = ok;
    return s;
}

void SmartScaleFtpSection::write(ProfileIni &ini, bool withPassword) const
{
    ini.writeString(Ftp, QStringLiteral("User"), user);
    if (!withPassword)
        return;
    const QString stored = ini.readString(Ftp, QStringLiteral("Password"), QString());
    bool ok = false;
    // Compares the opened password, not the stored text, and keeps the file's value when they
    // agree. The order of the operands matters: ok has its meaning only after reveal() has run.
    if (SecretStore::isProtected(stored) && SecretStore::reveal(stored, &ok) == password && ok)
        return;
    const QString prot = SecretStore::protect(password);
    if (!prot.isEmpty())
        ini.writeString(Ftp, QStringLiteral("Password"), prot);
}
