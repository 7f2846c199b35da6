// Installation helper: writes the database account into a program folder's config.ini the way
// the programs keep it (password sealed through SecretStore, file 0600). Used by the install
// script, which must never put the password on a command line: it comes on standard input.
//   kvconfig <config.ini> <ServerIP> <PORT> <DATABASE> <UID>   (password on stdin)

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr,
                     "usage: kvconfig <config.ini> <ServerIP> <PORT> <DATABASE> <UID> "
                     "(password on standard input)\n");
        return 2;
    }
    QTextStream in(stdin);
    const QString password = in.readLine().trimmed();
    const QString sealed = SecretStore::protect(password);
    if (sealed.isEmpty()) {
        std::fprintf(stderr, "kvconfig: cannot create the secret key %s\n",
                     qPrintable(SecretStore::keyFile()));
        return 1;
    }
    ProfileIni ini(args.at(1));
    if (!ini.loaded()) {
        std::fprintf(stderr, "kvconfig: %s\n", qPrintable(ini.errorString()));
        return 1;
    }
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini.writeString("DB", "ServerIP", args.at(2));
    ini.writeString("DB", "PORT", args.at(3));
    ini.writeString("DB", "DATABASE", args.at(4));
    ini.writeString("DB", "UID", args.at(5));
    ini.writeString("DB", "PASSWORD", sealed);
    if (!ini.save()) {
        std::fprintf(stderr, "kvconfig: %s\n", qPrintable(ini.errorString()));
        return 1;
    }
    return 0;
}
