/*
 * Checks how RVApplicationHelper decides whether to show an alert. It uses a presenter that only
 * records what it is given and a fresh preferences object per test, whose error-shown flag drives
 * the decision. init() installs both before each test and cleanup() removes them, so every test
 * starts with nothing recorded. Further tests cover delivery from a worker thread, the map form of
 * AlertParams, fixed application names and the preference key lookup.
 */
#include "AlertPresenter.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "UserDefaults.h"

#include <QTest>
#include <QThread>

#include <optional>

using namespace quorvel;

namespace {

// Private to this test; collects title and body pairs in call order.
class RecordingPresenter final : public AlertPresenter
{
public:
    void present(const QString &title, const QString &body) override { shown.append({title, body}); }
    QList<QPair<QString, QString>> shown;
};

} // namespace

// Registered so std::optional<bool> can be a QTest data column; an empty optional is the absent
// case.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestAlerts : public QObject
{
    Q_OBJECT

private:
    RecordingPresenter m_presenter;
    std::shared_ptr<QVPreferences> m_location;

private slots:
    void init()
    {
        m_presenter.shown.clear();
        m_location = std::make_shared<QVPreferences>();
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);
        RVApplicationHelper::setAlertPresenter(&m_presenter);
    }

    void cleanup()
    {
        RVApplicationHelper::setAlertPresenter(nullptr);
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }

    // The rows encode the rule. With the flag clear, every alert is shown: an ordinary one sets
    // the flag, and a forced one (ignore YES) leaves it clear. With the flag set, only a forced
    // alert with both a title and a body is shown. Ignore NO acts like no value.
    void firstAlertRule_data()
    {
        QTest::addColumn<bool>("flagBefore");
        QTest::addColumn<std::optional<bool>>("ignore");
        QTest::addColumn<bool>("hasTitle");
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("flagAfter");

        const std::optional<bool> absent;
        const std::optional<bool> no = false;
        const std::optional<bool> yes = true;
        QTest::newRow("clear, ordinary") << false << absent << true << true << true << true;
        QTest::newRow("set, ordinary") << true << absent << true << true << false << true;
        QTest::newRow("clear, ignore NO") << false << no << true << true << true << true;
        QTest::newRow("set, ignore NO") << true << no << true << true << false << true;
        QTest::newRow("clear, ignore YES") << false << yes << true << true << true << false;
        QTest::newRow("set, ignore YES") << true << yes << true << true << true << true;
        QTest::newRow("clear, ignore YES, no body") << false << yes << true << false << true << false;
        QTest::newRow("set, ignore YES, no body") << true << yes << true << false << false << true;
        QTest::newRow("set, ignore YES, no title") << true << yes << false << true << false << true;
        QTest::newRow("clear, ordinary, no body") << false << absent << true << false << true << true;
    }

    void firstAlertRule()
    {
        QFETCH(bool, flagBefore);
        QFETCH(std::optional<bool>, ignore);
        QFETCH(bool, hasTitle);
        QFETCH(bool, hasBody);
        QFETCH(bool, shown);
        QFETCH(bool, flagAfter);

        m_location->setErrorMessageShown(flagBefore);
        AlertParams params;
        if (hasTitle)
            params.title = QStringLiteral("Title");
        if (hasBody)
            params.body = QStringLiteral("Body");
        params.ignoreErrorMessageShown = ignore;
        RVApplicationHelper::showAlertWithParams(params);
        QCOMPARE(m_presenter.shown.size(), shown ? 1 : 0);
        QCOMPARE(m_location->errorMessageShown(), flagAfter);
    }

    // Ordinary, ordinary, forced, ordinary gives two shown alerts. The first sets the flag, the
    // second and fourth are held back, and the forced one still appears as the second shown.
    void sequence()
    {
        const AlertParams ordinary = AlertParams::make(QStringLiteral("A"), QStringLiteral("a"));
        AlertParams forced = AlertParams::make(QStringLiteral("F"), QStringLiteral("f"));
        forced.ignoreErrorMessageShown = true;

        RVApplicationHelper::showAlertWithParams(ordinary);
        RVApplicationHelper::showAlertWithParams(ordinary);
        RVApplicationHelper::showAlertWithParams(forced);
        RVApplicationHelper::showAlertWithParams(ordinary);
        QCOMPARE(m_presenter.shown.size(), 2);
        QCOMPARE(m_presenter.shown.at(1).first, QStringLiteral("F"));
        // A successful login or a normal end of a command clears the flag.
        m_location->setErrorMessageShown(false);
        RVApplicationHelper::showAlertWithParams(ordinary);
        QCOMPARE(m_presenter.shown.size(), 3);
    }

    // Without current preferences there is no flag, so each repeated ordinary alert is shown.
    void withoutLocationEveryAlertIsShown()
    {
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        const AlertParams ordinary = AlertParams::make(QStringLiteral("A"), QStringLiteral("a"));
        RVApplicationHelper::showAlertWithParams(ordinary);
        RVApplicationHelper::showAlertWithParams(ordinary);
        QCOMPARE(m_presenter.shown.size(), 2);
    }

    // The worker has finished before the first check, yet nothing is recorded. The alert reaches
    // the presenter only when this thread processes events, which QTRY_COMPARE does while waiting.
    void workerAlertsAreShownOnMainThread()
    {
        QThread *worker = QThread::create([] {
            RVApplicationHelper::showAlertWithParams(AlertParams::make(QStringLiteral("W"), QStringLiteral("w")));
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(m_presenter.shown.isEmpty());
        QTRY_COMPARE(m_presenter.shown.size(), 1);
    }

    // The map uses the key Title and keeps ignoreErrorMessageShown, and reading it back gives
    // equal params; an empty map gives no title.
    void dictionaryForm()
    {
        AlertParams params = AlertParams::make(QStringLiteral("T"), QStringLiteral("B"));
        params.ignoreErrorMessageShown = true;
        const QVariantMap map = params.toVariantMap();
        QCOMPARE(map.value(QStringLiteral("Title")).toString(), QStringLiteral("T"));
        QCOMPARE(map.value(QStringLiteral("ignoreErrorMessageShown")).toBool(), true);
        QCOMPARE(AlertParams::fromVariantMap(map), params);
        QVERIFY(!AlertParams::fromVariantMap({}).title.has_value());
    }

    // Fixed names; the support folder is checked by its XDG_DATA_HOME prefix and its last path
    // part.
    void names()
    {
        QCOMPARE(RVApplicationHelper::applicationBundleName(), QStringLiteral("Quorvel"));
        QCOMPARE(RVApplicationHelper::keychainServicePrefix(), QStringLiteral("Quorvel"));
        QCOMPARE(RVApplicationHelper::keychainAccountForKey(QStringLiteral("anything")), QStringLiteral("Fritz!Box Pass"));
        QVERIFY(RVApplicationHelper::applicationSupportFolder().endsWith(QStringLiteral("/Quorvel")));
        QVERIFY(RVApplicationHelper::applicationSupportFolder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    }

    // Presence counts, not the value: storing 0 is enough for the key to exist. The first check
    // expects the key to be absent at the start.
    void prefKeyExists()
    {
        QVERIFY(!RVApplicationHelper::prefKeyExists(QStringLiteral("MENU_DOCK_STATE")));
        UserDefaults::standard().setValue(QStringLiteral("MENU_DOCK_STATE"), 0);
        QVERIFY(RVApplicationHelper::prefKeyExists(QStringLiteral("MENU_DOCK_STATE")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
