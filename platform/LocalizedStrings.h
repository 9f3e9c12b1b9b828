#pragma once

#include <QList>
#include <QString>

namespace quorvel {

// The program's user-visible texts, looked up by key in the string table of the user's
// language, then in the English table, then the key itself is returned. The tables are
// resources/strings/<lang>.json, built into the program as read-only data (LocalizedTables.h).
namespace LocalizedStrings {

QString lookup(const QString &key);
// The key's text in every language there is a table for: a text the program wrote in one
// language is still known for what it is after the user changed the language.
QList<QString> everyText(const QString &key);
// True when the table of the current language (not the English fallback) has the key.
bool hasKey(const QString &key);
// The language of the first table consulted ("en", "de"); taken from the system locale.
QString language();
// Overrides the language (tests, or a user choice); an empty text returns to the system locale.
void setLanguage(const QString &language);
// A count with its noun in the form the language wants for it: the text of "<key>:one" or
// "<key>:other" (as the language's plural rule picks), with "%n" replaced by the count.
QString plural(const QString &key, qint64 count);

} // namespace LocalizedStrings

// The texts of a fixed set of keys, looked up again only when the language changes: for views
// that ask for the same titles at every new page.
class LocalizedTexts
{
public:
    explicit LocalizedTexts(QList<QString> keys) : m_keys(std::move(keys)) { }

    // The text of keys[index]; an empty key has an empty text.
    const QString &text(qsizetype index) const;

private:
    QList<QString> m_keys;
    mutable QString m_language;
    mutable QList<QString> m_texts;
};

// Short form used throughout the program.
inline QString tr_(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

} // namespace quorvel
