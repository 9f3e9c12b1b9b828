#pragma once

#include "LoginSteps.h"
#include "RouterExchange.h"
#include "RouterTypes.h"

#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// Carries out one router command (RouterActionName) for a location: builds the web-interface
// or TR-064 request, gets the session, sends it, and handles the answer (one re-login and
// repeat on the login page, alerts for failures, debug.plist for an unexpected page).
class QVAction
{
public:
    // What a command sends, fixed before sending.
    struct RequestDescription
    {
        QString path;
        QString parameters;
        bool get = false;
        bool utf8 = false;
        QString expected;
        bool needsSession = true;
        quint32 neededRight = QVSessionRightBase;
        bool menuPage = false;
        bool restore = false;
        // TR-064 request
        bool tr064 = false;
        QString service;
        QString control;
        QString action;
        QString actionBody;
        // The dial port to make sure of before sending (null: no check).
        QString portCheck;
        // "WLANon"/"WLANoff" on newer firmware: two switch commands, answer "".
        bool wlanPair = false;
        // A command the newer firmware does not know, sent as a plain request.
        bool notForNewerFirmware = false;
        // What the router answers when the session holds: a web page, the call list, a JSON
        // object or the lines of "query.txt". Another kind says the session may have ended. The
        // login page's own request answers with the login page, which then says nothing.
        enum class AnswerKind { Page, Csv, Json, Text, LoginPage };
        AnswerKind answerKind = AnswerKind::Page;
        // What follows an answer that says the session ended: one new login and the command once
        // more (at most once per request of a caller), or nothing.
        enum class Repeat { OnceAfterNewLogin, Never };
        Repeat repeat = Repeat::OnceAfterNewLogin;
    };

    QVAction() = default;
    QVAction(const QVAction &) = delete;
    QVAction &operator=(const QVAction &) = delete;

    // The whole road of one command; see RVBoxConnectionHelper::dialWithAction.
    QString dialWithAction(const QString &action, const QString &number, const QString &port,
        const std::shared_ptr<QVPreferences> &location);

    // A router answer as it came, undecoded, in the encoding its command's page is written in.
    struct Download
    {
        QByteArray bytes;
        RouterExchange::Encoding encoding = RouterExchange::Encoding::Utf8;
    };
    // The same road for an answer read as bytes (a large download): what dialWithAction would
    // answer, but not decoded. The markers ("-2", " ", "") come as their UTF-8 bytes.
    Download downloadWithAction(const QString &action, const QString &number, const QString &port,
        const std::shared_ptr<QVPreferences> &location);

    void setCancelOnString(const QString &marker) { m_cancelOnString = marker; }
    QString cancelOnString() const { return m_cancelOnString; }
    void finish() { m_finished = true; }
    bool isFinished() const { return m_finished; }

    // What a logged-in web-interface request carries for the router (see RequestCredential).
    using Credential = RequestCredential;
    static Credential credentialForRequest(const QString &sessionID, bool routerHasSessionIDs, const QString &password)
    {
        return quorvel::credentialForRequest(sessionID, routerHasSessionIDs, password);
    }

    // The request of a command; number and port already defaulted ("" and "50").
    static RequestDescription describe(const QString &action, const QString &number, const QString &port,
        const QVPreferences &location, int luaType, int csvType, bool webcmMissing = false);
    // Whether an answer is of another kind than its command asks for (a web page where a list
    // or values were asked, the shell of a login page, nothing at all): then the router is
    // asked whether the session still holds.
    static bool isUnexpectedAnswer(RequestDescription::AnswerKind kind, QStringView answer);

    // The names of the set rights, each followed by one blank, in report order.
    static QString debugUserRight(quint32 rights);
    static quint32 neededDialBoxAdminForConfig(const QVPreferences &location);
    static quint32 neededPhoneRightForConfig(const QVPreferences &location);
    static quint32 neededDialRightForConfig(const QVPreferences &location);

    // The number reduced to what a telephone can dial: digits, "*", "#" and "+".
    static QString dialAlphabet(const QString &number);
    // The values of "password=", "sid=" and "response=" replaced by "***".
    static QString redactedForDebug(const QString &text);

private:
    class Answer;
    // A web request's address and parameters, with what it carries for the session.
    struct Outgoing
    {
        QString path;
        QString parameters;
        QString address;
    };
    // What an answer says about the session: it ended (the login page, or the router said so when
    // asked about an answer of another kind than the command's), or the answer was of another kind.
    struct Judgement
    {
        bool sessionEnded = false;
        bool otherKind = false;
    };

    Answer perform(const QString &action, QString number, QString port, const std::shared_ptr<QVPreferences> &location,
        bool portRuleApplied);
    Answer switchBothBands(const QString &action, const std::shared_ptr<QVPreferences> &location);
    static Outgoing outgoing(const RequestDescription &d, const QVPreferences &prefs);
    // Logs in where the command needs it and checks the rights; attaches what the request carries.
    // An answer when the request is not sent.
    static std::optional<Answer> admitWebRequest(const QString &action, const RequestDescription &d,
        const std::shared_ptr<QVPreferences> &location, Outgoing &out);
    static RouterExchange::Request requestFor(
        const RequestDescription &d, const QVPreferences &prefs, const Outgoing &out);
    Answer send(const QString &action, const RequestDescription &d, const Outgoing &out,
        const std::shared_ptr<QVPreferences> &location);
    static Judgement judge(const QString &action, const RequestDescription &d, const Answer &answer,
        const std::shared_ptr<QVPreferences> &location, bool inLogin);
    static void logInAgain(const std::shared_ptr<QVPreferences> &location);
    static Answer conclude(const QString &action, const RequestDescription &d, const Judgement &judged,
        const Answer &answer, const std::shared_ptr<QVPreferences> &location, bool inLogin);
    void ensureDialPort(const QString &wanted, const std::shared_ptr<QVPreferences> &location);
    static void writeDebugRecord(
        const QString &action, int luaType, const QString &address, const QString &parameters, const QString &answer);

    QString m_cancelOnString;
    bool m_finished = false;
};

} // namespace quorvel
