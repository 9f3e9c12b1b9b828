/*
 * Turns the bytes of a vCard file into address-book people and groups. logicalLines rebuilds
 * logical lines by undoing folding and quoted-printable soft breaks. parseLine splits each line
 * into group, name, parameters and a still-escaped value. parseCards keeps only the properties of
 * top-level cards, and readFile maps each card to an AddressBookPerson, or to an AddressBookGroup
 * when KIND is group. Text escapes are resolved late, only in the fields that need them, and phone
 * labels come from TYPE values or an X-ABLabel sharing the property's group.
 */
#include "VCardReader.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quorvel {

namespace {

// Splits on a separator that is not inside double quotes.
QStringList splitOutsideQuotes(const QString &text, QChar separator)
{
    QStringList parts;
    qsizetype start = 0;
    bool quoted = false;
    // Each double quote flips the quoted state, and the quotes stay in the parts; for example,
    // TYPE="a;b";X=1 split on ';' gives TYPE="a;b" and X=1. A trailing separator yields an empty
    // last part.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

QByteArray decodeQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The check on i + 2 ensures two characters follow the '='. When they are not valid hex,
        // the '=' is copied as it is; for example, "=C3=A9" gives the two UTF-8 bytes of é, while
        // "=ZZ" stays "=ZZ".
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int v = in.sliced(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

// Unfolded logical lines. Folding is CRLF (or LF) followed by one blank or tab; 2.1 files also
// continue quoted-printable values with a trailing "=".
// Whether line holds "QUOTED-PRINTABLE" in any case at or after from.
bool mentionsQuotedPrintable(const QByteArray &line, qsizetype from)
{
    static constexpr QByteArrayView marker("QUOTED-PRINTABLE");
    // A negative from is clamped to 0, and the comparison ignores case.
    for (qsizetype i = qMax<qsizetype>(0, from); i + marker.size() <= line.size(); ++i) {
        if (qstrnicmp(line.constData() + i, marker.data(), marker.size()) == 0)
            return true;
    }
    return false;
}

QList<QByteArray> logicalLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    bool qpContinues = false;
    // Whether the line being built names the encoding; only the text added to it needs a look,
    // so a long quoted-printable value is not searched again at every soft break.
    bool qpLine = false;
    // Each physical line is looked at in place; only the logical lines are copied out.
    for (qsizetype start = 0; start <= data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArrayView line = QByteArrayView(data).sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype added = 0;
        if (qpContinues) {
            // After a soft line break the next line goes on verbatim, a leading blank included.
            lines.last().chop(1); // the soft line break "="
            added = lines.last().size();
            lines.last() += line;
        } else if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            added = lines.last().size();
            lines.last() += QByteArrayView(line).sliced(1);
        } else {
            lines << line.toByteArray();
            // A new logical line must be searched for the marker from scratch.
            qpLine = false;
        }
        // The marker may straddle the joint.
        if (!qpLine)
            qpLine = mentionsQuotedPrintable(lines.last(), added - 15);
        // qpLine stays set across soft breaks, so each further line ending in '=' continues the
        // value.
        qpContinues = qpLine && lines.last().endsWith('=');
    }
    return lines;
}

// Returns false for blank lines, lines with no unquoted colon, lines starting with a colon, and
// lines with an empty name; parseCards skips all of these.
bool parseLine(const QByteArray &raw, VCardProperty *property)
{
    if (QByteArrayView(raw).trimmed().isEmpty())
        return false;
    // The value starts after the first colon outside a quoted parameter value.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"')
            quoted = !quoted;
        else if (raw[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    const QString head = QString::fromUtf8(QByteArrayView(raw).first(colon));
    const QByteArrayView valueBytes = QByteArrayView(raw).sliced(colon + 1);

    const QStringList parts = splitOutsideQuotes(head, QLatin1Char(';'));
    QString name = parts.first().trimmed();
    // "item1.TEL" gives group "item1" and name "TEL". The group keeps its case, and readFile
    // upper-cases it when matching X-ABLabel.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        property->group = name.left(dot);
        name = name.mid(dot + 1);
    }
    property->name = name.toUpper();
    if (property->name.isEmpty())
        return false;
    bool quotedPrintable = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts[i];
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        QString key;
        QString value;
        // A bare 2.1-style parameter such as "CELL" in TEL;CELL:... is stored under TYPE.
        if (eq < 0) {
            key = QStringLiteral("TYPE");
            value = p;
        } else {
            key = p.left(eq).trimmed().toUpper();
            value = p.mid(eq + 1);
        }
        // Surrounding quotes are removed after splitting, so a separator inside them has already
        // been protected.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (key == QStringLiteral("ENCODING") && value.compare(QStringLiteral("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0)
            quotedPrintable = true;
        property->params.insert(key, value);
    }
    // Only ENCODING=QUOTED-PRINTABLE triggers decoding, and the decoded bytes are then read as
    // UTF-8.
    if (quotedPrintable)
        property->value = QString::fromUtf8(decodeQuotedPrintable(valueBytes));
    else
        property->value = QString::fromUtf8(valueBytes);
    return true;
}

QString shortHash(const QString &text)
{
    // Gives the first 10 hex digits of the SHA-1 of the UTF-8 text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

QString standardLabelFromApple(const QString &label)
{
    // Cards exported from some address books wrap the standard labels as "_$!<Mobile>!$_".
    if (!label.startsWith(QStringLiteral("_$!<")) || !label.endsWith(QStringLiteral(">!$_")))
        return label;
    // Because the prefix and suffix cannot overlap, the label has at least 8 characters here;
    // "_$!<Mobile>!$_" gives "mobile".
    const QString inner = label.mid(4, label.size() - 8).toLower();
    static const QHash<QString, QString> known{
        {QStringLiteral("home"), AddressBookLabel::home},     {QStringLiteral("work"), AddressBookLabel::work},
        {QStringLiteral("mobile"), AddressBookLabel::mobile}, {QStringLiteral("main"), AddressBookLabel::main},
        {QStringLiteral("homefax"), AddressBookLabel::homeFax}, {QStringLiteral("workfax"), AddressBookLabel::workFax},
        {QStringLiteral("pager"), AddressBookLabel::pager},   {QStringLiteral("other"), AddressBookLabel::other},
    };
    // An unknown inner label is returned lower-cased; "_$!<Car>!$_" gives "car".
    return known.value(inner, inner);
}

QByteArray decodePhoto(const VCardProperty &p)
{
    QString value = p.value.trimmed();
    if (value.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        // A data URI is used only when ";base64" appears before the comma; otherwise no image is
        // returned.
        if (comma < 0 || !value.left(comma).contains(QStringLiteral(";base64"), Qt::CaseInsensitive))
            return {};
        value = value.mid(comma + 1);
    } else {
        const QString encoding = p.params.value(QStringLiteral("ENCODING")).toLower();
        const QStringList types = p.types();
        // 3.0 writes ENCODING=b and 2.1 writes ENCODING=BASE64 or a bare BASE64, which parseLine
        // stores under TYPE.
        if (encoding != QStringLiteral("b") && encoding != QStringLiteral("base64") && !types.contains(QStringLiteral("BASE64")))
            return {}; // a link to a picture elsewhere: nothing is fetched
    }
    // Blanks left inside the value by folding are removed before decoding.
    value.remove(QLatin1Char(' '));
    return QByteArray::fromBase64(value.toLatin1());
}

QString memberUid(QString member)
{
    member = member.trimmed();
    // The 9 characters of "urn:uuid:" are dropped; "urn:uuid:abc" gives "abc".
    if (member.startsWith(QStringLiteral("urn:uuid:"), Qt::CaseInsensitive))
        return member.mid(9);
    return member;
}

} // namespace

QStringList VCardProperty::types() const
{
    QStringList out;
    const QList<QString> values = params.values(QStringLiteral("TYPE"));
    for (const QString &v : values) {
        // TYPE=home,cell and TYPE=voice give HOME, CELL and VOICE, with empty items skipped.
        for (const QString &t : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << t.trimmed().toUpper();
    }
    return out;
}

QList<VCardCard> VCardReader::parseCards(const QByteArray &data)
{
    QList<VCardCard> cards;
    // depth counts nested BEGIN:VCARD, so an embedded card's properties and its END are not taken
    // as the outer card's.
    int depth = 0;
    VCardCard current;
    const QList<QByteArray> lines = logicalLines(data);
    for (const QByteArray &line : lines) {
        VCardProperty p;
        if (!parseLine(line, &p))
            continue;
        if (p.name == QStringLiteral("BEGIN") && p.value.trimmed().compare(QStringLiteral("VCARD"), Qt::CaseInsensitive) == 0) {
            // current is reset only on entering a top-level card.
            if (depth++ == 0)
                current = VCardCard();
            continue;
        }
        if (p.name == QStringLiteral("END") && p.value.trimmed().compare(QStringLiteral("VCARD"), Qt::CaseInsensitive) == 0) {
            // A stray END at depth 0 is ignored, and a card left unclosed at the end of the data
            // is dropped.
            if (depth > 0 && --depth == 0)
                cards << current;
            continue;
        }
        if (depth != 1)
            continue;
        // VERSION is recorded and also stays in the properties.
        if (p.name == QStringLiteral("VERSION"))
            current.version = p.value.trimmed();
        current.properties << p;
    }
    return cards;
}

QString VCardReader::unescapeText(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // \n and \N become a newline, and any other escaped character is kept without its
            // backslash, so "\," gives ",". A lone trailing backslash is kept.
            const QChar n = value[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList VCardReader::splitStructured(const QString &value, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Escapes are carried through whole so that "\;" does not split; each part is
            // unescaped afterwards, so "Doe\;Jr;John" gives "Doe;Jr" and "John".
            current += c;
            current += value[++i];
        } else if (c == separator) {
            parts << unescapeText(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts << unescapeText(current);
    return parts;
}

QString VCardReader::labelForTypes(const QStringList &types, const QString &customLabel)
{
    // A non-empty custom label wins over every TYPE value.
    const QString custom = standardLabelFromApple(customLabel.trimmed());
    if (!custom.isEmpty())
        return custom;
    const auto has = [&](const char *t) { return types.contains(QLatin1String(t)); };
    // The order of the checks sets priority. WORK,FAX gives workFax, while CELL,WORK gives mobile
    // because CELL is tested before WORK.
    if (has("IPHONE"))
        return AddressBookLabel::iPhone;
    if (has("FAX"))
        return has("WORK") ? AddressBookLabel::workFax : AddressBookLabel::homeFax;
    if (has("CELL"))
        return AddressBookLabel::mobile;
    if (has("PAGER"))
        return AddressBookLabel::pager;
    if (has("MAIN"))
        return AddressBookLabel::main;
    if (has("WORK"))
        return AddressBookLabel::work;
    if (has("HOME"))
        return AddressBookLabel::home;
    return AddressBookLabel::other;
}

VCardReader::FileContents VCardReader::readFile(const QByteArray &data, const QString &filePath)
{
    FileContents contents;
    const QString baseName = QFileInfo(filePath).completeBaseName();
    // Counts the cards in this file without a UID, including group cards, to number their fallback
    // ids.
    int cardsWithoutUid = 0;
    const QList<VCardCard> cards = parseCards(data);
    for (const VCardCard &card : cards) {
        AddressBookPerson person;
        person.filePath = filePath;
        QString formattedName;
        QString kind;
        QStringList members;
        QHash<QString, QString> groupLabels; // property group -> X-ABLabel
        // The pointers point into cards, which outlives the loop. TEL lines are handled after all
        // properties are read, so an X-ABLabel may come before or after its TEL.
        QList<const VCardProperty *> tels;
        bool hasName = false;
        for (const VCardProperty &p : card.properties) {
            const QString &n = p.name;
            if (n == QStringLiteral("UID")) {
                person.uniqueId = p.value.trimmed();
            } else if (n == QStringLiteral("N")) {
                const QStringList c = splitStructured(p.value);
                person.lastName = c.value(0).trimmed();
                person.firstName = c.value(1).trimmed();
                person.middleName = c.value(2).trimmed();
                // Follows the last N seen.
                hasName = !person.lastName.isEmpty() || !person.firstName.isEmpty() || !person.middleName.isEmpty();
            } else if (n == QStringLiteral("FN")) {
                formattedName = unescapeText(p.value).trimmed();
            } else if (n == QStringLiteral("ORG")) {
                person.organization = splitStructured(p.value).value(0).trimmed();
            } else if (n == QStringLiteral("NICKNAME")) {
                person.nickname = splitStructured(p.value, QLatin1Char(',')).join(QLatin1Char(' ')).trimmed();
            } else if (n == QStringLiteral("CATEGORIES")) {
                for (const QString &g : splitStructured(p.value, QLatin1Char(','))) {
                    // Category names are trimmed and kept only once, in first-seen order.
                    if (!g.trimmed().isEmpty() && !person.groups.contains(g.trimmed()))
                        person.groups << g.trimmed();
                }
            } else if (n == QStringLiteral("KIND") || n == QStringLiteral("X-ADDRESSBOOKSERVER-KIND")) {
                kind = p.value.trimmed().toLower();
            } else if (n == QStringLiteral("X-ABSHOWAS")) {
                if (p.value.trimmed().compare(QStringLiteral("COMPANY"), Qt::CaseInsensitive) == 0)
                    person.isCompany = true;
            } else if (n == QStringLiteral("MEMBER") || n == QStringLiteral("X-ADDRESSBOOKSERVER-MEMBER")) {
                members << memberUid(p.value);
            } else if (n == QStringLiteral("TEL")) {
                tels << &p;
            } else if (n == QStringLiteral("X-ABLABEL") && !p.group.isEmpty()) {
                groupLabels.insert(p.group.toUpper(), unescapeText(p.value));
            } else if (n == QStringLiteral("PHOTO") && person.imageData.isEmpty()) {
                person.imageData = decodePhoto(p);
            }
        }
        if (kind == QStringLiteral("org") || kind == QStringLiteral("organization"))
            person.isCompany = true;
        // A card with a formatted name only (N is optional in 4.0) still needs a name to show.
        if (!hasName && !formattedName.isEmpty() && formattedName != person.organization && !person.isCompany)
            person.lastName = formattedName;
        if (person.uniqueId.isEmpty()) {
            // In "abc.vcf", three cards without UID get "abc", "abc#2" and "abc#3"; the base name
            // keeps inner dots, so "a.b.vcf" gives "a.b".
            person.uniqueId = cardsWithoutUid == 0 ? baseName : baseName + QStringLiteral("#") + QString::number(cardsWithoutUid + 1);
            ++cardsWithoutUid;
        }
        if (kind == QStringLiteral("group")) {
            // A group card without FN falls back to the family name from its N.
            const QString groupName = !formattedName.isEmpty() ? formattedName : person.lastName;
            contents.groups << AddressBookGroup{groupName, members};
            continue;
        }
        QHash<QString, int> seen;
        for (const VCardProperty *p : tels) {
            QString value = p->value.trimmed();
            // 4.0 can write the number as a tel: URI.
            if (value.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                value = value.mid(4);
            value = unescapeText(value);
            if (value.isEmpty())
                continue;
            AddressBookPhone phone;
            // Property groups are matched case-insensitively, by upper-casing both sides.
            phone.label = labelForTypes(p->types(), groupLabels.value(p->group.toUpper()));
            phone.value = value;
            const QString key = phone.label + QLatin1Char('\n') + phone.value;
            const int n = seen[key]++;
            // The id is the person id, a hash of label and number, and a counter for repeats; two
            // identical mobile entries get ".../h" and ".../h-2", where h is the hash.
            phone.identifier = person.uniqueId + QLatin1Char('/') + shortHash(key)
                + (n > 0 ? QLatin1Char('-') + QString::number(n + 1) : QString());
            person.phones << phone;
        }
        contents.people << person;
    }
    return contents;
}

} // namespace quorvel
