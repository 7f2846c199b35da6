#pragma once
// Start with the session: an XDG autostart entry ~/.config/autostart/<name>.desktop whose Exec
// line names the program. It takes the place of a value under the Windows Run key.

#include <QString>

namespace servers::shell {

class Autostart
{
public:
    explicit Autostart(const QString &name);

    QString entryPath() const;
    // The program the entry starts; empty when there is no entry or it cannot be read.
    QString registeredProgram() const;
    // True when the entry starts exactly this program (compared case-insensitively).
    bool isRegistered(const QString &programPath) const;
    // Writes or removes the entry; false when the file cannot be written or removed.
    [[nodiscard]] bool setRegistered(const QString &programPath, bool on);

private:
    QString m_name;
};

} // namespace servers::shell
