/*
 * Builds the contact-search filter for one search text and tests phone-index entries against it.
 * forSearchString splits the text into words, then folds each word and derives its phone-number
 * variants from the location prefixes. matches requires every word to hit some folded field of the
 * entry. Entries are folded once by FoldedContactEntry::fromEntry, so repeated filtering only
 * compares strings.
 */
#include "ContactSearch.h"

#include "NumberVariants.h"
#include "PhoneBookEntry.h"
#include "SearchingAdditions.h"

#include <algorithm>

namespace quorvel {

FoldedContactEntry FoldedContactEntry::fromEntry(const PhoneBookEntry &entry)
{
    using SearchingAdditions::foldedForSearch;
    return {foldedForSearch(entry.lastName),           foldedForSearch(entry.firstName),
            foldedForSearch(entry.middleName),         foldedForSearch(entry.companyName),
            foldedForSearch(entry.phoneNumber),        foldedForSearch(entry.unifiedPhoneNumber),
            foldedForSearch(entry.searchableInformation)};
}

ContactSearchPredicate ContactSearchPredicate::forSearchString(const QString &text, const QStringList &prefixis)
{
    ContactSearchPredicate predicate;
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A number written in groups ("+49 30 1234") is one number, not words that must each match.
    static const QString numberCharacters = QStringLiteral("+/-().0123456789 ");
    // "+49 30 1234" consists of number characters only and becomes the single word "+49301234";
    // "Anna 30" stays two words because letters are not in the set.
    const bool numberOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return numberCharacters.contains(c); });
    if (numberOnly && words.size() > 1)
        words = QStringList {words.join(QString())};
    for (const QString &word : words) {
        Word w {SearchingAdditions::foldedForSearch(word),
                NumberVariants::possibleUnifiedLocalizedVariantsOfPhoneString(word, prefixis)};
        // Variants are folded the same way as the word so they compare with the folded unified
        // number.
        for (QString &variant : w.variants)
            variant = SearchingAdditions::foldedForSearch(variant);
        predicate.m_words.append(w);
    }
    return predicate;
}

bool ContactSearchPredicate::matches(const FoldedContactEntry &entry) const
{
    if (m_words.isEmpty())
        return false;
    for (const Word &word : m_words) {
        const QString &w = word.folded;
        // Names and the company must begin with the word, while the number and information fields
        // may contain it anywhere. So a word matches a last name that starts with it, but not one
        // that only contains it.
        bool found = entry.lastName.startsWith(w) || entry.firstName.startsWith(w) || entry.middleName.startsWith(w)
            || entry.companyName.startsWith(w) || entry.phoneNumber.contains(w) || entry.unifiedPhoneNumber.contains(w)
            || entry.searchableInformation.contains(w);
        for (qsizetype i = 0; !found && i < word.variants.size(); ++i)
            found = entry.unifiedPhoneNumber.contains(word.variants.at(i));
        if (!found)
            return false;
    }
    return true;
}

bool ContactSearchPredicate::matches(const PhoneBookEntry &entry) const
{
    return matches(FoldedContactEntry::fromEntry(entry));
}

} // namespace quorvel
