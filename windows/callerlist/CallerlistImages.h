#pragma once

#include <QIcon>
#include <QString>

namespace quorvel {

// The caller-list window's pictures by name ("CallinSmall", "1", "voicemail", ...); a null
// icon for "spacer", an empty or an unknown name.
namespace CallerlistImages {
QIcon icon(const QString &name);
}

} // namespace quorvel
