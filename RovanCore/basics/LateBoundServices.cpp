/*
 * Holds the late-registered callbacks in one mutex-guarded registry created on first use. The
 * setters store a callback and the getters return a copy of it, so a caller runs the callback
 * outside the lock; before registration a getter returns an empty function, which callers must
 * test before calling.
 */
#include "LateBoundServices.h"

#include <QMutex>

namespace quorvel {

namespace {

// Each member starts empty until its setter runs.
struct Registry
{
    QMutex mutex;
    LateBoundServices::WLANStatusCheck wlanStatus;
    LateBoundServices::NotifierRunning notifierRunning;
};

// A function-local static is created once on first call, even with concurrent first callers.
Registry &registry()
{
    static Registry r;
    return r;
}

// One generic writer for any registry member, so every setter takes the same lock.
template<typename T> void store(T Registry::*member, T value)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.*member = std::move(value);
}

// Returns a copy taken under the lock, so a later setter cannot change what a caller already
// holds.
template<typename T> T load(T Registry::*member)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.*member;
}

} // namespace

void LateBoundServices::setWLANStatusCheck(WLANStatusCheck check)
{
    store(&Registry::wlanStatus, std::move(check));
}

LateBoundServices::WLANStatusCheck LateBoundServices::wlanStatusCheck()
{
    return load(&Registry::wlanStatus);
}

void LateBoundServices::setNotifierRunning(NotifierRunning probe)
{
    store(&Registry::notifierRunning, std::move(probe));
}

LateBoundServices::NotifierRunning LateBoundServices::notifierRunning()
{
    return load(&Registry::notifierRunning);
}

} // namespace quorvel
