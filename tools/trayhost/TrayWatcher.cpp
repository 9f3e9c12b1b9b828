#include "TrayWatcher.h"

namespace quorvel::tools {

void TrayWatcher::RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
{
    // Qt passes its bus name, other programs may pass an object path.
    m_items.append(service.startsWith(QLatin1Char('/')) ? message.service() : service);
    emit itemRegistered();
}

} // namespace quorvel::tools
