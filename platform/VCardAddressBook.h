#pragma once

#include "AddressBook.h"
#include "VCardReader.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace quorvel {

// The address book as a folder of vCard files, one person per file, in the layout that contact
// tools such as vdirsyncer and khard keep: the folder itself, or collections one level below it.
//
// Files are read on first use and again when the folder changes (QFileSystemWatcher); a file is
// parsed again only when its size, time or inode changed. Changes made here are taken into the
// in-memory state at once, so only changes made by other programs are announced.
class VCardAddressBook final : public AddressBook
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VCardAddressBook)

public:
    // User defaults naming the folder and the UID of the "me" card.
    static inline const QString folderKey = QStringLiteral("addressBookFolder");
    static inline const QString meCardKey = QStringLiteral("addressBookMeCard");

    // The folder the setting names, else $XDG_DATA_HOME/contacts.
    static QString configuredFolder();

    explicit VCardAddressBook(const QString &folder, QObject *parent = nullptr);
    ~VCardAddressBook() override;

    QString folder() const { return m_folder; }
    // How long a burst of file changes is collected before the folder is read again.
    void setCoalesceInterval(int ms);

    QList<AddressBookPerson> people() const override;
    std::optional<AddressBookPerson> personWithUniqueId(const QString &uniqueId) const override;
    QList<AddressBookPerson> searchPeople(const QString &text) const override;
    QList<AddressBookGroup> groups() const override;
    QString meUniqueId() const override;
    Result<QString> addPerson(const NewAddressBookPerson &person) override;
    Result<void> addPhone(const QString &uniqueId, const QString &number, const QString &label) override;
    QString filePathForUniqueId(const QString &uniqueId) const override;

    // Reads the folder again now. True when the people or groups changed.
    bool reload();

signals:
    // The folder was read again after a change on disk (whether or not anything changed).
    void folderRead();

private:
    struct FileStamp
    {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        bool operator==(const FileStamp &) const = default;
    };
    struct FileEntry
    {
        FileStamp stamp;
        VCardReader::FileContents contents;
    };

    static FileStamp stampOf(const QString &path);
    QStringList listFilesLocked() const;
    void ensureLoadedLocked() const;
    bool rescanLocked() const;
    void assembleLocked() const;
    void storeWrittenFileLocked(const QString &path, const QByteArray &data) const;
    QString folderForNewCardLocked() const;
    void requestWatchUpdate() const;
    void applyWatches();
    void onPathChanged(const QString &path);
    void onCoalesced();

    const QString m_folder;
    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    mutable QHash<QString, FileEntry> m_files;
    mutable QStringList m_order; // file paths in the book's order
    mutable QList<AddressBookPerson> m_people;
    mutable QHash<QString, qsizetype> m_indexById;
    mutable QList<AddressBookGroup> m_groups;
    mutable QSet<QString> m_dirty;
    mutable QStringList m_watchPaths;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_coalesce = nullptr;
};

} // namespace quorvel
