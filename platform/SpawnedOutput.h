#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

namespace quorvel {

// Runs a program and hands what it printed to done (with whether it ended with exit code 0), on
// context's thread once it has ended. The program is spawned (posix_spawn) rather than forked: a
// fork copies the page tables of the whole program, and every page the program writes afterwards
// is copied again, which at start costs more than the small program itself. Its input and its
// error output are the null device. Nothing is handed over when context goes first.
namespace SpawnedOutput {

void run(const QString &program, const QStringList &arguments, QObject *context,
    std::function<void(bool ok, const QByteArray &output)> done);

} // namespace SpawnedOutput

} // namespace quorvel
