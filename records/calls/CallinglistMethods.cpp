/*
 * Wraps the shared caller-list store for the current location: each operation resolves the active
 * profile from the preferences manager and skips its work, or returns an empty value, when there
 * is no store. Sort orders are read from the saved table ordering in user defaults and turned into
 * SQL sort expressions for the call list or keys for the voicemail list.
 */
#include "CallinglistMethods.h"

#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "UserDefaults.h"

#include <QHash>
#include <QVariantList>

namespace quorvel {

namespace {

QString currentProfile()
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Without current preferences the profile is "" and the store is asked with that.
    return current ? current->activeProfile() : QString();
}

// The saved [identifier, ascending] pair; also accepts a list of such pairs (the first counts).
bool savedSortOrder(QString *identifier, bool *ascending)
{
    QVariantList saved = UserDefaults::standard().value(CallinglistMethods::sortOrderingKey).toList();
    // A saved list whose first element is itself a list is read as a list of pairs, and only its
    // first pair is used.
    if (!saved.isEmpty() && saved.first().typeId() == QMetaType::QVariantList)
        saved = saved.first().toList();
    // Fewer than two values or an empty identifier count as nothing saved, so the callers fall
    // back to newest first.
    if (saved.size() < 2 || saved.first().toString().isEmpty())
        return false;
    *identifier = saved.at(0).toString();
    *ascending = saved.at(1).toBool();
    return true;
}

QString direction(bool ascending)
{
    return ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
}

} // namespace

SortDescriptor CallinglistMethods::getSortDescriptorForCallinglist()
{
    QString identifier;
    bool ascending = false;
    if (!savedSortOrder(&identifier, &ascending))
        return SortDescriptor { QStringLiteral("callinglist.calldate"), QStringLiteral("DESC") };
    // An identifier the store has no expression for falls back to the call date, but the saved
    // direction is kept.
    QString expression = QVCallinglist::sortExpressionFor(identifier);
    if (expression.isEmpty())
        expression = QStringLiteral("callinglist.calldate");
    return SortDescriptor { expression, direction(ascending) };
}

SortDescriptor CallinglistMethods::getSortDescriptorForVoicemail()
{
    // Columns without a voicemail counterpart (state image, extension, duration) sort by date.
    static const QHash<QString, QString> keys = {
        { QStringLiteral("callstateimg"), QStringLiteral("date") },
        { QStringLiteral("date"), QStringLiteral("date") },
        { QStringLiteral("extension"), QStringLiteral("date") },
        { QStringLiteral("duration"), QStringLiteral("date") },
        { QStringLiteral("name"), QStringLiteral("name") },
        { QStringLiteral("number"), QStringLiteral("number") },
        { QStringLiteral("line"), QStringLiteral("line") },
    };
    QString identifier;
    bool ascending = false;
    if (!savedSortOrder(&identifier, &ascending))
        return SortDescriptor { QStringLiteral("date"), QStringLiteral("DESC") };
    // An unknown identifier also sorts by date, in the saved direction.
    return SortDescriptor { keys.value(identifier, QStringLiteral("date")), direction(ascending) };
}

void CallinglistMethods::getCallerlistWithCallState(int callState, const QString &searchString, int limit)
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    if (!store)
        return;
    const SortDescriptor order = getSortDescriptorForCallinglist();
    // Nothing is returned; the results are left in the shared store for its readers.
    store->getCallerlistForProfile(
        currentProfile(), callState, searchString, QString(), order.expression, order.direction, limit);
}

void CallinglistMethods::unsetlastSavedDateForNewCalls()
{
    if (QVCallinglist *store = QVCallinglist::sharedInstance())
        store->unsetlastSavedDateForNewCalls();
}

SmartListRow CallinglistMethods::getSmartListForRow(int row)
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    return store ? store->getSmartListForProfile(currentProfile(), row) : SmartListRow();
}

QStringList CallinglistMethods::getAllSmartListNames()
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    return store ? store->getAllSmartListNamesForProfile(currentProfile()) : QStringList();
}

} // namespace quorvel
