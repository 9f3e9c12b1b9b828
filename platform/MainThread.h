#pragma once

#include <functional>

namespace quorvel {

// True on the thread that runs the application object (or when there is none yet).
bool isMainThread();

// Runs fn on the main thread. With wait, the caller blocks until fn has run; called on the
// main thread itself, fn runs at once either way. Without an application object fn runs at once.
void runOnMainThread(std::function<void()> fn, bool wait = false);

} // namespace quorvel
