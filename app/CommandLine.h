#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// What the command line asks for: start (with an optional "callto:"/"dial:" address, or dialling
// the selected text), print the
// help or the version, or refuse an option Quorvel does not know. Decided before anything looks
// for a running Quorvel, so the printing options work while one runs.
class CommandLine
{
public:
    enum class Action { Run, Help, Version, Unknown };

    struct Outcome
    {
        Action action = Action::Run;
        // What to print: the help (to stdout, or to stderr with an unknown option), the version,
        // or nothing for a start.
        QString text;
        int exitCode = 0;
        // "--dial-selection": dial the selected text (a running Quorvel takes it over).
        bool dialSelection = false;
        // "--new-call", "--caller-list", "--memos", "--preferences" (the desktop entry's
        // actions): the window to open, without the dashes; a running Quorvel opens it.
        QString window;
    };

    // arguments as QCoreApplication::arguments(): the program first.
    static Outcome parse(const QStringList &arguments);
    // Prints the outcome's text where it belongs; false when the program should start.
    static bool handle(const Outcome &outcome);
};

} // namespace quorvel
