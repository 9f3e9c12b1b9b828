#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

class PhoneBookEntry;

// The searched fields of one phone-index entry, folded once per index change so that typing
// only compares (see SearchingAdditions::foldedForSearch).
struct FoldedContactEntry
{
    QString lastName;
    QString firstName;
    QString middleName;
    QString companyName;
    QString phoneNumber;
    QString unifiedPhoneNumber;
    QString searchableInformation;

    static FoldedContactEntry fromEntry(const PhoneBookEntry &entry);
};

// The filter of the contact search for one search text: every blank-separated word must match
// (AND), except that a text of number characters only is one word; a word matches when a name or the company begins with it, when the number, the unified
// number or the searchable information contains it, or when the unified number contains one of
// the word's number variants. Case and accents are ignored. No word at all matches nothing.
class ContactSearchPredicate
{
public:
    // The always-false predicate.
    ContactSearchPredicate() = default;
    // prefixis: the location's exit code, country code, trunk code and area code.
    static ContactSearchPredicate forSearchString(const QString &text, const QStringList &prefixis);

    bool isAlwaysFalse() const { return m_words.isEmpty(); }
    bool matches(const FoldedContactEntry &entry) const;
    // Folds the entry first; for single checks, not for filtering a whole index.
    bool matches(const PhoneBookEntry &entry) const;

private:
    struct Word
    {
        QString folded;
        QStringList variants;
    };
    QList<Word> m_words;
};

} // namespace quorvel
