/*
 * Registers the program's implementations of the lower layers' service hooks on construction and
 * withdraws them on destruction. The three nested adapters forward call-list import, reverse
 * search and memo lookup to their modules. The shell registry, the fax and voicemail data source
 * and the notifier check get plain functions.
 */
#include "StartupRegistrations.h"

#include "CallListImport.h"
#include "CallMemos.h"
#include "CallerNames.h"
#include "LateBoundServices.h"
#include "QVCallinglist.h"
#include "QVFTPDatasource.h"
#include "RVReverseSearch.h"
#include "ReverseSearchMethods.h"
#include "ShellRegistry.h"

namespace quorvel {

StartupRegistrations::StartupRegistrations()
{
    CallMonitorServices::registerCallListImport(&m_import);
    CallMonitorServices::registerMemos(&m_memos);
    CallMonitorServices::registerReverseSearch(&m_reverseSearch);
    ShellRegistry::shared().updateReverseSearchInBackground = &RVReverseSearch::updateReverseSearchInBackground;
    QVFTPDatasource::setContactLookup(&StartupRegistrations::callerForNumber);
    // There is no desktop notifier here: a location choosing it is announced like one choosing
    // the call-monitor window.
    LateBoundServices::setNotifierRunning([] { return false; });
}

StartupRegistrations::~StartupRegistrations()
{
    // The contact lookup, the notifier check and the registry entry are cleared unconditionally.
    QVFTPDatasource::setContactLookup({});
    LateBoundServices::setNotifierRunning({});
    ShellRegistry::shared().updateReverseSearchInBackground = {};
    // Each service is cleared only while it still points at this object, so a service registered
    // meanwhile by another owner stays in place.
    if (CallMonitorServices::reverseSearch() == &m_reverseSearch)
        CallMonitorServices::registerReverseSearch(nullptr);
    if (CallMonitorServices::memos() == &m_memos)
        CallMonitorServices::registerMemos(nullptr);
    if (CallMonitorServices::callListImport() == &m_import)
        CallMonitorServices::registerCallListImport(nullptr);
}

ContactTriple StartupRegistrations::callerForNumber(const QString &number)
{
    return CallerNames::searchNameForPhonenumber(number);
}

void StartupRegistrations::Import::loadCSVListDatainBackground(const QString &path)
{
    CallListImport::loadCSVListDatainBackground(path);
}

void StartupRegistrations::ReverseSearch::reverseSearchInBackground(const QString &connID, const QString &number)
{
    ReverseSearchMethods::reverseSearchInBackground(connID, number);
}

QStringList StartupRegistrations::Memos::getDetailMemoWithID(qint64 memoID)
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    // Without a shared store, or for a memo that is not valid, the answer is an empty list.
    if (!store)
        return {};
    const MemoDetailRow memo = CallMemos::getDetailMemoWithID(*store, memoID);
    if (!memo.isValid())
        return {};
    QStringList fields;
    // Each field of the memo row becomes one string, in the row's order.
    for (const QVariant &value : memo.toList())
        fields << value.toString();
    return fields;
}

} // namespace quorvel
