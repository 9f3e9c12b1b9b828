/*
 * Serves the phone-book form of a fake box: attachTo registers a handler for
 * "/cgi-bin/firmwarecfg" that splits the multipart POST with parseMultipart, checks the login
 * against the box's config or its session table, then either stores an uploaded book or exports
 * the current one. The setters, the getters and the handler share m_book, m_encoding, m_rawAnswer,
 * m_uploadRefusal and m_uploads under m_mutex, so a test can change or read them while the handler
 * runs. An accepted upload replaces the book, marks it UTF-8 and drops any raw answer, so the next
 * export returns the uploaded text.
 */
#include "PhonebookForm.h"

#include "FakeBox.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace quorvel::fakebox {

QString PhonebookForm::sampleBook()
{
    return QStringLiteral("<phonebooks><phonebook name=\"Telefonbuch\"><contact><category>0</category><person>"
                          "<realName>Jörg Brandt</realName></person><telephony nid=\"1\"><number type=\"home\" "
                          "prio=\"1\" id=\"0\">0301234567</number></telephony></contact></phonebook></phonebooks>");
}

void PhonebookForm::setBook(const QString &book, Encoding encoding)
{
    QMutexLocker lock(&m_mutex);
    m_book = book;
    m_encoding = encoding;
    // A leftover raw answer would win over the new book in exportAnswer, so it is dropped here.
    m_rawAnswer.clear();
}

void PhonebookForm::setUploadRefusal(const QByteArray &page)
{
    QMutexLocker lock(&m_mutex);
    m_uploadRefusal = page;
}

void PhonebookForm::setRawAnswer(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_rawAnswer = bytes;
}

QString PhonebookForm::book() const
{
    QMutexLocker lock(&m_mutex);
    return m_book;
}

QList<QByteArray> PhonebookForm::uploads() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploads;
}

QByteArray PhonebookForm::exportAnswer() const
{
    // Reads the shared fields without locking; the handler calls it while already holding m_mutex.
    // A set raw answer always wins over the book.
    if (!m_rawAnswer.isEmpty())
        return m_rawAnswer;
    // The two declarations differ: the UTF-8 one is followed by a newline, the Latin-1 one is not.
    if (m_encoding == Encoding::Utf8)
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + m_book.toUtf8();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>") + m_book.toLatin1();
}

// Walks from one "--boundary" to the next, splitting each part at its first blank line into
// headers and content. Example: "--B\r\nContent-Disposition: form-data;
// name=\"sid\"\r\n\r\nabc\r\n--B--" gives one part named "sid" with content "abc", and the loop
// then stops at the closing "--".
QList<PhonebookForm::Part> PhonebookForm::parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    static const QRegularExpression nameRe(QStringLiteral("\\bname=\"([^\"]*)\""));
    static const QRegularExpression fileRe(QStringLiteral("\\bfilename=\"([^\"]*)\""));
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // Two dashes right after the delimiter mark the closing delimiter, which ends the body.
        if (body.mid(start, 2) == "--")
            break;
        // The line break after the delimiter line, LF or CR LF.
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        else if (body.mid(start, 1) == "\n")
            start += 1;
        const qsizetype next = body.indexOf(delimiter, start);
        // A part with no delimiter after it is dropped rather than returned half-read.
        if (next < 0)
            break;
        QByteArray raw = body.mid(start, next - start);
        // The line break before the next delimiter belongs to the delimiter.
        if (raw.endsWith("\r\n"))
            raw.chop(2);
        else if (raw.endsWith('\n'))
            raw.chop(1);
        // Uses whichever blank line comes first, CR LF or bare LF, so parts written with either
        // line ending split correctly; skip is the length of that blank line.
        qsizetype headerEnd = raw.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        const qsizetype lfEnd = raw.indexOf("\n\n");
        if (headerEnd < 0 || (lfEnd >= 0 && lfEnd < headerEnd)) {
            headerEnd = lfEnd;
            skip = 2;
        }
        Part part;
        // Without a blank line the whole part is read as headers and its content stays empty.
        const QString headers = QString::fromUtf8(headerEnd >= 0 ? raw.left(headerEnd) : raw);
        // The word boundary keeps "filename=\"...\"" from matching as the name, since "e" comes
        // right before "name" there. captured(1) is empty when nothing matches.
        part.name = nameRe.match(headers).captured(1);
        part.fileName = fileRe.match(headers).captured(1);
        part.content = headerEnd >= 0 ? raw.mid(headerEnd + skip) : QByteArray();
        parts.append(part);
        at = next;
    }
    return parts;
}

void PhonebookForm::attachTo(FakeBox &box)
{
    box.addPage(QStringLiteral("/cgi-bin/firmwarecfg"), [this](const HttpRequest &request, FakeBox &b) {
        static const QByteArray loginPage = QByteArrayLiteral(
            "<!DOCTYPE html>\n<html><body><form method=\"post\" action=\"/login.lua\">"
            "<input type=\"password\" name=\"password\"></form></body></html>\n");
        const QByteArray type = request.header("Content-Type");
        const qsizetype b0 = type.indexOf("boundary=");
        if (request.method != "POST" || b0 < 0)
            return HttpResponse::text(400, "bad request\n");
        // The boundary is everything after the nine characters of "boundary=", trimmed.
        const QList<Part> parts = parseMultipart(request.body, type.mid(b0 + 9).trimmed());
        auto field = [&parts](const QString &name) -> const Part * {
            for (const Part &p : parts) {
                if (p.name == name)
                    return &p;
            }
            return nullptr;
        };

        bool allowed = false;
        // Firmware without sessions takes the password field percent-decoded, read as Latin-1 and
        // compared with the first user's password. When there is no first user, the login is
        // refused.
        if (b.config().firmware == FirmwareKind::NoChallenge) {
            const BoxUser *first = b.config().findUser(QString());
            const Part *password = field(QStringLiteral("login:command/password"));
            allowed = first && password
                && QString::fromLatin1(QByteArray::fromPercentEncoding(password->content.trimmed())) == first->password;
        } else if (const Part *sid = field(QStringLiteral("sid"))) {
            // On other firmware the "sid" field must name a live session, and touchSession also
            // extends that session's life.
            allowed = b.login().touchSession(QString::fromUtf8(sid->content.trimmed()));
        }
        // A refused login gets status 200 with the login page, not an error status.
        if (!allowed)
            return HttpResponse::text(200, loginPage);

        const Part *id = field(QStringLiteral("PhonebookId"));
        // Only book id "0" exists, and any other or missing id gets the not-found page.
        if (!id || id->content.trimmed() != "0")
            return HttpResponse::text(200, "<html><body>no such phone book</body></html>\n");
        // The lock is taken only after the login and id checks and covers both the upload and the
        // export paths.
        QMutexLocker lock(&m_mutex);
        if (const Part *file = field(QStringLiteral("PhonebookImportFile"))) {
            // The file is recorded before the refusal check, so uploads() also lists files that
            // were refused.
            m_uploads.append(file->content);
            if (!m_uploadRefusal.isEmpty())
                return HttpResponse::text(200, m_uploadRefusal);
            QByteArray xml = file->content;
            // Strips a leading XML declaration so the stored book is the bare document;
            // exportAnswer writes its own declaration in front of it.
            static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
            m_book = QString::fromUtf8(xml).remove(declaration).trimmed();
            m_encoding = Encoding::Utf8;
            m_rawAnswer.clear();
            return HttpResponse::text(200, "<html><body>Das Telefonbuch wurde wiederhergestellt.</body></html>\n");
        }
        if (const Part *exportFlag = field(QStringLiteral("PhonebookExport")); exportFlag && exportFlag->content.trimmed() == "1") {
            // The charset header names UTF-8 only when the UTF-8 book itself is served; a raw
            // answer is always labelled iso-8859-1.
            const bool utf8 = m_encoding == Encoding::Utf8 && m_rawAnswer.isEmpty();
            return HttpResponse::text(200, exportAnswer(),
                utf8 ? QByteArrayLiteral("text/xml; charset=utf-8") : QByteArrayLiteral("text/xml; charset=iso-8859-1"));
        }
        // A request with neither an import file nor "PhonebookExport" set to "1" is answered as a
        // bad request.
        return HttpResponse::text(400, "bad request\n");
    });
}

} // namespace quorvel::fakebox
