/*
 * Makes router commands single calls and reads lists of router variables in size-limited batches.
 * componentsArrayForVariables packs the names with queryBatchesForVariables, which encodes each
 * one through stringForQueryVariable. It sends each batch as a "query" command through
 * dialWithAction and parses every answer with componentsArrayForResultString, which checks the
 * value count with isValidQueryResult. The query form is the LUA/JSON one or the older line one,
 * and it is read again from the location after every answer.
 */
#include "RVBoxConnectionHelper.h"

#include "QVAction.h"
#include "QVPreferences.h"
#include "QVSessionManager.h"
#include "RouterTypes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel {

namespace {
// The router's limit for the query text, less what the request adds around it.
constexpr int kBatchLimit = 12001;
constexpr int kBatchOverhead = 550;
} // namespace

QString RVBoxConnectionHelper::dialWithAction(
    const QString &action, const QString &number, const QString &port, const std::shared_ptr<QVPreferences> &location)
{
    // Each call builds its own QVAction and finishes it, with the answer kept in a local before
    // finish runs.
    QVAction command;
    const QString answer = command.dialWithAction(action, number, port, location);
    command.finish();
    return answer;
}

// For name "x" at index 3 the older form gives "&var:n[3]=x&var:n3=x"; the LUA form ignores the
// index and gives "&x=x".
QString RVBoxConnectionHelper::stringForQueryVariable(const QString &name, int index, bool useLUA)
{
    if (useLUA)
        return QStringLiteral("&%1=%1").arg(name);
    const QString n = QString::number(index);
    return QStringLiteral("&var:n[") + n + QStringLiteral("]=") + name + QStringLiteral("&var:n") + n + QLatin1Char('=')
        + name;
}

QList<RVBoxConnectionHelper::QueryBatch> RVBoxConnectionHelper::queryBatchesForVariables(
    const QStringList &variables, bool useLUA)
{
    QList<QueryBatch> batches;
    QueryBatch batch;
    // Closing appends the batch's variable count as "&var:cnt=N", stores the batch and starts an
    // empty one.
    auto close = [&] {
        batch.text += QStringLiteral("&var:cnt=") + QString::number(batch.variables.size());
        batches.append(batch);
        batch = QueryBatch();
    };
    for (const QString &name : variables) {
        batch.text += stringForQueryVariable(name, static_cast<int>(batch.variables.size()), useLUA);
        batch.variables.append(name);
        // The check runs after the name is added, so the name that crosses the line stays in its
        // batch; a batch closes once its text reaches 11451 characters.
        if (batch.text.size() + kBatchOverhead >= kBatchLimit)
            close();
    }
    // Skips an empty trailing batch, so an empty variable list yields no batches.
    if (!batch.text.isEmpty())
        close();
    return batches;
}

QStringList RVBoxConnectionHelper::componentsArrayForResultString(
    const QString &answer, const QStringList &variables, bool useLUA)
{
    // A failure, a refusal, no data or the login page carries no values, whatever its lines.
    if (answer.isEmpty() || answer == RouterAnswerMarkers::networkError() || answer == RouterAnswerMarkers::refused()
        || isRouterLoginPage(answer))
        return {};
    QStringList values;
    if (useLUA) {
        // Values follow the order of variables, not of the JSON; a missing name adds nothing,
        // which leaves fewer values than names and fails the count check.
        const QJsonObject object = QJsonDocument::fromJson(answer.toUtf8()).object();
        for (const QString &name : variables) {
            if (object.contains(name))
                values.append(object.value(name).toVariant().toString());
        }
    } else {
        // One value per line; for example "a\nb\n" splits into three entries for two names and
        // still passes.
        values = answer.split(QLatin1Char('\n'));
    }
    if (!isValidQueryResult(values, static_cast<int>(variables.size())))
        return {};
    return values;
}

QStringList RVBoxConnectionHelper::componentsArrayForVariables(
    const QStringList &variables, const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return {};
    // The form of the query follows the page the router offers; a router found without
    // "/cgi-bin/webcm" while a batch was on its way is asked again in the newer form.
    const auto newerQuery = [&location] {
        const auto session = location->sessionManager();
        return location->useLUA() || (session && session->webcmMissing());
    };
    // At most two rounds: a form change seen in the first round restarts the whole read in the new
    // form, and a second change gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool useLUA = newerQuery();
        const QList<QueryBatch> batches = queryBatchesForVariables(variables, useLUA);
        QStringList result;
        bool formChanged = false;
        for (const QueryBatch &batch : batches) {
            const QString answer = dialWithAction(QStringLiteral("query"), batch.text, QStringLiteral(""), location);
            // An answer that arrives after the form changed was asked in the old form, so it is
            // dropped unparsed.
            if (newerQuery() != useLUA) {
                formChanged = true;
                break;
            }
            const QStringList values = componentsArrayForResultString(answer, batch.variables, useLUA);
            // One bad batch fails the whole read, so callers never get a partial list.
            if (values.isEmpty())
                return {};
            // A single batch returns its values untrimmed, possibly with up to two extra trailing
            // entries.
            if (batches.size() == 1)
                return values;
            // Joined batches keep one value per name, so the trailing lines of each answer go.
            result += values.mid(0, batch.variables.size());
        }
        // An empty variable list ends here with an empty result and no command sent.
        if (!formChanged)
            return result;
    }
    return {};
}

bool RVBoxConnectionHelper::isValidQueryResult(const QStringList &values, int count)
{
    // For 3 names, 3, 4 or 5 values pass; 2 or 6 fail.
    return values.size() >= count && values.size() <= count + 2;
}

bool RVBoxConnectionHelper::validQueryResult(const QString &value)
{
    return value != QLatin1String("er") && value != QLatin1String("err") && value != QLatin1String("no-emu");
}

} // namespace quorvel
