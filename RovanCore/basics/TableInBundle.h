#pragma once

#include <QString>

namespace quorvel::TableInBundle {

// The path of the named folder or file inside the application's resource folder, or an empty
// text when nothing is there.
QString bundleWithName(const QString &name);

} // namespace quorvel::TableInBundle
