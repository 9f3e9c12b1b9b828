/*
 * Turns places of a fixed extension table into numbers and back, gives display names to
 * call-monitor device codes, and converts the older stored port and filter lists into entry lists.
 * Names that are not fixed device kinds come from the current location's extensions through
 * titleOfExtension. convertIntoNewExtensions numbers each port by its position in the list, using
 * the same table as extensionNumberForIndex.
 */
#include "RVBoxPhoneHelper.h"

#include "LocalizedStrings.h"
#include "QVPreferencesManager.h"

#include <array>

namespace quorvel {

namespace {

// Position is meaningful: index 0 is "1", index 3 is "50", index 12 is "610".
constexpr std::array<int, 18> kExtensionNumbers{1, 2, 3, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                                                 610, 611, 612, 613, 614, 615};

// Yields the title of the first extension whose intern code equals the text, or the translated
// "unknown" when there is no current location or no such extension.
QString titleOfExtension(const QString &intern)
{
    if (const auto location = QVPreferencesManager::sharedManager().currentPreferences()) {
        for (const auto &extension : location->extensions()) {
            if (extension.intern == intern)
                return extension.title;
        }
    }
    return tr_(QStringLiteral("unknown"));
}

} // namespace

QString RVBoxPhoneHelper::extensionNumberForIndex(int index)
{
    // For example, index 18 (one past the end) or -1 yields "0".
    if (index < 0 || index >= int(kExtensionNumbers.size()))
        return QStringLiteral("0");
    return QString::number(kExtensionNumbers[size_t(index)]);
}

int RVBoxPhoneHelper::indexForExtensionNumber(int number)
{
    for (size_t i = 0; i < kExtensionNumbers.size(); ++i) {
        if (kExtensionNumbers[i] == number)
            return int(i);
    }
    // Numbers outside the table come back unchanged, so 611 gives 13 while 42 gives 42.
    return number;
}

QString RVBoxPhoneHelper::extensionNameForIntern(const QString &code)
{
    const int value = code.trimmed().toInt();
    if (value == 4)
        return tr_(QStringLiteral("ISDNDevice"));
    if (value == 5)
        return tr_(QStringLiteral("FaxDevice"));
    // Codes 10 to 19 name the extensions stored as 610 to 619, so "12" looks up "612".
    if (value >= 10 && value <= 19)
        return titleOfExtension(QString::number(value + 600));
    if (value >= 20 && value <= 29)
        return tr_(QStringLiteral("VoIPDevice"));
    if (value >= 40 && value <= 44)
        return tr_(QStringLiteral("Voicemail"));
    // Any other code, untrimmed, is looked up as it stands.
    return titleOfExtension(code);
}

QList<ExtensionEntry> RVBoxPhoneHelper::convertIntoNewExtensions(const QVariantList &ports)
{
    QList<ExtensionEntry> extensions;
    for (int i = 0; i < ports.size(); ++i) {
        const QVariantList pair = storedArray(ports.at(i));
        // A missing title or flag becomes an empty text or false; the number comes from the port's
        // place, so port 4 becomes "51".
        extensions.append({extensionNumberForIndex(i), pair.value(0).toString(), QString(), pair.value(1).toBool()});
    }
    return extensions;
}

QList<LineEntry> RVBoxPhoneHelper::convertIntoNewLines(const QVariantList &callMonitorFilter)
{
    QList<LineEntry> lines;
    for (const auto &element : callMonitorFilter) {
        const QVariantList item = storedArray(element);
        // Entries without a number, hide flag and title are dropped; the fourth field is optional
        // and defaults to not hidden from lists.
        if (item.size() < 3)
            continue;
        LineEntry line;
        line.line = item.at(0).toString();
        line.title = item.at(2).toString();
        line.online = true;
        line.hideMonitor = item.at(1).toBool();
        line.hideList = item.size() >= 4 && item.at(3).toBool();
        lines.append(line);
    }
    return lines;
}

} // namespace quorvel
