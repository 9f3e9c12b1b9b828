#pragma once

namespace quorvel {

class SqliteDatabase;

// The store's tables. The file carries its schema version (PRAGMA user_version) so that later
// versions can upgrade it step by step; creation and every upgrade run in one transaction.
class CallinglistSchema
{
public:
    static constexpr int currentVersion = 3;

    // Creates the tables on a new file and upgrades an older one. A file written by a newer
    // version is left as it is. False when the file is not usable.
    static bool createOrUpgrade(SqliteDatabase &db);
    static int version(SqliteDatabase &db);
};

} // namespace quorvel
