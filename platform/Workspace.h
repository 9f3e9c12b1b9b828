#pragma once

#include <QUrl>

#include <functional>

namespace quorvel {

// Opens URLs the way the desktop does. The application installs an opener that hands its own
// schemes ("dial:", "callto:") to itself; without one the desktop's handler (xdg-open) is asked.
namespace Workspace {

using Opener = std::function<bool(const QUrl &)>;

bool openURL(const QUrl &url);
// Hands the URL to the desktop's handler (xdg-open), whatever opener is installed.
bool openWithDesktop(const QUrl &url);
// Installs an opener (an empty function returns to xdg-open).
void setURLOpener(Opener opener);

} // namespace Workspace

} // namespace quorvel
