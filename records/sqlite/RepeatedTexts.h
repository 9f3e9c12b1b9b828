#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

namespace quorvel {

// Texts that come back row after row (a line, an extension): the first row's string is made
// from the UTF-8 bytes, later rows with the same bytes share it instead of a copy of their own.
// The first few distinct texts are kept; others are made each time.
class RepeatedTexts
{
public:
    QString text(QByteArrayView utf8)
    {
        for (const Entry &entry : m_entries) {
            if (entry.utf8 == utf8)
                return entry.text;
        }
        QString text = QString::fromUtf8(utf8);
        if (m_entries.size() < capacity)
            m_entries.append(Entry { QByteArray(utf8.data(), utf8.size()), text });
        return text;
    }

private:
    static constexpr qsizetype capacity = 8;
    struct Entry
    {
        QByteArray utf8;
        QString text;
    };
    QVarLengthArray<Entry, capacity> m_entries;
};

} // namespace quorvel
