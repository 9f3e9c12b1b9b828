#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// The router's phone book 0 in both directions, through the web interface's form handler
// "/cgi-bin/firmwarecfg": one multipart form POST each, synchronous on the calling thread, at
// home only (the book goes over plain HTTP to the local address).
class PhonebookTransfer
{
public:
    enum ErrorCode {
        NotAtHome = 1,
        NoAnswer = 2,   // failed, timed out or not answered with HTTP 200
        Refused = 3,    // the router answered with its login page
        NotABook = 4,   // the download is no phone book with one closing tag
        NoSuchGroup = 5,
        NotTaken = 6,   // the router answered the upload with a page that does not say it took the book
    };

    static const QByteArray boundary;

    // The form: the session id, or with sessionId "-1" the URL-encoded password; phone book 0;
    // then the export request, or with a book the upload of the book with a UTF-8 declaration.
    // Lines end in a single line feed; everything is UTF-8.
    static QByteArray formBody(
        const QString &sessionId, const QString &password, const std::optional<QString> &book = std::nullopt);
    static QUrl formUrl(const QString &hostName);

    // A downloaded book as text: UTF-8 when its declaration says so, else ISO-8859-1, without its
    // leading XML declaration.
    static QString decodeBook(const QByteArray &bytes);
    // The book with the entry put before its closing "</phonebook>"; an error unless the text is
    // a phone book with exactly one such tag, since its upload replaces the router's whole book.
    static Result<QString> bookWithContact(const QString &book, const QString &entry);

    // The transfers may only run when the machine is in the location's home network, decided
    // as for every other router request.
    static Result<void> checkAtHome(const std::shared_ptr<QVPreferences> &location);
    // The router's answer to an upload, as plain text for the user (tags and runs of blanks gone,
    // cut after 300 characters): the value when it says that the router took the book, else the
    // error's message.
    static Result<QString> uploadAnswer(const QByteArray &page);
    // How many entries a book holds.
    static int entryCount(const QString &book);
    static Result<QString> loadPhoneBook(const std::shared_ptr<QVPreferences> &location);
    // Uploads the book; answers the router's answer as uploadAnswer gives it.
    static Result<QString> uploadPhonebook(const std::shared_ptr<QVPreferences> &location, const QString &book);
};

} // namespace quorvel
