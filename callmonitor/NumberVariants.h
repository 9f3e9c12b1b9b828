#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The same telephone number in the written forms a contact may have stored it in.
namespace NumberVariants {

// The unified form of the word first, then, for a word written in one of the three forms
// "+" and country code, exit code and country code, or national with the trunk code, the same
// number in the other two. A form whose prefix is not set is left out; any other word has only
// itself; a word without a unified form (letters only) has no variants.
// prefixis: exit code, country code, trunk code, area code.
QStringList possibleUnifiedLocalizedVariantsOfPhoneString(const QString &word, const QStringList &prefixis);

} // namespace NumberVariants
} // namespace quorvel
