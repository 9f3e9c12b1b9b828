#pragma once

#include <QIcon>
#include <QString>

namespace quorvel {

// The caller-list window's pictures by name ("CallinSmall", "1", "voicemail", ...); a null
// icon for "spacer", an empty or an unknown name.
namespace CallerlistImages {
QIcon icon(const QString &name);
// What the picture of a call says, for a screen reader: "Missed call" for "2", "Fax" for "fax";
// "" for a picture that says nothing of its own.
QString text(const QString &name);
}

} // namespace quorvel
