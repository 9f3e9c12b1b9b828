/*
 * Reads the router's phone settings (extensions, own numbers and fax numbers) through
 * RVBoxConnectionHelper and merges them with the lists a location already holds. Each reader
 * builds a fixed list of router variables, reads them in one query and throws the answer away when
 * its size does not match. Extensions are rebuilt from the router but keep the user's show flag;
 * own and fax numbers go through mergeNumbers, which keeps entries the router no longer reports.
 * Extension names are looked up in the current location of QVPreferencesManager.
 */
#include "RVBoxPhoneHelper.h"

#include "LocalizedStrings.h"
#include "QVPreferencesManager.h"
#include "RVBoxConnectionHelper.h"

#include <optional>

namespace quorvel {

namespace {

QString titleOfExtension(const QString &intern)
{
    // Without a current location, or without a matching intern number, the translated "unknown" is
    // returned.
    if (const auto location = QVPreferencesManager::sharedManager().currentPreferences()) {
        for (const auto &extension : location->extensions()) {
            if (extension.intern == intern)
                return extension.title;
        }
    }
    return tr_(QStringLiteral("unknown"));
}

// The router marks a single value it could not read with "er" (older firmware also "err" or
// "no-emu"); empty values are unused slots.
bool usable(const QString &value)
{
    return !value.isEmpty() && RVBoxConnectionHelper::validQueryResult(value);
}

// The values of the variables, or nothing when the answer does not fit them.
std::optional<QStringList> readVariables(const QStringList &variables, const std::shared_ptr<QVPreferences> &location)
{
    const QStringList values = RVBoxConnectionHelper::componentsArrayForVariables(variables, location);
    // A wrong count means the values cannot be matched to the variables by index, so the whole
    // answer is dropped.
    if (!RVBoxConnectionHelper::isValidQueryResult(values, int(variables.size())))
        return std::nullopt;
    return values;
}

// Own and fax numbers: the fresh entries take the places of the current ones with the same
// number, keep is applied to each such pair; fresh numbers left over go to the end, and
// numbers the router no longer reports stay as they were.
template<typename Entry, typename Keep>
QList<Entry> mergeNumbers(const QList<Entry> &current, QList<Entry> fresh, Keep keep)
{
    // For example, current [A, B] with fresh [B', C] gives [A, B' with B's kept fields, C].
    if (current.isEmpty())
        return fresh;
    QList<Entry> merged = current;
    for (qsizetype i = 0; i < merged.size(); ++i) {
        for (qsizetype j = 0; j < fresh.size(); ++j) {
            if (fresh[j].line != merged[i].line)
                continue;
            // takeAt removes the match from fresh, so each fresh entry replaces at most one
            // current entry and only the unmatched rest is appended.
            Entry replacement = fresh.takeAt(j);
            keep(replacement, merged[i]);
            merged[i] = replacement;
            break;
        }
    }
    merged.append(fresh);
    return merged;
}

} // namespace

QList<ExtensionEntry> RVBoxPhoneHelper::getExtensionsFromBoxAndMerge(const QList<ExtensionEntry> &current,
                                                                     const std::shared_ptr<QVPreferences> &location)
{
    QStringList variables;
    // The 23 variables are read by index: 0–2 are analog ports, 3–10 the S0 hot-dial names, and
    // 11–22 the Name/Intern pairs of six DECT handsets.
    for (int i = 0; i < 3; ++i)
        variables << QStringLiteral("telcfg:settings/MSN/Port%1/Name").arg(i);
    for (int i = 1; i <= 8; ++i)
        variables << QStringLiteral("telcfg:settings/NTHotDialList/Name%1").arg(i);
    for (int i = 1; i <= 6; ++i) {
        variables << QStringLiteral("telcfg:settings/Foncontrol/User%1/Name").arg(i)
                  << QStringLiteral("telcfg:settings/Foncontrol/User%1/Intern").arg(i);
    }
    const std::optional<QStringList> values = readVariables(variables, location);
    // A failed read keeps the current extensions unchanged instead of clearing them.
    if (!values)
        return current;

    QList<ExtensionEntry> fresh;
    for (int i = 0; i < 3; ++i) {
        if (usable(values->at(i)))
            fresh.append({QString::number(i + 1), values->at(i), QStringLiteral("FON"), true});
    }
    // The ISDN group entry "50" is always added, even when the router reports no S0 names.
    fresh.append({QStringLiteral("50"), tr_(QStringLiteral("ISDNDevices")), QStringLiteral("S0"), true});
    for (int i = 0; i < 8; ++i) {
        if (usable(values->at(3 + i)))
            fresh.append({QString::number(51 + i), values->at(3 + i), QStringLiteral("S0"), true});
    }
    for (int i = 0; i < 6; ++i) {
        const QString &name = values->at(11 + 2 * i);
        const QString &intern = values->at(12 + 2 * i);
        if (usable(name) && usable(intern))
            fresh.append({intern, name, QStringLiteral("DECT"), true});
    }
    // Entries the router no longer reports are dropped, and only the show flag of a known intern
    // number survives.
    for (ExtensionEntry &entry : fresh) {
        for (const ExtensionEntry &known : current) {
            if (known.intern == entry.intern) {
                entry.show = known.show;
                break;
            }
        }
    }
    return fresh;
}

bool RVBoxPhoneHelper::sameExtensions(const QList<ExtensionEntry> &a, const QList<ExtensionEntry> &b)
{
    if (a.size() != b.size())
        return false;
    // The entry "50" carries a translated title, so it counts as equal when both titles are the
    // same text in any language.
    const QList<QString> isdnNames = LocalizedStrings::everyText(QStringLiteral("ISDNDevices"));
    const auto programsName = [&isdnNames](const ExtensionEntry &entry) {
        return entry.intern == QLatin1String("50") && entry.typ == QLatin1String("S0") && isdnNames.contains(entry.title);
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        ExtensionEntry left = a[i];
        if (!programsName(left) || !programsName(b[i]))
            return false;
        left.title = b[i].title;
        if (left != b[i])
            return false;
    }
    return true;
}

QList<LineEntry> RVBoxPhoneHelper::getLinesFromBoxAndMerge(const QList<LineEntry> &current,
                                                           const std::shared_ptr<QVPreferences> &location)
{
    QStringList variables;
    // The 43 variables are ten MSNs (0–9), the analog line at index 10 and SIP accounts 0–31 at
    // 11–42.
    for (int i = 0; i <= 9; ++i)
        variables << QStringLiteral("telcfg:settings/MSN/MSN%1").arg(i);
    variables << QStringLiteral("telcfg:settings/MSN/POTS");
    for (int i = 0; i <= 31; ++i)
        variables << QStringLiteral("sip:settings/sip%1/displayname").arg(i);

    QList<LineEntry> fresh;
    if (const std::optional<QStringList> values = readVariables(variables, location)) {
        for (int i = 0; i < int(variables.size()); ++i) {
            const QString &value = values->at(i);
            if (value.isEmpty() || value == QLatin1String("er"))
                continue;
            QString title = value;
            if (i == 10)
                title = QStringLiteral("POTS");
            else if (i > 10)
                title = QStringLiteral("SIP%1").arg(i - 11);
            fresh.append({value, title, true, false, false});
        }
    }
    // Only the user's hide flags come from a known entry; number and title come from the router.
    return mergeNumbers(current, fresh, [](LineEntry &replacement, const LineEntry &known) {
        replacement.hideList = known.hideList;
        replacement.hideMonitor = known.hideMonitor;
    });
}

QList<FaxLineEntry> RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge(const QList<FaxLineEntry> &current,
                                                                 const std::shared_ptr<QVPreferences> &location)
{
    QStringList variables;
    for (int i = 0; i <= 9; ++i)
        variables << QStringLiteral("telcfg:settings/FaxMSN%1").arg(i);

    QList<FaxLineEntry> fresh;
    if (const std::optional<QStringList> values = readVariables(variables, location)) {
        for (int i = 0; i < int(variables.size()); ++i) {
            const QString &value = values->at(i);
            if (!value.isEmpty() && value != QLatin1String("er"))
                fresh.append({value, value, true});
        }
    }
    // Fax entries hold nothing chosen by the user, so a matching fresh entry simply replaces the
    // current one.
    return mergeNumbers(current, fresh, [](FaxLineEntry &, const FaxLineEntry &) {});
}

QString RVBoxPhoneHelper::extensionNumberForIndex(int index)
{
    return quorvel::extensionNumberForIndex(index);
}

int RVBoxPhoneHelper::indexForExtensionNumber(int number)
{
    return quorvel::indexForExtensionNumber(number);
}

QString RVBoxPhoneHelper::extensionNameForIntern(const QString &code)
{
    // Codes are read as integers after trimming; text that is not a number reads as 0 and falls
    // through to the look-up by the raw code.
    const int value = code.trimmed().toInt();
    if (value == 4)
        return tr_(QStringLiteral("ISDNDevice"));
    if (value == 5)
        return tr_(QStringLiteral("FaxDevice"));
    if (value >= 10 && value <= 19)
        return titleOfExtension(QString::number(value + 600));
    if (value >= 20 && value <= 29)
        return tr_(QStringLiteral("VoIPDevice"));
    if (value >= 40 && value <= 44)
        return tr_(QStringLiteral("Voicemail"));
    return titleOfExtension(code);
}

QList<ExtensionEntry> RVBoxPhoneHelper::convertIntoNewExtensions(const QVariantList &ports)
{
    return extensionEntriesFromPorts(ports);
}

QList<LineEntry> RVBoxPhoneHelper::convertIntoNewLines(const QVariantList &callMonitorFilter)
{
    return lineEntriesFromCallMonitorFilter(callMonitorFilter);
}

} // namespace quorvel
