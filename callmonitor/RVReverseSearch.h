#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

class QThreadPool;

namespace quorvel {

// The name of a number from a web service chosen by the number's country, after the
// definitions file "reverseSearch.plist": the copy downloaded into the application's folder
// when there is one, else the one shipped with the program. Names found are cached in the
// store's name cache. Searches block their thread for the length of one HTTP request and so run
// on worker threads only.
class RVReverseSearch
{
public:
    // The name for the number, "" when none was found (or the number's country has no service).
    static QString reverseSearch(const QString &number);
    // Whether the definitions hold a source for the number's country.
    static bool hasSourceFor(const QString &number);

    // The update check: downloads the definitions when automatic updates are on and the last
    // download is older than the interval, was never made, or the program's version changed.
    static void threadUpdateReverseSearchPlist();
    // Downloads the definitions from the host in "reverseSearchUpdateHost" over HTTPS; a valid
    // answer replaces the downloaded copy and sets "UpdateDateReverseSearch". False when nothing
    // was replaced.
    static bool updateReverseSearchPlist();
    // Runs the update check on a worker thread; returns at once.
    static void updateReverseSearchInBackground();

    // The definitions in use ("ReverseSearch": country key -> source); empty when there are none.
    static QVariantMap definitions();
    static QString downloadedDefinitionsPath();
    static QString shippedDefinitionsPath();
    // Whether a downloaded file may replace the copy; why says what is wrong when not.
    static bool isValidDefinitions(const QVariant &root, QString *why = nullptr);

    // The searches' and the update's worker threads.
    static QThreadPool &threads();
    // Waits until no search or update runs (tests, shutdown).
    static bool waitForIdle(int msecs);

    // --- Shared by the definitions and the user's own search ---

    // One request to a search service: the answer as text, nothing when the address is not http
    // or https, the request fails, the status is not 2xx, the answer is over the cap or not UTF-8.
    static std::optional<QString> fetch(
        const QUrl &url, const QByteArray &method, const QByteArray &body, const QByteArray &contentTypeHeader);
    // The address and body of a search: "GET" puts the data after "?" into the address and sends
    // no body; any other method sends the data as the body.
    static std::pair<QUrl, QByteArray> requestFor(const QString &url, const QString &method, const QString &data);
    // The "method" of a search, "POST" when absent.
    static QString methodOf(const QVariantMap &settings);
    // The form text with each "##NUMBER##" replaced by the number, percent-encoded.
    static QString formData(const QString &data, const QString &number);
    // Capture group 1 of the first match of a pattern from a file or a setting, under a time limit.
    static std::optional<QString> firstCapture(const QString &text, const QString &pattern);
    // HTML as plain text: tags removed, entities decoded, white space collapsed.
    static QString plainText(const QString &html);

    // The country key and national form of a number; nothing when it has no country key.
    static std::optional<std::pair<QString, QString>> countryAndNationalNumber(
        const QString &number, const QVariantMap &sources);

    static inline const QByteArray userAgent = QByteArrayLiteral(
        "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10.7; de; rv:1.9.2.23) Gecko/20110920 Firefox/3.6.23");
    static inline const QByteArray formContentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    static inline const QString updatePath = QStringLiteral("/_data/reverseSearch.plist");
    static inline const QString fileName = QStringLiteral("reverseSearch.plist");
    // A search service's answer and a definitions file are at most this large.
    static constexpr qint64 maxAnswerBytes = qint64(1) * 1024 * 1024;
    static constexpr int defaultUpdateInterval = 86400;
};

} // namespace quorvel
