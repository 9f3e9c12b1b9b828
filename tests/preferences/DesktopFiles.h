#pragma once

// Small helpers for tests that lay out desktop files and lists in the sandbox's XDG folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <initializer_list>

namespace quorvel::testing {

// A list of texts written as C strings.
inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// The sandbox of the test harness, under which the XDG folders lie.
inline QString sandbox()
{
    return qEnvironmentVariable("QUORVEL_TEST_SANDBOX");
}

inline bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace quorvel::testing
