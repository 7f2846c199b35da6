#pragma once
// GBK bytes of a text and whole files as bytes, for the tests of what reads and writes the
// scales' text and data files.

#include "core/text/Gbk.h"
#include "tests/support/FileBytes.h"

#include <QString>

namespace testbytes {

inline QByteArray gbk(const QString &s)
{
    const std::string g = text::utf16ToGbk(s.toStdU16String());
    return QByteArray(g.data(), qsizetype(g.size()));
}

} // namespace testbytes
