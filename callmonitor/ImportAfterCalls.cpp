#include "ImportAfterCalls.h"

#include "CallMonitorServices.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"

#include <algorithm>

namespace quorvel {

std::atomic<int> ImportAfterCalls::quietMs { 3'000 };
std::atomic<int> ImportAfterCalls::longestWaitMs { 15'000 };

ImportAfterCalls::ImportAfterCalls(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, &ImportAfterCalls::startImport);
}

ImportAfterCalls::~ImportAfterCalls() = default;

void ImportAfterCalls::callEnded()
{
    if (!m_timer.isActive())
        m_sinceFirstEnd.start();
    const qint64 left = std::max<qint64>(0, longestWaitMs.load() - m_sinceFirstEnd.elapsed());
    m_timer.start(int(std::min<qint64>(quietMs.load(), left)));
}

void ImportAfterCalls::startImport()
{
    // An import of the location that runs now may have fetched the list before these calls
    // ended, and would refuse a second one: this one waits until it has finished.
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // A store still being opened runs no import; asking it would wait for the opening.
    QVCallinglist *store = QVCallinglist::sharedInstanceIfOpen();
    if (location && store && store->updatingProfiles().contains(location->activeProfile())) {
        m_timer.start(quietMs.load());
        return;
    }
    if (auto *import = CallMonitorServices::callListImport())
        import->loadCSVListDatainBackground(QString());
}

} // namespace quorvel
