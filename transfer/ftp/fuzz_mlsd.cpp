// libFuzzer: MLSD listings from a scale's FTP server. No name that comes out may leave a folder.
#include "transfer/ftp/SmartScaleFtp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList refused;
    for (const QString &name : transfer::ftp::ParseMlsdListing(listing, &refused)) {
        if (!transfer::ftp::IsSafeFileName(name))
            std::abort();
        transfer::ftp::MatchesPattern(name, QStringLiteral("*.jpg"));
    }
    return 0;
}
