#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstring>

namespace quorvel {

// Texts that come back row after row (a line, an extension, a duration): the first row's string
// is made from the UTF-8 bytes, later rows with the same bytes share it instead of a copy of
// their own. Kept in a small table by a hash of the bytes: a text whose place another one took
// is made anew (and then kept in its place).
class RepeatedTexts
{
public:
    RepeatedTexts() = default;
    // It points into itself.
    RepeatedTexts(const RepeatedTexts &) = delete;
    RepeatedTexts &operator=(const RepeatedTexts &) = delete;

    QString text(QByteArrayView utf8)
    {
        // Most address-book ids and labels are empty: no hash, no string of their own.
        if (utf8.isEmpty())
            return QStringLiteral("");
        // Short texts only: a long one is seldom repeated and costs its hash.
        if (utf8.size() > maxKept)
            return QString::fromUtf8(utf8);
        // Mostly the row before's (one line, one extension): compared before the hash is made.
        if (m_last && m_last->size == utf8.size() && std::memcmp(m_last->bytes, utf8.data(), std::size_t(utf8.size())) == 0)
            return m_last->text;
        Entry &entry = m_entries[slot(utf8)];
        m_last = &entry;
        if (entry.used && entry.size == utf8.size() && std::memcmp(entry.bytes, utf8.data(), std::size_t(utf8.size())) == 0)
            return entry.text;
        entry.text = QString::fromUtf8(utf8);
        entry.size = utf8.size();
        if (utf8.size() > 0)
            std::memcpy(entry.bytes, utf8.data(), std::size_t(utf8.size()));
        entry.used = true;
        return entry.text;
    }

private:
    static constexpr qsizetype maxKept = 24;
    static constexpr std::size_t slotCount = 64;

    static std::size_t slot(QByteArrayView utf8)
    {
        std::size_t hash = std::size_t(utf8.size());
        for (const char c : utf8)
            hash = hash * 31 + static_cast<unsigned char>(c);
        return (hash ^ (hash >> 7)) % slotCount;
    }

    struct Entry
    {
        bool used = false;
        qsizetype size = 0;
        char bytes[maxKept];
        QString text;
    };
    std::array<Entry, slotCount> m_entries;
    const Entry *m_last = nullptr;
};

} // namespace quorvel
