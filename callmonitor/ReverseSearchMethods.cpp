/*
 * Finds a caller's name for a phone number away from the main thread. reverseSearchInBackground
 * counts waiting searches in a shared atomic and hands each accepted search to the RVReverseSearch
 * pool. The worker runs reverseSearchMain, which cleans the number and tries the user's script,
 * then the user's HTTP request, then the definitions. A found name is passed to the StreamListener
 * on the main thread. The user's settings are read from user defaults at every step, so a change
 * applies to the next search.
 */
#include "ReverseSearchMethods.h"

#include "MainThread.h"
#include "NotificationCenter.h"
#include "RVReverseSearch.h"
#include "SearchingAdditions.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>

Q_LOGGING_CATEGORY(lcReverseSearchMethods, "quorvel.callmonitor.reversesearch")

namespace quorvel {

namespace {

// Read anew on every call. A missing or non-map value gives an empty map, in which every switch
// reads false.
QVariantMap customSearch()
{
    return UserDefaults::standard().value(ReverseSearchMethods::customKey).toMap();
}

// Searches handed to the pool and not finished.
std::atomic<int> waitingSearches{0};

bool isOn(const QVariantMap &settings, const QString &key)
{
    return settings.value(key).toBool();
}

QString digitsOnly(const QString &text)
{
    // Removes every character in the inverse of the decimal-digit set, so only the digits remain.
    return SearchingAdditions::stringByReplacingCharactersInSet(
        text, CharacterSet::decimalDigits().inverted(), QString());
}

} // namespace

void ReverseSearchMethods::reverseSearchInBackground(const QString &connID, const QString &number)
{
    // fetch_add returns the count from before this search, and the increment and the test happen
    // in one step. With a limit of 32, the 33rd search sees 32, undoes its own increment and is
    // left out; two threads cannot both pass at 31.
    if (waitingSearches.fetch_add(1) >= maxWaitingSearches) {
        waitingSearches.fetch_sub(1);
        qCDebug(lcReverseSearchMethods) << "reverse search left out:" << maxWaitingSearches << "still wait";
        return;
    }
    // The counter falls only after the worker body has returned. A search still waiting in the
    // pool's queue therefore counts as much as a running one.
    RVReverseSearch::threads().start([connID, number] {
        threadReverseSearch(connID, number);
        waitingSearches.fetch_sub(1);
    });
}

void ReverseSearchMethods::threadReverseSearch(const QString &connID, const QString &number)
{
    if (number.isEmpty())
        return;
    // Blocks this worker thread for as long as the script or the HTTP request takes.
    const ReverseSearchResult result = reverseSearchMain(number);
    if (result.name.isEmpty())
        return;
    qCInfo(lcReverseSearchMethods) << "name found for connection" << connID;
    // The listener is made and lives on the main thread.
    runOnMainThread([name = result.name, connID, number] {
        StreamListener::sharedInstance().setReverseSearchedName(name, connID, number);
    });
    // The name cache may have changed.
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
}

QString ReverseSearchMethods::searchableNumber(const QString &number)
{
    // Examples: "(030 1234)" is bracketed as a whole and gives "0301234"; "030 1234 (office)"
    // gives the digits before the bracket, "0301234". A number without "(" is returned unchanged,
    // spaces included.
    const qsizetype bracket = number.indexOf(QLatin1Char('('));
    if (bracket < 0)
        return number;
    if (number.startsWith(QLatin1Char('(')) && number.endsWith(QLatin1Char(')')))
        return digitsOnly(number);
    return digitsOnly(number.left(bracket));
}

ReverseSearchResult ReverseSearchMethods::reverseSearchMain(const QString &number)
{
    const QString n = searchableNumber(number);
    // Nothing to search, and nothing may be cached under "".
    if (n.isEmpty())
        return {};
    const QVariantMap custom = customSearch();
    // A source that fails or finds no name falls through to the next one. A found name returns at
    // once, together with its label.
    if (isOn(custom, QStringLiteral("useScript"))) {
        const ReverseSearchResult result = reverseSearchCustomScript(n);
        if (!result.name.isEmpty())
            return result;
    }
    if (isOn(custom, QStringLiteral("useURL"))) {
        const ReverseSearchResult result = reverseSearchCustomURL(n);
        if (!result.name.isEmpty())
            return result;
    }
    // noSearch is set only when neither of the user's own searches is switched on. If one was on
    // but found nothing, the result is empty with noSearch false.
    if (!RVReverseSearch::hasSourceFor(n)) {
        ReverseSearchResult none;
        none.noSearch = !isOn(custom, QStringLiteral("useScript")) && !isOn(custom, QStringLiteral("useURL"));
        return none;
    }
    // The definitions give a name only, so the label stays empty.
    return { RVReverseSearch::reverseSearch(n), QString() };
}

ReverseSearchResult ReverseSearchMethods::reverseSearchCustomScript(const QString &number)
{
    const QString script = customSearch().value(QStringLiteral("script")).toString();
    // The number is the script's only argument. No answer, or an empty one, counts as not found.
    const std::optional<QString> answer = methods::executeAppleScriptWithName(script, QStringList { number });
    if (!answer || answer->isEmpty())
        return {};
    // "name||##||label" splits into a name and a label, and any parts after the second are
    // ignored. An answer without the separator is taken whole as the name.
    const QStringList parts = answer->split(nameLabelSeparator);
    if (parts.size() >= 2)
        return { parts.at(0), parts.at(1) };
    return { *answer, QString() };
}

ReverseSearchResult ReverseSearchMethods::reverseSearchCustomURL(const QString &number)
{
    const QVariantMap custom = customSearch();
    // The request is built from the user's URL, method and form data, with the form data combined
    // with the number first.
    const QString data = RVReverseSearch::formData(custom.value(QStringLiteral("data")).toString(), number);
    const QString method = RVReverseSearch::methodOf(custom);
    const auto [url, body] = RVReverseSearch::requestFor(custom.value(QStringLiteral("url")).toString(), method, data);
    const std::optional<QString> text
        = RVReverseSearch::fetch(url, method.toLatin1(), body, QByteArrayLiteral("Content-type"));
    // A failed fetch gives an empty result.
    if (!text)
        return {};
    ReverseSearchResult result;
    // Name and label each come from the first capture of the user's own pattern, turned into plain
    // text. A pattern that does not match leaves its field empty, and a result with a label but no
    // name counts as not found in reverseSearchMain.
    if (const auto name = RVReverseSearch::firstCapture(*text, custom.value(QStringLiteral("matchName")).toString()))
        result.name = RVReverseSearch::plainText(*name);
    if (const auto label = RVReverseSearch::firstCapture(*text, custom.value(QStringLiteral("matchLabel")).toString()))
        result.label = RVReverseSearch::plainText(*label);
    return result;
}

} // namespace quorvel
