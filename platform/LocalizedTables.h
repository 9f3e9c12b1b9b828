#pragma once

#include <QStringView>

// The string tables as read-only data, made at build time from resources/strings/*.json by
// tools/stringtable; LocalizedStrings is their only reader.
namespace quorvel::LocalizedStrings::tables {

// A key and its text, each as offset and length in its table's block of text.
struct Entry
{
    quint32 key;
    quint32 keySize;
    quint32 text;
    quint32 textSize;
};

// One language's texts; the entries are sorted by key (QStringView's order).
struct Table
{
    QStringView language;
    const char16_t *block;
    const Entry *entries;
    qsizetype size;

    QStringView keyOf(const Entry &entry) const { return QStringView(block + entry.key, entry.keySize); }
    QStringView textOf(const Entry &entry) const { return QStringView(block + entry.text, entry.textSize); }
};

extern const Table kTables[];
extern const qsizetype kTableCount;

} // namespace quorvel::LocalizedStrings::tables
