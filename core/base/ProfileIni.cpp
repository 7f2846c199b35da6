/*
 * Keeps the profile as a list of text lines and edits that list in place, so lines it does not
 * understand are written back as they stood. The readers and writers locate their line through
 * find(), whose indexes hold only until a line is inserted or removed. The integer and boolean
 * calls are built on readString and writeString. save() joins the lines, converts them to GBK and
 * replaces the file.
 */
#include "core/base/ProfileIni.h"

#include "core/base/SafeSave.h"

#include "core/text/Gbk.h"

#include <QFile>

namespace {

bool isSectionLine(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.contains(u']'))
        return false;
    // Text after the first closing bracket is ignored: "[ Main ] ; note" gives "Main".
    if (name)
        *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

bool isKeyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // Refuses a line without "=" and one with nothing before it, so a key is never empty. The
    // first "=" splits: "a=b=c" is key "a" with value "b=c".
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

ProfileIni::ProfileIni(const QString &path) : m_path(path)
{
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadOk = false;
        m_error = f.errorString();
        return;
    }
    const QByteArray bytes = f.readAll();
    const std::u16string wide =
            text::gbkToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QString all = QString::fromStdU16String(wide);
    // The pairs go first; otherwise the CR of each CR LF would become a line feed of its own and
    // add a blank line.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(u'\r', u'\n');
    m_lines = all.split(u'\n');
    // A final line break leaves an empty last piece. Since save() ends each line with CR LF,
    // keeping it would add a blank line at every load and save.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

ProfileIni::Found ProfileIni::find(const QString &section, const QString &key) const
{
    Found r;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        QString name;
        if (isSectionLine(line, &name)) {
            // The search ends at the next header, so of two sections with the same name only the
            // first is seen.
            if (inSection)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                inSection = true;
                r.sectionLine = i;
                r.lastLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            r.lastLine = i;
        QString k;
        // The first of duplicate keys wins; the scan goes on because lastLine still has to reach
        // the section's end.
        if (r.keyLine < 0 && isKeyLine(line, &k, nullptr)
            && k.compare(key, Qt::CaseInsensitive) == 0)
            r.keyLine = i;
    }
    return r;
}

bool ProfileIni::hasKey(const QString &section, const QString &key) const
{
    return find(section, key).keyLine >= 0;
}

QString ProfileIni::readString(const QString &section, const QString &key, const QString &def) const
{
    const Found f = find(section, key);
    if (f.keyLine < 0)
        return def;
    QString k, v;
    isKeyLine(m_lines.at(f.keyLine), &k, &v);
    return v;
}

int ProfileIni::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key, QString());
    // The empty default makes a missing key and a key with an empty value both give def.
    if (v.isEmpty())
        return def;
    bool ok = false;
    // "0x1F" gives 31. A value too large for int, such as "0xFFFFFFFF", fails to convert and gives
    // def.
    int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                   : v.toInt(&ok, 10);
    return ok ? n : def;
}

bool ProfileIni::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break in a value would make a second line of the file: keep the value on one line.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const Found f = find(section, key);
    if (f.keyLine >= 0) {
        QString k;
        // Takes the key as the file spells it, so a write in other letter case keeps that
        // spelling. Blanks around "=" are dropped: writing 5 over "Key = 5" gives "Key=5" and
        // counts as a change.
        isKeyLine(m_lines.at(f.keyLine), &k, nullptr);
        const QString line = k + u'=' + clean;
        if (m_lines.at(f.keyLine) != line) {
            m_lines[f.keyLine] = line;
            m_modified = true;
        }
        return;
    }
    if (f.sectionLine >= 0) {
        m_lines.insert(f.lastLine + 1, key + u'=' + clean);
    } else {
        m_lines.append(u'[' + section + u']');
        m_lines.append(key + u'=' + clean);
    }
    m_modified = true;
}

void ProfileIni::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void ProfileIni::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ProfileIni::eraseSection(const QString &section)
{
    // No key line has an empty key, so this call only locates the header.
    const Found f = find(section, QString());
    if (f.sectionLine < 0)
        return false;
    qsizetype end = f.sectionLine + 1;
    while (end < m_lines.size() && !isSectionLine(m_lines.at(end), nullptr))
        ++end;
    m_lines.remove(f.sectionLine, end - f.sectionLine);
    m_modified = true;
    return true;
}

bool ProfileIni::deleteKey(const QString &section, const QString &key)
{
    const Found f = find(section, key);
    if (f.keyLine < 0)
        return false;
    m_lines.removeAt(f.keyLine);
    m_modified = true;
    return true;
}

QStringList ProfileIni::sections() const
{
    QStringList names;
    for (const QString &line : m_lines) {
        QString name;
        if (isSectionLine(line, &name))
            names << name;
    }
    return names;
}

bool ProfileIni::save()
{
    if (!m_loadOk) {
        m_error = QStringLiteral("%1 could not be read; not replaced").arg(m_path);
        return false;
    }
    QString all;
    for (const QString &line : std::as_const(m_lines))
        all += line + QStringLiteral("\r\n");
    const std::string bytes = text::utf16ToGbk(all.toStdU16String());

    if (!safesave::replaceFile(m_path, QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                               &m_error, m_newPerms))
        return false;
    // Cleared only after the file is replaced, so a failed save leaves the changes marked as
    // pending.
    m_modified = false;
    return true;
}
