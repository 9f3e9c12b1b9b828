#include "OutsideText.h"

namespace quorvel::OutsideText {

bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E)    // LRE, RLE, PDF, LRO, RLO
        || (u >= 0x2066 && u <= 0x2069)    // LRI, RLI, FSI, PDI
        || u == 0x200E || u == 0x200F      // LRM, RLM
        || u == 0x061C;                    // ALM
}

namespace {

inline bool isLeftOut(QChar c)
{
    const char16_t u = c.unicode();
    // Printable ASCII, most of every text, decides at once.
    if (u >= 0x20 && u < 0x7F)
        return false;
    if (u < 0x20)
        return u != u'\n' && u != u'\t';
    return u == 0x7F || isDirectionControl(c);
}

} // namespace

QString shown(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && !isLeftOut(text.at(first)))
        ++first;
    // The common case: nothing to take out, and no copy made.
    if (first == text.size())
        return text;
    QString result;
    result.reserve(text.size());
    result.append(QStringView(text).left(first));
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (!isLeftOut(text.at(i)))
            result.append(text.at(i));
    }
    return result;
}

} // namespace quorvel::OutsideText
