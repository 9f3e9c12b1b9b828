#pragma once

// A router simulator on a loopback address of the test's own, stored locations that reach it, a
// controller answering its sheets through recorders, and a recorder of the posted notifications.
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVPreferencesController.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVUserDefaults.h"
#include "RecordingPresenter.h"
#include "RecordingQuestionPresenter.h"
#include "RouterPorts.h"
#include "UserDefaults.h"

#include <QPair>
#include <QTest>

#include <memory>

namespace quorvel::testing {

// The notifications posted while it lives, with their senders.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(const QStringList &names)
    {
        for (const QString &name : names) {
            NotificationCenter::defaultCenter().addObserver(
                name, &m_context, [this, name](QObject *sender) { posted.append({ name, sender }); });
        }
    }
    int count(const QString &name) const
    {
        int n = 0;
        for (const auto &entry : posted)
            n += entry.first == name ? 1 : 0;
        return n;
    }
    QObject *senderOf(const QString &name) const
    {
        for (const auto &entry : posted) {
            if (entry.first == name)
                return entry.second;
        }
        return nullptr;
    }
    QList<QPair<QString, QObject *>> posted;

private:
    QObject m_context;
};

class PreferencesFixture
{
public:
    enum class Passwords { InMemory, InSecretService };

    explicit PreferencesFixture(quint8 net, fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig(),
        Passwords passwords = Passwords::InMemory)
        : box(std::move(config))
        , m_ownKeyring(passwords == Passwords::InMemory)
    {
        if (m_ownKeyring)
            Keyring::setShared(&keyring);
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        started = box.start(fakebox::FakeBox::processLoopbackAddress(net), fakebox::FakeBoxPorts::any(), true);
        RouterPorts::tr064 = box.ports().tr064;
        RVApplicationHelper::setAlertPresenter(&alerts);
    }

    ~PreferencesFixture()
    {
        RVApplicationHelper::setAlertPresenter(nullptr);
        RouterPorts::restoreDefaults();
        box.stop();
        if (m_ownKeyring)
            Keyring::setShared(nullptr);
    }

    // Forgets every location and makes a new controller.
    void reset()
    {
        finish();
        keyring.clear();
        keyring.setAvailable(true);
        RVUserDefaults::userDefaults().resetDomain();
        QVPreferencesManager::sharedManager().startUp();
        questions = RecordingQuestionPresenter();
        questions.deferSheets = true;
        // The simulator's feed is on a port of its own, so the router's call monitor is found off:
        // the question whether to switch it on is answered as a user setting up would.
        questions.autoAnswered = tr_(QStringLiteral("callMonitorOffQuestion"));
        alerts.shown.clear();
        box.clearEvents();
        controller = std::make_unique<QVPreferencesController>();
        controller->setQuestionPresenter(&questions);
        controller->setAlertPresenter(&alerts);
    }

    // Waits for the controller's router jobs and drops it.
    void finish()
    {
        if (!controller)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller->runningJobs(), 0, quorvel::test::hangMs);
        controller.reset();
    }

    // Opens the window's controller on the current location; true once its router jobs are done.
    bool open()
    {
        controller->openPreferenceWindow();
        return controller->editPreferences() && settle();
    }

    // True once the controller's router jobs are done.
    bool settle()
    {
        return QTest::qWaitFor([this] { return controller->runningJobs() == 0 && !controller->isBusy(); }, quorvel::test::hangMs);
    }

    QString address() const { return box.address().toString(); }
    QString host() const { return address() + QLatin1Char(':') + QString::number(box.ports().http); }
    QString user() const { return box.config().users.first().name; }
    QString password() const { return box.config().users.first().password; }

    // Stores a complete location reaching the box; returns it.
    std::shared_ptr<QVPreferences> addLocation(const QString &name)
    {
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        const QString uid = manager.addNewLocation();
        auto location = manager.locationPreferencesForUID(uid);
        location->setLocationName(name);
        location->setHostName(host());
        location->setUserName(user());
        location->setPassWord(password());
        location->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        location->setBoxLanguage(QStringLiteral("de"));
        location->setFTPUsername(QStringLiteral("ftpuser"));
        const Result<void> saved = location->save();
        if (!saved)
            qWarning("location not saved: %s", qPrintable(saved.message()));
        // The first location becomes current, as after the program's activation.
        if (manager.currentUID().isEmpty() || !manager.currentPreferences() || manager.currentPreferences()->uid().isEmpty())
            manager.activateCurrentLocation();
        return location;
    }

    // The stored entry of a location.
    static QVariantMap storedEntry(const QString &uid)
    {
        return RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap().value(uid).toMap();
    }

    int eventCount(const QString &kind) const
    {
        int n = 0;
        for (const auto &event : box.events())
            n += event.kind == kind ? 1 : 0;
        return n;
    }

    fakebox::FakeBox box;
    bool started = false;
    MemoryKeyring keyring;
    RecordingPresenter alerts;
    RecordingQuestionPresenter questions;
    std::unique_ptr<QVPreferencesController> controller;

private:
    bool m_ownKeyring;
};

} // namespace quorvel::testing
