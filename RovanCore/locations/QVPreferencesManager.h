#pragma once

#include "QVPreferences.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <memory>

namespace quorvel {

// The name under which the router answers in its home network.
inline const QString kDefaultRouterHost = QStringLiteral("fritz.box");

// Holds every stored location, sorted by profile number, and knows the current one. Created on
// first use, it converts older settings once and loads the locations.
//
// Changes run on the main thread (or the set-up assistant's); other threads only read
// currentPreferences. Activation reloads the current location object in place, so holders of
// that object see the new settings.
class QVPreferencesManager
{
public:
    static QVPreferencesManager &sharedManager();

    // The current location; the unsaved default location while none is stored.
    std::shared_ptr<QVPreferences> currentPreferences() const;
    void setCurrentPreferences(std::shared_ptr<QVPreferences> preferences);
    QList<std::shared_ptr<QVPreferences>> locations() const;
    void setLocations(const QList<std::shared_ptr<QVPreferences>> &locations);
    // The uid of the current location; "" while the default location is current.
    QString currentUID() const;
    void setCurrentUID(const QString &uid);

    // Makes the location named by the user default "CurrentLocation" current, reloading it.
    void activateCurrentLocation();
    void activateCurrentLocationForID(const QString &uid);

    // Stores a new location with the settings of a new location and returns its uid. It becomes
    // current only when no current location was stored before.
    QString addNewLocation();
    // Removes a location, its passwords and its calls and smart lists; false for an unknown uid.
    bool removeLocationForID(const QString &uid);
    // The profile number for the next new location: never 0, never one in use.
    qint64 newProfileNumber() const;
    // The same rule for a given set of numbers in use (those of the stored locations, say).
    static qint64 newProfileNumberAmong(const QList<qint64> &used);

    bool isUIDCurrentLocation(const QString &uid) const;
    std::shared_ptr<QVPreferences> locationPreferencesForUID(const QString &uid) const;
    std::shared_ptr<QVPreferences> locationPreferencesForProfile(const QString &profile) const;
    // The uid of that very object when it is in the list, else "".
    QString UIDForLocation(const QVPreferences *location) const;
    QString UIDForProfileNumber(qint64 profile) const;

    // Writes one key of the stored entry only; the caller sets the value in memory itself.
    // Nothing is written while no location is stored (uid "").
    bool saveCurrentLocationValue(const QVariant &value, const QString &key);
    bool saveLocationValue(const QVariant &value, const QString &key, const QString &uid);

    // A current location is stored. Read from the settings alone, so asking does not create the
    // manager (and load every location with its passwords).
    static bool isConfigured();
    // A new UUID: 32 upper-case hexadecimal digits in groups 8-4-4-4-12.
    static QString uniqueID();

    // The start-up steps, run on creation; run again to reload everything from the defaults.
    void startUp();
    void fixDefaultsIfNeeded();
    void convertToUniqueProfiles();
    void convertKeychainService(const QString &oldService, const QString &newService, const QString &key);
    void updateProfiles();
    void releaseObjects();

    QVPreferencesManager(const QVPreferencesManager &) = delete;
    QVPreferencesManager &operator=(const QVPreferencesManager &) = delete;

private:
    QVPreferencesManager();

    void makeCurrent(std::shared_ptr<QVPreferences> location, const QString &uid);
    void sortLocations();

    mutable QMutex m_mutex;
    std::shared_ptr<QVPreferences> m_current;
    QList<std::shared_ptr<QVPreferences>> m_locations;
    QString m_currentUID;
};

} // namespace quorvel
