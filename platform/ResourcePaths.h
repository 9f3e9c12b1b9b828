#pragma once

#include <QString>

namespace quorvel {

// The folder of the application's resource files on disk (scripts, templates, definitions):
// $QUORVEL_RESOURCES when set; the source tree's resources folder for a program or test run from
// the build tree (or without an application object); else "share/quorvel" beside the
// executable's folder. An installed program never reads the source tree.
QString resourceFolder();

// True for a program or test run from the build tree, and without an application object.
bool runsFromBuildTree();

} // namespace quorvel
