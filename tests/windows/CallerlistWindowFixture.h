#pragma once

#include "CallinglistFixture.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QString>

namespace quorvel::testing {

// A real store file with the current location set to profile 1, and writers for many calls.
class CallerlistWindowFixture : public CallinglistFixture
{
public:
    static inline const QString profile = QStringLiteral("1");

    CallerlistWindowFixture()
    {
        QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(1));
        UserDefaults::standard().remove(QStringLiteral("SelCLGrp"));
        UserDefaults::standard().remove(QStringLiteral("NSTableView Sort Ordering CallinglistTable"));
    }
    ~CallerlistWindowFixture() { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); }

    // count calls of profile 1, newest first from 15 June 2025 12:00, one every `step` seconds;
    // call i has the number "0301" followed by i in five digits and the state 1 + i % 3.
    void insertCalls(int count, int step = 5 * 3600, int firstIndex = 0)
    {
        SqliteDatabase connection = db();
        SqliteTransaction transaction(connection);
        SqliteStatement insert = connection.prepare(
            QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, "
                           "duration) VALUES (1, ?, ?, ?, ?, ?, ?)"));
        const QDateTime newest = local(2025, 6, 15, 12, 0);
        for (int i = firstIndex; i < firstIndex + count; ++i) {
            insert.reset();
            insert.bindAll(
                { 1 + i % 3, newest.addSecs(-qint64(i) * step), numberFor(i), QStringLiteral("Fon %1").arg(1 + i % 2),
                    QStringLiteral("5551"), QStringLiteral("0:%1").arg(i % 60, 2, 10, QLatin1Char('0')) });
            insert.execute();
        }
        transaction.commit();
        store().refreshCallsCounterForProfile(profile);
    }

    // count calls one minute apart, written by SQLite itself: a store of a million calls in seconds.
    void insertManyCalls(int count)
    {
        SqliteDatabase connection = db();
        SqliteTransaction transaction(connection);
        SqliteStatement insert = connection.prepare(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
            "INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
            "SELECT 1, 1 + i % 3, ? - i * 60, printf('0301%07d', i), 'Fon 1', '5551', '0:01' FROM n"));
        insert.bindAll({ count, local(2025, 6, 15, 12, 0).toSecsSinceEpoch() });
        insert.execute();
        transaction.commit();
        store().refreshCallsCounterForProfile(profile);
    }

    static QString numberFor(int i) { return QStringLiteral("0301%1").arg(i, 5, 10, QLatin1Char('0')); }
};

} // namespace quorvel::testing
