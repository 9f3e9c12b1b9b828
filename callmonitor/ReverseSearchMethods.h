#pragma once

#include <QString>

namespace quorvel {

// What a reverse search found; both "" when nothing was found. The label comes only from the
// user's own search.
struct ReverseSearchResult
{
    QString name;
    QString label;
    // No search applies to the number: none of the user's own, no definition for its country.
    bool noSearch = false;
};

// The shared utility operations of the reverse search: the user's own search (a script or an
// HTTP request, user default "ReverseSearchCustom") tried before the definitions, and the
// background search of the call monitor. They sit beside the call monitor, whose records they
// name, because the utility class itself lives in a lower layer.
class ReverseSearchMethods
{
public:
    // Searches on a worker thread; returns at once. While maxWaitingSearches wait or run, a
    // further search is left out: a flood of calls must not queue searches without end.
    static void reverseSearchInBackground(const QString &connID, const QString &number);
    static constexpr int maxWaitingSearches = 32;
    // The worker's body: a name found goes to the call monitor's record of that connection and
    // number, and "RELOADCALLINGLIST" is posted.
    static void threadReverseSearch(const QString &connID, const QString &number);
    // The user's script, then the user's HTTP request, then the definitions. Blocks for the
    // requests: never on the main thread.
    static ReverseSearchResult reverseSearchMain(const QString &number);
    static ReverseSearchResult reverseSearchCustomScript(const QString &number);
    static ReverseSearchResult reverseSearchCustomURL(const QString &number);

    // The number searched for what the call monitor or the caller list shows: a number written
    // in brackets as a whole gives its digits; one followed by a remark in brackets gives the
    // digits before it.
    static QString searchableNumber(const QString &number);

    static inline const QString customKey = QStringLiteral("ReverseSearchCustom");
    static inline const QString nameLabelSeparator = QStringLiteral("||##||");
};

} // namespace quorvel
