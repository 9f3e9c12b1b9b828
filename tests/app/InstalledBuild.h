#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvel::testing {

// Installs this build below prefix as `cmake --install` does for a user (the including test
// defines QUORVEL_CMAKE). Empty when it worked, else what went wrong with cmake's output.
inline QString installBuild(const QString &prefix, int timeoutMs)
{
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QUORVEL_CMAKE),
        { QStringLiteral("--install"), QStringLiteral(QUORVEL_BINARY_DIR), QStringLiteral("--prefix"), prefix });
    if (!install.waitForFinished(timeoutMs))
        return QStringLiteral("cmake --install did not finish");
    if (install.exitCode() != 0)
        return QString::fromLocal8Bit(install.readAll());
    return QString();
}

} // namespace quorvel::testing
