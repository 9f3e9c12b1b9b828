/*
 * Moves the router's phone book 0 in both directions through its firmware form handler.
 * loadPhoneBook and uploadPhonebook both go through postForm, which checks the home network,
 * builds the multipart body with formBody, posts it with RouterExchange and retries once after a
 * login page. A download is then turned into text by decodeBook, while an upload's answer page is
 * judged by uploadAnswer. bookWithContact and entryCount work on the text alone and touch no
 * network.
 */
#include "PhonebookTransfer.h"

#include "LocalizedStrings.h"
#include "QVPreferences.h"
#include "QVSessionManager.h"
#include "RVNetworkHelper.h"
#include "RVStringHelper.h"
#include "RouterExchange.h"
#include "RouterTypes.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace quorvel {

// Failed transfers and repeated logins are logged under this category.
Q_LOGGING_CATEGORY(lcPhonebook, "quorvel.phonebook")

const QByteArray PhonebookTransfer::boundary = QByteArrayLiteral("---------------------------9849436581144108930470211272");

namespace {

// Serves both as the count that proves a single book in bookWithContact and as the spot where the
// new entry goes.
const QString closingTag = QStringLiteral("</phonebook>");

// Yields a part header followed by its blank line, so the value is appended right after it;
// part("sid") + id makes one complete field.
QByteArray part(const char *name)
{
    return QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + QByteArrayLiteral("\"\n\n");
}

// Ends the previous value with a line feed and opens the next part with the boundary line.
QByteArray separator()
{
    return QByteArrayLiteral("\n--") + PhonebookTransfer::boundary + '\n';
}

// The leading "<?xml ...?>" of a document, with any blanks around it.
const QRegularExpression &declaration()
{
    // Anchored at the start, and [^>]* stops at the first '>', so only a leading declaration is
    // matched, never one further in.
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*\\?>\\s*"));
    return re;
}

// again is true only on the retry, so the recursion goes at most one level deep and a second login
// page ends in Refused.
Result<QByteArray> postForm(
    const std::shared_ptr<QVPreferences> &location, const std::optional<QString> &book, bool again = false)
{
    if (Result<void> home = PhonebookTransfer::checkAtHome(location); !home)
        return home.error();
    // Brings the location's session up to date before sessionID() is read into the body.
    QVSessionManager::sharedInstance().currentSessionIDUsePreferences(location);

    RouterExchange::Request request;
    request.url = PhonebookTransfer::formUrl(location->hostName());
    request.method = QByteArrayLiteral("POST");
    request.body = PhonebookTransfer::formBody(location->sessionID(), location->passWord(), book);
    request.headers = { { QByteArrayLiteral("Content-Type"),
        QByteArrayLiteral("multipart/form-data; boundary=") + PhonebookTransfer::boundary } };
    RouterExchange::Options options;
    options.location = location;
    options.encoding = RouterExchange::Encoding::Utf8;
    const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
    // Any of these makes the call NoAnswer without looking at the body; only HTTP 200 goes on.
    if (outcome.failed || outcome.timedOut || !outcome.responded || outcome.tooLarge || outcome.status != 200) {
        qCWarning(lcPhonebook).noquote() << "phone-book transfer failed:" << outcome.status << outcome.errorString;
        return Error { PhonebookTransfer::NoAnswer, tr_(QStringLiteral("phonebook_no_answer")) };
    }
    // Latin-1 reads every byte as one character, which is enough for spotting the login page
    // whatever the encoding.
    if (isRouterLoginPage(QString::fromLatin1(outcome.bytes))) {
        // The router ended the session (it does after some idle minutes, or when it restarted):
        // a new login, and the form once more, as for any other request.
        if (!again) {
            qCInfo(lcPhonebook) << "the router's session has ended; logging in again";
            // Clears the stored session and its time, so the repeated call does not reuse the
            // ended one.
            location->setSessionID(QStringLiteral(""));
            location->setUpdateTime(0);
            return postForm(location, book, true);
        }
        return Error { PhonebookTransfer::Refused, tr_(QStringLiteral("phonebook_refused")) };
    }
    return outcome.bytes;
}

} // namespace

QByteArray PhonebookTransfer::formBody(const QString &sessionId, const QString &password, const std::optional<QString> &book)
{
    QByteArray body = QByteArrayLiteral("--") + boundary + '\n';
    // Firmware without sessions gets the URL-encoded password in a login field instead of a
    // session id.
    if (sessionId == RouterAnswerMarkers::noSessionFirmware())
        body += part("login:command/password") + RVStringHelper::urlencode(password).toUtf8();
    else
        body += part("sid") + sessionId.toUtf8();
    // The phone book id is fixed at 0 for both download and upload.
    body += separator() + part("PhonebookId") + '0' + separator();
    if (book) {
        // decodeBook strips a downloaded book's own declaration, so a book taken from it goes up
        // with just this UTF-8 one.
        body += QByteArrayLiteral("Content-Disposition: form-data; name=\"PhonebookImportFile\"; "
                                  "filename=\"Phonebook.xml\"\nContent-Type: text/xml\n\n")
            + QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + book->toUtf8();
    } else {
        // With no book the form asks for an export instead, under the export name given here.
        body += part("PhonebookExportName") + QByteArrayLiteral("Telefonbuch") + separator() + part("PhonebookExport")
            + '1';
    }
    // The final boundary carries the trailing "--" that ends the multipart body.
    return body + QByteArrayLiteral("\n\n--") + boundary + QByteArrayLiteral("--\n");
}

QUrl PhonebookTransfer::formUrl(const QString &hostName)
{
    return QUrl(QStringLiteral("http://") + hostName + QStringLiteral("/cgi-bin/firmwarecfg"));
}

QString PhonebookTransfer::decodeBook(const QByteArray &bytes)
{
    // The declaration is ASCII in both encodings, so it can be read before the text is decoded.
    const QString head = QString::fromLatin1(bytes.left(200));
    const QRegularExpressionMatch match = declaration().match(head);
    static const QRegularExpression utf8(
        QStringLiteral("encoding\\s*=\\s*[\"']utf-8[\"']"), QRegularExpression::CaseInsensitiveOption);
    const bool isUtf8 = match.hasMatch() && match.captured().contains(utf8);
    // Each Latin-1 character stands for exactly one byte, so the match length is also the number
    // of bytes to cut off the raw data.
    const QByteArray rest = match.hasMatch() ? bytes.mid(match.capturedLength()) : bytes;
    return isUtf8 ? QString::fromUtf8(rest) : QString::fromLatin1(rest);
}

Result<QString> PhonebookTransfer::bookWithContact(const QString &book, const QString &entry)
{
    // Guards the upload: a text with no closing tag, with several, or with no "<phonebooks" is not
    // sent, since it would replace the router's whole book.
    if (book.count(closingTag) != 1 || !book.contains(QStringLiteral("<phonebooks")))
        return Error { NotABook, tr_(QStringLiteral("phonebook_not_a_book")) };
    QString result = book;
    // With exactly one closing tag, this inserts the entry once, directly before it.
    result.replace(closingTag, entry + closingTag);
    return result;
}

Result<void> PhonebookTransfer::checkAtHome(const std::shared_ptr<QVPreferences> &location)
{
    if (!location || !RVNetworkHelper::isAtHome(location))
        return Error { NotAtHome, tr_(QStringLiteral("phonebook_not_at_home")) };
    return {};
}

Result<QString> PhonebookTransfer::uploadAnswer(const QByteArray &page)
{
    // Inverted greediness makes .* lazy, so each script or style block ends at its first closing
    // tag and only that block is dropped with its content.
    static const QRegularExpression tags(QStringLiteral("<script[^>]*>.*</script>|<style[^>]*>.*</style>|<[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::InvertedGreedinessOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString message = QString::fromUtf8(page).replace(tags, QStringLiteral(" ")).replace(blanks, QStringLiteral(" ")).trimmed();
    // A 350-character message keeps 300 characters plus one ellipsis character, 301 in all.
    if (message.size() > 300)
        message = message.left(300) + QChar(0x2026);
    // The router's page says "... wurde wiederhergestellt" or "... was restored".
    static const QRegularExpression taken(
        QStringLiteral("wiederhergestellt|restored"), QRegularExpression::CaseInsensitiveOption);
    // Either word, in any case, counts as the router taking the book; otherwise the cleaned text
    // goes into the error message.
    if (message.contains(taken))
        return message;
    qCWarning(lcPhonebook).noquote() << "the router did not take the phone book:" << message;
    return Error { NotTaken, tr_(QStringLiteral("phonebook_not_taken")).arg(message) };
}

int PhonebookTransfer::entryCount(const QString &book)
{
    // Counts literal "<contact>" occurrences, so an empty book gives 0.
    return int(book.count(QStringLiteral("<contact>")));
}

Result<QString> PhonebookTransfer::loadPhoneBook(const std::shared_ptr<QVPreferences> &location)
{
    // No book means the form asks for the export.
    const Result<QByteArray> answer = postForm(location, std::nullopt);
    if (!answer)
        return answer.error();
    return decodeBook(answer.value());
}

Result<QString> PhonebookTransfer::uploadPhonebook(const std::shared_ptr<QVPreferences> &location, const QString &book)
{
    const Result<QByteArray> answer = postForm(location, book);
    if (!answer)
        return answer.error();
    return uploadAnswer(answer.value());
}

} // namespace quorvel
