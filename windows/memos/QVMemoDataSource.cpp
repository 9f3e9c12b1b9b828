/*
 * Holds the memo window's state apart from its widgets. That state is the shown memo rows of the
 * active profile, the search text, the selection kept as memo ids, one memo's details and whether
 * the edit sheet is open. Lists come from the store through CallMemos; they are pushed into the
 * table model and announced with memosChanged, while details are read again from the store for
 * each row. Editing goes through the owned sheet controller, and a "RELOADMEMOS" notification
 * reloads the list. Export and print texts are built from detail rows freshly read for the shown
 * memos.
 */
#include "QVMemoDataSource.h"

#include "AtomicFile.h"
#include "LocalizedStrings.h"
#include "MemoExport.h"
#include "MemoTableModel.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcMemoWindow, "quorvel.memos")

QVMemoDataSource::QVMemoDataSource(QVCallinglist *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_model(std::make_unique<MemoTableModel>())
    , m_editSheet(store)
{
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("RELOADMEMOS"), this, [this](QObject *) {
        // Posted on the main thread by the sheets that store memos.
        QMetaObject::invokeMethod(this, &QVMemoDataSource::reloadMemos, Qt::AutoConnection);
    });
}

QVMemoDataSource::~QVMemoDataSource()
{
    // The observer is removed here, so the notification never calls into a destroyed controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QVMemoDataSource &QVMemoDataSource::sharedController()
{
    // The controller is parented to the application object, which deletes it at shutdown; the
    // static pointer is never reset.
    static QVMemoDataSource *shared = new QVMemoDataSource(QVCallinglist::sharedInstance(), QCoreApplication::instance());
    return *shared;
}

QString QVMemoDataSource::profile() const
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // Without current preferences the profile is empty, and reloadMemos and searchMemo then show
    // an empty list.
    return location ? location->activeProfile() : QString();
}

void QVMemoDataSource::setMemos(const QList<MemoRow> &memos)
{
    m_memos = memos;
    // The model gets its own copy of the list. memosChanged follows, so listeners already see the
    // updated model.
    m_model->setMemos(m_memos);
    emit memosChanged();
}

// --- Opening ---

void QVMemoDataSource::openMemoWindow()
{
    // The search text is emptied and announced, so the field matches the unfiltered list that
    // follows.
    m_searchText.clear();
    emit searchTextSet(QString());
    reloadMemos();
    emit windowRequested();
}

void QVMemoDataSource::openMemoWindowWithSearchString(const QString &text, bool ifEmpty)
{
    emit searchTextSet(text);
    searchMemo(text);
    // The search still runs, and the field still shows the text, even when the window stays
    // hidden.
    if (m_memos.isEmpty() && !ifEmpty)
        return;
    emit windowRequested();
}

void QVMemoDataSource::openMemoWindowWithSearchString(const QString &text)
{
    openMemoWindowWithSearchString(text, true);
}

// --- List and search ---

void QVMemoDataSource::reloadMemos()
{
    const QString p = profile();
    setMemos(m_store && !p.isEmpty() ? CallMemos::getMemosForProfile(*m_store, p) : QList<MemoRow>());
    const QList<int> rows = selectedRows();
    // The details follow the last selected memo still in the list. With none, -1 gives empty
    // details.
    updateMemoDetails(rows.isEmpty() ? -1 : rows.last());
}

void QVMemoDataSource::searchMemo(const QString &text)
{
    m_searchText = text;
    const QString p = profile();
    const QList<MemoRow> found = m_store && !p.isEmpty()
        ? CallMemos::searchMemosForProfile(*m_store, p, text, QString())
        : QList<MemoRow>();
    // The first hit is selected as well as shown, so the toolbar works on what is shown.
    m_selectedIds.clear();
    // With no hits the selection stays empty, and updateMemoDetails(0) below finds no row 0 and
    // clears the details.
    if (!found.isEmpty())
        m_selectedIds << found.constFirst().rowId;
    setMemos(found);
    updateMemoDetails(0);
}

// --- Selection and details ---

void QVMemoDataSource::setSelectedRows(const QList<int> &rows)
{
    m_selectedIds.clear();
    for (int row : rows) {
        // Rows outside the list are skipped. Storing ids keeps the selection intact when a reload
        // reorders the rows.
        if (row >= 0 && row < m_memos.size())
            m_selectedIds << m_memos.at(row).rowId;
    }
}

QList<int> QVMemoDataSource::selectedRows() const
{
    QList<int> rows;
    // An id whose memo is no longer shown gives no row, so a deleted memo drops out of the
    // selection.
    for (qint64 id : m_selectedIds) {
        for (int row = 0; row < m_memos.size(); ++row) {
            if (m_memos.at(row).rowId == id) {
                rows << row;
                break;
            }
        }
    }
    return rows;
}

bool QVMemoDataSource::validateToolbarItem(MemoToolbarItem) const
{
    // The item is ignored: every item, export and print included, is enabled only when exactly one
    // row is selected.
    return selectedRows().size() == 1;
}

MemoDetails QVMemoDataSource::detailsForRow(int row) const
{
    if (row < 0 || row >= m_memos.size() || !m_store)
        return {};
    // The memo is read again from the store instead of taken from the list row; a memo removed
    // meanwhile gives an invalid row and so empty details.
    const MemoDetailRow memo = CallMemos::getDetailMemoWithID(*m_store, m_memos.at(row).rowId);
    if (!memo.isValid())
        return {};
    return { MemoTableModel::dateText(memo.callDate), MemoExport::nameText(memo),
        MemoExport::numberText(memo.phoneNumber, memo.label), memo.subject, memo.body, memo.abid };
}

void QVMemoDataSource::updateMemoDetails(int row)
{
    m_details = detailsForRow(row);
    emit detailsChanged();
}

// --- Editing and deleting ---

bool QVMemoDataSource::openMemo()
{
    const QList<int> rows = selectedRows();
    // m_editing stops a second sheet from opening over the first.
    if (rows.size() != 1 || m_editing || !m_store)
        return false;
    const MemoRow &memo = m_memos.at(rows.first());
    m_editSheet.open(memo.phoneNumber, memo.callDate, memo.rowId);
    // A memo deleted meanwhile is not edited: saving would store it anew.
    if (m_editSheet.memoWasDropped()) {
        reloadMemos();
        return false;
    }
    m_editing = true;
    emit editSheetOpened();
    return true;
}

void QVMemoDataSource::closeMemo()
{
    if (!m_editing)
        return;
    // The memo is the one the sheet opened with, whatever the list shows now; the store posts
    // "RELOADMEMOS", which shows all memos again. An edit that could not be stored keeps the
    // sheet open with its text, and the sheet says why.
    m_editSheet.save(profile());
    // After a failed save m_editing stays true, so closeMemo can be called again.
    if (!m_editSheet.saveError().isEmpty())
        return;
    m_editing = false;
    emit editSheetClosed();
}

void QVMemoDataSource::deleteMemo()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1 || !m_store)
        return;
    CallMemos::deleteMemoWithID(*m_store, m_memos.at(rows.first()).rowId);
    // The selection is cleared before reloading, so the details are emptied instead of moving to
    // another memo.
    m_selectedIds.clear();
    reloadMemos();
}

// --- Export and printing ---

void QVMemoDataSource::openExport()
{
    emit exportSheetOpened();
}

QList<MemoDetailRow> QVMemoDataSource::shownDetailRows() const
{
    QList<MemoDetailRow> rows;
    if (!m_store)
        return rows;
    for (const MemoRow &memo : m_memos) {
        // One store read per shown memo; memos no longer in the store are left out.
        const MemoDetailRow detail = CallMemos::getDetailMemoWithID(*m_store, memo.rowId);
        if (detail.isValid())
            rows << detail;
    }
    return rows;
}

QString QVMemoDataSource::exportCSV(const QStringList &tokens, const QString &delimiter, const QString &enclosure) const
{
    return MemoExport::csvText(shownDetailRows(), tokens, delimiter, enclosure);
}

Result<void> QVMemoDataSource::exportCSVFileToPath(
    const QString &path, const QStringList &tokens, const QString &delimiter, const QString &enclosure) const
{
    // The whole text is built in memory and then written in one call.
    const QByteArray bytes = exportCSV(tokens, delimiter, enclosure).toUtf8();
    if (const Result<void> written = AtomicFile::write(path, bytes, AtomicFile::Access::Public); !written) {
        qCWarning(lcMemoWindow).noquote() << "Cannot write" << path << written.message();
        // The reason (a full disk) goes with the sentence the sheet always showed.
        return Error { 1, QStringLiteral("%1 %2 (%3)").arg(tr_(QStringLiteral("export_error")), path, written.message()) };
    }
    return {};
}

QString QVMemoDataSource::printHTML() const
{
    return MemoExport::printHTML(shownDetailRows());
}

} // namespace quorvel
