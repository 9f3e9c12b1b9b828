#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace quorvel {

// The application's user defaults: one JSON document per user, written atomically after each
// change. A write keeps what another program wrote to the file meanwhile (the same user's second
// desktop session): only the keys changed here are laid over the file as it is then, under a lock
// on the folder. Values keep their kind across a save and a reload: booleans, integers, reals, texts,
// dates, bytes, arrays and dictionaries stay apart (JSON alone would mix up 1, 1.0 and true).
//
// Thread-safe; valueChanged is emitted on the thread that made the change.
class UserDefaults final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserDefaults)

public:
    explicit UserDefaults(const QString &path, QObject *parent = nullptr);
    ~UserDefaults() override;

    // The standard defaults: $XDG_CONFIG_HOME/Quorvel/defaults.json.
    static UserDefaults &standard();
    static QString standardPath();
    // Forgets the standard instance so that the next standard() reads the file again (tests).
    static void resetStandard();

    QString path() const;

    bool contains(const QString &key) const;
    // The stored value, or an invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;
    QStringList keys() const;
    QVariantMap dictionaryRepresentation() const;

    // Stores a value; an invalid QVariant removes the key. Returns false when the file could
    // not be written (the value is kept in memory and written with the next change).
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    // Writes pending changes, or reads the file again when nothing is pending.
    bool synchronize();
    // Removes every key of the domain.
    bool resetDomain();

    // Why the last write failed (a full disk, say); empty once a write succeeded again.
    QString writeError() const;
    // Where a damaged file found when reading was put aside; empty when none was.
    QString putAsidePath() const;
    // Why the settings could not be read (a folder of another user, no permission); empty when
    // they were read or there were none yet. Nothing is ever written over settings that could
    // not be read.
    QString readError() const;
    // Whether the user made the settings folder (or the file) read-only: the settings are read,
    // and changes stay in memory without being written.
    bool isReadOnly() const;

    // The kind-preserving JSON form, exposed for tests.
    static QByteArray encode(const QVariantMap &values);
    static bool decode(const QByteArray &json, QVariantMap *values);

signals:
    void valueChanged(const QString &key);
    // The file could not be written (the old one is kept whole); emitted once per run of
    // failed writes, on the thread of the change.
    void writeFailed(const QString &path, const QString &reason);

private:
    void load();
    bool saveLocked();
    // Takes the values another program (a second desktop session) wrote meanwhile into memory,
    // under our own changes; answers the keys it changed here.
    QStringList mergeFromDisk(const QVariantMap &onDisk);
    void tellFailure();
    void tellAdopted();

    mutable QMutex m_mutex;
    QString m_path;
    QVariantMap m_values;
    bool m_dirty = false;
    QString m_writeError;
    bool m_failureToTell = false;
    QString m_putAside;
    QString m_readError;
    // The keys changed here since the last write (removed ones too), and whether the whole
    // domain was reset: what a write lays over the file as another program left it.
    QSet<QString> m_changed;
    bool m_resetAll = false;
    // The file as this program last read or wrote it.
    QVariantMap m_onDisk;
    QStringList m_adopted;
};

} // namespace quorvel
