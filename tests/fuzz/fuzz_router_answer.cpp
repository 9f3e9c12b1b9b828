// A router page as the command path reads it: the answer stays in its bytes, and the texts looked
// for in it (the command's expected text, the download's marker, the login page's password
// field) are looked for in those bytes, written in the answer's encoding, and a page is decoded
// to be matched as a login page only when its bytes hold "-input". That holds only if an ASCII
// text is found in the bytes exactly when it is found in their decoded text, and if every login
// page holds its password field's marker or "-input" in its bytes; both are checked here for
// each encoding.
#include "FuzzTarget.h"
#include "RouterExchange.h"
#include "RouterTypes.h"

#include <QByteArrayView>
#include <QLatin1StringView>

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = bytes(data, size);
    static const QString needles[] = { QStringLiteral("sep=;"), loginPageMarker(),
        QStringLiteral("name=\"var:pagename\" value=\"foncalls\""), QStringLiteral("<!-- pagename:"),
        QStringLiteral(";13.12.26 09:05;"), QStringLiteral("-input") };
    for (const auto encoding : { RouterExchange::Encoding::Ascii, RouterExchange::Encoding::Utf8 }) {
        const QString text = RouterExchange::decode(raw, encoding);
        for (const QString &needle : needles) {
            const std::optional<QByteArray> encoded = RouterExchange::encode(needle, encoding);
            check(encoded.has_value(), "an ASCII text can be written in either encoding");
            check(QByteArrayView(raw).contains(*encoded) == text.contains(needle),
                "a text is found in the bytes exactly when it is found in the decoded text");
        }
        if (isRouterLoginPage(text)) {
            const QLatin1StringView latin1(raw.constData(), raw.size());
            check(QByteArrayView(raw).contains(*RouterExchange::encode(loginPageMarker(), encoding))
                    || latin1.contains(QLatin1StringView("-input"), Qt::CaseInsensitive),
                "a login page holds its password field's marker or \"-input\" in its bytes");
        }
    }
    return 0;
}
