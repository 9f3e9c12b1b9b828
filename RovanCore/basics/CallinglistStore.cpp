/*
 * Keeps the process-wide caller-list store, either as a fixed pointer or as a provider function
 * asked on every lookup. Registering one kind clears the other, and registeredStore prefers the
 * provider when one is set.
 */
#include "CallinglistStore.h"

#include <atomic>

namespace quorvel {

namespace {
std::atomic<CallinglistStore *> s_store{nullptr};
std::atomic<CallinglistStore *(*)()> s_provider{nullptr};
} // namespace

// Clearing the provider first means the fixed store is what registeredStore returns from now on.
void CallinglistStore::registerStore(CallinglistStore *store)
{
    s_provider.store(nullptr);
    s_store.store(store);
}

void CallinglistStore::registerStoreProvider(CallinglistStore *(*provider)())
{
    s_store.store(nullptr);
    s_provider.store(provider);
}

CallinglistStore *CallinglistStore::registeredStore()
{
    // The provider's answer is returned as is, nullptr included.
    if (const auto provider = s_provider.load())
        return provider();
    return s_store.load();
}

} // namespace quorvel
