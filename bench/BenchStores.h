#pragma once

#include "SqliteDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QTime>

#include <random>

namespace quorvel::bench {

// Settings and Address Book of a scratch home, set before anything reads them: the user's own
// must not change what is measured.
struct ScratchHome
{
    ScratchHome()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    }
    QTemporaryDir dir;
};

// Fills the store's file with count calls of profile 1, spread evenly over the five years up to
// 15 June 2025, from 4,000 numbers of which every second one has a cached name.
inline void fillCallHistory(const QString &path, int count)
{
    SqliteDatabase db(path);
    SqliteTransaction transaction(db);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> numberPick(0, 3999);
    std::uniform_int_distribution<int> statePick(1, 3);
    const qint64 now = QDateTime(QDate(2025, 6, 15), QTime(12, 0)).toSecsSinceEpoch();
    const qint64 span = 5LL * 365 * 86400;
    SqliteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
                       "VALUES (1, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        insert.reset();
        const qint64 when = now - span + span * i / count;
        insert.bindAll({ statePick(random), double(when - when % 60),
            QStringLiteral("030%1").arg(numberPick(random), 6, 10, QLatin1Char('0')),
            QStringLiteral("Fon %1").arg(i % 4), QStringLiteral("555%1").arg(i % 3),
            QStringLiteral("0:%1").arg(i % 60, 2, 10, QLatin1Char('0')) });
        insert.execute();
    }
    SqliteStatement caller
        = db.prepare(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')"));
    for (int n = 0; n < 4000; n += 2) {
        caller.reset();
        caller.bindAll({ QStringLiteral("030%1").arg(n, 6, 10, QLatin1Char('0')), QStringLiteral("Caller %1").arg(n) });
        caller.execute();
    }
    transaction.commit();
}

} // namespace quorvel::bench
