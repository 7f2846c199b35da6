/*
 * Finds one field by walking the text from delimiter to delimiter, without building a list of
 * them.
 */
#include "core/base/Tokens.h"

QString GetToken(const QString &text, const QString &delimiter, int n)
{
    if (delimiter.isEmpty() || n <= 0)
        return QString();
    qsizetype pos = 0;
    while (true) {
        if (pos >= text.size())
            return QString();
        const qsizetype hit = text.indexOf(delimiter, pos);
        const qsizetype end = hit < 0 ? text.size() : hit;
        if (--n == 0)
            return text.mid(pos, end - pos);
        // "a,b," with n = 3: after "b" pos is 4, the size, so the text is empty.
        pos = hit < 0 ? text.size() : hit + delimiter.size();
    }
}

QString GetCommaToken(const QString &text, int n)
{
    return GetToken(text, QStringLiteral(","), n);
}
