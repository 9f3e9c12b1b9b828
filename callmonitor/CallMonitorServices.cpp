/*
 * Holds the one registered implementation of each call-monitor service. Registering stores the
 * pointer, registering nullptr removes it, and a lookup returns whatever is stored, nullptr when
 * nothing is.
 */
#include "CallMonitorServices.h"

#include <atomic>

namespace quorvel::CallMonitorServices {

namespace {
// Atomic, so a lookup on another thread reads a whole pointer; the objects themselves are neither
// owned nor deleted here.
std::atomic<ReverseSearchStarter *> s_reverseSearch{nullptr};
std::atomic<CallListImportStarter *> s_callListImport{nullptr};
std::atomic<MemoSource *> s_memos{nullptr};
std::atomic<CallMonitorDisplay *> s_display{nullptr};
} // namespace

void registerReverseSearch(ReverseSearchStarter *starter) { s_reverseSearch = starter; }
void registerCallListImport(CallListImportStarter *starter) { s_callListImport = starter; }
void registerMemos(MemoSource *source) { s_memos = source; }
void registerDisplay(CallMonitorDisplay *display) { s_display = display; }

ReverseSearchStarter *reverseSearch() { return s_reverseSearch; }
CallListImportStarter *callListImport() { return s_callListImport; }
MemoSource *memos() { return s_memos; }
CallMonitorDisplay *display() { return s_display; }

} // namespace quorvel::CallMonitorServices
