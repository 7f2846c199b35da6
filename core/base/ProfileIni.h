#pragma once
// A Windows profile file ("ini") as other programs and people edit it: sections and keys are
// found case-insensitively, line order, comments and unknown lines survive a rewrite, the file
// is 8-bit GBK with CR LF, and values are taken literally (no quoting, no escapes).
// Changes stay in memory until save(), which replaces the file atomically.

#include <QFileDevice>
#include <QString>
#include <QStringList>

class ProfileIni
{
public:
    // Reads the file when it exists; a missing file is an empty profile.
    explicit ProfileIni(const QString &path);

    const QString &path() const { return m_path; }
    // False when the file exists but could not be read (the profile is then empty, and save()
    // refuses to replace the unreadable file).
    bool loaded() const { return m_loadOk; }
    const QString &errorString() const { return m_error; }

    bool hasKey(const QString &section, const QString &key) const;
    // Values are trimmed of blanks around them.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal (or 0x hexadecimal) integer; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer, non-zero meaning true; anything else gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // A missing key is added at the end of its section; a missing section at the end of the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Removes a whole section (its header and every line up to the next section); false when
    // there was none. Windows' WritePrivateProfileString with a null key does the same.
    bool eraseSection(const QString &section);
    // Removes one key; false when it was not there.
    bool deleteKey(const QString &section, const QString &key);
    // Section names in file order.
    QStringList sections() const;

    bool isModified() const { return m_modified; }

    // Permissions a newly created file gets (an existing file keeps its own).
    void setNewFilePermissions(QFileDevice::Permissions perms) { m_newPerms = perms; }

    // Writes the whole file atomically (GBK, CR LF). False with errorString() on failure; the
    // old file is then untouched.
    [[nodiscard]] bool save();

private:
    struct Found
    {
        qsizetype sectionLine = -1; // line of "[section]"
        qsizetype keyLine = -1; // line of "key=value"
        qsizetype lastLine = -1; // last non-blank line of the section
    };
    Found find(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_lines;
    bool m_loadOk = true;
    bool m_modified = false;
    QString m_error;
    QFileDevice::Permissions m_newPerms = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
};
