#pragma once

#include "Timeouts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel {

class QVPreferences;

// One synchronous HTTP exchange with a router, on the calling thread: the thread's own network
// manager sends the request and a local event loop waits for the answer, a failure, the
// no-response timer (first bytes), the stall timer (an answer that stops half-way) or the answer
// deadline (an answer that trickles in too slowly to end), or until the answer outgrows its size
// cap. A reply
// given up on is aborted and deleted before the call returns, so nothing of it reaches a later
// exchange. Authentication challenges are answered only for the location's own hosts, and a
// certificate that fails the system's checks is accepted only when it is the one the user
// pinned for the location.
class RouterExchange
{
public:
    enum class Encoding { Ascii, Utf8 };
    // Which user answers a challenge at home: the login user, or for TR-064 "dslf-config" when
    // the location has none.
    enum class Credentials { Web, Soap };

    struct Request
    {
        QUrl url;
        QByteArray method = QByteArrayLiteral("GET");
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    struct Options
    {
        int firstResponseMs = 20'000;
        int stallMs = 20'000;
        // The whole answer, from its header on, must arrive within this time.
        int answerMs = Timeouts::routerAnswerMs.load();
        // A larger answer is dropped: a 100,000-line call list is about 7 MiB.
        qint64 maxAnswerBytes = qint64(32) * 1024 * 1024;
        // The download ends early once the decoded bytes contain this text ("" and ";;" never).
        QString cancelOnString;
        Encoding encoding = Encoding::Ascii;
        std::shared_ptr<QVPreferences> location;
        Credentials credentials = Credentials::Web;
        // Called with the HTTP status when the response header arrives.
        std::function<void(int status)> onResponse;
    };

    struct Outcome
    {
        bool failed = false;
        bool timedOut = false;
        bool responded = false;
        // The request went out over an open connection (whatever came back).
        bool requestSent = false;
        // The answer outgrew maxAnswerBytes; it counts as no data.
        bool tooLarge = false;
        // The host showed another certificate than the one pinned for the location, and the
        // connection was refused for it.
        bool certificateChanged = false;
        // The certificate was not confirmed yet and went to the user as a question; the exchange
        // failed meanwhile. The question is what the user sees, not the failed handshake.
        bool certificateAsked = false;
        int status = 0;
        QByteArray bytes;
        int errorCode = 0;
        QString errorString;
    };

    static Outcome run(const Request &request, const Options &options);

    // For the program's end: every exchange in flight, on any thread, is aborted and counts as
    // no answer, and every later one ends at once the same way. Safe from any thread.
    static void abortAll();
    static bool isAborted();

    // Lets a window stop the router work of one of its jobs: while a CancelScope holding the flag
    // lives on a thread, cancel() aborts the exchange in flight there and ends every later one at
    // once with no answer. Safe from any thread.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    static CancelFlag newCancelFlag() { return std::make_shared<std::atomic<bool>>(false); }
    static void cancel(const CancelFlag &flag);
    // Whether the job on the calling thread was cancelled (or the program is ending).
    static bool isCancelled();
    class CancelScope
    {
    public:
        explicit CancelScope(CancelFlag flag);
        ~CancelScope();
        CancelScope(const CancelScope &) = delete;
        CancelScope &operator=(const CancelScope &) = delete;

    private:
        CancelFlag m_previous;
    };

    static QString decode(const QByteArray &bytes, Encoding encoding);
    // The bytes that decode to text; nothing when the encoding cannot write it.
    static std::optional<QByteArray> encode(const QString &text, Encoding encoding);
    // "-2" for a failure, "" when nothing (or too much) arrived, else the decoded bytes.
    static QString answerText(const Outcome &outcome, Encoding encoding);

    // "Basic " and the Base64 of user, ":" and password in ISO 8859-1.
    static QByteArray basicAuthorization(const QString &user, const QString &password);

    // The host part of a location's host setting, which may carry a port ("192.168.178.1:8080").
    static QString hostOf(const QString &hostSetting);
};

} // namespace quorvel
