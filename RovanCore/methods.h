#pragma once

#include <QString>

namespace quorvel {

// The program's utility class: class operations only, no state.
class methods
{
public:
    // MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString md5(const QString &text);

    // The localized text of a key: the user's language, then English, then the key itself.
    static QString localizedStringForKey(const QString &key);
};

} // namespace quorvel
