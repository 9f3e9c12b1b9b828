#include "DialOutcome.h"

#include "LocalizedStrings.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RouterExchange.h"
#include "RouterTypes.h"
#include "Timeouts.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcDialOutcome, "quorvel.dial")

// The first alert that says something, as the reason of a failed dial.
QString alertText(const QList<AlertParams> &alerts)
{
    for (const AlertParams &alert : alerts) {
        const QString body = alert.body.value_or(QString()).trimmed();
        if (!body.isEmpty())
            return body;
        const QString title = alert.title.value_or(QString()).trimmed();
        if (!title.isEmpty())
            return title;
    }
    return QString();
}
} // namespace

DialOutcome DialOutcome::forAnswer(const QString &answer, const QList<AlertParams> &alerts)
{
    DialOutcome outcome;
    outcome.alerts = alerts;
    const QString said = alertText(alerts);
    if (answer == RouterAnswerMarkers::networkError() || answer.trimmed().isEmpty()) {
        // Nothing came back in time (a silent, slow or unreachable router), or the request was
        // not sent at all: the road said why when it could.
        if (said.isEmpty())
            outcome.reason = answer == RouterAnswerMarkers::refused() ? tr_(QStringLiteral("dialRefused"))
                                                                      : tr_(QStringLiteral("dialNoAnswer"));
        else
            outcome.reason = tr_(QStringLiteral("dialNotPlaced")).arg(said);
        return outcome;
    }
    // A fault of the router's TR-064 service, or its login page after the new login.
    if (answer.contains(QLatin1String("<errorCode>")) || isRouterLoginPage(answer)) {
        outcome.reason = said.isEmpty() ? tr_(QStringLiteral("dialRefused")) : tr_(QStringLiteral("dialNotPlaced")).arg(said);
        return outcome;
    }
    outcome.placed = true;
    return outcome;
}

int DialOutcome::timeLimitMs()
{
    return 2 * std::max(1, Timeouts::routerCommandMs.load());
}

DialOutcome DialOutcome::place(const QString &dialString, const QString &port,
    const std::shared_ptr<QVPreferences> &location)
{
    QList<AlertParams> raised;
    QString answer;
    {
        // An alert taken over here is dropped by the helper: it comes back with the outcome.
        const RVApplicationHelper::AlertScope scope([&raised](AlertParams alert) {
            raised.append(alert);
            return AlertParams();
        });
        // The router answers a dial at once; one that trickles its answer or stalls would keep
        // the call "connecting" for minutes, so the whole request has a bound of its own. The
        // timer fires while the exchange spins this thread's event loop.
        const RouterExchange::CancelFlag flag = RouterExchange::newCancelFlag();
        const RouterExchange::CancelScope cancelScope(flag);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [flag] { RouterExchange::cancel(flag); });
        limit.start(timeLimitMs());
        answer = RVBoxConnectionHelper::dialWithAction(QStringLiteral("call"), dialString, port, location);
        if (flag->load())
            answer = RouterAnswerMarkers::networkError();
    }
    DialOutcome outcome = forAnswer(answer, raised);
    if (!outcome.placed)
        qCInfo(lcDialOutcome).noquote() << "dial not placed:" << outcome.reason;
    return outcome;
}

} // namespace quorvel
