#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel {

class QVPreferences;

// The one road of every router command, and the reading of router variables in batches.
class RVBoxConnectionHelper
{
public:
    // Sends the command for the location and returns the router's answer or a marker ("-2"
    // failure, "" no data, " " refused). A null number counts as "", a null port as "50".
    static QString dialWithAction(const QString &action, const QString &number, const QString &port,
        const std::shared_ptr<QVPreferences> &location);

    // The values of the variables, one per name in order, or an empty list when an answer was
    // not valid.
    static QStringList componentsArrayForVariables(
        const QStringList &variables, const std::shared_ptr<QVPreferences> &location);

    struct QueryBatch
    {
        // The parameter text of one "query" command (a QueryVariableBatch).
        QString text;
        QStringList variables;
    };
    // The variables packed into batches: a batch is closed as soon as its text plus 550
    // reaches 12001 characters.
    static QList<QueryBatch> queryBatchesForVariables(const QStringList &variables, bool useLUA);

    static QString stringForQueryVariable(const QString &name, int index, bool useLUA);
    static QStringList componentsArrayForResultString(const QString &answer, const QStringList &variables, bool useLUA);
    // n to n + 2 values.
    static bool isValidQueryResult(const QStringList &values, int count);
    // False for the router's "er", "err" and "no-emu".
    static bool validQueryResult(const QString &value);
};

} // namespace quorvel
