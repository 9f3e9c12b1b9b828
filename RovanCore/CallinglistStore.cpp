/*
 * Holds one process-wide CallinglistStore pointer in an atomic; registering replaces it, reading
 * returns the latest or null.
 */
#include "CallinglistStore.h"

#include <atomic>

namespace quorvel {

namespace {
std::atomic<CallinglistStore *> s_store{nullptr};
} // namespace

void CallinglistStore::registerStore(CallinglistStore *store)
{
    s_store.store(store);
}

CallinglistStore *CallinglistStore::registeredStore()
{
    return s_store.load();
}

} // namespace quorvel
