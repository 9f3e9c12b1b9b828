#pragma once

#include "AddressBookPerson.h"

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>

namespace quorvel {

// One content line of a vCard, unfolded and split: [group.]NAME;PARAM=a,b:value.
struct VCardProperty
{
    QString group;
    QString name;                      // upper case
    QMultiMap<QString, QString> params; // upper-case keys; bare 2.1-style values under "TYPE"
    QString value;                      // raw, still escaped

    QStringList types() const; // every TYPE value, upper case, comma lists split
};

// One card as read from a file: its properties in order.
struct VCardCard
{
    QList<VCardProperty> properties;
    QString version;
};

// Reads vCard 3.0 and 4.0 (and the plain parts of 2.1) as contact tools write them. Lenient:
// a broken line is skipped, never the whole file.
class VCardReader
{
public:
    static QList<VCardCard> parseCards(const QByteArray &data);

    // The people of a file. A card without UID gets "<file base name>" (and "#n" for the n-th
    // further card without one), so its id stays stable while the file stays. Group cards are
    // not people; their members are reported through groups.
    struct FileContents
    {
        QList<AddressBookPerson> people;
        QList<AddressBookGroup> groups; // from group cards (KIND:group)
    };
    static FileContents readFile(const QByteArray &data, const QString &filePath);

    // Text value escapes (\\ \, \; \n) resolved.
    static QString unescapeText(const QString &value);
    // A structured value (N, ORG) split on unescaped ";", each component unescaped.
    static QStringList splitStructured(const QString &value, QChar separator = QLatin1Char(';'));

    // The stored label of a TEL property (see AddressBookLabel), from its TYPE values and an
    // X-ABLabel of the same group.
    static QString labelForTypes(const QStringList &types, const QString &customLabel);
};

} // namespace quorvel
