/*
 * Looks up a caller's name on a web service. The number is mapped to a country key, whose source
 * in the definitions plist gives address, method, form data and a pattern; the first capture of
 * the answer, reduced to plain text, becomes the name and is stored in the calling list.
 * Definitions are read afresh for each search, the downloaded copy before the shipped one. A
 * background update fetches new definitions over HTTPS from a configured host, validates them,
 * writes them and records the date in the user defaults. Searches and updates share one pool of
 * eight threads.
 */
#include "RVReverseSearch.h"

#include "Clock.h"
#include "PrivateFiles.h"
#include "PropertyList.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVStringHelper.h"
#include "RegexAdditions.h"
#include "ResourcePaths.h"
#include "RouterExchange.h"
#include "SearchingAdditions.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcReverseSearch, "quorvel.callmonitor.reversesearch")

namespace quorvel {

namespace {

const QString kRoot = QStringLiteral("ReverseSearch");
const QString kNumberMarker = QStringLiteral("##NUMBER##");
// User-default keys: the automatic-update switch, the interval in seconds, the date of the last
// successful download, the update host, and the version compared with the running program.
const QString kAutoUpdate = QStringLiteral("autoUpdateReverseSearch");
const QString kInterval = QStringLiteral("reverseSearchUpdateInterval");
const QString kUpdateDate = QStringLiteral("UpdateDateReverseSearch");
const QString kUpdateHost = QStringLiteral("reverseSearchUpdateHost");
const QString kVersion = QStringLiteral("Version");

// ICU match steps (each on the order of a millisecond) for patterns from files and settings.
constexpr int kPatternSteps = 2000;

// Named HTML entities beyond XML's five: Latin-1 (U+00A0 to U+00FF in order) and the
// punctuation that web pages use most.
const QHash<QString, QString> &htmlEntities()
{
    // Built once on first use; static initialisation is thread-safe, so searches on several pool
    // threads can share the table.
    static const QHash<QString, QString> table = [] {
        static const char *const latin1[] = { "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
            "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute",
            "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
            "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc",
            "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml",
            "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute",
            "acirc", "atilde", "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave",
            "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide",
            "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml" };
        static const std::pair<const char *, char16_t> others[] = { { "OElig", 0x152 }, { "oelig", 0x153 },
            { "Scaron", 0x160 }, { "scaron", 0x161 }, { "Yuml", 0x178 }, { "ensp", 0x2002 }, { "emsp", 0x2003 },
            { "thinsp", 0x2009 }, { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 },
            { "sbquo", 0x201A }, { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "bdquo", 0x201E }, { "bull", 0x2022 },
            { "hellip", 0x2026 }, { "euro", 0x20AC }, { "trade", 0x2122 } };
        QHash<QString, QString> entities;
        // Each Latin-1 name takes the next code point from U+00A0, so "nbsp" is U+00A0 and "iexcl"
        // U+00A1; adding or dropping a name shifts every later entry.
        char16_t code = 0xA0;
        for (const char *name : latin1)
            entities.insert(QString::fromLatin1(name), QString(QChar(code++)));
        for (const auto &[name, c] : others)
            entities.insert(QString::fromLatin1(name), QString(QChar(c)));
        return entities;
    }();
    return table;
}

bool isWebAddress(const QUrl &url)
{
    // A file: or qrc: address fails on the scheme, and an http address without a host fails too;
    // the lowercased scheme lets "HTTPS" pass.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The downloaded copy when there is one, else the shipped one; nothing when neither reads.
std::optional<QVariantMap> readDefinitions()
{
    // An empty path or a missing file is skipped, and an unreadable downloaded copy falls back to
    // the shipped one. A readable file without a ReverseSearch dictionary gives an empty map, not
    // the fallback.
    for (const QString &path :
        { RVReverseSearch::downloadedDefinitionsPath(), RVReverseSearch::shippedDefinitionsPath() }) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const Result<QVariant> root = PropertyList::readFile(path);
        if (!root) {
            qCWarning(lcReverseSearch) << "unreadable definitions" << path << root.message();
            continue;
        }
        return root.value().toMap().value(kRoot).toMap();
    }
    return std::nullopt;
}

// The update address from the host setting ("host" or "host:port"); nothing for an empty or
// malformed setting.
std::optional<QUrl> updateAddress()
{
    const QString host = UserDefaults::standard().value(kUpdateHost).toString().trimmed();
    if (host.isEmpty())
        return std::nullopt;
    const QUrl url(QStringLiteral("https://") + host + RVReverseSearch::updatePath, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != RVReverseSearch::updatePath
        || url.hasQuery() || url.hasFragment()) {
        qCWarning(lcReverseSearch) << "update host setting is not a host name:" << host;
        return std::nullopt;
    }
    return url;
}

} // namespace

QThreadPool &RVReverseSearch::threads()
{
    // Never deleted: a search still waiting on the network when the program quits simply ends
    // with the process.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // At most eight searches or updates run at once; further tasks wait in the pool's queue.
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

bool RVReverseSearch::waitForIdle(int msecs)
{
    return threads().waitForDone(msecs);
}

QString RVReverseSearch::downloadedDefinitionsPath()
{
    const QString folder = RVApplicationHelper::applicationSupportFolder();
    // Empty when there is no support folder; readDefinitions and updateReverseSearchPlist both
    // treat that as no downloaded copy.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

QString RVReverseSearch::shippedDefinitionsPath()
{
    return resourceFolder() + QLatin1Char('/') + fileName;
}

QVariantMap RVReverseSearch::definitions()
{
    return readDefinitions().value_or(QVariantMap());
}

bool RVReverseSearch::isValidDefinitions(const QVariant &root, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The checks go from the root inward and stop at the first failure, whose reason goes to why;
    // an empty ReverseSearch dictionary passes.
    if (root.typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("not a dictionary"));
    const QVariant sources = root.toMap().value(kRoot);
    if (sources.typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("no dictionary under ReverseSearch"));
    const QVariantMap map = sources.toMap();
    // Keys must be "00" and digits, the form countryAndNationalNumber matches against numbers:
    // "0049" passes, "+49" and "49" do not.
    static const Regex countryKey(QStringLiteral("^00[0-9]+$"));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        if (!countryKey.matches(key))
            return refuse(QStringLiteral("country key %1 is not 00 and digits").arg(key));
        if (it.value().typeId() != QMetaType::QVariantMap)
            return refuse(QStringLiteral("%1 is not a dictionary").arg(key));
        const QVariantMap source = it.value().toMap();
        for (const QString &field : { QStringLiteral("url"), QStringLiteral("match"), QStringLiteral("data"),
                 QStringLiteral("method"), QStringLiteral("prefix") }) {
            // Absent fields pass this type check, but the checks below make url and match
            // required, while method, data and prefix stay optional.
            if (source.contains(field) && source.value(field).typeId() != QMetaType::QString)
                return refuse(QStringLiteral("%1: %2 is not a text").arg(key, field));
        }
        if (!isWebAddress(QUrl(source.value(QStringLiteral("url")).toString(), QUrl::StrictMode)))
            return refuse(QStringLiteral("%1: url is not an http or https address").arg(key));
        const QVariant method = source.value(QStringLiteral("method"));
        // Compared case-sensitively, so "get" is refused.
        if (method.isValid() && method.toString() != QLatin1String("GET") && method.toString() != QLatin1String("POST"))
            return refuse(QStringLiteral("%1: method is neither GET nor POST").arg(key));
        const QString match = source.value(QStringLiteral("match")).toString();
        // Compiled here only to test validity; matching under the step limit happens in
        // firstCapture.
        if (match.isEmpty() || !Regex(match).isValid())
            return refuse(QStringLiteral("%1: match is not a regular expression").arg(key));
    }
    return true;
}

std::optional<QString> RVReverseSearch::fetch(
    const QUrl &url, const QByteArray &method, const QByteArray &body, const QByteArray &contentTypeHeader)
{
    // QNetworkAccessManager would also open file: and qrc: addresses.
    if (!isWebAddress(url)) {
        qCInfo(lcReverseSearch) << "not an http or https address, no request:" << url.scheme();
        return std::nullopt;
    }
    RouterExchange::Request request;
    request.url = url;
    request.method = method;
    request.body = body;
    // Every request carries the fixed user agent; a content type, when the caller names the
    // header, is always form encoding.
    request.headers = { { QByteArrayLiteral("User-Agent"), userAgent } };
    if (!contentTypeHeader.isEmpty())
        request.headers.append({ contentTypeHeader, formContentType });
    RouterExchange::Options options;
    options.maxAnswerBytes = maxAnswerBytes;
    options.encoding = RouterExchange::Encoding::Utf8;
    const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
    // A transport error, no response, an answer past maxAnswerBytes and any status outside 200 to
    // 299 all give nothing.
    if (outcome.failed || outcome.tooLarge || !outcome.responded || outcome.status < 200 || outcome.status > 299) {
        qCInfo(lcReverseSearch) << "search request failed:" << url.host() << outcome.status << outcome.errorString
                                << (outcome.tooLarge ? "answer too large" : "");
        return std::nullopt;
    }
    // Strict decoding: one invalid byte refuses the whole answer, so no replacement characters
    // reach the pattern.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(outcome.bytes);
    if (decoder.hasError()) {
        qCInfo(lcReverseSearch) << "answer is not UTF-8:" << url.host();
        return std::nullopt;
    }
    qCDebug(lcReverseSearch).noquote() << "-->" << text;
    return text;
}

std::pair<QUrl, QByteArray> RVReverseSearch::requestFor(const QString &url, const QString &method, const QString &data)
{
    // Example: url U, GET and data "n=0301234" give the address "U?n=0301234" and an empty body;
    // any other method keeps U and sends the data as UTF-8.
    if (method == QLatin1String("GET"))
        return { QUrl(url + QLatin1Char('?') + data, QUrl::TolerantMode), QByteArray() };
    return { QUrl(url, QUrl::TolerantMode), data.toUtf8() };
}

QString RVReverseSearch::methodOf(const QVariantMap &settings)
{
    const QString method = settings.value(QStringLiteral("method")).toString();
    // An empty or absent method counts as POST, which is why isValidDefinitions allows it to be
    // missing.
    return method.isEmpty() ? QStringLiteral("POST") : method;
}

QString RVReverseSearch::formData(const QString &data, const QString &number)
{
    // The number is encoded before it is put in, and the rest of the form text is left as written;
    // with "tel=##NUMBER##" and "0301234" the result is "tel=0301234".
    return RVStringHelper::replaceStringTarget(kNumberMarker, RVStringHelper::urlencode(number), data);
}

std::optional<QString> RVReverseSearch::firstCapture(const QString &text, const QString &pattern)
{
    // An empty or uncompilable pattern gives nothing, not an error; kPatternSteps bounds how long
    // one match may run.
    if (pattern.isEmpty())
        return std::nullopt;
    const Regex regex(pattern, kPatternSteps);
    if (!regex.isValid())
        return std::nullopt;
    return regex.capture(text, 1);
}

QString RVReverseSearch::plainText(const QString &html)
{
    // Line breaks and block tags separate words; other tags may sit inside a word.
    static const Regex breaks(QStringLiteral("(?i)<(br|/?(p|div|td|th|tr|li|h[1-6]))\\b[^>]*>"));
    static const Regex tags(QStringLiteral("<[^>]*>"));
    // Block tags become spaces first, then every other tag is removed:
    // "<td>Max</td><td>Muster</td>" ends as "Max Muster" after simplified(), and "M<b>a</b>x" as
    // "Max". Entities are decoded only after the tags are gone, so "&lt;b&gt;" survives as text.
    const QString withoutTags = tags.replaceAll(breaks.replaceAll(html, QStringLiteral(" ")), QString());
    return SearchingAdditions::stringByUnescapingEntities(withoutTags, htmlEntities()).simplified();
}

std::optional<std::pair<QString, QString>> RVReverseSearch::countryAndNationalNumber(
    const QString &number, const QVariantMap &sources)
{
    // A number starting with "00" is international: the longest source key it starts with wins,
    // and that source's prefix replaces the key. Example: key "0049" with prefix "0" turns
    // "0049301234" into ("0049", "0301234"). With no matching key the result is nothing; such a
    // number never falls back to the own country.
    if (number.startsWith(QLatin1String("00"))) {
        // The longest key wins, so "00491" can stand beside "0049".
        QString best;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            if (!it.key().isEmpty() && number.startsWith(it.key()) && it.key().size() > best.size())
                best = it.key();
        }
        if (best.isEmpty())
            return std::nullopt;
        const QString prefix = sources.value(best).toMap().value(QStringLiteral("prefix")).toString();
        return std::make_pair(best, prefix + number.mid(best.size()));
    }
    const auto prefs = QVPreferencesManager::sharedManager().currentPreferences();
    const QStringList p = prefs ? prefs->prefixis() : QStringList();
    // Any other number belongs to the own country: prefixis must hold exit, country, trunk and
    // area codes, and the key is exit plus country, e.g. "00" and "49" give "0049".
    if (p.size() < 4)
        return std::nullopt;
    const QString key = p.at(0) + p.at(1);
    if (key.isEmpty())
        return std::nullopt;
    // A number starting with '0' is kept as it is; otherwise trunk and area are prepended: trunk
    // "0", area "30" and "1234" give "0301234".
    const QString national = number.startsWith(QLatin1Char('0')) ? number : p.at(2) + p.at(3) + number;
    return std::make_pair(key, national);
}

QString RVReverseSearch::reverseSearch(const QString &number)
{
    if (number.isEmpty())
        return QString();
    // Read from disk on every search, so a downloaded update applies to the next search without a
    // restart.
    const std::optional<QVariantMap> sources = readDefinitions();
    if (!sources)
        return QString();
    const auto country = countryAndNationalNumber(number, *sources);
    if (!country || !sources->contains(country->first))
        return QString();
    const QVariantMap source = sources->value(country->first).toMap();

    const QString data = formData(source.value(QStringLiteral("data")).toString(), country->second);
    const QString method = methodOf(source);
    const auto [url, body] = requestFor(source.value(QStringLiteral("url")).toString(), method, data);
    // The Content-Type header name is always passed, so GET requests also carry the form content
    // type.
    const std::optional<QString> text = fetch(url, method.toLatin1(), body, QByteArrayLiteral("Content-Type"));
    if (!text)
        return QString();
    const std::optional<QString> match = firstCapture(*text, source.value(QStringLiteral("match")).toString());
    if (!match)
        return QString();
    const QString name = plainText(*match);
    if (name.isEmpty())
        return QString();
    // The name is stored under the number as given, not under its national form; without a calling
    // list the name is still returned.
    if (QVCallinglist *store = QVCallinglist::sharedInstance())
        store->insertCallerWithName(name, number, QString(), QString());
    return name;
}

bool RVReverseSearch::hasSourceFor(const QString &number)
{
    const std::optional<QVariantMap> sources = readDefinitions();
    if (!sources || number.isEmpty())
        return false;
    const auto country = countryAndNationalNumber(number, *sources);
    // The same lookups reverseSearch makes before its request, with no network access.
    return country && sources->contains(country->first);
}

void RVReverseSearch::threadUpdateReverseSearchPlist()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.value(kAutoUpdate).toBool())
        return;
    const QVariant storedInterval = defaults.value(kInterval);
    qint64 interval = defaultUpdateInterval;
    // A missing interval is set to the default and saved once; a stored one is used as seconds, as
    // addSecs below shows.
    if (storedInterval.isValid()) {
        interval = storedInterval.toLongLong();
    } else {
        defaults.setValue(kInterval, defaultUpdateInterval);
        defaults.synchronize();
    }
    const QDateTime last = defaults.value(kUpdateDate).toDateTime();
    const QVariant seenVersion = defaults.value(kVersion);
    const bool sameVersion = seenVersion.isValid() && seenVersion.toString() == QCoreApplication::applicationVersion();
    // The download is skipped only when a last date exists, now is within the interval after it,
    // and the recorded version equals the running one. Example: a download at 10:00 with 86400
    // blocks the next until after 10:00 the following day.
    if (last.isValid() && Clock::current().now() <= last.addSecs(interval) && sameVersion)
        return;
    updateReverseSearchPlist();
}

bool RVReverseSearch::updateReverseSearchPlist()
{
    const std::optional<QUrl> url = updateAddress();
    if (!url)
        return false;
    const std::optional<QString> text = fetch(*url, QByteArrayLiteral("GET"), QByteArray(), QByteArray());
    if (!text)
        return false;
    const Result<QVariant> root = PropertyList::parse(text->toUtf8());
    QString why;
    // Validation happens before any write, so a broken or refused download leaves the current copy
    // in place; the log shows the parser's message or the validation reason.
    if (!root || !isValidDefinitions(root.value(), &why)) {
        qCWarning(lcReverseSearch) << "downloaded definitions refused:" << (root ? why : root.message());
        return false;
    }
    const QString path = downloadedDefinitionsPath();
    // Without a support folder, or when that folder cannot be prepared, nothing is written.
    if (path.isEmpty() || !PrivateFiles::makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    const Result<void> written = PropertyList::writeFile(path, root.value());
    if (!written) {
        qCWarning(lcReverseSearch) << "writing the definitions failed:" << written.message();
        return false;
    }
    UserDefaults &defaults = UserDefaults::standard();
    // The date is stored only after a successful write, so a failed update is tried again at the
    // next check.
    defaults.setValue(kUpdateDate, Clock::current().now());
    defaults.synchronize();
    return true;
}

void RVReverseSearch::updateReverseSearchInBackground()
{
    // Uses the same pool as the searches, so the update waits for one of the eight threads to be
    // free.
    threads().start([] { threadUpdateReverseSearchPlist(); });
}

} // namespace quorvel
