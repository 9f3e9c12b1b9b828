// The router's call list (CSV) through the import as it reads a list file: the header, each line
// read from the file's bytes, its fields, its local date, the numbers' facts (caller cache and
// Address Book, each asked once per number) and the store's insert. Each input is a list file;
// the store is emptied after each, so that every input starts alike.
#include "CallListImport.h"
#include "FuzzTarget.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

using namespace quorvel;
using namespace quorvel::fuzzing;

namespace {

const QString profile = QStringLiteral("1");

class Importer
{
public:
    Importer()
        // In memory where there is a shared-memory folder: the store's commits cost little there.
        : m_dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
              + QStringLiteral("/quorvel-fuzz-XXXXXX"))
    {
        // Settings and Address Book of a home of its own; the import's log stays quiet.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
        m_location = QVPreferences::initWithProfileID(1);
        m_location->setPrefixis(
            { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);
        // Numbers ending in 7 are in the Address Book.
        CallListImport::setAddressBookSearch([](const QString &number, const QStringList &) {
            return number.endsWith(u'7') ? QStringList { QStringLiteral("ab-1"), QStringLiteral("Erika"), QString() }
                                         : QStringList();
        });
        m_store = std::make_unique<QVCallinglist>(m_dir.filePath(QStringLiteral("Quorvel.db")));
        check(m_store->isValid(), "the store opens");
        // The store keeps its one connection for the whole run: the file locked once and its
        // pages cached, the journal in memory and no syncs, as nothing here has to survive a
        // crash. The import's transaction is the same.
        SqliteDatabase db = m_store->openDatabase();
        check(db.execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))
                && db.execute(QStringLiteral("PRAGMA journal_mode = MEMORY"))
                && db.execute(QStringLiteral("PRAGMA synchronous = OFF")),
            "the store's journal is kept in memory");
    }

    int import(const QByteArray &list)
    {
        const QString path = m_dir.filePath(QStringLiteral("FRITZ!Box_Anrufliste.csv"));
        QFile file(path);
        check(file.open(QIODevice::WriteOnly) && file.write(list) == list.size(), "the list file is written");
        file.close();
        const int inserted = CallListImport::getCSVListFromHost(*m_store, path, profile);
        // Emptied in one transaction.
        SqliteDatabase db = m_store->openDatabase();
        SqliteTransaction emptying(db);
        check(emptying.isActive() && db.execute(QStringLiteral("DELETE FROM callinglist"))
                && db.execute(QStringLiteral("DELETE FROM caller")) && emptying.commit(),
            "the store is emptied");
        return inserted;
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<QVPreferences> m_location;
    std::unique_ptr<QVCallinglist> m_store;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Importer importer;
    const QByteArray list = bytes(data, size);
    const int inserted = importer.import(list);
    check(inserted >= -1, "the import gives a count of calls or -1 for no list");
    check(inserted <= list.count('\n') + 1, "no more calls than lines");
    return 0;
}
