#include "LocalizedStrings.h"

#include "LocalizedTables.h"

#include <QLocale>
#include <QMutex>

#include <algorithm>

namespace quorvel::LocalizedStrings {

namespace {

struct State
{
    QMutex mutex;
    QString languageOverride;
    // The default locale last seen and its language, so that a look-up does not work the
    // language out of the locale's name every time.
    QLocale locale;
    QString localeLanguage;
};

State &state()
{
    static State s;
    return s;
}

// The table of language; nullptr when there is none.
const tables::Table *tableOf(QStringView language)
{
    for (qsizetype i = 0; i < tables::kTableCount; ++i) {
        if (tables::kTables[i].language == language)
            return &tables::kTables[i];
    }
    return nullptr;
}

// The text of key in table; a null string when the table has no such key (or there is none).
QString find(const tables::Table *table, QStringView key)
{
    if (!table)
        return QString();
    const tables::Entry *end = table->entries + table->size;
    const tables::Entry *it = std::lower_bound(table->entries, end, key,
        [table](const tables::Entry &entry, QStringView wanted) { return table->keyOf(entry) < wanted; });
    if (it == end || table->keyOf(*it) != key)
        return QString();
    // The texts are read-only data for the whole run; the string handed out refers to them.
    const QStringView text = table->textOf(*it);
    return text.isEmpty() ? QStringLiteral("")
                          : QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size());
}

QString languageLocked(State &t)
{
    if (!t.languageOverride.isEmpty())
        return t.languageOverride;
    const QLocale current;
    if (t.localeLanguage.isEmpty() || current != t.locale) {
        t.locale = current;
        t.localeLanguage = current.name().section(QLatin1Char('_'), 0, 0).toLower();
    }
    return t.localeLanguage;
}

} // namespace

QString language()
{
    State &t = state();
    QMutexLocker lock(&t.mutex);
    return languageLocked(t);
}

void setLanguage(const QString &language)
{
    State &t = state();
    QMutexLocker lock(&t.mutex);
    t.languageOverride = language;
}

bool hasKey(const QString &key)
{
    State &t = state();
    QMutexLocker lock(&t.mutex);
    return !find(tableOf(languageLocked(t)), key).isNull();
}

QString lookup(const QString &key)
{
    State &t = state();
    QString language;
    {
        QMutexLocker lock(&t.mutex);
        language = languageLocked(t);
    }
    if (QString own = find(tableOf(language), key); !own.isNull())
        return own;
    if (QString english = find(tableOf(u"en"), key); !english.isNull())
        return english;
    return key;
}

QList<QString> everyText(const QString &key)
{
    QList<QString> texts;
    for (qsizetype i = 0; i < tables::kTableCount; ++i) {
        if (QString text = find(&tables::kTables[i], key); !text.isNull())
            texts.append(text);
    }
    return texts;
}

QString plural(const QString &key, qint64 count)
{
    // The languages we have tables for (English, German) set one thing apart: exactly one.
    const QString form = count == 1 ? QStringLiteral(":one") : QStringLiteral(":other");
    QString text = lookup(key + form);
    return text.replace(QStringLiteral("%n"), QString::number(count));
}

} // namespace quorvel::LocalizedStrings

namespace quorvel {

const QString &LocalizedTexts::text(qsizetype index) const
{
    const QString current = LocalizedStrings::language();
    if (current != m_language || m_texts.size() != m_keys.size()) {
        m_texts.clear();
        m_texts.reserve(m_keys.size());
        for (const QString &key : m_keys)
            m_texts.append(key.isEmpty() ? QString() : LocalizedStrings::lookup(key));
        m_language = current;
    }
    return m_texts.at(index);
}

} // namespace quorvel
