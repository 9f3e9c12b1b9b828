#pragma once

#include "FTPConnectionDelegate.h"
#include "FaxEntry.h"
#include "KWFTPConnection.h"
#include "VoicemailEntry.h"
#include "VoicemailFaxSectionRow.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace quorvel {

class QVPreferences;
class VoicemailFaxDelegate;

using VoicemailList = QList<VoicemailFaxRow<VoicemailEntry>>;
using FaxList = QList<VoicemailFaxRow<FaxEntry>>;

// The answering machine's messages and the received faxes on the router's storage, as two
// grouped lists. A load runs on a worker thread of its own: it finds the storage folders,
// reads the index files and the fax folder, and reports to the delegates on the main thread.
class QVFTPDatasource final : public QObject, public FTPConnectionDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVFTPDatasource)

public:
    static QVFTPDatasource &sharedInstance();

    QVFTPDatasource();
    // Waits for a running load to end.
    ~QVFTPDatasource() override;

    // Starts a load unless one runs.
    void reloadVoicemails();
    // Unless a load runs: with clean, every storage connection is told to stop and the folders
    // are searched again next time. In any case the lists and counters are forgotten.
    void resetVoicemailsClean(bool clean);
    void resetVoicemails();

    // Delete on the router, on the calling thread (any thread). False when something could not
    // be deleted, with the reasons in reason; a message whose index file could not be read
    // whole is left as it is.
    bool deleteVoicemailEntries(const QList<VoicemailEntry> &entries, QString *reason = nullptr);
    bool deleteFaxEntries(const QList<FaxEntry> &entries, QString *reason = nullptr);

    void ftpErrorReceived(const AlertParams &alert) override;

    VoicemailList allVoicemailsEntriesList() const;
    FaxList allFaxEntriesList() const;
    QString sortBy() const;
    void setSortBy(const QString &sortBy);
    // 0 messages, any other value faxes.
    int type() const { return m_type.load(); }
    void setType(int type) { m_type = type; }
    QString currentConnID() const;
    void setCurrentConnID(const QString &connID);
    std::optional<QStringList> fritzDirectories() const;
    void setFritzDirectories(const std::optional<QStringList> &directories);
    int voicemailCounter() const { return m_voicemailCounter.load(); }
    int faxCounter() const { return m_faxCounter.load(); }
    int newVoicemailsCounter() const { return m_newVoicemailsCounter.load(); }
    int newFaxCounter() const { return m_newFaxCounter.load(); }
    bool hasError() const { return m_hasError.load(); }
    void setHasError(bool hasError) { m_hasError = hasError; }
    bool isCurrentlyUpdating() const { return m_updating.load(); }
    VoicemailFaxDelegate *delegateVoicemail() const { return m_delegateVoicemail.load(); }
    void setDelegateVoicemail(VoicemailFaxDelegate *delegate) { m_delegateVoicemail = delegate; }
    VoicemailFaxDelegate *delegateFax() const { return m_delegateFax.load(); }
    void setDelegateFax(VoicemailFaxDelegate *delegate) { m_delegateFax = delegate; }

    // How a caller's number becomes a contact; without one, entries carry no contact.
    using ContactLookup = std::function<ContactTriple(const QString &number)>;
    static void setContactLookup(ContactLookup lookup);

    // The storage folders of a root listing (subfolders of the FTP root): "FRITZ/" folders, the
    // root itself when it holds both "voicebox/" and "faxbox/", and "FRITZ/" inside others.
    static QStringList storageFolders(const QStringList &rootListing, const std::function<bool(const QString &)> &holdsFritz);

private:
    void worker();
    void searchFolders(const std::shared_ptr<QVPreferences> &location);
    void loadKinds(const std::shared_ptr<QVPreferences> &location, bool faxFirst);
    void loadVoicemails(const std::shared_ptr<QVPreferences> &location);
    void loadFaxes(const std::shared_ptr<QVPreferences> &location);
    bool loadIsCurrent() const;
    void kindFinished(bool fax);
    void failLoad(const AlertParams &alert);
    void informVoicemailDelegate(const std::function<void(VoicemailFaxDelegate &)> &call);
    void informFaxDelegate(const std::function<void(VoicemailFaxDelegate &)> &call);
    void informBoth(const std::function<void(VoicemailFaxDelegate &)> &call);
    static ContactTriple lookupContact(const QString &number);

    KWFTPConnection m_connection;
    std::unique_ptr<QThread> m_worker;
    QMutex m_loadLock;

    mutable QMutex m_fieldsLock;
    QString m_sortBy;
    QString m_currentConnID;
    std::optional<QStringList> m_fritzDirectories;
    VoicemailList m_voicemails;
    FaxList m_faxes;
    qint64 m_lastVoicemailLoad = 0;
    qint64 m_lastFaxLoad = 0;

    std::atomic<int> m_type{0};
    std::atomic<bool> m_updating{false};
    std::atomic<bool> m_hasError{false};
    std::atomic<bool> m_voicemailsPreloaded{false};
    std::atomic<bool> m_faxPreloaded{false};
    std::atomic<bool> m_informed{false};
    std::atomic<int> m_voicemailCounter{0};
    std::atomic<int> m_faxCounter{0};
    std::atomic<int> m_newVoicemailsCounter{0};
    std::atomic<int> m_newFaxCounter{0};
    std::atomic<VoicemailFaxDelegate *> m_delegateVoicemail{nullptr};
    std::atomic<VoicemailFaxDelegate *> m_delegateFax{nullptr};
};

} // namespace quorvel
