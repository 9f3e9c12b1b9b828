#pragma once

#include "PhoneEntries.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace quorvel {

class QVPreferences;

// The router's telephony lists of a location: extensions, own numbers and fax numbers. Class
// methods without state.
class RVBoxPhoneHelper
{
public:
    // The lists read from the router's variables, merged with the user's lists: extensions keep
    // the user's "Show", own numbers their "HideList" and "HideMonitor". An unusable answer
    // keeps the current list.
    static QList<ExtensionEntry> getExtensionsFromBoxAndMerge(const QList<ExtensionEntry> &current,
                                                              const std::shared_ptr<QVPreferences> &location);
    // True when two extension lists say the same, the name the program gives the ISDN devices
    // counting as one in every language: a list merged in German is not a change of one stored
    // in English.
    static bool sameExtensions(const QList<ExtensionEntry> &a, const QList<ExtensionEntry> &b);
    static QList<LineEntry> getLinesFromBoxAndMerge(const QList<LineEntry> &current,
                                                    const std::shared_ptr<QVPreferences> &location);
    static QList<FaxLineEntry> getFaxLinesFromBoxAndMerge(const QList<FaxLineEntry> &current,
                                                          const std::shared_ptr<QVPreferences> &location);

    // The fixed table of extension numbers: "1" to "3", "50" to "58", "610" to "615";
    // "0" outside it.
    static QString extensionNumberForIndex(int index);
    // The number's place in that table, or the number itself when it is not in it.
    static int indexForExtensionNumber(int number);

    // Display name of a call-monitor device code, using the current location's extensions.
    static QString extensionNameForIntern(const QString &code);

    // The older stored forms: "Ports" ([title, shown] per place of the extension table) and
    // "CallMonitorFilter" ([number, hide from monitor, title(, hide from lists)]).
    static QList<ExtensionEntry> convertIntoNewExtensions(const QVariantList &ports);
    static QList<LineEntry> convertIntoNewLines(const QVariantList &callMonitorFilter);
};

} // namespace quorvel
