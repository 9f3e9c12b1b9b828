#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// What the call monitor needs of other parts of the program. Each part registers its
// implementation at start-up; a step whose service is not registered is skipped.
// Implementations are called on the main thread and return quickly (long work goes to a
// thread of their own).

// The reverse search of a number on the web. The result comes back through
// StreamListener::setReverseSearchedName, from any thread.
class ReverseSearchStarter
{
public:
    virtual ~ReverseSearchStarter() = default;
    virtual void reverseSearchInBackground(const QString &connID, const QString &number) = 0;
};

// The import of the router's call list, started after a call ended.
class CallListImportStarter
{
public:
    virtual ~CallListImportStarter() = default;
    // path "" means a download from the router, run on a thread of its own.
    virtual void loadCSVListDatainBackground(const QString &path) = 0;
};

// Memos of the caller-list store.
class MemoSource
{
public:
    virtual ~MemoSource() = default;
    // The memo as [subject, body, ...]; empty when there is none.
    virtual QStringList getDetailMemoWithID(qint64 memoID) = 0;
};

// The call-monitor window.
class CallMonitorDisplay
{
public:
    virtual ~CallMonitorDisplay() = default;
    virtual void openCallmonitorWindow() = 0;
};

namespace CallMonitorServices {

// The caller keeps ownership; nullptr removes a registration.
void registerReverseSearch(ReverseSearchStarter *starter);
void registerCallListImport(CallListImportStarter *starter);
void registerMemos(MemoSource *source);
void registerDisplay(CallMonitorDisplay *display);

ReverseSearchStarter *reverseSearch();
CallListImportStarter *callListImport();
MemoSource *memos();
CallMonitorDisplay *display();

} // namespace CallMonitorServices

} // namespace quorvel
