// The README's examples of the user's own reverse search, taken from the README itself and
// written into the defaults file by hand as a user does while Quorvel is not running: the next
// start reads them and the search names the caller. A README example that drifts from what the
// program reads fails here.
#include "LocalizedStrings.h"
#include "ReverseSearchMethods.h"
#include "SearchService.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace quorvel;
using quorvel::test::SearchService;

namespace {

const QString kCaller = QStringLiteral("01725550123");

// The README's fenced blocks of one language, in order.
QStringList fencedBlocks(const QString &language)
{
    QFile readme(QStringLiteral(QUORVEL_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression block(QStringLiteral("```%1\\n(.*?)```").arg(language),
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (auto it = block.globalMatch(text); it.hasNext();)
        blocks.append(it.next().captured(1));
    return blocks;
}

// The README's defaults-file example that uses the key.
QString jsonExample(const QString &key)
{
    for (const QString &example : fencedBlocks(QStringLiteral("json"))) {
        if (example.contains(QLatin1Char('"') + key + QLatin1Char('"')))
            return example;
    }
    return {};
}

// The file as a user leaves it, then read as at a start.
bool writeDefaultsByHand(const QByteArray &json)
{
    UserDefaults::resetStandard();
    const QString path = UserDefaults::standardPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return false;
    file.close();
    return UserDefaults::standard().contains(ReverseSearchMethods::customKey);
}

} // namespace

class TestReadmeSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QVERIFY2(!fencedBlocks(QStringLiteral("json")).isEmpty(), "the README has no defaults-file examples");
    }

    void cleanup()
    {
        QFile::remove(UserDefaults::standardPath());
        UserDefaults::resetStandard();
    }

    void scriptExample_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("listed") << kCaller << QStringLiteral("Anna Berg");
        QTest::newRow("listed further down") << QStringLiteral("0301234567") << QStringLiteral("Pizza Roma");
        QTest::newRow("not listed") << QStringLiteral("0409999999") << QString();
        QTest::newRow("a prefix of a listed number") << QStringLiteral("0172") << QString();
    }

    void scriptExample()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        const QString example = jsonExample(QStringLiteral("useScript"));
        QVERIFY2(!example.isEmpty(), "no script example in the README");
        const QString scriptName
            = QJsonDocument::fromJson(example.toUtf8()).object().value(ReverseSearchMethods::customKey).toObject()
                  .value(QStringLiteral("script")).toString();
        QVERIFY(!scriptName.isEmpty());

        // The script as the README shows it, where the README puts it.
        const QStringList scripts = fencedBlocks(QStringLiteral("sh"));
        QCOMPARE(scripts.size(), 1);
        QDir().mkpath(methods::scriptsFolder());
        QFile script(methods::scriptPathForName(scriptName));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(scripts.first().toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QFile list(QDir::homePath() + QStringLiteral("/phone-list.csv"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("01725550123;Anna Berg\n0301234567;Pizza Roma\n");
        list.close();

        QVERIFY(writeDefaultsByHand(example.toUtf8()));
        QCOMPARE(ReverseSearchMethods::reverseSearchMain(number).name, name);
    }

    void httpExample()
    {
        const QString example = jsonExample(QStringLiteral("useURL"));
        QVERIFY2(!example.isEmpty(), "no HTTP example in the README");
        QJsonObject root = QJsonDocument::fromJson(example.toUtf8()).object();
        QJsonObject custom = root.value(ReverseSearchMethods::customKey).toObject();
        // The example's service, moved to the test's own on loopback.
        const QUrl exampleUrl(custom.value(QStringLiteral("url")).toString());
        QVERIFY(exampleUrl.isValid());
        SearchService service;
        custom.insert(QStringLiteral("url"), QString(service.base() + exampleUrl.path()));
        root.insert(ReverseSearchMethods::customKey, custom);
        // An answer page of the shape the example's expressions read.
        service.setHandler([](const fakebox::HttpRequest &request) {
            if (!request.query.contains(kCaller.toLatin1()))
                return fakebox::HttpReply{fakebox::HttpResponse::text(200, "<p>No entry.</p>")};
            return fakebox::HttpReply{fakebox::HttpResponse::text(
                200, "<ul><li><span class=\"name\">Anna Berg</span>, <span class=\"town\">Berlin</span></li></ul>")};
        });

        QVERIFY(writeDefaultsByHand(QJsonDocument(root).toJson()));
        const ReverseSearchResult found = ReverseSearchMethods::reverseSearchMain(kCaller);
        QCOMPARE(found.name, QStringLiteral("Anna Berg"));
        QCOMPARE(found.label, QStringLiteral("Berlin"));
        const QList<fakebox::HttpRequest> requests = service.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().path, exampleUrl.path());
        QCOMPARE(ReverseSearchMethods::reverseSearchMain(QStringLiteral("0409999999")).name, QString());
    }

    // An edit made while the program runs is not read, but the program's next write lays only
    // the keys it changed over the file, so the edit is kept.
    void editWhileRunningIsKeptByTheNextWrite()
    {
        UserDefaults &running = UserDefaults::standard();
        QVERIFY(running.setValue(QStringLiteral("SelCLGrp"), 3));
        QFile file(UserDefaults::standardPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"SelCLGrp\": 3, \"helpBaseURL\": \"https://help.example.net\"}");
        file.close();
        QVERIFY(!running.contains(QStringLiteral("helpBaseURL")));
        QVERIFY(running.setValue(QStringLiteral("SelCLGrp"), 4));
        UserDefaults::resetStandard();
        QVERIFY(UserDefaults::standard().contains(QStringLiteral("helpBaseURL")));
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("SelCLGrp")).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestReadmeSearch)
#include "tst_readmesearch.moc"
