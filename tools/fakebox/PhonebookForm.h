#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

namespace quorvel::fakebox {

class FakeBox;

// The router's phone-book form "/cgi-bin/firmwarecfg": a multipart POST with a live session id
// (or, on firmware without sessions, the URL-encoded password) that either exports phone book 0
// ("PhonebookExport") or replaces it by an uploaded file ("PhonebookImportFile"). Without a valid
// login the router answers with its login page.
class PhonebookForm
{
public:
    enum class Encoding { Latin1, Utf8 };

    // A small book with one person, in the router's document form.
    static QString sampleBook();

    // Installs the form on the box; the form must outlive the box's use of it.
    void attachTo(FakeBox &box);

    // The book served by an export, written with a declaration of its encoding.
    void setBook(const QString &book, Encoding encoding);
    // Served as they are instead of the book (odd answers).
    void setRawAnswer(const QByteArray &bytes);
    // Uploads are answered with this page and not taken (as the router answers a book it cannot
    // read); empty: taken, with the router's confirmation page.
    void setUploadRefusal(const QByteArray &page);
    QString book() const;

    // The files uploaded, oldest first, as they came.
    QList<QByteArray> uploads() const;

    // The parts of a multipart body: name and content, in order ("" content when absent).
    struct Part
    {
        QString name;
        QString fileName;
        QByteArray content;
    };
    static QList<Part> parseMultipart(const QByteArray &body, const QByteArray &boundary);

private:
    QByteArray exportAnswer() const;

    mutable QMutex m_mutex;
    QString m_book = sampleBook();
    Encoding m_encoding = Encoding::Latin1;
    QByteArray m_rawAnswer;
    QByteArray m_uploadRefusal;
    QList<QByteArray> m_uploads;
};

} // namespace quorvel::fakebox
