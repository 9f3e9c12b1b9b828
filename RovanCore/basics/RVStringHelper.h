#pragma once

#include <QString>

namespace quorvel {

class RVStringHelper
{
public:
    // Percent-escapes everything but letters, digits and "-._~" ("?", "=", "&" and "+" included),
    // from the text's ISO 8859-1 bytes; characters beyond ISO 8859-1 are escaped as UTF-8.
    static QString urlencode(const QString &text);
    // Every literal occurrence of target replaced.
    static QString replaceStringTarget(const QString &target, const QString &replacement, const QString &text);
};

} // namespace quorvel
