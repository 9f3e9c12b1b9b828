#include "VoicemailFaxDelegate.h"

#include "MainThread.h"

#include <QHash>
#include <QRecursiveMutex>

namespace quorvel {

namespace {

// The delegates alive now, each with a serial, so that a new delegate at the address of a
// destroyed one does not receive the old one's callbacks.
QRecursiveMutex s_registryLock;
QHash<const VoicemailFaxDelegate *, quint64> s_registry;
quint64 s_nextSerial = 1;

} // namespace

VoicemailFaxDelegate::VoicemailFaxDelegate()
{
    QMutexLocker locker(&s_registryLock);
    m_serial = s_nextSerial++;
    s_registry.insert(this, m_serial);
}

VoicemailFaxDelegate::~VoicemailFaxDelegate()
{
    // Waits for a callback running on another thread to end before the object goes.
    QMutexLocker locker(&s_registryLock);
    s_registry.remove(this);
}

void VoicemailFaxDelegate::deliver(VoicemailFaxDelegate *delegate, std::function<void(VoicemailFaxDelegate &)> call)
{
    if (!delegate)
        return;
    quint64 serial = 0;
    {
        QMutexLocker locker(&s_registryLock);
        serial = s_registry.value(delegate, 0);
    }
    if (serial == 0)
        return;
    runOnMainThread(
        [delegate, serial, call = std::move(call)] {
            QMutexLocker locker(&s_registryLock);
            if (s_registry.value(delegate, 0) == serial)
                call(*delegate);
        },
        false);
}

} // namespace quorvel
