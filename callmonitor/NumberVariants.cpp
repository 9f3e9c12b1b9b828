/*
 * Expands one phone number into the other written forms it may be stored in, using the exit,
 * country and trunk codes from the prefix list; the unified form comes first and no form appears
 * twice.
 */
#include "NumberVariants.h"

#include "SearchingAdditions.h"

namespace quorvel::NumberVariants {

QStringList possibleUnifiedLocalizedVariantsOfPhoneString(const QString &word, const QStringList &prefixis)
{
    const QString unified = SearchingAdditions::unifiedPhoneNumber(word);
    if (unified.isEmpty())
        return {};
    // QStringList::value gives an empty string for a missing index, so a short prefix list only
    // switches off the forms that need the absent code.
    const QString exitCode = prefixis.value(0);
    const QString countryCode = prefixis.value(1);
    const QString trunkCode = prefixis.value(2);

    QStringList variants {unified};
    const auto add = [&variants](const QString &variant) {
        if (!variant.isEmpty() && !variants.contains(variant))
            variants.append(variant);
    };
    // The international forms differ only in how the exit is written; the national form exists
    // only for numbers of the own country.
    const auto addNational = [&](const QString &afterExit) {
        if (!countryCode.isEmpty() && !trunkCode.isEmpty() && afterExit.startsWith(countryCode)
            && afterExit.size() > countryCode.size())
            add(trunkCode + afterExit.mid(countryCode.size()));
    };
    // Example with exit "00", country "49", trunk "0": "+49301234" adds "0049301234" and
    // "0301234"; "0049301234" adds "+49301234" and "0301234"; "0301234" adds "+49301234" and
    // "0049301234". The exit branch is tested before the trunk branch because an exit code such as
    // "00" also starts with the trunk "0".
    if (unified.startsWith(QLatin1Char('+'))) {
        const QString afterExit = unified.mid(1);
        if (!exitCode.isEmpty() && !afterExit.isEmpty())
            add(exitCode + afterExit);
        addNational(afterExit);
    } else if (!exitCode.isEmpty() && unified.startsWith(exitCode)) {
        // The exit code alone is no national number either.
        const QString afterExit = unified.mid(exitCode.size());
        if (!afterExit.isEmpty())
            add(QLatin1Char('+') + afterExit);
        addNational(afterExit);
    } else if (!trunkCode.isEmpty() && unified.startsWith(trunkCode) && unified.size() > trunkCode.size()
               && !countryCode.isEmpty()) {
        const QString national = unified.mid(trunkCode.size());
        add(QLatin1Char('+') + countryCode + national);
        if (!exitCode.isEmpty())
            add(exitCode + countryCode + national);
    }
    return variants;
}

} // namespace quorvel::NumberVariants
