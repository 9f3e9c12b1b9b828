/*
 * Presents a folder of vCard files, plus one level of collection subfolders, as an address book.
 * The first query reads the folder; each file's parsed contents are cached by path with a size,
 * time and inode stamp, so a rescan reparses only changed files or files the watcher flagged.
 * People and groups are rebuilt from that cache in listing order. A main-thread watcher marks
 * changed paths, and a single-shot timer gathers bursts into one rescan, which announces external
 * changes. Writes go through AtomicFile and are parsed straight into the cache. All cached state
 * is guarded by m_mutex, which every *Locked method expects to be held.
 */
#include "VCardAddressBook.h"

#include "AtomicFile.h"
#include "UserDefaults.h"
#include "VCardWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>

namespace quorvel {

Q_LOGGING_CATEGORY(lcAddressBook, "quorvel.addressbook")

namespace {

bool isCardFile(const QString &name)
{
    // Case-insensitive, so "A.VCF" and "b.vCard" both count.
    return name.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive)
        || name.endsWith(QStringLiteral(".vcard"), Qt::CaseInsensitive);
}

// Returns full paths of plain files in name order, skipping hidden names such as ".x.vcf".
QStringList cardFilesIn(const QDir &dir)
{
    QStringList out;
    // No readability filter: that would stat every file once more before the scan's own stat;
    // an unreadable file is passed over when it cannot be opened.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (isCardFile(name) && !name.startsWith(QLatin1Char('.')))
            out << dir.filePath(name);
    }
    return out;
}

} // namespace

QString VCardAddressBook::configuredFolder()
{
    // Any non-blank setting wins, normalised to forward slashes and cleaned; otherwise the user's
    // data location plus "/contacts".
    const QString configured = UserDefaults::standard().value(folderKey).toString();
    if (!configured.trimmed().isEmpty())
        return QDir::cleanPath(QDir::fromNativeSeparators(configured));
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

VCardAddressBook::VCardAddressBook(const QString &folder, QObject *parent)
    : AddressBook(parent), m_folder(QDir::cleanPath(folder))
{
    m_watcher = new QFileSystemWatcher(this);
    m_coalesce = new QTimer(this);
    m_coalesce->setSingleShot(true);
    // Signals arriving within 200 ms of each other lead to one rescan; setCoalesceInterval changes
    // the interval.
    m_coalesce->setInterval(200);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VCardAddressBook::onPathChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &VCardAddressBook::onPathChanged);
    connect(m_coalesce, &QTimer::timeout, this, &VCardAddressBook::onCoalesced);
    // The watcher needs a running event loop: it lives on the main thread even when a worker
    // thread made the book.
    if (!parent && QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

VCardAddressBook::~VCardAddressBook() = default;

// Takes effect from the timer's next start.
void VCardAddressBook::setCoalesceInterval(int ms)
{
    m_coalesce->setInterval(ms);
}

// The inode is part of the stamp because a file replaced by rename gets a new inode even when its
// size and time match the old one. A failed stat gives the default stamp.
VCardAddressBook::FileStamp VCardAddressBook::stampOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return FileStamp{static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<quint64>(st.st_ino)};
}

// Lists cards in the root first, then in each non-hidden immediate subfolder by name; deeper
// folders are not read. Returns nothing when the folder is missing.
QStringList VCardAddressBook::listFilesLocked() const
{
    QStringList files;
    const QDir root(m_folder);
    if (!root.exists())
        return files;
    files << cardFilesIn(root);
    const QStringList collections = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &c : collections) {
        if (!c.startsWith(QLatin1Char('.')))
            files << cardFilesIn(QDir(root.filePath(c)));
    }
    return files;
}

void VCardAddressBook::ensureLoadedLocked() const
{
    if (m_loaded)
        return;
    // Set before the scan; later queries serve the cache until reload or the watcher's timer scans
    // again.
    m_loaded = true;
    rescanLocked();
}

bool VCardAddressBook::rescanLocked() const
{
    const QStringList files = listFilesLocked();
    QHash<QString, FileEntry> fresh;
    fresh.reserve(files.size());
    for (const QString &path : files) {
        const FileStamp stamp = stampOf(path);
        auto it = m_files.constFind(path);
        // A cached entry is reused only when its stamp is unchanged and the watcher has not
        // flagged its own path. A flagged directory path forces no reparse here.
        if (it != m_files.constEnd() && it->stamp == stamp && !m_dirty.contains(path)) {
            fresh.insert(path, it.value());
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcAddressBook) << "cannot read" << path << file.errorString();
            // An unreadable file drops out of this scan; its old cached entry is not kept.
            continue;
        }
        fresh.insert(path, FileEntry{stamp, VCardReader::readFile(file.readAll(), path)});
    }
    // Every flagged path has now been reread or dropped; new flags wait on m_mutex.
    m_dirty.clear();
    m_files = std::move(fresh);
    // Assembly follows this order, so it decides which of two cards with one UID keeps the plain
    // id.
    m_order = files;

    const QList<AddressBookPerson> oldPeople = m_people;
    const QList<AddressBookGroup> oldGroups = m_groups;
    assembleLocked();

    // Watch the folder, its collections and each file (editors that write in place only
    // touch the file); a folder that does not exist yet is watched through its parent.
    QStringList watch;
    QDir root(m_folder);
    if (root.exists()) {
        watch << m_folder;
        const QStringList collections = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &c : collections)
            watch << root.filePath(c);
        watch << files;
    } else {
        QDir parent(m_folder);
        // Climbs to the nearest existing ancestor so that the folder's creation shows up as a
        // change there; cdUp fails at the root and ends the loop.
        while (!parent.exists() && parent.cdUp()) {
        }
        if (parent.exists())
            watch << parent.path();
    }
    // Only stored here; the watcher itself is touched by applyWatches on the object's thread,
    // outside m_mutex.
    m_watchPaths = watch;
    requestWatchUpdate();
    // True only when people or groups differ from before the scan, whatever was reparsed.
    return oldPeople != m_people || oldGroups != m_groups;
}

// Rebuilds people, the id index and groups from the cache on every call. Groups keep first-seen
// order, and member lists hold no duplicates.
void VCardAddressBook::assembleLocked() const
{
    m_people.clear();
    m_indexById.clear();
    m_groups.clear();
    QHash<QString, qsizetype> groupIndex;
    const auto groupFor = [&](const QString &name) -> AddressBookGroup & {
        auto it = groupIndex.constFind(name);
        if (it == groupIndex.constEnd()) {
            it = groupIndex.insert(name, m_groups.size());
            m_groups << AddressBookGroup{name, {}};
        }
        // The reference holds only until the next groupFor call, which may grow m_groups; each use
        // finishes before that call.
        return m_groups[it.value()];
    };
    for (const QString &path : std::as_const(m_order)) {
        auto it = m_files.constFind(path);
        if (it == m_files.constEnd())
            continue;
        for (const AddressBookGroup &g : it->contents.groups) {
            AddressBookGroup &target = groupFor(g.name);
            for (const QString &m : g.memberIds) {
                if (!target.memberIds.contains(m))
                    target.memberIds << m;
            }
        }
        // Taken by value, so renaming a duplicate leaves the cached card untouched.
        for (AddressBookPerson person : it->contents.people) {
            if (m_indexById.contains(person.uniqueId)) {
                // Two files with one UID (a copy in a second collection): keep both apart.
                const QString old = person.uniqueId;
                int n = 2;
                while (m_indexById.contains(old + QLatin1Char('#') + QString::number(n)))
                    ++n;
                // The second "ABC" becomes "ABC#2", a third "ABC#3". Each phone identifier has its
                // first old.size() characters replaced by the new id.
                person.uniqueId = old + QLatin1Char('#') + QString::number(n);
                for (AddressBookPhone &phone : person.phones)
                    phone.identifier = person.uniqueId + phone.identifier.mid(old.size());
            }
            m_indexById.insert(person.uniqueId, m_people.size());
            m_people << person;
            for (const QString &g : std::as_const(person.groups)) {
                AddressBookGroup &target = groupFor(g);
                if (!target.memberIds.contains(person.uniqueId))
                    target.memberIds << person.uniqueId;
            }
        }
    }
    // Group cards name their members by UID; a member's group list includes them too.
    for (const AddressBookGroup &g : std::as_const(m_groups)) {
        // Makes membership two-way: members named by a group card also list that group.
        for (const QString &member : g.memberIds) {
            auto idx = m_indexById.constFind(member);
            if (idx != m_indexById.constEnd() && !m_people[idx.value()].groups.contains(g.name))
                m_people[idx.value()].groups << g.name;
        }
    }
}

void VCardAddressBook::requestWatchUpdate() const
{
    // Callable from const scans; the queued call runs applyWatches later on the object's thread,
    // after m_mutex is released.
    auto *self = const_cast<VCardAddressBook *>(this);
    QMetaObject::invokeMethod(self, &VCardAddressBook::applyWatches, Qt::QueuedConnection);
}

void VCardAddressBook::applyWatches()
{
    QStringList wanted;
    {
        QMutexLocker lock(&m_mutex);
        wanted = m_watchPaths;
    }
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    // Diffing keeps unchanged paths watched; only stale paths are removed and missing ones added.
    QStringList current = m_watcher->files() + m_watcher->directories();
    QStringList stale;
    for (const QString &p : std::as_const(current)) {
        if (!wantedSet.contains(p))
            stale << p;
    }
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    const QSet<QString> have(current.begin(), current.end());
    QStringList add;
    for (const QString &p : std::as_const(wanted)) {
        if (!have.contains(p))
            add << p;
    }
    if (!add.isEmpty())
        m_watcher->addPaths(add);
}

void VCardAddressBook::onPathChanged(const QString &path)
{
    {
        QMutexLocker lock(&m_mutex);
        m_dirty.insert(path);
    }
    // Each new signal restarts the timer, pushing the rescan back by one interval.
    m_coalesce->start();
}

void VCardAddressBook::onCoalesced()
{
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        const bool wasLoaded = m_loaded;
        m_loaded = true;
        // A first scan triggered by the timer counts as the load, not as an outside change, so it
        // announces only folderRead.
        changed = rescanLocked() && wasLoaded;
    }
    // Watch new files before anyone hears of them, so that an edit right after is not missed.
    applyWatches();
    emit folderRead();
    if (changed) {
        qCDebug(lcAddressBook) << "changed outside Quorvel:" << m_folder;
        emit databaseChangedExternally();
    }
}

// Forces a rescan and returns whether the contents changed; it emits no signal.
bool VCardAddressBook::reload()
{
    QMutexLocker lock(&m_mutex);
    m_loaded = true;
    return rescanLocked();
}

QList<AddressBookPerson> VCardAddressBook::people() const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    return m_people;
}

std::optional<AddressBookPerson> VCardAddressBook::personWithUniqueId(const QString &uniqueId) const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    auto it = m_indexById.constFind(uniqueId);
    // An empty id never matches, even when a card carries an empty UID.
    if (uniqueId.isEmpty() || it == m_indexById.constEnd())
        return std::nullopt;
    return m_people[it.value()];
}

QList<AddressBookPerson> VCardAddressBook::searchPeople(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    QList<AddressBookPerson> found;
    // Matches names and organisation only; an empty text matches everyone.
    for (const AddressBookPerson &p : std::as_const(m_people)) {
        if (p.firstName.contains(text, Qt::CaseInsensitive) || p.lastName.contains(text, Qt::CaseInsensitive)
            || p.organization.contains(text, Qt::CaseInsensitive))
            found << p;
    }
    return found;
}

QList<AddressBookGroup> VCardAddressBook::groups() const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    return m_groups;
}

QString VCardAddressBook::meUniqueId() const
{
    // Read before taking m_mutex, so the defaults lock and this lock are never held together. A
    // stored id that names no current card gives an empty result.
    const QString me = UserDefaults::standard().value(meCardKey).toString();
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    return !me.isEmpty() && m_indexById.contains(me) ? me : QString();
}

QString VCardAddressBook::filePathForUniqueId(const QString &uniqueId) const
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    auto it = m_indexById.constFind(uniqueId);
    return it == m_indexById.constEnd() ? QString() : m_people[it.value()].filePath;
}

QString VCardAddressBook::folderForNewCardLocked() const
{
    // New cards go beside the existing ones: into the folder itself, or, when it only holds
    // collections, into the first collection that has cards.
    const QDir root(m_folder);
    // Root cards win; a root without cards falls back to the first named collection that has
    // cards, and otherwise the root itself.
    if (!cardFilesIn(root).isEmpty())
        return m_folder;
    const QStringList collections = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &c : collections) {
        if (!c.startsWith(QLatin1Char('.')) && !cardFilesIn(QDir(root.filePath(c))).isEmpty())
            return root.filePath(c);
    }
    return m_folder;
}

void VCardAddressBook::storeWrittenFileLocked(const QString &path, const QByteArray &data) const
{
    // Parses the bytes just written instead of reading the file back; the stamp comes from stat
    // after the write.
    m_files.insert(path, FileEntry{stampOf(path), VCardReader::readFile(data, path)});
    // A new path joins the sorted order and the watch list.
    if (!m_order.contains(path)) {
        m_order << path;
        std::sort(m_order.begin(), m_order.end());
        m_watchPaths << path;
        requestWatchUpdate();
    }
    assembleLocked();
}

// Creates the folder, picks an upper-case UUID as both UID and file name (retrying while such a
// file exists), writes atomically, then caches the card. Failure codes: 1 for the folder, 2 for
// the write.
Result<QString> VCardAddressBook::addPerson(const NewAddressBookPerson &person)
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    const QString folder = folderForNewCardLocked();
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(1, QStringLiteral("The address book folder %1 cannot be made.").arg(folder));
    QString uid;
    QString path;
    do {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        path = QDir(folder).filePath(uid + QStringLiteral(".vcf"));
    } while (QFile::exists(path));
    const QByteArray data = VCardWriter::newCard(person, uid);
    if (const Result<void> written = AtomicFile::write(path, data, AtomicFile::Access::Public); !written)
        return Result<QString>::failure(2, QStringLiteral("The contact could not be saved: %1").arg(written.message()));
    storeWrittenFileLocked(path, data);
    return uid;
}

// Failure codes: 1 for an unknown contact, 2 for a read, 3 for a write; other codes come from
// appendPhone.
Result<void> VCardAddressBook::addPhone(const QString &uniqueId, const QString &number, const QString &label)
{
    QMutexLocker lock(&m_mutex);
    ensureLoadedLocked();
    auto it = m_indexById.constFind(uniqueId);
    if (uniqueId.isEmpty() || it == m_indexById.constEnd())
        return Result<void>::failure(1, QStringLiteral("The contact is not in the address book."));
    const QString path = m_people[it.value()].filePath;
    // The file as it is now, so that a change made elsewhere since the last read is kept.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return Result<void>::failure(2, QStringLiteral("The contact could not be read: %1").arg(in.errorString()));
    const QByteArray current = in.readAll();
    in.close();
    // The id may carry a "#n" that only this book added; the file knows the plain one.
    QString idInFile = uniqueId;
    for (const AddressBookPerson &p : VCardReader::readFile(current, path).people) {
        // "ABC#2" matches the card "ABC" through its "ABC#" prefix; when several cards match, the
        // last one in the file wins.
        if (p.uniqueId == uniqueId || uniqueId.startsWith(p.uniqueId + QLatin1Char('#')))
            idInFile = p.uniqueId;
    }
    const Result<QByteArray> updated = VCardWriter::appendPhone(current, path, idInFile, number, label);
    if (!updated)
        return Result<void>::failure(updated.code(), updated.message());
    if (const Result<void> written = AtomicFile::write(path, updated.value(), AtomicFile::Access::Public); !written)
        return Result<void>::failure(3, QStringLiteral("The contact could not be saved: %1").arg(written.message()));
    storeWrittenFileLocked(path, updated.value());
    return {};
}

} // namespace quorvel
