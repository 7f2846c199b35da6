#pragma once
// The sections of config.ini that Merchdesk's data module reads besides DB (DbSection in
// core/base), each read and written back in one place. The member defaults are Merchdesk's; the
// caller passes the defaults it wants.

#include <QString>

class ProfileIni;

// Section System as Merchdesk keeps it.
struct SystemSection
{
    bool AIPLUFUN = false;
    bool NavigationShowFlag = true;
    int UnitPriceDotNum = 2;
    int PresetKeyFontSize = 9;

    static SystemSection read(const ProfileIni &ini, const SystemSection &defaults);
    // What the program writes back at start: ThirdSoftSellByDateMode off, DBType 4 (whatever
    // the file held, only PostgreSQL exists), AIPLUFUN and UnitPriceDotNum.
    void write(ProfileIni &ini) const;
};

// The reserved administrator in section System: AdminName (empty means the default) and the
// initial password AdminInitPwd, which is only read (a value that cannot be opened with this
// user's key leaves the default).
struct AdminSection
{
    QString name = QStringLiteral("admin");
    QString initPassword = QStringLiteral("qetor");

    static AdminSection read(const ProfileIni &ini, const AdminSection &defaults);
    // Replaces an initial password typed in clear by its protected form.
    static void protectInitPassword(ProfileIni &ini);
};

// Section SmartScaleFtp: the account of the smart scales' FTP servers (User, Password stored
// protected). The password is never logged or shown.
struct SmartScaleFtpSection
{
    QString user = QStringLiteral("kvscale");
    QString password = QStringLiteral("wzplrak");

    // A password that cannot be opened with this user's key leaves the default, and
    // *passwordOpened is false.
    static SmartScaleFtpSection read(const ProfileIni &ini, const SmartScaleFtpSection &defaults,
                                     bool *passwordOpened = nullptr);
    // Writes User, and the password protected unless a protected value is there already that
    // opens to it; withPassword false leaves the Password key alone.
    void write(ProfileIni &ini, bool withPassword = true) const;
};
