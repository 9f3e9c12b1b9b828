#pragma once

#include <QList>
#include <QString>

namespace quorvel {

// One rule of a smart list: column (0 date, 1 name, 2 number, 3 extension, 4 line, 5 duration,
// 6 call state), condition code and value text.
struct SmartCondition
{
    int column = 0;
    int condition = 0;
    QString value;

    bool operator==(const SmartCondition &) const = default;
};

// What the locations need of the caller-list store. The records layer registers its store at
// start-up; without one (a build or test without records) the steps that need it are skipped.
class CallinglistStore
{
public:
    virtual ~CallinglistStore() = default;

    // The largest profile number that has rows in the store (0 when none).
    virtual qint64 getMaxProfileNumber() = 0;
    virtual void insertSmartListForProfile(const QString &profile, const QString &name,
                                           const QList<SmartCondition> &conditions) = 0;
    // Deletes every call and smart list of the profile.
    virtual void deleteProfile(const QString &profile) = 0;
    // Remember when the voicemail and fax lists of the profile were last loaded.
    virtual void updateLastDateForVoicemailForProfile(const QString &) {}
    virtual void updateLastDateForFaxForProfile(const QString &) {}

    static void registerStore(CallinglistStore *store);
    // Registers where the store comes from instead: it is asked at each use (and may answer
    // nullptr), so the store's file is not opened before a step needs it.
    static void registerStoreProvider(CallinglistStore *(*provider)());
    // The registered store, or nullptr.
    static CallinglistStore *registeredStore();
};

} // namespace quorvel
