#pragma once
// Whole files as bytes for the tests of readers and writers of data files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <cstddef>
#include <string_view>

namespace testbytes {

inline std::string_view sv(const QByteArray &b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

// Writes the file whole; false when it cannot be opened or written.
inline bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes the file whole; a file that cannot be written fails the test.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY2(putBytes(path, bytes), qPrintable(path));
}

// The file's bytes; missing when it cannot be read.
inline QByteArray readFile(const QString &path,
                           const QByteArray &missing = QByteArrayLiteral("<missing>"))
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

} // namespace testbytes
