#pragma once

#include "ContactTriple.h"
#include "QVFTPDatasource.h"
#include "Result.h"
#include "VoicemailFaxDelegate.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>

#include <array>
#include <memory>
#include <optional>

namespace quorvel {

class QVCallinglist;
class StorageDownload;
class VoicemailPlayer;

// The voicemail and fax rows of the caller-list window, without any widget: it drives the
// router storage's loader, keeps the shown list, fetches the selected message or fax, plays
// the message and tells the window what its play, PDF and error views show.
class VoicemailFaxView final : public QObject, public VoicemailFaxDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoicemailFaxView)

public:
    static constexpr int voicemailRow = 6;
    static constexpr int faxRow = 7;

    // Both must outlive the view. Loading starts at once.
    VoicemailFaxView(QVFTPDatasource &storage, QVCallinglist *store, QObject *parent = nullptr);
    ~VoicemailFaxView() override;

    QVFTPDatasource &storage() const { return m_storage; }
    // The player of the messages; by default the desktop's audio output, made on first use.
    void setPlayer(std::unique_ptr<VoicemailPlayer> player);

    // --- The shown list ---
    // The side-table row now shown; only rows 6 and 7 show a list here.
    void setShownRow(int row);
    bool showsList() const { return m_shownRow == voicemailRow || m_shownRow == faxRow; }
    int rowCount() const;
    bool isGroupRow(int row) const;
    bool hasEntryAt(int row) const;
    // A cell's text (CallListColumns) and the picture of the "callstateimg" column.
    QString text(int row, int column) const;
    QString image(int row) const;
    const VoicemailEntry *voicemailAt(int row) const;
    const FaxEntry *faxAt(int row) const;
    QString phoneNumberAt(int row) const;
    ContactTriple contactAt(int row) const;
    // Shows only the entries whose caller or number holds the text (the window's search).
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }
    // How many entries the shown list holds (the matches while filtered).
    int matchCount() const { return m_matchCount; }

    // --- Loading ---
    // The list of the row is shown: spinner on, the loader's kind set, a load unless one runs.
    void startShowing(int row);
    void reloadABFax();
    void refreshCleanABFaxList();
    void updateABFaxList();
    void startLoadingVoicemails();
    bool isErrorShown() const { return m_errorShown; }
    // Why the lists could not be loaded, as the storage said (its message names what to allow
    // on the router); "" when it gave no reason.
    QString errorReason() const { return m_errorReason; }
    bool lastUpdateWasRemote() const { return m_lastUpdateWasRemote; }

    // --- The selected entry ---
    // Fetches the entry of a row of the shown list (its message or its PDF).
    void playVoicemail(int row);
    void invalidateAudioPlayer();
    void toogleVoicemail();
    void showPDF();
    // Copies the fetched file of the shown kind to target (replacing it); false when nothing is
    // fetched yet or the copy failed.
    Result<void> saveVoicemailFax(const QString &target);
    // Deletes the entries of the rows (in that order) on the router, on a worker, then reloads;
    // a failure is announced with its reason. One delete at a time.
    void deleteEntries(const QList<int> &rows);
    bool isDeleting() const { return m_deleting; }
    // Waits for a running delete (tests, shutdown); its report still comes through the event loop.
    bool waitForDeletes(int msecs);
    int shownEntryRow() const { return m_shownEntryRow; }
    bool isPlayEnabled() const { return m_playEnabled; }
    bool isPlaying() const { return m_playing; }
    bool isPDFEnabled() const { return m_pdfEnabled; }
    // Whether the shown entry's file has arrived, so that it may be saved.
    bool canSave() const;

    // --- VoicemailFaxDelegate ---
    void loadingVoicemailsFinished() override;
    void loadingFaxFinished() override;
    void loadingVoicemailsFaxFailed(const AlertParams &alert) override;
    void voicemailReceived(const QString &path) override;
    void pdfReceived(const QString &path) override;

signals:
    // The list table shows another list (or a new load of it) and loses its selection.
    void listReloaded();
    void sideTableChanged();
    void spinnerChanged(bool running);
    void errorViewChanged(bool shown);
    void playButtonChanged();
    // Play was pressed but nothing can be heard: a text fit to show.
    void playFailed(const QString &message);
    void pdfButtonChanged();
    void refreshDateChanged();
    // A reload hides the details pane.
    void detailsHidden();
    void deletingChanged(bool deleting);
    // A delete left entries on the router; the reason is for the user.
    void deleteFailed(const QString &reason);

private:
    enum Kind { VoicemailKind = 0, FaxKind = 1 };
    struct Download;
    struct Pending
    {
        QString remotePath;
        quint64 serial = 0;
    };

    void takeLists();
    void listFinished(int row);
    void setErrorShown(bool shown);
    void setPlayEnabled(bool enabled);
    void setPlaying(bool playing);
    void setPDFEnabled(bool enabled);
    VoicemailPlayer &player();
    void startDownload(int kind, const Pending &pending);
    void downloadReported(int kind, quint64 serial, bool arrived, const QString &path);
    bool remoteAccess() const;
    void deleteFinished(bool deleted, const QString &reason);
    void setDeleting(bool deleting);

    QVFTPDatasource &m_storage;
    QVCallinglist *m_store;
    std::unique_ptr<VoicemailPlayer> m_player;

    int m_shownRow = -1;
    VoicemailList m_voicemails;
    FaxList m_faxes;
    QString m_filterText;
    int m_matchCount = 0;
    bool m_lastUpdateWasRemote = false;
    bool m_errorShown = false;
    QString m_errorReason;
    int m_shownEntryRow = -1;
    bool m_playEnabled = false;
    bool m_playing = false;
    bool m_hasMovie = false;
    bool m_pdfEnabled = false;

    // At most one download per kind runs; a newer selection cancels it and waits as the
    // pending one until the running one has given up.
    quint64 m_serial = 0;
    std::array<quint64, 2> m_wanted {};
    std::array<std::unique_ptr<Download>, 2> m_running;
    std::array<std::optional<Pending>, 2> m_pending;

    bool m_deleting = false;
    QThreadPool m_deletes;
};

} // namespace quorvel
