#pragma once

// Locations in the test's own defaults file and calls in the caller-list store file of the
// test's home, as the menus read them.
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "RVUserDefaults.h"
#include "ShellMenuModel.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace quorvel::testing {

inline UserDefaults &defaults()
{
    return RVUserDefaults::userDefaults();
}

inline QVPreferencesManager &manager()
{
    return QVPreferencesManager::sharedManager();
}

// A row of the store's call list, as an import writes it.
struct StoreCall
{
    int callState = 1; // 1 incoming, 2 missed
    QString number;
    int minutesAgo = 0;
};

// A caller name as the store keeps it.
struct StoreCaller
{
    QString number;
    QString name;
    QString abid;
    QString label;
};

// Starts from an empty defaults file and an empty store.
inline void resetDefaultsAndStore()
{
    defaults().resetDomain();
    manager().startUp();
    QVERIFY(QVCallinglist::sharedInstance());
    SqliteDatabase db(QVCallinglist::dbPath());
    db.execute(QStringLiteral("DELETE FROM callinglist"));
    db.execute(QStringLiteral("DELETE FROM caller"));
}

// A stored location with the given name and host, its call monitor on; the first one added
// becomes current.
inline QString addLocation(const QString &name, const QString &host)
{
    const QString uid = manager().addNewLocation();
    QVariantMap locations = defaults().value(QStringLiteral("Locations")).toMap();
    QVariantMap entry = locations.value(uid).toMap();
    entry.insert(QStringLiteral("Name"), name);
    entry.insert(QStringLiteral("Host"), host);
    entry.insert(QStringLiteral("CallMonitor"), true);
    locations.insert(uid, entry);
    defaults().setValue(QStringLiteral("Locations"), locations);
    defaults().synchronize();
    manager().startUp();
    return uid;
}

inline void writeStore(qint64 profile, const QList<StoreCall> &calls, const QList<StoreCaller> &callers = {})
{
    SqliteDatabase db(QVCallinglist::dbPath());
    const QDateTime now = QDateTime::currentDateTime();
    for (const StoreCall &row : calls) {
        db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                  "line, duration) VALUES (?, ?, ?, ?, 'Fon 1', '5551', '0:01')"),
            { profile, row.callState, now.addSecs(-60 * row.minutesAgo), row.number });
    }
    for (const StoreCaller &caller : callers) {
        db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"),
            { caller.number, caller.name, caller.abid, caller.label });
    }
}

// Rebuilds the latest-calls entries and waits until they are announced (the store is read on a
// worker thread); false when they never were.
inline bool expandLatestCalls(ShellMenuModel &model)
{
    QSignalSpy changed(&model, &ShellMenuModel::latestCallsChanged);
    model.expandLatestCallsMenu();
    return !changed.isEmpty() || changed.wait(quorvel::test::hangMs);
}

// A dialled-numbers entry [number, name, id, label] (or shorter) as "OutgoingCalls" keeps it.
// A QVariant, not a QVariantList: `QVariantList { call(...) }` is then a list of one entry with
// every compiler (clang takes a braced list holding one QVariantList as a copy of it).
inline QVariant call(std::initializer_list<QString> parts)
{
    QVariantList entry;
    for (const QString &part : parts)
        entry.append(part);
    return entry;
}

} // namespace quorvel::testing
