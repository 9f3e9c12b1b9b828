#pragma once

#include <QString>

namespace quorvel {

// Runs one handler of a script shipped in the resources' "Scripts" folder.
class as_controller
{
public:
    // The file of the script named scriptName ("<name>.scpt" in the resources' "Scripts" folder);
    // empty for a name that could leave the folder or name a hidden file.
    static QString scriptPath(const QString &scriptName);

    // Runs the script with the handler name and the parameter text as its command line (never
    // through a shell) and waits for it. A missing or failing script is logged; the answer is
    // true whatever happens.
    static bool exec_AS_handler(const QString &scriptName, const QString &handler, const QString &parameter);
};

} // namespace quorvel
