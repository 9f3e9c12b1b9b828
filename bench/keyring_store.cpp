// Stores one password through the program's own keyring client: service and account as
// arguments, the password on standard input. bench_startup uses it to give its location the
// password a configured user has.
#include "Keyring.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: keyring_store SERVICE ACCOUNT < password\n", stderr);
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QString password = QString::fromUtf8(in.readAll());
    const auto stored = quorvel::Keyring::shared().writePassword(arguments.at(1), arguments.at(2), password);
    if (!stored) {
        std::fprintf(stderr, "keyring_store: %s\n", qPrintable(stored.error().message));
        return 1;
    }
    return 0;
}
