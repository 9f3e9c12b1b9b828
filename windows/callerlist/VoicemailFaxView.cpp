/*
 * Backs the voicemail (row 6) and fax (row 7) lists of the caller-list window without any widget.
 * It registers as the storage's delegate and asks the storage to load. On each finished load it
 * copies the shown kind's list, through the search filter, into m_voicemails or m_faxes, which the
 * table then reads by row. Selecting an entry starts a per-kind download whose report comes back
 * through a relay and a queued call, tagged with a serial so that the reports of replaced
 * downloads are ignored. Deletes run on a one-thread pool and report back through the event loop,
 * after which the lists are reloaded; the window learns of every state change only through
 * signals.
 */
#include "VoicemailFaxView.h"

#include "AtomicFile.h"
#include "CallDateFormatter.h"
#include "CallListColumns.h"
#include "KWGetPDF.h"
#include "KWGetVoicemail.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "VoicemailPlayer.h"
#include "Workspace.h"

#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

namespace quorvel {

Q_LOGGING_CATEGORY(lcVoicemailView, "quorvel.callerlist.voicemail")

namespace {

// Forwards one download's report; each download has its own, so a report can be told apart
// from those of other downloads and is never taken for the newest one's.
class DownloadRelay final : public VoicemailFaxDelegate
{
public:
    using Report = std::function<void(bool arrived, const QString &path)>;
    explicit DownloadRelay(Report report) : m_report(std::move(report)) { }

    // Both kinds report the path the same way; the closure given to the relay, not the callback,
    // tells which kind it was.
    void voicemailReceived(const QString &path) override { m_report(true, path); }
    void pdfReceived(const QString &path) override { m_report(true, path); }
    // A failure reports no path; the alert's body is only logged.
    void loadingVoicemailsFaxFailed(const AlertParams &alert) override
    {
        qCWarning(lcVoicemailView) << "download failed:" << alert.body.value_or(QString());
        m_report(false, QString());
    }

private:
    Report m_report;
};

// Null for an out-of-range row and for a section header row.
template<typename Entry>
const Entry *entryAt(const QList<VoicemailFaxRow<Entry>> &rows, int row)
{
    if (row < 0 || row >= rows.size())
        return nullptr;
    return std::get_if<Entry>(&rows.at(row));
}

// Null for an out-of-range row and for an entry row.
template<typename Entry>
const VoicemailFaxSectionRow *sectionAt(const QList<VoicemailFaxRow<Entry>> &rows, int row)
{
    if (row < 0 || row >= rows.size())
        return nullptr;
    return std::get_if<VoicemailFaxSectionRow>(&rows.at(row));
}

QString groupTitle(const VoicemailFaxGroupKey &key)
{
    // A text key already is the title; otherwise the key is a date-time and is shown as a day.
    if (const QString *text = std::get_if<QString>(&key))
        return *text;
    // Headed as the call list's days are.
    static const CallDateFormatter day(CallDateFormatter::dayPattern());
    return day.format(std::get<QDateTime>(key));
}

// The rows of the entries whose caller or number holds the text, each group with its count of
// them; groups without one go. An empty text keeps every row.
template<typename Entry>
QList<VoicemailFaxRow<Entry>> filteredRows(const QList<VoicemailFaxRow<Entry>> &rows, const QString &text, int *matches)
{
    *matches = 0;
    // No filter: the rows come back unchanged, and only entry rows are counted, not headers.
    if (text.isEmpty()) {
        for (const auto &row : rows)
            *matches += std::holds_alternative<Entry>(row) ? 1 : 0;
        return rows;
    }
    // A number is found however it was typed: "030 1234" finds "0301234567".
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    // Each header is added before its group's entries are known and is taken back out if the group
    // finds none; section holds the index of the last header kept.
    QList<VoicemailFaxRow<Entry>> kept;
    qsizetype section = -1;
    for (const auto &row : rows) {
        if (const auto *header = std::get_if<VoicemailFaxSectionRow>(&row)) {
            // The previous group found nothing, so nothing was appended after its header; it is
            // still the last element and can be removed before the new header goes in.
            if (section >= 0 && std::get<VoicemailFaxSectionRow>(kept.at(section)).count == 0)
                kept.remove(section);
            // The header starts at 0 and counts only the entries this filter keeps.
            kept.append(VoicemailFaxSectionRow { header->key, 0 });
            section = kept.size() - 1;
            continue;
        }
        const Entry &entry = std::get<Entry>(row);
        // The name is matched against the text and the number against the space-free text. The
        // isEmpty check stops a text of spaces alone from matching every number, since contains()
        // of an empty string is true.
        const bool found = entry.contact.name.contains(text, Qt::CaseInsensitive)
            || (!digits.isEmpty() && entry.phoneNumber.contains(digits, Qt::CaseInsensitive));
        if (!found)
            continue;
        // Entries that come before any header are kept without a group to count them.
        if (section >= 0)
            ++std::get<VoicemailFaxSectionRow>(kept[section]).count;
        kept.append(entry);
        ++*matches;
    }
    // The last group gets the same check once the loop has ended.
    if (section >= 0 && std::get<VoicemailFaxSectionRow>(kept.at(section)).count == 0)
        kept.remove(section);
    return kept;
}

} // namespace

// One running download. Members are destroyed in reverse order, so the job ends while its delegate
// relay still exists, and the serial ties its report to the selection that started it.
struct VoicemailFaxView::Download
{
    std::unique_ptr<DownloadRelay> relay;
    std::unique_ptr<StorageDownload> job;
    quint64 serial = 0;
};

VoicemailFaxView::VoicemailFaxView(QVFTPDatasource &storage, QVCallinglist *store, QObject *parent)
    : QObject(parent), m_storage(storage), m_store(store)
{
    // The view is the storage's delegate for both lists; the destructor clears each only while it
    // still points here.
    m_storage.setDelegateVoicemail(this);
    m_storage.setDelegateFax(this);
    m_storage.setSortBy(QStringLiteral("date"));
    // A single worker thread: deletes on the storage never run side by side.
    m_deletes.setMaxThreadCount(1);
    // Taken now, so the first reloadABFax sees no change of access and does not ask for the
    // folders to be searched again.
    m_lastUpdateWasRemote = remoteAccess();
    reloadABFax();
}

VoicemailFaxView::~VoicemailFaxView()
{
    // A delete under way ends first; its report is dropped with this object.
    m_deletes.waitForDone();
    if (m_storage.delegateVoicemail() == this)
        m_storage.setDelegateVoicemail(nullptr);
    if (m_storage.delegateFax() == this)
        m_storage.setDelegateFax(nullptr);
    // The downloads wait for their transfers; their reports are dropped with their relays.
    for (auto &running : m_running)
        running.reset();
}

void VoicemailFaxView::setPlayer(std::unique_ptr<VoicemailPlayer> player)
{
    // The old player is unloaded before it is replaced, and the play state falls back to off.
    invalidateAudioPlayer();
    m_player = std::move(player);
    if (!m_player)
        return;
    connect(m_player.get(), &VoicemailPlayer::playingChanged, this, &VoicemailFaxView::setPlaying);
    connect(m_player.get(), &VoicemailPlayer::playFailed, this, &VoicemailFaxView::playFailed);
    // A failed load leaves play disabled and m_hasMovie false, so toogleVoicemail ignores presses.
    connect(m_player.get(), &VoicemailPlayer::loadFinished, this, [this](bool playable, const QString &error) {
        if (!playable) {
            qCWarning(lcVoicemailView).noquote() << error;
            m_hasMovie = false;
            setPlayEnabled(false);
            return;
        }
        m_hasMovie = true;
        setPlayEnabled(true);
    });
}

VoicemailPlayer &VoicemailFaxView::player()
{
    // Made on first use; setPlayer connects its signals.
    if (!m_player)
        setPlayer(std::make_unique<MediaVoicemailPlayer>());
    return *m_player;
}

bool VoicemailFaxView::remoteAccess() const
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Having no current preferences counts as local access.
    return current && current->remoteAccess();
}

// --- The shown list ---

void VoicemailFaxView::setShownRow(int row)
{
    // Moving to another row hides the error panel; showing the same row again keeps it.
    if (row != m_shownRow)
        setErrorShown(false);
    m_shownRow = row;
    takeLists();
}

void VoicemailFaxView::takeLists()
{
    // A copy per reload: the table reads a list that does not change under it.
    int matches = 0;
    // Only the shown kind is filtered and the other list is emptied, so matches counts the shown
    // list alone.
    m_voicemails = m_shownRow == voicemailRow
        ? filteredRows(m_storage.allVoicemailsEntriesList(), m_filterText, &matches)
        : VoicemailList();
    m_faxes = m_shownRow == faxRow ? filteredRows(m_storage.allFaxEntriesList(), m_filterText, &matches) : FaxList();
    m_matchCount = matches;
}

void VoicemailFaxView::setFilterText(const QString &text)
{
    // Trimmed, so "  ab " and "ab" are the same filter and no reload is sent for the change.
    const QString trimmed = text.trimmed();
    if (trimmed == m_filterText)
        return;
    m_filterText = trimmed;
    takeLists();
    emit listReloaded();
}

int VoicemailFaxView::rowCount() const
{
    // The count includes the group header rows.
    if (m_shownRow == voicemailRow)
        return static_cast<int>(m_voicemails.size());
    if (m_shownRow == faxRow)
        return static_cast<int>(m_faxes.size());
    return 0;
}

bool VoicemailFaxView::isGroupRow(int row) const
{
    if (m_shownRow == voicemailRow)
        return sectionAt(m_voicemails, row) != nullptr;
    if (m_shownRow == faxRow)
        return sectionAt(m_faxes, row) != nullptr;
    return false;
}

bool VoicemailFaxView::hasEntryAt(int row) const
{
    // True only for an entry row of the shown kind, never for a header.
    return voicemailAt(row) || faxAt(row);
}

const VoicemailEntry *VoicemailFaxView::voicemailAt(int row) const
{
    return m_shownRow == voicemailRow ? entryAt(m_voicemails, row) : nullptr;
}

const FaxEntry *VoicemailFaxView::faxAt(int row) const
{
    return m_shownRow == faxRow ? entryAt(m_faxes, row) : nullptr;
}

QString VoicemailFaxView::phoneNumberAt(int row) const
{
    if (const VoicemailEntry *message = voicemailAt(row))
        return message->phoneNumber;
    if (const FaxEntry *fax = faxAt(row))
        return fax->phoneNumber;
    return QString();
}

ContactTriple VoicemailFaxView::contactAt(int row) const
{
    if (const VoicemailEntry *message = voicemailAt(row))
        return message->contact;
    if (const FaxEntry *fax = faxAt(row))
        return fax->contact;
    return ContactTriple();
}

QString VoicemailFaxView::image(int row) const
{
    if (voicemailAt(row))
        return QStringLiteral("voicemail");
    if (faxAt(row))
        return QStringLiteral("fax");
    // Header rows get the spacer picture; out-of-range rows get none.
    return isGroupRow(row) ? QStringLiteral("spacer") : QString();
}

QString VoicemailFaxView::text(int row, int column) const
{
    using namespace CallListColumns;
    // Outside rows 6 and 7 both lists are empty, so no section is found and an empty string comes
    // back.
    const VoicemailFaxSectionRow *section
        = m_shownRow == voicemailRow ? sectionAt(m_voicemails, row) : sectionAt(m_faxes, row);
    if (section) {
        if (column == Date)
            return groupTitle(section->key);
        if (column == Name) {
            const bool fax = m_shownRow == faxRow;
            // Singular or plural key by count: 1 gives "1 " followed by the VoicemailCnt text, and
            // 3 gives "3 " followed by the VoicemailsCnt text.
            const QString key = section->count == 1 ? (fax ? QStringLiteral("FaxCnt") : QStringLiteral("VoicemailCnt"))
                                                    : (fax ? QStringLiteral("FaxeCnt") : QStringLiteral("VoicemailsCnt"));
            return QString::number(section->count) + QLatin1Char(' ') + tr_(key);
        }
        return QString();
    }
    if (const VoicemailEntry *message = voicemailAt(row)) {
        switch (column) {
        case Date:
            return message->callTime;
        case Name:
            return message->contact.name;
        case Number:
            return message->phoneNumber;
        case Line:
            return message->calledLine;
        // Faxes have no line or duration, so those cells stay empty for them.
        case Duration:
            return message->callDuration;
        default:
            return QString();
        }
    }
    if (const FaxEntry *fax = faxAt(row)) {
        switch (column) {
        case Date:
            return fax->callTime;
        case Name:
            return fax->contact.name;
        case Number:
            return fax->phoneNumber;
        default:
            return QString();
        }
    }
    return QString();
}

// --- Loading ---

void VoicemailFaxView::startShowing(int row)
{
    // The row and its filtered list are taken before the load, so the table first shows whatever
    // lists the storage holds now.
    setShownRow(row);
    emit spinnerChanged(true);
    emit listReloaded();
    // The loader's kind: 1 for faxes, 0 for voicemails.
    m_storage.setType(row == faxRow ? 1 : 0);
    startLoadingVoicemails();
}

void VoicemailFaxView::startLoadingVoicemails()
{
    // A load already under way is not restarted; its finish report then updates the list.
    if (!m_storage.isCurrentlyUpdating())
        m_storage.reloadVoicemails();
}

void VoicemailFaxView::updateABFaxList()
{
    startLoadingVoicemails();
}

void VoicemailFaxView::reloadABFax()
{
    // Only a shown list's load stops the spinner again.
    if (showsList())
        emit spinnerChanged(true);
    emit detailsHidden();
    setErrorShown(false);
    m_storage.setType(m_shownRow == faxRow ? 1 : 0);
    // Reached the other way now: the storage folders are searched again.
    const bool remote = remoteAccess();
    // The folders are searched again only when access has switched between remote and local since
    // the last update.
    m_storage.resetVoicemailsClean(m_lastUpdateWasRemote != remote);
    m_lastUpdateWasRemote = remote;
    takeLists();
    emit sideTableChanged();
    emit listReloaded();
    startLoadingVoicemails();
}

void VoicemailFaxView::refreshCleanABFaxList()
{
    // Unlike reloadABFax, this always asks for a clean reload.
    m_storage.resetVoicemailsClean(true);
    takeLists();
    emit sideTableChanged();
    emit listReloaded();
    setErrorShown(false);
    startLoadingVoicemails();
}

void VoicemailFaxView::loadingVoicemailsFinished()
{
    listFinished(voicemailRow);
}

void VoicemailFaxView::loadingFaxFinished()
{
    listFinished(faxRow);
}

void VoicemailFaxView::listFinished(int row)
{
    // The side table hears of every finished load, since its counters may change, but the list is
    // taken only when its kind is shown.
    emit sideTableChanged();
    if (m_shownRow != row)
        return;
    takeLists();
    emit listReloaded();
    // A load that ended with an error still shows the entries it has, together with the error
    // panel.
    if (m_storage.hasError())
        setErrorShown(true);
    emit spinnerChanged(false);
    emit refreshDateChanged();
}

void VoicemailFaxView::loadingVoicemailsFaxFailed(const AlertParams &alert)
{
    // A failure while no list is shown is dropped, the spinner included.
    if (!showsList())
        return;
    emit spinnerChanged(false);
    if (m_storage.hasError()) {
        m_errorReason = alert.body.value_or(QString());
        // Shown again with the reason when the panel was up already.
        if (m_errorShown)
            emit errorViewChanged(true);
        setErrorShown(true);
        qCWarning(lcVoicemailView).noquote() << "loadingVoicemailsFaxFailed:" << alert.title.value_or(QString()) << alert.body.value_or(QString());
    }
}

void VoicemailFaxView::setErrorShown(bool shown)
{
    // Hiding always drops the reason, even when the panel was already hidden.
    if (!shown)
        m_errorReason.clear();
    if (shown == m_errorShown)
        return;
    m_errorShown = shown;
    emit errorViewChanged(shown);
}

// --- The selected entry ---

void VoicemailFaxView::playVoicemail(int row)
{
    const VoicemailEntry *message = voicemailAt(row);
    const FaxEntry *fax = faxAt(row);
    if (!message && !fax)
        return;
    m_shownEntryRow = row;
    const int kind = message ? VoicemailKind : FaxKind;
    // A voicemail's audio is fetched from the rec/ folder under the entry's path, a fax from its
    // path; each selection takes a new serial.
    const Pending next { message ? message->path + QStringLiteral("rec/") + message->recFile : fax->path, ++m_serial };
    // Only the newest serial of a kind may deliver a file.
    m_wanted[kind] = next.serial;
    if (message) {
        invalidateAudioPlayer();
        setPlayEnabled(false);
    } else {
        setPDFEnabled(false);
    }
    if (m_running[kind]) {
        // The running one is of no use any more: it is cancelled, and the new one starts as soon
        // as it has given up (its report comes at once then). A waiting one is replaced.
        m_pending[kind] = next;
        m_running[kind]->job->cancel();
    } else {
        startDownload(kind, next);
    }
}

void VoicemailFaxView::startDownload(int kind, const Pending &pending)
{
    auto download = std::make_unique<Download>();
    download->serial = pending.serial;
    // Reported on the main thread from inside the relay: handled after it returns, since the
    // handler destroys the relay.
    download->relay = std::make_unique<DownloadRelay>([this, kind, serial = pending.serial](bool arrived,
                                                          const QString &path) {
        QMetaObject::invokeMethod(
            this, [=, this] { downloadReported(kind, serial, arrived, path); }, Qt::QueuedConnection);
    });
    // Both jobs get the storage's current connection id and the remote path, with the relay as
    // their delegate.
    if (kind == VoicemailKind) {
        auto job = std::make_unique<KWGetVoicemail>();
        job->setDelegate(download->relay.get());
        job->setCurrentConnID(m_storage.currentConnID());
        job->downloadVoiceFilePath(pending.remotePath);
        download->job = std::move(job);
    } else {
        auto job = std::make_unique<KWGetPDF>();
        job->setDelegate(download->relay.get());
        job->setCurrentConnID(m_storage.currentConnID());
        job->downloadPDFFilePath(pending.remotePath);
        download->job = std::move(job);
    }
    // Replaces nothing: both callers start a download only while m_running[kind] is empty.
    m_running[kind] = std::move(download);
}

void VoicemailFaxView::downloadReported(int kind, quint64 serial, bool arrived, const QString &path)
{
    // A report from a download that was already replaced or ended is ignored.
    if (!m_running[kind] || m_running[kind]->serial != serial)
        return;
    // Reset first, which destroys the job and its relay before any next download starts.
    m_running[kind].reset();
    // A file that arrives for an older selection is dropped. If serial 4 arrives after 5 was asked
    // for, 4 is discarded, and 5 then starts from the pending slot.
    if (arrived && serial == m_wanted[kind]) {
        if (kind == VoicemailKind)
            voicemailReceived(path);
        else
            pdfReceived(path);
    }
    if (m_pending[kind]) {
        const Pending next = *m_pending[kind];
        m_pending[kind].reset();
        startDownload(kind, next);
    }
}

void VoicemailFaxView::voicemailReceived(const QString &path)
{
    invalidateAudioPlayer();
    // Whether the file can be played comes later through loadFinished, which enables play.
    player().load(path);
}

void VoicemailFaxView::pdfReceived(const QString &)
{
    // The path is not kept: showPDF and saving read KWGetPDF::pdfPath() instead.
    setPDFEnabled(true);
}

void VoicemailFaxView::invalidateAudioPlayer()
{
    if (m_player)
        m_player->unload();
    m_hasMovie = false;
    setPlaying(false);
}

void VoicemailFaxView::toogleVoicemail()
{
    // Ignored until a message has loaded as playable.
    if (!m_hasMovie || !m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

void VoicemailFaxView::showPDF()
{
    Workspace::openURL(QUrl::fromLocalFile(KWGetPDF::pdfPath()));
}

bool VoicemailFaxView::canSave() const
{
    // Saving follows the button states: play enabled for voicemail, PDF enabled for fax.
    if (m_shownRow == voicemailRow)
        return m_playEnabled;
    if (m_shownRow == faxRow)
        return m_pdfEnabled;
    return false;
}

Result<void> VoicemailFaxView::saveVoicemailFax(const QString &target)
{
    // Failure codes: 1 when there is nothing to save or no target, 2 when reading the fetched file
    // fails, 3 when writing the target fails.
    if (!canSave() || target.isEmpty())
        return Result<void>::failure(1, QString());
    // The file is read from the fixed path the download jobs use, not from the selected row.
    const QString source = m_shownRow == voicemailRow ? KWGetVoicemail::wavPath() : KWGetPDF::pdfPath();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcVoicemailView) << "cannot read" << source << in.errorString();
        return Result<void>::failure(2, in.errorString());
    }
    // The copy is written beside the target and renamed over it once whole: a file the user
    // chose to replace (the save dialog asked) stays as it was until then, also when the copy
    // fails half-way or the disk is full.
    AtomicFile out(target, AtomicFile::Access::Public);
    if (!out.open())
        return Result<void>::failure(3, out.errorString());
    // Copied in 64 KiB chunks; an empty read with no error ends through atEnd.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            qCWarning(lcVoicemailView) << "cannot copy" << source << "to" << target << in.errorString();
            return Result<void>::failure(2, in.errorString());
        }
        if (!out.write(chunk))
            return Result<void>::failure(3, out.errorString());
    }
    if (!out.commit())
        return Result<void>::failure(3, out.errorString());
    return {};
}

void VoicemailFaxView::deleteEntries(const QList<int> &rows)
{
    // Ignored while a delete runs or when no list is shown.
    if (m_deleting || !showsList())
        return;
    QList<VoicemailEntry> messages;
    QList<FaxEntry> faxes;
    // Rows are taken in the order given; headers and out-of-range rows are skipped.
    for (int row : rows) {
        if (const VoicemailEntry *message = voicemailAt(row))
            messages.append(*message);
        else if (const FaxEntry *fax = faxAt(row))
            faxes.append(*fax);
    }
    if (messages.isEmpty() && faxes.isEmpty())
        return;
    // The storage is slow to answer, the more so from outside: the window goes on while the
    // delete runs on a worker, and the spinner turns until the lists are read again.
    setDeleting(true);
    emit spinnerChanged(true);
    QVFTPDatasource *storage = &m_storage;
    m_deletes.start([this, storage, messages, faxes] {
        QString reason;
        // Only one kind is deleted per call: the voicemails when any were chosen, else the faxes.
        // The entries were copied into the lists and the lambda holds them by value, so later
        // reloads cannot change them under the worker.
        const bool deleted = messages.isEmpty() ? storage->deleteFaxEntries(faxes, &reason)
                                                : storage->deleteVoicemailEntries(messages, &reason);
        // This runs on the worker; the result is handed to the view's thread through a queued
        // call.
        QMetaObject::invokeMethod(this, [this, deleted, reason] { deleteFinished(deleted, reason); },
            Qt::QueuedConnection);
    });
}

void VoicemailFaxView::deleteFinished(bool deleted, const QString &reason)
{
    // The deleting state ends before reloadABFax turns the spinner on again.
    setDeleting(false);
    if (!deleted) {
        qCWarning(lcVoicemailView).noquote() << "delete failed:" << reason;
        emit deleteFailed(reason);
    }
    // What is left on the router is shown again, the entries that stayed included.
    reloadABFax();
}

void VoicemailFaxView::setDeleting(bool deleting)
{
    if (deleting == m_deleting)
        return;
    m_deleting = deleting;
    emit deletingChanged(deleting);
}

bool VoicemailFaxView::waitForDeletes(int msecs)
{
    // False when the delete was still running after msecs.
    return m_deletes.waitForDone(msecs);
}

void VoicemailFaxView::setPlayEnabled(bool enabled)
{
    // This setter and the two below emit only when the value changes.
    if (enabled == m_playEnabled)
        return;
    m_playEnabled = enabled;
    emit playButtonChanged();
}

void VoicemailFaxView::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playButtonChanged();
}

void VoicemailFaxView::setPDFEnabled(bool enabled)
{
    if (enabled == m_pdfEnabled)
        return;
    m_pdfEnabled = enabled;
    emit pdfButtonChanged();
}

} // namespace quorvel
