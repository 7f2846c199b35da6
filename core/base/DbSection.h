#pragma once
// Section DB of config.ini: the PostgreSQL server and account that the programs of one folder
// share. Each program passes its own defaults (Merchdesk's and the tray servers' differ).

#include <QString>

class ProfileIni;

struct DbSection
{
    QString host; // key ServerIP
    int port = 0; // key PORT
    QString database; // key DATABASE
    QString user; // key UID
    QString password; // key PASSWORD: in clear only in memory, stored through SecretStore

    // Reads the section; a missing key (or a PORT that is not a number) takes the value of
    // defaults. Texts are trimmed of blanks and control characters and a protected password is
    // opened; when it cannot be opened with this user's key the password is empty and
    // *passwordOpened false.
    static DbSection read(const ProfileIni &ini, const DbSection &defaults,
                          bool *passwordOpened = nullptr);
    // Writes the section into ini (saving is the caller's). The password is stored protected; a
    // protected value already there that opens to it is kept as it is. withPassword false leaves the
    // PASSWORD key alone (a value this user cannot open is never overwritten).
    void write(ProfileIni &ini, bool withPassword = true) const;
};
