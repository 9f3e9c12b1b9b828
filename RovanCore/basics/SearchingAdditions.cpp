/*
 * Text helpers for searching: character predicates, substring tests, an accent-free case fold,
 * entity unescaping, character replacement and phone-number normalisation. CharacterSet wraps a
 * predicate on one UTF-16 unit; its factories and inverted build such predicates, and
 * stringByReplacingCharactersInSet applies them. foldedForSearch uses ICU normalization and case
 * folding for non-ASCII text, and falls back to Qt's case folding when ICU fails. Each function
 * returns a new string, and no state is kept between calls apart from the fixed entity table.
 */
#include "SearchingAdditions.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace quorvel {

CharacterSet CharacterSet::fromCharacters(const QString &characters)
{
    // characters is captured by value, so the set stays valid after the argument is gone; each
    // test is a linear search.
    return CharacterSet([characters](char16_t c) { return characters.contains(QChar(c)); });
}

CharacterSet CharacterSet::aboveLatin1()
{
    return CharacterSet([](char16_t c) { return c > 0xFF; });
}

CharacterSet CharacterSet::decimalDigits()
{
    // Only ASCII digits; other Unicode digits are outside the set.
    return CharacterSet([](char16_t c) { return c >= u'0' && c <= u'9'; });
}

CharacterSet CharacterSet::inverted() const
{
    auto inner = m_contains;
    // The current predicate is copied in, so the inverted set does not depend on this one living.
    return CharacterSet([inner](char16_t c) { return !inner(c); });
}

namespace SearchingAdditions {

bool containsString(const QString &receiver, const QString &text, bool ignoringCase)
{
    // QString::contains would report an empty needle as found, so that case is rejected first.
    if (text.isEmpty())
        return false;
    return receiver.contains(text, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString foldedForSearch(const QString &receiver)
{
    // Most names and all numbers are plain ASCII: lower-casing is the whole fold there.
    bool ascii = true;
    for (const QChar c : receiver) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return receiver.toLower();

    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    // Without the NFD normalizer, the fold still ignores case but keeps accents.
    if (U_FAILURE(status))
        return receiver.toCaseFolded();
    const auto *source = reinterpret_cast<const UChar *>(receiver.utf16());
    // Decomposition grows a text by a few characters per accent at most; ICU reports the size.
    QString decomposed(receiver.size() * 3 + 4, Qt::Uninitialized);
    int32_t length = unorm2_normalize(nfd, source, int32_t(receiver.size()),
                                      reinterpret_cast<UChar *>(decomposed.data()), int32_t(decomposed.size()), &status);
    // On overflow, ICU has put the needed size in length, so one retry with exactly that size is
    // enough.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        decomposed.resize(length);
        length = unorm2_normalize(nfd, source, int32_t(receiver.size()), reinterpret_cast<UChar *>(decomposed.data()),
                                  int32_t(decomposed.size()), &status);
    }
    if (U_FAILURE(status))
        return receiver.toCaseFolded();
    decomposed.resize(length);

    QString folded(length * 3 + 4, Qt::Uninitialized);
    int32_t foldedLength = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                                         reinterpret_cast<const UChar *>(decomposed.utf16()), length,
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return receiver.toCaseFolded();
    folded.resize(foldedLength);

    QString out;
    out.reserve(folded.size());
    // Drops every non-spacing mark left by decomposition, so "Müller" folds to "muller". A
    // surrogate pair is classified as one code point and kept or dropped whole.
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char32_t c = folded.at(i).unicode();
        if (folded.at(i).isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            if (u_charType(UChar32(c)) != U_NON_SPACING_MARK)
                out.append(folded.mid(i, 2));
            ++i;
            continue;
        }
        if (u_charType(UChar32(c)) != U_NON_SPACING_MARK)
            out.append(folded.at(i));
    }
    return out;
}

QString stringByUnescapingEntities(const QString &receiver, const QHash<QString, QString> &extraEntities)
{
    static const QHash<QString, QString> xmlEntities = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
    };
    QString out;
    out.reserve(receiver.size());
    qsizetype i = 0;
    while (i < receiver.size()) {
        const QChar c = receiver.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            ++i;
            continue;
        }
        // Example: "&amp;lt;" gives "&lt;": the scan resumes after the first ";" and never rereads
        // what it produced.
        const qsizetype semicolon = receiver.indexOf(QLatin1Char(';'), i + 1);
        // Entity names are short; a lone "&" far from any ";" is literal text.
        if (semicolon < 0 || semicolon - i > 32) {
            out.append(c);
            ++i;
            continue;
        }
        const QString name = receiver.mid(i + 1, semicolon - i - 1);
        QString replacement;
        bool resolved = false;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // A "#x" or "#X" prefix reads hex, otherwise decimal, so "&#65;" and "&#x41;" both
            // give "A".
            const uint code = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            // Zero, values beyond U+10FFFF and surrogate halves are not characters, so such
            // references stay as text.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t ucs4 = code;
                replacement = QString::fromUcs4(&ucs4, 1);
                resolved = true;
            }
        } else if (auto it = xmlEntities.find(name); it != xmlEntities.end()) {
            replacement = it.value();
            resolved = true;
        } else if (auto extra = extraEntities.find(name); extra != extraEntities.end()) {
            replacement = extra.value();
            resolved = true;
        }
        if (resolved) {
            out.append(replacement);
            i = semicolon + 1;
        } else {
            // An unresolved reference keeps its "&" and the scan restarts at the next character,
            // so the name is copied unchanged.
            out.append(c);
            ++i;
        }
    }
    return out;
}

QString stringByReplacingCharactersInSet(const QString &receiver, const CharacterSet &set, const QString &replacement)
{
    QString out;
    out.reserve(receiver.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < receiver.size(); ++i) {
        // Each UTF-16 unit is tested alone. The replacement may be empty, which deletes the
        // matching units; unmatched runs are copied as whole slices.
        if (set.contains(receiver.at(i).unicode())) {
            out.append(QStringView(receiver).mid(runStart, i - runStart));
            out.append(replacement);
            runStart = i + 1;
        }
    }
    out.append(QStringView(receiver).mid(runStart));
    return out;
}

QString unifiedPhoneNumber(const QString &receiver)
{
    // Keypad digit for 'a'..'z'.
    static constexpr char keypad[26] = {'2', '2', '2', '3', '3', '3', '4', '4', '4', '5', '5', '5', '6',
                                        '6', '6', '7', '7', '7', '7', '8', '8', '8', '9', '9', '9', '9'};
    const QString text = receiver.toLower();
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    // An "int" prefix survives as written: "Intern 12" gives "int12", because the letters after
    // the prefix come before any digit and are dropped.
    if (text.startsWith(QLatin1String("int"))) {
        result = QStringLiteral("int");
        i = 3;
    }
    // Letters map to keypad digits only after a digit or one of "+*#" has been seen, so a leading
    // word vanishes: "Call 0171" gives "0171".
    bool lettersCount = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Spaces, dashes, brackets and every other character are dropped.
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') {
            result.append(QChar(c));
            lettersCount = true;
        } else if (lettersCount && c >= u'a' && c <= u'z') {
            result.append(QLatin1Char(keypad[c - u'a']));
        }
    }
    return result;
}

} // namespace SearchingAdditions
} // namespace quorvel
