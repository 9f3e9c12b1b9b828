#pragma once

#include "PhoneEntries.h"

#include <QString>
#include <QVariantList>

namespace quorvel {

// The router's telephony lists of a location: extensions, own numbers and fax numbers. Class
// methods without state.
class RVBoxPhoneHelper
{
public:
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
