// Answers of the router's query pages: JSON from newer firmware, lines from older, and the user
// list whose rights decide what may be done.
#include "FuzzTarget.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"

#include <QJsonDocument>

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = bytes(data, size);
    const QString answer = QString::fromUtf8(raw);
    const QStringList variables = { QStringLiteral("wlan"), QStringLiteral("wlan2"), QStringLiteral("dect"),
        QStringLiteral("telcfg:settings/Foncontrol"), QStringLiteral("users") };
    for (const bool lua : { true, false }) {
        const QStringList values = RVBoxConnectionHelper::componentsArrayForResultString(answer, variables, lua);
        check(values.isEmpty() || RVBoxConnectionHelper::isValidQueryResult(values, int(variables.size())),
            "values are only given for a valid answer");
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (document.isObject()) {
        RVBoxSystemHelper::rightsForUserInRecord(QStringLiteral("admin"), document.object());
        RVBoxSystemHelper::rightsForUserInRecord(QString(), document.object());
    }
    return 0;
}
