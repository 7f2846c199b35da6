#pragma once
// Secrets at rest in settings files (database password, FTP passwords, PINs): libsodium
// secretbox under a key kept in a 0600 file in the user's config folder, created on first use.
// A protected value reads "enc1:" + Base64(nonce | box). A plain value typed into a file by
// hand is still read as it is.

#include <QString>

class SecretStore
{
public:
    static constexpr QLatin1String Prefix{ "enc1:" };

    // The key file: ~/.config/Korvane/secret.key unless set otherwise (tests).
    static QString keyFile();
    static void setKeyFile(const QString &path);

    static bool isProtected(const QString &stored) { return stored.startsWith(Prefix); }

    // Returns the protected form, or an empty text when the key file cannot be made.
    static QString protect(const QString &plain);

    // A protected value is decrypted; a plain value is returned as it is. *ok is false when a
    // protected value cannot be opened (wrong or missing key, damaged text).
    static QString reveal(const QString &stored, bool *ok = nullptr);
};
