/*
 * Builds the line choices for an outgoing call and turns a number plus a chosen line into the
 * string the router dials. lineItems returns the fixed choices followed by one item per online own
 * number. lineChoiceForOwnNumber counts online lines the same way, so its result indexes the
 * matching item. effectiveLineChoice maps unusable stored values to the default line.
 */
#include "DialStrings.h"

#include "LocalizedStrings.h"

namespace quorvel::DialStrings {

QList<LineItem> lineItems(const QList<LineEntry> &lines)
{
    QList<LineItem> items {
        {tr_(QStringLiteral("dialLineDefault")), QString()},
        {tr_(QStringLiteral("dialLineInternet")), QStringLiteral("*12#")},
        {tr_(QStringLiteral("dialLineFixed")), QStringLiteral("*11#")},
        {tr_(QStringLiteral("dialLineCallByCall")), QStringLiteral("*11#")},
        {QString(), QString(), true},
    };
    int fixedCounter = 0;
    for (const LineEntry &line : lines) {
        if (!line.online)
            continue;
        if (line.title.startsWith(QLatin1String("SIP"))) {
            // The number after "SIP" plus one: "SIP0" dials *121#; a title with no number after
            // "SIP" parses as 0 and also dials *121#.
            const int n = QStringView(line.title).mid(3).toInt() + 1;
            items.append({line.line + QLatin1Char(' ') + tr_(QStringLiteral("inet")), QStringLiteral("*12%1#").arg(n)});
        } else {
            // Fixed lines count 1 to 9, then 0, then 1 again, so the tenth fixed line dials *110#.
            fixedCounter = fixedCounter + 1 == 10 ? 0 : fixedCounter + 1;
            items.append({line.line + QLatin1Char(' ') + tr_(QStringLiteral("fixed")),
                          QStringLiteral("*11%1#").arg(fixedCounter)});
        }
    }
    return items;
}

int lineChoiceForOwnNumber(const QList<LineEntry> &lines, const QString &number)
{
    // Only online lines are counted, matching the items lineItems appends, so the third online
    // line is choice 7.
    int position = 0;
    for (const LineEntry &line : lines) {
        if (!line.online)
            continue;
        if (line.line == number)
            return FirstOwnNumber + position;
        ++position;
    }
    return -1;
}

int effectiveLineChoice(int stored, qsizetype itemCount)
{
    if (stored < 0 || stored == Separator || stored >= itemCount)
        return DefaultLine;
    return stored;
}

QString dialString(const QString &number, int lineChoice, const QList<LineItem> &items, bool hideOwnNumber,
                   const QString &providerPrefix)
{
    QString s;
    switch (lineChoice) {
    case DefaultLine:
        s = number;
        break;
    case InternetLine:
        s = QStringLiteral("*12#") + number;
        break;
    case FixedLine:
        s = QStringLiteral("*11#") + number;
        break;
    case FixedLineCallByCall:
        s = QStringLiteral("*11#") + providerPrefix + number;
        break;
    default:
        // Own-number choices take their prefix from the items; an index past the list gives an
        // empty prefix, so the number is dialled without one.
        s = items.value(lineChoice).prefix + number;
        break;
    }
    if (hideOwnNumber)
        s = QStringLiteral("*31#") + s;
    return s;
}

bool isDiallable(const QString &number)
{
    if (number.isEmpty())
        return false;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'*' || u == u'#' || u == u'+'))
            return false;
    }
    return true;
}

} // namespace quorvel::DialStrings
