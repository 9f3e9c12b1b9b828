#pragma once

#include "methods.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// Writes an executable call-event script with that body into the scripts folder; answers its path.
inline QString writeScript(const QString &name, const QString &body)
{
    QDir().mkpath(methods::scriptsFolder());
    const QString path = methods::scriptPathForName(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A script body that appends its arguments, NUL-separated, to the log, one run after another.
inline QString logScriptBody(const QString &log, const QString &extra = QString())
{
    return QStringLiteral("printf '%s\\0' \"$@\" >> '%1'\nprintf '\\036' >> '%1'\n%2\n").arg(log, extra);
}

// The runs a logging script wrote, each as its argument list.
inline QList<QStringList> readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> runs;
    for (const QByteArray &run : file.readAll().split('\x1e')) {
        if (run.isEmpty())
            continue;
        QStringList args;
        for (const QByteArray &arg : run.split('\0'))
            args << QString::fromUtf8(arg);
        args.removeLast(); // after the last NUL
        runs << args;
    }
    return runs;
}

} // namespace quorvel::test
