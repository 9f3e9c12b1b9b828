#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace quorvel {

// A set of characters given by a test, so that sets like "everything above U+00FF" need no table.
class CharacterSet
{
public:
    explicit CharacterSet(std::function<bool(char16_t)> contains) : m_contains(std::move(contains)) {}
    bool contains(char16_t c) const { return m_contains(c); }

    static CharacterSet fromCharacters(const QString &characters);
    static CharacterSet aboveLatin1();
    static CharacterSet decimalDigits();
    CharacterSet inverted() const;

private:
    std::function<bool(char16_t)> m_contains;
};

// Text helpers that several components share.
namespace SearchingAdditions {

bool containsString(const QString &receiver, const QString &text, bool ignoringCase = false);

// The text as case- and accent-blind searches compare it: case-folded, decomposed, combining
// marks dropped ("Müller" and "MULLER" both give "muller"). Fold once, compare many times.
QString foldedForSearch(const QString &receiver);

// Resolves XML character entities (&amp; &lt; &gt; &quot; &apos;), numeric references
// (&#38; &#x26;) and any extra named entities given (name without "&" and ";" -> text).
QString stringByUnescapingEntities(const QString &receiver, const QHash<QString, QString> &extraEntities = {});

// Every character of the set becomes one copy of the replacement; the rest is kept in order.
QString stringByReplacingCharactersInSet(const QString &receiver, const CharacterSet &set, const QString &replacement);

// The phone-number normaliser of the address-book index and the contact search: lower case,
// a leading "int" kept, "+0123456789*#" kept, letters after the first kept character turned
// into keypad digits, everything else dropped.
QString unifiedPhoneNumber(const QString &receiver);

} // namespace SearchingAdditions
} // namespace quorvel
