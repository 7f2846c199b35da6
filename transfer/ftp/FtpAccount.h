#pragma once
// The account of an FTP server: where it listens and who logs in. The password is a secret: it is
// never logged, shown or put into an error text, so this type has no debug output on purpose.

#include <QString>

namespace transfer::ftp {

struct FtpAccount
{
    QString host; // the scale's dotted IPv4 address (a plain host name is accepted too)
    int port = 2121; // 1..65535
    QString user;
    QString password;
};

} // namespace transfer::ftp
