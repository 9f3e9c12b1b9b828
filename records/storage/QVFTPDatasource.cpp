/*
 * Loads the voicemail and fax lists from the router's storage on a worker thread and keeps them
 * grouped for the user interface. A load first finds the storage folders once, then reads
 * voicemail index files and fax PDF names from each. It groups the entries by the chosen sort key
 * and counts those newer than the previous load. Every load takes a fresh identifier and posts the
 * stop notification to drop older sessions; several steps then check that their load is still
 * current before going on. Deletes use a session of their own and collect each failure as text for
 * the user.
 */
#include "QVFTPDatasource.h"

#include "AnsweringMachineMetaRecord.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "CallinglistStore.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "VoicemailFaxDelegate.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>
#include <QUuid>

Q_LOGGING_CATEGORY(lcVoicemailList, "quorvel.voicemail.list")

namespace quorvel {

namespace {

const QString alertTitle = QStringLiteral("Voicemail / Fax");

// The contact lookup is process-wide, shared by every instance and guarded by its own lock.
QMutex s_lookupLock;
QVFTPDatasource::ContactLookup s_lookup;

// Group key for a missing number or name, so such entries gather under the localized "unknown".
QString unknownIfEmpty(const QString &text)
{
    return text.isEmpty() ? tr_(QStringLiteral("unknown")) : text;
}

// "FRITZ/faxbox/a.pdf" gives "a.pdf"; a path without a slash comes back whole.
QString lastComponent(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The folder without its trailing slash: "FRITZ/voicebox/meta0" gives "FRITZ/voicebox", and no
// slash gives "", the root.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

QVFTPDatasource &QVFTPDatasource::sharedInstance()
{
    // Made on first use and never deleted, so its destructor does not run for the shared instance.
    static QVFTPDatasource *instance = new QVFTPDatasource;
    return *instance;
}

QVFTPDatasource::QVFTPDatasource()
{
    // The datasource hears its own connection's connect failures through ftpErrorReceived.
    m_connection.setDelegate(this);
}

QVFTPDatasource::~QVFTPDatasource()
{
    // Cleared first, so a connect failure in a still running worker no longer calls back into this
    // object; the worker is joined after that.
    m_connection.setDelegate(nullptr);
    QMutexLocker locker(&m_loadLock);
    if (m_worker)
        m_worker->wait();
}

void QVFTPDatasource::setContactLookup(ContactLookup lookup)
{
    QMutexLocker locker(&s_lookupLock);
    s_lookup = std::move(lookup);
}

// The function is copied under the lock and called outside it, so a slow lookup does not block
// setContactLookup; without a lookup the contact stays empty.
ContactTriple QVFTPDatasource::lookupContact(const QString &number)
{
    ContactLookup lookup;
    {
        QMutexLocker locker(&s_lookupLock);
        lookup = s_lookup;
    }
    return lookup ? lookup(number) : ContactTriple();
}

void QVFTPDatasource::reloadVoicemails()
{
    QMutexLocker locker(&m_loadLock);
    // A load already under way is not started twice; the call just returns.
    if (m_updating)
        return;
    if (m_worker) {
        m_worker->wait();
        m_worker.reset();
    }
    // Set under the load lock before the thread starts; the worker, failLoad or kindFinished clear
    // it when the load ends.
    m_updating = true;
    m_worker.reset(QThread::create([this] { worker(); }));
    m_worker->start();
}

void QVFTPDatasource::resetVoicemailsClean(bool clean)
{
    {
        QMutexLocker locker(&m_loadLock);
        if (m_updating)
            return;
    }
    // A clean reset also drops every storage session and forgets the found folders, so the next
    // load searches for them again.
    if (clean) {
        NotificationCenter::defaultCenter().post(QStringLiteral("STOPFTPTRANSFER"), this);
        QMutexLocker locker(&m_fieldsLock);
        m_fritzDirectories = QStringList();
    }
    // Cleared flags make the next load read from the storage instead of answering from the kept
    // lists.
    m_voicemailsPreloaded = false;
    m_faxPreloaded = false;
    m_voicemailCounter = 0;
    m_faxCounter = 0;
    m_newVoicemailsCounter = 0;
    m_newFaxCounter = 0;
    QMutexLocker locker(&m_fieldsLock);
    m_voicemails.clear();
    m_faxes.clear();
}

// Unlike resetVoicemailsClean this acts during a load. Clearing the identifier makes loadIsCurrent
// false for the running load, and the stop notification drops its session.
void QVFTPDatasource::resetVoicemails()
{
    QString previous;
    {
        QMutexLocker locker(&m_fieldsLock);
        previous = m_currentConnID;
        m_currentConnID = QString();
    }
    if (!previous.isEmpty())
        NotificationCenter::defaultCenter().post(QStringLiteral("STOPFTPTRANSFER"), this);
    m_voicemailsPreloaded = false;
    m_faxPreloaded = false;
    m_voicemailCounter = 0;
    m_faxCounter = 0;
    QMutexLocker locker(&m_fieldsLock);
    m_voicemails.clear();
    m_faxes.clear();
}

void QVFTPDatasource::informVoicemailDelegate(const std::function<void(VoicemailFaxDelegate &)> &call)
{
    // Marks that this load told a delegate something, so the worker's closing report is not sent a
    // second time.
    m_informed = true;
    VoicemailFaxDelegate::deliver(m_delegateVoicemail.load(), call);
}

void QVFTPDatasource::informFaxDelegate(const std::function<void(VoicemailFaxDelegate &)> &call)
{
    m_informed = true;
    VoicemailFaxDelegate::deliver(m_delegateFax.load(), call);
}

void QVFTPDatasource::informBoth(const std::function<void(VoicemailFaxDelegate &)> &call)
{
    informVoicemailDelegate(call);
    // One window usually serves both lists; it hears each report once.
    if (m_delegateFax.load() != m_delegateVoicemail.load())
        informFaxDelegate(call);
}

void QVFTPDatasource::failLoad(const AlertParams &alert)
{
    // Clearing m_updating makes the worker's closing block skip its own disconnect and report;
    // m_hasError tells searchFolders that its connect failed.
    m_hasError = true;
    m_updating = false;
    informBoth([alert](VoicemailFaxDelegate &d) { d.loadingVoicemailsFaxFailed(alert); });
}

void QVFTPDatasource::ftpErrorReceived(const AlertParams &alert)
{
    failLoad(alert);
}

bool QVFTPDatasource::loadIsCurrent() const
{
    // The connection keeps the identifier of its last connect. A newer load or resetVoicemails
    // changes the current one, so the two differ once this load is stale.
    return currentConnID() == m_connection.connID();
}

void QVFTPDatasource::worker()
{
    m_informed = false;
    m_hasError = false;
    QString previous;
    // A new upper-case UUID per load tells its results apart from an older load's.
    QString connID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        QMutexLocker locker(&m_fieldsLock);
        previous = m_currentConnID;
        m_currentConnID = connID;
        if (m_sortBy.isEmpty())
            m_sortBy = QStringLiteral("date");
    }
    // Drops the older load's sessions, so its later steps find themselves no longer current.
    if (!previous.isEmpty())
        NotificationCenter::defaultCenter().post(QStringLiteral("STOPFTPTRANSFER"), this);
    m_newVoicemailsCounter = 0;
    m_newFaxCounter = 0;

    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    if (!location || location->currentHostname().isEmpty()) {
        // A connect would answer no without a word; say why instead of staying "updating".
        failLoad(AlertParams::make(alertTitle, tr_(QStringLiteral("errorFTP_NO_HOST"))));
        return;
    }

    // No folders known yet means searching for them first, which then loads both kinds. A kind
    // already loaded is answered from the kept lists without the storage; otherwise both kinds are
    // read afresh.
    const auto folders = fritzDirectories();
    if (!folders || folders->isEmpty()) {
        searchFolders(location);
    } else if (m_type.load() == 0 ? m_voicemailsPreloaded.load() : m_faxPreloaded.load()) {
        if (m_type.load() == 0)
            informVoicemailDelegate([](VoicemailFaxDelegate &d) { d.loadingVoicemailsFinished(); });
        else
            informFaxDelegate([](VoicemailFaxDelegate &d) { d.loadingFaxFinished(); });
        m_updating = false;
    } else {
        m_voicemailCounter = 0;
        m_faxCounter = 0;
        // A failed connect has already ended the load through ftpErrorReceived.
        if (m_connection.connectUsePreferences(*location, connID))
            loadKinds(location, false);
    }

    // Whatever happened above (a newer load identifier, a dropped session), the load is over.
    if (m_updating.load()) {
        m_updating = false;
        m_connection.disconnect();
        // A load that reported nothing along the way still tells the asked-for list that it is
        // done.
        if (!m_informed.load()) {
            if (m_type.load() == 0)
                informVoicemailDelegate([](VoicemailFaxDelegate &d) { d.loadingVoicemailsFinished(); });
            else
                informFaxDelegate([](VoicemailFaxDelegate &d) { d.loadingFaxFinished(); });
        }
    }
}

// Takes each root entry ending in "FRITZ/" as it is. Adds the root "" once both "voicebox/" and
// "faxbox/" have been seen, and entry + "FRITZ/" for any other entry whose listing holds a FRITZ
// folder. E.g. ["FRITZ/", "Stick/"], with Stick holding one, gives ["FRITZ/", "Stick/FRITZ/"].
// Duplicates are left out and the listing's order is kept.
QStringList QVFTPDatasource::storageFolders(const QStringList &rootListing,
                                            const std::function<bool(const QString &)> &holdsFritz)
{
    QStringList folders;
    bool voicebox = false;
    bool faxbox = false;
    bool rootAdded = false;
    const auto add = [&folders](const QString &folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    for (const QString &entry : rootListing) {
        if (entry.endsWith(QLatin1String("FRITZ/"))) {
            add(entry);
            continue;
        }
        // Entries with a quote, and the bare "/", are skipped without probing.
        if (entry.contains(QLatin1Char('"')) || entry == QLatin1String("/"))
            continue;
        voicebox = voicebox || entry.endsWith(QLatin1String("voicebox/"));
        faxbox = faxbox || entry.endsWith(QLatin1String("faxbox/"));
        if (voicebox && faxbox && !rootAdded) {
            add(QString(QLatin1String("")));
            rootAdded = true;
        }
        if (holdsFritz(entry))
            add(entry + QStringLiteral("FRITZ/"));
    }
    return folders;
}

void QVFTPDatasource::searchFolders(const std::shared_ptr<QVPreferences> &location)
{
    // The result is not checked here: a failed connect arrives through ftpErrorReceived and sets
    // m_hasError, which is checked below.
    m_connection.connectUsePreferences(*location, currentConnID());
    const QStringList root = m_connection.directoryListingForPath(QString(), FTPListingDirectories);
    if (m_hasError.load()) {
        m_updating = false;
        return;
    }
    // A listing that failed (a slow storage timing out) found no folder, but did not find that
    // there is none: it is said as what it is, and the next load searches again.
    QString listingError = m_connection.listingError();
    const QStringList folders = storageFolders(root, [this, &listingError](const QString &entry) {
        // Keeps the first listing error met among the probes, unless the root listing already
        // failed.
        const bool found = m_connection.searchPath(entry, QStringLiteral("FRITZ"));
        if (!found && listingError.isEmpty())
            listingError = m_connection.listingError();
        return found;
    });
    // A newer load took over while searching, so this one ends without storing folders.
    if (!loadIsCurrent())
        return;
    if (folders.isEmpty() && !listingError.isEmpty()) {
        failLoad(AlertParams::make(alertTitle, tr_(QStringLiteral("errorFTP_Listing_Failed")).arg(listingError)));
        return;
    }
    // An empty result is stored too; as an empty list it still makes the next load search again.
    setFritzDirectories(folders);
    if (folders.isEmpty()) {
        failLoad(AlertParams::make(alertTitle, tr_(QStringLiteral("errorFTP_NO_DIR_FOUND"))));
        return;
    }
    // The asked-for kind is loaded first, so its list is ready before the other's.
    loadKinds(location, m_type.load() != 0);
}

void QVFTPDatasource::loadKinds(const std::shared_ptr<QVPreferences> &location, bool faxFirst)
{
    if (faxFirst) {
        loadFaxes(location);
        loadVoicemails(location);
    } else {
        loadVoicemails(location);
        loadFaxes(location);
    }
}

// Marks the kind loaded and tells its delegate; once both kinds are in, the session is closed and
// the load ends.
void QVFTPDatasource::kindFinished(bool fax)
{
    if (fax) {
        m_faxPreloaded = true;
        informFaxDelegate([](VoicemailFaxDelegate &d) { d.loadingFaxFinished(); });
    } else {
        m_voicemailsPreloaded = true;
        informVoicemailDelegate([](VoicemailFaxDelegate &d) { d.loadingVoicemailsFinished(); });
    }
    if (m_voicemailsPreloaded.load() && m_faxPreloaded.load()) {
        m_connection.disconnect();
        m_updating = false;
    }
}

void QVFTPDatasource::loadVoicemails(const std::shared_ptr<QVPreferences> &location)
{
    // One flag per index file, in the order the files appear in the listing; a missing flag means
    // off.
    const QList<bool> enabled = location->loadVoicemails();
    QList<VoicemailEntry> read;
    for (const QString &folder : fritzDirectories().value_or(QStringList())) {
        const QString voicebox = folder + QStringLiteral("voicebox/");
        const QString indexPrefix = voicebox + QStringLiteral("meta");
        int index = 0;
        for (const QString &path : m_connection.directoryListingForPath(voicebox, FTPListingFiles)) {
            // Only "meta" plus exactly one character names an index file: "FRITZ/voicebox/meta0"
            // passes, while "meta10" and "meta0.bak" do not.
            if (!path.startsWith(indexPrefix) || path.size() != indexPrefix.size() + 1)
                continue;
            // The counter rises only for index files, so the n-th index file found is read when
            // flag n is set.
            if (!enabled.value(index++, false))
                continue;
            const QByteArray data = m_connection.dataForFile(path);
            // Shorter than one record covers an empty file and a failed read alike; the file is
            // skipped.
            if (data.size() < AnsweringMachineMetaRecord::size)
                continue;
            for (const AnsweringMachineMetaRecord &record : AnsweringMachineMetaRecord::readIndexFile(data)) {
                // The name goes into a remote path: only a plain recording name will do.
                if (!AnsweringMachineMetaRecord::isUsableRecordingName(record.recordingName)) {
                    qCInfo(lcVoicemailList) << "skipping a message without a usable recording name in" << path;
                    continue;
                }
                VoicemailEntry entry = VoicemailEntry::fromMetaRecord(record, folderOf(path), lastComponent(path));
                entry.contact = lookupContact(entry.phoneNumber);
                read.append(entry);
            }
        }
    }

    // A stale load stops here without storing its entries or reporting.
    if (!loadIsCurrent())
        return;
    // With nothing read, the kept list and the entry counter stay as they were; the kind still
    // counts as loaded.
    if (!read.isEmpty()) {
        const QString sortBy = this->sortBy();
        qint64 lastLoad = 0;
        {
            QMutexLocker locker(&m_fieldsLock);
            lastLoad = m_lastVoicemailLoad;
        }
        QList<std::pair<VoicemailFaxGroupKey, VoicemailEntry>> keyed;
        int fresh = 0;
        for (const VoicemailEntry &entry : read) {
            VoicemailFaxGroupKey key;
            if (sortBy == QLatin1String("date")) {
                // The call date's three "."-pieces are reordered from day.month.year to
                // year.month.day for parsing; any other form gives an invalid day.
                const QStringList d = entry.callDate.split(QLatin1Char('.'));
                const QDate day = d.size() == 3 ? QDate::fromString(d.at(2) + QLatin1Char('.') + d.at(1)
                                                                        + QLatin1Char('.') + d.at(0),
                                                                    QStringLiteral("yyyy.MM.dd"))
                                                : QDate();
                // Under date sort, an entry without a readable date is left out and so not
                // counted.
                if (!day.isValid())
                    continue;
                key = QDateTime(day, QTime(0, 0), Qt::LocalTime);
            } else if (sortBy == QLatin1String("number")) {
                key = unknownIfEmpty(entry.phoneNumber);
            } else if (sortBy == QLatin1String("name")) {
                key = unknownIfEmpty(entry.contact.name);
            } else if (sortBy == QLatin1String("line")) {
                key = entry.calledLine;
            } else {
                // An unknown sort key leaves every entry out.
                continue;
            }
            // New means a call time strictly after the previous store of this list; with a stored
            // time of 0, every valid call counts.
            if (entry.callTimestamp.isValid() && entry.callTimestamp.toSecsSinceEpoch() > lastLoad)
                ++fresh;
            keyed.append({key, entry});
        }
        const VoicemailList list = groupVoicemailFaxEntries(keyed);
        {
            QMutexLocker locker(&m_fieldsLock);
            m_voicemails = list;
            m_lastVoicemailLoad = QDateTime::currentSecsSinceEpoch();
        }
        // Counts only the grouped entries, not those left out above.
        m_voicemailCounter = static_cast<int>(keyed.size());
        m_newVoicemailsCounter = fresh;
        if (CallinglistStore *store = CallinglistStore::registeredStore())
            store->updateLastDateForVoicemailForProfile(location->activeProfile());
    }
    kindFinished(false);
}

void QVFTPDatasource::loadFaxes(const std::shared_ptr<QVPreferences> &location)
{
    // The fax list and counters are replaced on every call, even when no fax was found.
    m_faxCounter = 0;
    const QString sortBy = this->sortBy();
    qint64 lastLoad = 0;
    {
        QMutexLocker locker(&m_fieldsLock);
        lastLoad = m_lastFaxLoad;
    }
    QList<std::pair<VoicemailFaxGroupKey, FaxEntry>> keyed;
    int fresh = 0;
    for (const QString &folder : fritzDirectories().value_or(QStringList())) {
        for (const QString &path : m_connection.directoryListingForPath(folder + QStringLiteral("faxbox/"), FTPListingFiles)) {
            // The ending is matched without a dot and case-sensitively, so "a.pdf" passes and
            // "a.PDF" does not.
            if (!path.endsWith(QLatin1String("pdf")))
                continue;
            std::optional<FaxEntry> entry = FaxEntry::fromPath(path);
            if (!entry) {
                qCInfo(lcVoicemailList) << "skipping a fax whose name cannot be read:" << path;
                continue;
            }
            // Only a sender holding a digit is searched among the contacts.
            if (entry->hasNumber())
                entry->contact = lookupContact(entry->phoneNumber);
            VoicemailFaxGroupKey key;
            // Line sort groups faxes by day, just as date sort does.
            if (sortBy == QLatin1String("date") || sortBy == QLatin1String("line")) {
                if (!entry->callTimestamp.isValid()) {
                    qCInfo(lcVoicemailList) << "skipping a fax without a readable date:" << path;
                    continue;
                }
                key = entry->callTimestamp;
            } else if (sortBy == QLatin1String("number")) {
                key = unknownIfEmpty(entry->phoneNumber);
            } else if (sortBy == QLatin1String("name")) {
                key = unknownIfEmpty(entry->contact.name);
            } else {
                continue;
            }
            if (entry->callTimestamp.isValid() && entry->callTimestamp.toSecsSinceEpoch() > lastLoad)
                ++fresh;
            keyed.append({key, *entry});
        }
    }
    const FaxList list = groupVoicemailFaxEntries(keyed);
    {
        QMutexLocker locker(&m_fieldsLock);
        m_faxes = list;
        m_lastFaxLoad = QDateTime::currentSecsSinceEpoch();
    }
    m_faxCounter = static_cast<int>(keyed.size());
    m_newFaxCounter = fresh;
    if (CallinglistStore *store = CallinglistStore::registeredStore())
        store->updateLastDateForFaxForProfile(location->activeProfile());
    // Only a current load reports the kind as finished.
    if (loadIsCurrent())
        kindFinished(true);
}

namespace {

// A storage session for deleting: its own connection (a load running meanwhile keeps its
// session), and the reasons of whatever failed, for the user.
class DeleteSession final : public FTPConnectionDelegate
{
public:
    // Connects at once under the given identifier; a connect failure reaches ftpErrorReceived and
    // becomes the first reason.
    explicit DeleteSession(const QString &connID)
    {
        m_connection.setDelegate(this);
        const auto location = QVPreferencesManager::sharedManager().currentPreferences();
        m_connected = location && m_connection.connectUsePreferences(*location, connID);
        // A location without address reports nothing of its own.
        if (!m_connected && m_reasons.isEmpty())
            fail(tr_(QStringLiteral("errorFTP_NO_HOST")));
    }
    ~DeleteSession() override
    {
        m_connection.disconnect();
        m_connection.setDelegate(nullptr);
    }

    KWFTPConnection &connection() { return m_connection; }
    bool isConnected() const { return m_connected; }
    bool succeeded() const { return m_reasons.isEmpty(); }
    void fail(const QString &reason)
    {
        // Each distinct text is kept once, so the same failure on many files is reported once.
        if (!m_reasons.contains(reason))
            m_reasons.append(reason);
    }
    // What the transfer said last, for a failure's text.
    QString transferError() const
    {
        const QString text = m_connection.errorText();
        return text.isEmpty() ? tr_(QStringLiteral("unknown")) : text;
    }
    // All reasons joined by newlines; true only when there were none. reason may be null.
    bool finish(QString *reason) const
    {
        if (reason)
            *reason = m_reasons.join(QLatin1Char('\n'));
        return m_reasons.isEmpty();
    }

    // An alert without a body adds an empty reason, which still counts as a failure.
    void ftpErrorReceived(const AlertParams &alert) override { fail(alert.body.value_or(QString())); }

private:
    KWFTPConnection m_connection;
    bool m_connected = false;
    QStringList m_reasons;
};

} // namespace

bool QVFTPDatasource::deleteFaxEntries(const QList<FaxEntry> &entries, QString *reason)
{
    // Each fax is deleted by name in its own folder, e.g. "FRITZ/faxbox/a.pdf" as "a.pdf" in
    // "FRITZ/faxbox/". A failure adds its reason and the loop goes on with the rest.
    DeleteSession session(currentConnID());
    if (session.isConnected()) {
        for (const FaxEntry &entry : entries) {
            if (!session.connection().deleteFile(lastComponent(entry.path), folderOf(entry.path) + QLatin1Char('/')))
                session.fail(tr_(QStringLiteral("errorFTP_Delete_FaxFailed"))
                                 .arg(lastComponent(entry.path), session.transferError()));
        }
    }
    return session.finish(reason);
}

bool QVFTPDatasource::deleteVoicemailEntries(const QList<VoicemailEntry> &entries, QString *reason)
{
    // Recording names per index file, in the order the files first appear.
    QStringList indexFiles;
    QHash<QString, QSet<QString>> names;
    for (const VoicemailEntry &entry : entries) {
        // Entries of one index file are gathered under path + file, and each recording name is
        // kept once.
        const QString index = entry.path + entry.file;
        if (!names.contains(index))
            indexFiles.append(index);
        names[index].insert(entry.recFile);
    }

    DeleteSession session(currentConnID());
    if (!session.isConnected())
        return session.finish(reason);
    KWFTPConnection &connection = session.connection();
    for (const QString &index : indexFiles) {
        // fetchFile, unlike the other calls, reopens a dropped session with the last settings.
        const std::optional<QByteArray> data = connection.fetchFile(index);
        // Never replace an index by a shortened or empty one because it could not be read whole.
        if (!data || data->size() < AnsweringMachineMetaRecord::size) {
            qCWarning(lcVoicemailList) << "index file could not be read, nothing deleted:" << index;
            session.fail(tr_(QStringLiteral("errorFTP_Delete_Failed")));
            continue;
        }
        if (data->size() % AnsweringMachineMetaRecord::size != 0)
            qCInfo(lcVoicemailList) << "index file ends in a partial record, dropped:" << index;
        // The index is stored back without the chosen recordings before any recording file is
        // deleted; an index that cannot be written keeps all its recordings.
        const QByteArray rewritten = AnsweringMachineMetaRecord::removeRecordings(*data, names.value(index));
        const QString folder = folderOf(index) + QLatin1Char('/');
        if (!connection.uploadData(rewritten, folder, lastComponent(index))) {
            session.fail(tr_(QStringLiteral("errorFTP_Delete_IndexNotWritten")).arg(session.transferError()));
            continue;
        }
        // Recording files are deleted from the "rec/" folder beside the index; a failure here is
        // only logged and does not fail the delete.
        for (const VoicemailEntry &entry : entries) {
            if (entry.path != folder || !AnsweringMachineMetaRecord::isUsableRecordingName(entry.recFile))
                continue;
            if (!connection.deleteFile(entry.recFile, entry.path + QStringLiteral("rec/")))
                qCInfo(lcVoicemailList) << "recording not deleted (already gone?):" << entry.recFile;
        }
    }
    return session.finish(reason);
}

VoicemailList QVFTPDatasource::allVoicemailsEntriesList() const
{
    QMutexLocker locker(&m_fieldsLock);
    return m_voicemails;
}

FaxList QVFTPDatasource::allFaxEntriesList() const
{
    QMutexLocker locker(&m_fieldsLock);
    return m_faxes;
}

QString QVFTPDatasource::sortBy() const
{
    QMutexLocker locker(&m_fieldsLock);
    // No sort chosen reads as "date".
    return m_sortBy.isEmpty() ? QStringLiteral("date") : m_sortBy;
}

void QVFTPDatasource::setSortBy(const QString &sortBy)
{
    QMutexLocker locker(&m_fieldsLock);
    m_sortBy = sortBy;
}

QString QVFTPDatasource::currentConnID() const
{
    QMutexLocker locker(&m_fieldsLock);
    return m_currentConnID;
}

void QVFTPDatasource::setCurrentConnID(const QString &connID)
{
    QMutexLocker locker(&m_fieldsLock);
    m_currentConnID = connID;
}

// Nothing stored and an empty list both make the next load search for folders.
std::optional<QStringList> QVFTPDatasource::fritzDirectories() const
{
    QMutexLocker locker(&m_fieldsLock);
    return m_fritzDirectories;
}

void QVFTPDatasource::setFritzDirectories(const std::optional<QStringList> &directories)
{
    QMutexLocker locker(&m_fieldsLock);
    m_fritzDirectories = directories;
}

} // namespace quorvel
