#pragma once
// Field splitting of the text importers: fields count from 1, an empty field between two
// delimiters is an empty token, a field beyond the last (or n <= 0, or an empty delimiter)
// is an empty text, and a delimiter at the very end adds no empty field.

#include <QString>

QString GetToken(const QString &text, const QString &delimiter, int n);
QString GetCommaToken(const QString &text, int n);
