#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace quorvel {

// One country of the dialling-code table "ccodes.plist".
struct CountryRow
{
    QString isoCode;     // the table's key, e.g. "DE"
    QString name;        // the country's name in the user's language
    QString exitCode;    // "Exit Code": the international prefix dialled at home
    QString countryCode; // "Country Code"
    QString trunkCode;   // "Trunk Code": the national prefix, "" where there is none
};

// The countries the router pane offers, with their names from ICU.
namespace CountryList {

// "ccodes.plist" in the resource folder.
QString defaultPath();
// The countries of the table (its dictionary "CountryCodes"), named in the locale's language and
// sorted by name; countries without a name are left out. Empty when the file cannot be read.
QList<CountryRow> load(const QString &path, const QLocale &locale);
// The name of the country with that ISO code in the locale's language, "" when there is none.
QString displayName(const QString &isoCode, const QLocale &locale);
// The row of the last country with that country code, -1 when none has it.
int lastIndexForCountryCode(const QList<CountryRow> &rows, const QString &countryCode);
// The row of the country with that name, -1 when none has it.
int indexForName(const QList<CountryRow> &rows, const QString &name);

} // namespace CountryList

} // namespace quorvel
