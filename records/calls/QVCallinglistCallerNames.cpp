// The caller-name cache of the store: the table "caller", one row per number at most.
#include "QVCallinglist.h"

#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "adressbooksearch.h"

#include <QLoggingCategory>

namespace quorvel {

// Warnings of failed writes to the name cache are logged under this category.
Q_LOGGING_CATEGORY(lcCallerNames, "quorvel.callernames")

std::optional<ContactTriple> QVCallinglist::searchCallerNameForPhoneNumber(const QString &number)
{
    SqliteDatabase db = openDatabase();
    // Columns are read by name, so the SELECT's order (name, abid, label) can differ from
    // ContactTriple's (abid, name, label). LIMIT 1 takes one row even if a number were stored
    // twice.
    SqliteStatement select = db.prepare(QStringLiteral("SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1"));
    select.bindAll({number});
    // No row means the number has no cached name, so the result is nullopt rather than an empty
    // triple.
    if (select.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return ContactTriple{select.text("abid"), select.text("name"), select.text("label")};
}

bool QVCallinglist::insertCallerWithName(const QString &name, const QString &number, const QString &abid,
                                         const QString &label)
{
    // A name under the empty number would be handed to every suppressed caller.
    if (number.isEmpty())
        return false;
    SqliteDatabase db = openDatabase();
    // Removal and insertion in one transaction, so that two writers of one number at the same
    // moment cannot leave two rows.
    SqliteTransaction transaction(db);
    // The && chain stops at the first failed statement, so no insert follows a failed delete.
    const bool ok = db.execute(QStringLiteral("DELETE FROM caller WHERE phonenumber = ?"), {number})
        && db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"),
                      {number, name, abid, label});
    if (!ok) {
        qCWarning(lcCallerNames) << "caching a caller name failed:" << db.errorMessage();
        return false;
    }
    // Success is reported only if the commit itself succeeds.
    return transaction.commit();
}

void QVCallinglist::updateCallerNamesUsePreferences(const std::shared_ptr<QVPreferences> &prefs)
{
    if (!prefs)
        return;
    const QStringList prefixis = prefs->prefixis();
    // With fewer than three prefixes there is no trunk entry, so nothing is renewed and no reload
    // is posted.
    if (prefixis.size() < 3)
        return;
    const QString trunk = prefixis.at(2);

    // A flat list of pairs: each number is followed by its form without the trunk prefix. With
    // trunk "0", "0301234" adds "0301234" and "301234"; with an empty trunk the number is
    // repeated. The query's scope ends before the address-book search and the second open.
    QStringList pairs;
    {
        SqliteDatabase db = openDatabase();
        SqliteStatement select = db.prepare(
            QStringLiteral("SELECT rowid, phonenumber FROM callinglist WHERE phonenumber != '' AND callinglist.profile = ? "
                           "GROUP BY phonenumber ORDER BY phonenumber"));
        select.bindAll({profileNumber(prefs->activeProfile())});
        // GROUP BY yields each number once, so each number heads only one pair.
        while (select.step() == SqliteStatement::Step::Row) {
            const QString number = select.text("phonenumber");
            pairs << number << (!trunk.isEmpty() && number.startsWith(trunk) ? number.mid(trunk.size()) : number);
        }
    }
    const QList<PhoneArrayMatch> found = adressbooksearch::searchAdressbookForPhoneArray(pairs, prefixis);

    SqliteDatabase db = openDatabase();
    SqliteTransaction transaction(db);
    bool ok = true;
    // Once ok is false, the && skips every remaining statement. The names found replace their
    // numbers' rows, and numbers not found keep their old rows.
    for (const PhoneArrayMatch &m : found) {
        ok = ok && db.execute(QStringLiteral("DELETE FROM caller WHERE phonenumber = ?"), {m.number})
            && db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"),
                          {m.number, m.name, m.uniqueId, m.label});
    }
    // Rows under the empty number are dropped, whatever wrote them.
    ok = ok && db.execute(QStringLiteral("DELETE FROM caller WHERE phonenumber = ''"));
    if (!ok || !transaction.commit())
        qCWarning(lcCallerNames) << "renewing the caller names failed:" << db.errorMessage();
    // The reload is posted even when the renewal failed and was only logged.
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), this);
}

QList<QPair<QString, QString>> QVCallinglist::callerNamesOutsideAddressBook()
{
    QList<QPair<QString, QString>> names;
    SqliteDatabase db = openDatabase();
    // Only names without an address-book id are returned; through COALESCE, a NULL abid and an
    // empty abid both count.
    SqliteStatement select = db.prepare(QStringLiteral(
        "SELECT phonenumber, name FROM caller WHERE name != '' AND phonenumber != '' AND COALESCE(abid, '') = '' "
        "ORDER BY phonenumber"));
    while (select.step() == SqliteStatement::Step::Row)
        names.append({ select.text("phonenumber"), select.text("name") });
    return names;
}

void QVCallinglist::resetCallerNamesForNumber(const QString &number)
{
    {
        SqliteDatabase db = openDatabase();
        SqliteTransaction transaction(db);
        // Every row of the number is removed; a number with no row is not an error.
        if (!db.execute(QStringLiteral("DELETE FROM caller WHERE phonenumber = ?"), {number}) || !transaction.commit())
            qCWarning(lcCallerNames) << "removing a cached caller name failed:" << db.errorMessage();
    }
    // This is posted after the inner scope has ended the transaction, so the reload follows the
    // delete.
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), this);
}

} // namespace quorvel
