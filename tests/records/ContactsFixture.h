/*
 * Points the shared address book at a vCard folder in a temporary directory and installs current
 * preferences with dialing prefixes. Tests drop cards into that folder with `addCard` or `write`.
 * The destructor resets both shared settings, so the next test starts without them.
 */
#pragma once

#include "AddressBook.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "VCardAddressBook.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A real vCard folder as the shared address book, and a current location with prefixes.
class ContactsFixture
{
public:
    ContactsFixture()
    {
        book = std::make_shared<quorvel::VCardAddressBook>(dir.path());
        book->setCoalesceInterval(20);
        // The book is fully set up before it becomes the shared one.
        quorvel::AddressBook::setShared(book);
        setPrefixis({QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")});
    }
    ~ContactsFixture()
    {
        quorvel::AddressBook::resetShared();
        quorvel::QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }

    // Each call installs a fresh preferences object, so settings from an earlier call are dropped.
    // The format is applied only when it is not empty.
    void setPrefixis(const QStringList &prefixis, const quorvel::ContactNameFormat &format = {})
    {
        auto prefs = std::make_shared<quorvel::QVPreferences>();
        prefs->setPrefixis(prefixis);
        if (!format.isEmpty())
            prefs->setContactFormat(format);
        quorvel::QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
    }

    // A vCard 3.0 file with one person; phones as "LABELTYPE:number" pairs, e.g. "CELL:0171 1".
    void addCard(const QString &fileName, const QString &uid, const QString &first, const QString &last,
                 const QString &org, const QStringList &phones, const QByteArray &extra = {})
    {
        QByteArray data = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nN:" + last.toUtf8() + ";"
            + first.toUtf8() + ";;;\r\n";
        // With empty first and last names the joined text is a single space, which trims to empty,
        // so `FN` falls back to the organisation.
        const QString formatted = QString(first + QLatin1Char(' ') + last).trimmed();
        data += "FN:" + (formatted.isEmpty() ? org : formatted).toUtf8() + "\r\n";
        if (!org.isEmpty())
            data += "ORG:" + org.toUtf8() + "\r\n";
        for (const QString &p : phones) {
            // The text splits at the first colon, so "CELL:0171 1" becomes `TEL;TYPE=CELL:0171 1`.
            // Without a colon, `left(-1)` and `mid(0)` each give the whole text.
            const qsizetype colon = p.indexOf(QLatin1Char(':'));
            data += "TEL;TYPE=" + p.left(colon).toUtf8() + ":" + p.mid(colon + 1).toUtf8() + "\r\n";
        }
        // Extra raw property lines go before `END:VCARD` and must carry their own line endings.
        data += extra;
        data += "END:VCARD\r\n";
        write(fileName, data);
    }

    void write(const QString &fileName, const QByteArray &data)
    {
        QFile f(dir.filePath(fileName));
        // If the file can't be opened, nothing is written and no error is reported.
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    }

    QTemporaryDir dir;
    std::shared_ptr<quorvel::VCardAddressBook> book;
};
