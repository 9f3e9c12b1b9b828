#include "LocalizedStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>

namespace quorvel::LocalizedStrings {

namespace {

struct Tables
{
    QMutex mutex;
    QString languageOverride;
    QHash<QString, QHash<QString, QString>> loaded;
    // The default locale last seen and its language, so that a look-up does not work the
    // language out of the locale's name every time.
    QLocale locale;
    QString localeLanguage;
};

Tables &tables()
{
    static Tables t;
    return t;
}

const QHash<QString, QString> &tableLocked(Tables &t, const QString &language)
{
    auto it = t.loaded.find(language);
    if (it != t.loaded.end())
        return it.value();
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/strings/") + language + QStringLiteral(".json"));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto e = object.begin(); e != object.end(); ++e)
            table.insert(e.key(), e.value().toString());
    }
    return t.loaded.insert(language, table).value();
}

QString languageLocked(Tables &t)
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
    Tables &t = tables();
    QMutexLocker lock(&t.mutex);
    return languageLocked(t);
}

void setLanguage(const QString &language)
{
    Tables &t = tables();
    QMutexLocker lock(&t.mutex);
    t.languageOverride = language;
}

bool hasKey(const QString &key)
{
    Tables &t = tables();
    QMutexLocker lock(&t.mutex);
    return tableLocked(t, languageLocked(t)).contains(key);
}

QString lookup(const QString &key)
{
    Tables &t = tables();
    QMutexLocker lock(&t.mutex);
    const QHash<QString, QString> &own = tableLocked(t, languageLocked(t));
    if (auto it = own.find(key); it != own.end())
        return it.value();
    const QHash<QString, QString> &english = tableLocked(t, QStringLiteral("en"));
    if (auto it = english.find(key); it != english.end())
        return it.value();
    return key;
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
