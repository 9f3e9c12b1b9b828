#pragma once

#include <QString>

namespace quorvel {

// The folder of the application's resource files on disk (scripts, templates, definitions):
// $QUORVEL_RESOURCES when set, else "share/quorvel" beside the executable's folder when
// installed, else the source tree's resources folder (running from a build tree).
QString resourceFolder();

} // namespace quorvel
