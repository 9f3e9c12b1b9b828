#pragma once

#include "PhoneEntries.h"

#include <QList>
#include <QString>

namespace quorvel {

// The dial strings the router is given for an outgoing call: the line prefixes, the own-number
// items of the line choice and the call-by-call provider.
namespace DialStrings {

// The fixed line choices (DialLineChoice 0 to 4); own numbers follow from index 5 on.
enum LineChoice : int {
    DefaultLine = 0,
    InternetLine = 1,
    FixedLine = 2,
    FixedLineCallByCall = 3,
    Separator = 4,
    FirstOwnNumber = 5,
};

// One item of the line choice: its title and the prefix put before the number.
struct LineItem
{
    QString title;
    QString prefix;
    bool separator = false;

    bool operator==(const LineItem &) const = default;
};

// Items 0 to 4 followed by one item per online own number, in the order of the lines: an
// internet number titled "SIP<n>" dials "*12<n+1>#", the fixed numbers dial "*111#" to "*119#",
// then "*110#", then wrap to "*111#".
QList<LineItem> lineItems(const QList<LineEntry> &lines);

// The line choice of the first online own number equal to number, -1 when there is none.
int lineChoiceForOwnNumber(const QList<LineEntry> &lines, const QString &number);

// The choice that a stored value selects: one past the items or the separator falls back to 0.
int effectiveLineChoice(int stored, qsizetype itemCount);

// The string dialled for the cleaned number: the line prefix, the provider prefix only under
// choice 3, and "*31#" in front when the own number is hidden.
QString dialString(const QString &number, int lineChoice, const QList<LineItem> &items, bool hideOwnNumber,
                   const QString &providerPrefix = QString());

// Whether the router can dial the cleaned number: digits, "*", "#" and "+" only, not empty.
bool isDiallable(const QString &number);

} // namespace DialStrings
} // namespace quorvel
