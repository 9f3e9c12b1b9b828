/*
 * Parses a router's "SessionInfo" login document into a LoginAnswer and computes the PBKDF2
 * challenge response. parseLoginAnswer walks the root's children with QXmlStreamReader and hands
 * "Rights" to readRights, which pairs names with access levels. blockSeconds turns the announced
 * block time into a bounded number. pbkdf2ChallengeResponse checks every field of the challenge
 * before deriving keys.
 */
#include "LoginAnswer.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>
#include <QXmlStreamReader>

namespace quorvel {

namespace {

// Routers use some ten thousand rounds; a forged count beyond this would hold the thread for
// minutes.
constexpr qint64 kMaximumIterations = 1'000'000;
// The derived key length, which gives 64 hexadecimal digits in the response.
constexpr int kSha256Bytes = 32;

// The text of a simple element; nested elements are skipped.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

void readRights(QXmlStreamReader &xml, LoginAnswer &answer)
{
    // Set before reading, so an empty "Rights" element still counts as present.
    answer.hasRightsElement = true;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Name")) {
            answer.rights.append({ elementText(xml), QString() });
        } else if (xml.name() == QLatin1String("Access")) {
            const QString access = elementText(xml);
            // An "Access" fills the last right only while that right has none. Name A, Access 2,
            // Name B gives (A, 2) and (B, ""); an Access with no Name before it gives ("",
            // access).
            if (!answer.rights.isEmpty() && answer.rights.last().access.isEmpty())
                answer.rights.last().access = access;
            else
                answer.rights.append({ QString(), access });
        } else {
            xml.skipCurrentElement();
        }
    }
}

} // namespace

qint64 LoginAnswer::blockSeconds() const
{
    // The leading number counts ("30" of "30 s"); a sign makes it no block.
    const QString text = blockTime.trimmed();
    qint64 seconds = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Clamping at each digit keeps the product from overflowing: "4000" stops at 3600, "30 s"
        // gives 30, "-5" gives 0.
        seconds = std::min(seconds * 10 + (c.unicode() - u'0'), kMaximumBlockSeconds);
    }
    return seconds;
}

LoginAnswer parseLoginAnswer(const QByteArray &document)
{
    LoginAnswer answer;
    QXmlStreamReader xml(document);
    // A document whose root is anything else gives the default answer with nothing set.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("SessionInfo"))
        return {};
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("SID"))
            answer.sid = elementText(xml);
        else if (name == QLatin1String("Challenge"))
            answer.challenge = elementText(xml);
        else if (name == QLatin1String("BlockTime"))
            answer.blockTime = elementText(xml);
        else if (name == QLatin1String("Rights"))
            readRights(xml, answer);
        else
            xml.skipCurrentElement();
    }
    // Whatever follows the root element is not looked at; an error inside it spoils the whole.
    if (xml.hasError() || !xml.isEndElement() || xml.name() != QLatin1String("SessionInfo"))
        return {};
    answer.isSessionInfo = true;
    return answer;
}

bool isPbkdf2Challenge(const QString &challenge)
{
    return challenge.startsWith(QLatin1String("2$"));
}

std::optional<QString> pbkdf2ChallengeResponse(const QString &challenge, const QString &password)
{
    const QStringList parts = challenge.split(QLatin1Char('$'));
    // "2$10000$ab12$2000$cd34" splits into five parts; any other count is refused.
    if (parts.size() != 5 || parts[0] != QLatin1String("2"))
        return std::nullopt;
    bool ok1 = false;
    bool ok2 = false;
    const qint64 iterations1 = parts[1].toLongLong(&ok1);
    const qint64 iterations2 = parts[3].toLongLong(&ok2);
    // Counts between 1 and kMaximumIterations also fit the int cast below.
    if (!ok1 || !ok2 || iterations1 < 1 || iterations2 < 1 || iterations1 > kMaximumIterations
        || iterations2 > kMaximumIterations)
        return std::nullopt;
    auto hexBytes = [](const QString &text) -> std::optional<QByteArray> {
        if (text.isEmpty() || text.size() % 2 != 0)
            return std::nullopt;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            if (!hex)
                return std::nullopt;
        }
        return QByteArray::fromHex(text.toLatin1());
    };
    const auto salt1 = hexBytes(parts[2]);
    const auto salt2 = hexBytes(parts[4]);
    if (!salt1 || !salt2)
        return std::nullopt;
    const QByteArray first = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), *salt1, static_cast<int>(iterations1), kSha256Bytes);
    const QByteArray second = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, first, *salt2, static_cast<int>(iterations2), kSha256Bytes);
    // A derivation that did not yield 32 bytes gives nothing rather than a wrong response.
    if (first.size() != kSha256Bytes || second.size() != kSha256Bytes)
        return std::nullopt;
    // The second salt goes back as the router sent it, with the result after "$" in lower-case
    // hex.
    return parts[4] + QLatin1Char('$') + QString::fromLatin1(second.toHex());
}

} // namespace quorvel
