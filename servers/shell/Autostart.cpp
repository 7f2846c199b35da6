/*
 * Turns starting with the session on or off by writing or deleting a desktop entry, and reads the
 * entry back to tell which program it starts. Nothing is cached: the file is the only state.
 * quoteExec and unquoteExec must agree on the escaping, or isRegistered() would not recognise what
 * setRegistered() wrote.
 */
#include "servers/shell/Autostart.h"
#include "core/base/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace servers::shell {

namespace {

// Exec values quote paths with blanks; inside quotes \" \\ \` \$ are escaped.
QString quoteExec(const QString &path)
{
    static const QString special = QStringLiteral(" \t\"'\\`$<>~|&;*?#()");
    bool needs = false;
    for (QChar c : path)
        needs = needs || special.contains(c);
    if (!needs)
        return path;
    // For example, /opt/a$b/run becomes "/opt/a\$b/run".
    QString out = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == u'"' || c == u'\\' || c == u'`' || c == u'$')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QString unquoteExec(const QString &exec)
{
    const QString s = exec.trimmed();
    if (!s.startsWith(u'"')) {
        // An unquoted program ends at the first blank, so /opt/x/run -m gives /opt/x/run.
        const qsizetype blank = s.indexOf(u' ');
        return blank < 0 ? s : s.left(blank);
    }
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            // Drops the backslash and takes the next character as it is, so an escaped quote does
            // not end the path.
            out += s[++i];
        } else if (s[i] == u'"') {
            break;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

Autostart::Autostart(const QString &name) : m_name(name) { }

QString Autostart::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart/") + m_name + QStringLiteral(".desktop");
}

QString Autostart::registeredProgram() const
{
    QFile f(entryPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Other groups, such as desktop actions, may have an Exec line of their own, which must not be
    // taken.
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(QStringLiteral("Exec=")))
            return unquoteExec(line.mid(5));
    }
    return {};
}

bool Autostart::isRegistered(const QString &programPath) const
{
    const QString reg = registeredProgram();
    // Without the empty test, a missing entry would match an empty programPath.
    return !reg.isEmpty() && reg.toUpper() == programPath.toUpper();
}

bool Autostart::setRegistered(const QString &programPath, bool on)
{
    const QString path = entryPath();
    // Removing an entry that does not exist counts as success.
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + m_name
            + QStringLiteral("\nExec=") + quoteExec(programPath) + QStringLiteral("\nPath=")
            + QFileInfo(programPath).absolutePath()
            + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nTerminal=false\n");
    return safesave::replaceFile(path, entry.toUtf8());
}

} // namespace servers::shell
