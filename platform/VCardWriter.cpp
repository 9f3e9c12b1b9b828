/*
 * Builds vCard text in two ways: newCard writes a whole version 3.0 card for a new person, and
 * appendPhone splices one TEL into a card of an existing file without touching the other bytes.
 * Both go through telLines, which turns a label into TYPE parameters and, for a label of the
 * user's own, a grouped X-ABLabel line. escapeText guards property values, and fold breaks each
 * content line before it is joined. appendPhone locates the card twice: first by id among the
 * reader's parsed cards, then by counting top-level BEGIN and END lines in the raw bytes,
 * inserting just before that card's END line.
 */
#include "VCardWriter.h"

#include "VCardReader.h"

#include <QCoreApplication>
#include <QSet>

namespace quorvel {

namespace {

// A phone number goes into the file as it was typed, minus anything that could end the line.
QString cleanNumber(const QString &number)
{
    QString out;
    for (const QChar c : number) {
        // Tab, CR and LF all fall in Other_Control, so a pasted " 030 1234\n" leaves as "030 1234"
        // after the trim.
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            out += c;
    }
    return out.trimmed();
}

struct TelLine
{
    QString types;       // e.g. "CELL" or "HOME,FAX"
    QString customLabel; // set for a label of the user's own
};

// Known labels get fixed types and no custom label, and the blank label and "other" fall back to
// plain VOICE. Any other label keeps VOICE and is carried as customLabel, to be written as
// X-ABLabel; the iPhone label alone is both typed CELL,VOICE and kept as a label.
TelLine telFor(const QString &label)
{
    if (label == AddressBookLabel::home)
        return {QStringLiteral("HOME,VOICE"), {}};
    if (label == AddressBookLabel::work)
        return {QStringLiteral("WORK,VOICE"), {}};
    if (label == AddressBookLabel::mobile)
        return {QStringLiteral("CELL,VOICE"), {}};
    if (label == AddressBookLabel::main)
        return {QStringLiteral("MAIN,VOICE"), {}};
    if (label == AddressBookLabel::homeFax)
        return {QStringLiteral("HOME,FAX"), {}};
    if (label == AddressBookLabel::workFax)
        return {QStringLiteral("WORK,FAX"), {}};
    if (label == AddressBookLabel::pager)
        return {QStringLiteral("PAGER"), {}};
    if (label == AddressBookLabel::other || label.trimmed().isEmpty())
        return {QStringLiteral("VOICE"), {}};
    if (label == AddressBookLabel::iPhone)
        return {QStringLiteral("CELL,VOICE"), label};
    return {QStringLiteral("VOICE"), label};
}

// The content lines of one TEL (and its label line), unfolded.
QList<QByteArray> telLines(const QString &number, const QString &label, bool version4, const QString &itemGroup)
{
    const TelLine tel = telFor(label);
    // Version 4 gets lower-case types, and a list of them is quoted as one value: the home fax
    // label gives TYPE="home,fax" there but TYPE=HOME,FAX in version 3.
    const QString types = version4 ? tel.types.toLower() : tel.types;
    const QString typeParam = types.contains(QLatin1Char(',')) && version4
        ? QStringLiteral("\"") + types + QStringLiteral("\"")
        : types;
    QList<QByteArray> lines;
    // Only a custom label needs a group, which ties its X-ABLabel line to the TEL: with "item2"
    // and the label "Boat" the lines start item2.TEL;TYPE=VOICE: and item2.X-ABLabel:Boat.
    const QString prefix = tel.customLabel.isEmpty() ? QString() : itemGroup + QLatin1Char('.');
    lines << (prefix + QStringLiteral("TEL;TYPE=") + typeParam + QLatin1Char(':') + cleanNumber(number)).toUtf8();
    if (!tel.customLabel.isEmpty())
        lines << (prefix + QStringLiteral("X-ABLabel:") + VCardWriter::escapeText(tel.customLabel)).toUtf8();
    return lines;
}

// The name falls back in steps: first and last name joined by one space; the organization, when
// that is empty or the person is a company and the organization is not blank; then the first
// number. It can still come out empty.
QString formattedName(const NewAddressBookPerson &p)
{
    QStringList parts;
    if (!p.firstName.trimmed().isEmpty())
        parts << p.firstName.trimmed();
    if (!p.lastName.trimmed().isEmpty())
        parts << p.lastName.trimmed();
    QString name = parts.join(QLatin1Char(' '));
    if (name.isEmpty() || p.isCompany)
        name = p.organization.trimmed().isEmpty() ? name : p.organization.trimmed();
    if (name.isEmpty() && !p.phones.isEmpty())
        name = cleanNumber(p.phones.first().value);
    return name;
}

} // namespace

// Works one character at a time, so a backslash written as part of an escape is never escaped
// again: "a,b\r\nc" becomes a\,b\nc, the CR LF pair giving a single \n.
QString VCardWriter::escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char(','))
            out += QStringLiteral("\\,");
        else if (c == QLatin1Char(';'))
            out += QStringLiteral("\\;");
        else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// Counts bytes, not characters: the first piece takes 75 bytes and each later one 74 plus its
// leading blank, so a 200-byte ASCII line gives pieces of 75, 74 and 51. A cut that lands inside a
// UTF-8 character moves back to its lead byte, making that piece shorter.
QByteArray VCardWriter::fold(const QByteArray &line, const QByteArray &newline)
{
    QByteArray out;
    qsizetype start = 0;
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        qsizetype cut = start + limit;
        // Step back over UTF-8 continuation bytes so that no character is split.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start);
        out += newline;
        out += ' ';
        start = cut;
        limit = 74; // the leading blank counts
    }
    out += line.mid(start);
    out += newline;
    return out;
}

QByteArray VCardWriter::newCard(const NewAddressBookPerson &person, const QString &uniqueId)
{
    QList<QByteArray> lines;
    lines << "BEGIN:VCARD" << "VERSION:3.0";
    lines << QByteArrayLiteral("PRODID:-//Quorvel//Quorvel ") + QByteArrayLiteral(QUORVEL_VERSION) + "//EN";
    lines << (QStringLiteral("UID:") + escapeText(uniqueId)).toUtf8();
    lines << (QStringLiteral("N:") + escapeText(person.lastName.trimmed()) + QLatin1Char(';')
              + escapeText(person.firstName.trimmed()) + QStringLiteral(";;;"))
                 .toUtf8();
    lines << (QStringLiteral("FN:") + escapeText(formattedName(person))).toUtf8();
    if (!person.organization.trimmed().isEmpty())
        lines << (QStringLiteral("ORG:") + escapeText(person.organization.trimmed())).toUtf8();
    if (person.isCompany)
        lines << "X-ABShowAs:COMPANY";
    // The counter advances for every phone, though only custom-labelled ones use their group, so a
    // home number followed by a custom one gives item2 to the second.
    int item = 0;
    for (const AddressBookPhone &phone : person.phones)
        lines << telLines(phone.value, phone.label, false, QStringLiteral("item") + QString::number(++item));
    lines << "END:VCARD";
    QByteArray out;
    for (const QByteArray &l : lines)
        out += fold(l);
    return out;
}

Result<QByteArray> VCardWriter::appendPhone(const QByteArray &fileData, const QString &filePath,
                                            const QString &uniqueId, const QString &number, const QString &label)
{
    // Checked on the cleaned number, so a number of only blanks or control characters fails with
    // code 2 before the file is parsed.
    if (cleanNumber(number).isEmpty())
        return Result<QByteArray>::failure(2, QStringLiteral("An empty number is not added."));
    // Find the card by the ids the reader gives, then its END line in the raw bytes.
    const QList<VCardCard> cards = VCardReader::parseCards(fileData);
    const VCardReader::FileContents contents = VCardReader::readFile(fileData, filePath);
    // cardIndex counts every parsed card, groups included, while personIndex counts only the
    // others and is compared against the reader's people list in file order.
    int cardIndex = -1;
    {
        int personIndex = 0;
        for (int i = 0; i < cards.size(); ++i) {
            bool isGroup = false;
            for (const VCardProperty &p : cards[i].properties) {
                // A card is a group when either KIND property says group, in any case and with
                // surrounding blanks; it is skipped without advancing personIndex.
                if ((p.name == QStringLiteral("KIND") || p.name == QStringLiteral("X-ADDRESSBOOKSERVER-KIND"))
                    && p.value.trimmed().compare(QStringLiteral("group"), Qt::CaseInsensitive) == 0)
                    isGroup = true;
            }
            if (isGroup)
                continue;
            if (personIndex < contents.people.size() && contents.people[personIndex].uniqueId == uniqueId) {
                cardIndex = i;
                break;
            }
            ++personIndex;
        }
    }
    if (cardIndex < 0)
        return Result<QByteArray>::failure(1, QStringLiteral("The contact is not in its file any more."));

    const bool version4 = cards[cardIndex].version.startsWith(QLatin1Char('4'));
    // Groups are compared in lower case and the first free number is taken: with item1 and ITEM3
    // in use the new TEL becomes item2.
    QSet<QString> usedGroups;
    for (const VCardProperty &p : cards[cardIndex].properties)
        usedGroups.insert(p.group.toLower());
    int item = 1;
    while (usedGroups.contains(QStringLiteral("item") + QString::number(item)))
        ++item;
    // Endings follow the file: CR LF when it has any CR LF or no LF at all, as in an empty file;
    // LF otherwise.
    const QByteArray newline = fileData.contains("\r\n") || !fileData.contains('\n') ? QByteArrayLiteral("\r\n")
                                                                                    : QByteArrayLiteral("\n");
    QByteArray insertion;
    for (const QByteArray &l : telLines(number, label, version4, QStringLiteral("item") + QString::number(item)))
        insertion += fold(l, newline);

    // Walk the physical lines to the END of the chosen top-level card.
    int depth = 0;
    int seenCards = 0;
    qsizetype pos = 0;
    while (pos < fileData.size()) {
        qsizetype end = fileData.indexOf('\n', pos);
        const qsizetype next = end < 0 ? fileData.size() : end + 1;
        const QByteArray line = fileData.mid(pos, next - pos).trimmed().toUpper();
        if (line == "BEGIN:VCARD") {
            ++depth;
        } else if (line == "END:VCARD" && depth > 0) {
            if (--depth == 0) {
                if (seenCards == cardIndex) {
                    // pos is the start of the END line, so the TEL lines become the card's last
                    // properties and everything from END on is copied unchanged.
                    QByteArray out = fileData.left(pos);
                    if (!out.isEmpty() && !out.endsWith('\n'))
                        out += newline;
                    out += insertion;
                    out += fileData.mid(pos);
                    return out;
                }
                ++seenCards;
            }
        }
        pos = next;
    }
    return Result<QByteArray>::failure(1, QStringLiteral("The contact is not in its file any more."));
}

} // namespace quorvel
