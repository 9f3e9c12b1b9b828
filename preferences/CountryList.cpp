/*
 * Reads the dialling-code table into CountryRow values and names each country through ICU in the
 * caller's locale. load keeps only the rows ICU can name and sorts them with a QCollator for that
 * locale. The two lookups then search that sorted list.
 */
#include "CountryList.h"

#include "PropertyList.h"
#include "ResourcePaths.h"

#include <QCollator>
#include <QLoggingCategory>

#include <unicode/uloc.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCountries, "quorvel.preferences.countries")

namespace quorvel::CountryList {

namespace {

// ICU's locale id for the language the names are shown in; "C" gives the root (English) names.
QByteArray icuLocale(const QLocale &locale)
{
    // QLocale::C has no ICU language of its own, so it is mapped to English.
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en");
    return locale.name().toUtf8();
}

} // namespace

QString defaultPath()
{
    return resourceFolder() + QStringLiteral("/ccodes.plist");
}

QString displayName(const QString &isoCode, const QLocale &locale)
{
    if (isoCode.isEmpty())
        return {};
    // The "und_" prefix makes ICU read the code as a region with no language, so "de" becomes
    // "und_DE".
    const QByteArray country = QByteArrayLiteral("und_") + isoCode.toUpper().toUtf8();
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(country.constData(), icuLocale(locale).constData(), buffer,
        static_cast<int32_t>(std::size(buffer)), &status);
    // A failed lookup gives an empty name, and load takes an empty name to mean the country is
    // left out. This includes a name too long for the 128-unit buffer.
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), std::min<int32_t>(length, std::size(buffer)));
}

QList<CountryRow> load(const QString &path, const QLocale &locale)
{
    const Result<QVariant> root = PropertyList::readFile(path);
    if (!root) {
        qCWarning(lcCountries) << "Could not read the dialling codes:" << root.error().message;
        return {};
    }
    const QVariantMap codes = root.value().toMap().value(QStringLiteral("CountryCodes")).toMap();
    QList<CountryRow> rows;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        CountryRow row;
        row.isoCode = it.key();
        row.name = displayName(it.key(), locale);
        row.exitCode = entry.value(QStringLiteral("Exit Code")).toString();
        row.countryCode = entry.value(QStringLiteral("Country Code")).toString();
        row.trunkCode = entry.value(QStringLiteral("Trunk Code")).toString();
        if (!row.name.isEmpty())
            rows.append(row);
    }
    QCollator collator(locale);
    // stable_sort keeps the map's key order among equal names, so the result does not depend on
    // the sort algorithm.
    std::stable_sort(rows.begin(), rows.end(),
        [&collator](const CountryRow &a, const CountryRow &b) { return collator.compare(a.name, b.name) < 0; });
    return rows;
}

int lastIndexForCountryCode(const QList<CountryRow> &rows, const QString &countryCode)
{
    // Scanning from the end picks the last of several countries that share a code, in name order.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows.at(i).countryCode == countryCode)
            return static_cast<int>(i);
    }
    return -1;
}

int indexForName(const QList<CountryRow> &rows, const QString &name)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).name == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace quorvel::CountryList
