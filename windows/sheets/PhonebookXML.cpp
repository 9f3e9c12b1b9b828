/*
 * Builds one contact element of the router's phone book as a single line of text from a Contact's
 * fields.
 */
#include "PhonebookXML.h"

#include "adressbooksearch.h"

namespace quorvel {

QString PhonebookXML::contactEntry(const Contact &contact)
{
    QString entry = QStringLiteral("<contact><category>%1</category><person><realName>%2</realName></person>"
                                   "<telephony nid=\"2\">")
                        .arg(contact.important ? 1 : 0)
                        .arg(adressbooksearch::escapeXml(contact.name));
    // The short codes are written only when both are given; one alone is dropped.
    const bool withCodes = !contact.quickDial.isEmpty() && !contact.vanity.isEmpty();
    // The entries hold references to the contact's strings, so the array is only valid inside this
    // call.
    const struct
    {
        const char *type;
        const QString &number;
        int kind;
    } numbers[] = {
        { "home", contact.home, MainHome },
        { "mobile", contact.mobile, MainMobile },
        { "work", contact.work, MainWork },
    };
    // Ids count only the numbers written: with home empty and mobile and work given, mobile gets
    // id 0 and work id 1.
    int id = 0;
    for (const auto &n : numbers) {
        if (n.number.isEmpty())
            continue;
        // MainNone matches no kind, so with it every number gets prio 0.
        const QString attributes = withCodes && n.kind == contact.mainNumber
            ? QStringLiteral(" prio=\"1\" quickdial=\"%1\" vanity=\"%2\"")
                  .arg(adressbooksearch::escapeXml(contact.quickDial), adressbooksearch::escapeXml(contact.vanity))
            : QStringLiteral(" prio=\"0\"");
        entry += QStringLiteral("<number type=\"%1\" id=\"%2\"%3>%4</number>")
                     .arg(QLatin1String(n.type))
                     .arg(id++)
                     .arg(attributes, adressbooksearch::escapeXml(n.number));
    }
    return entry + QStringLiteral("</telephony></contact>");
}

} // namespace quorvel
