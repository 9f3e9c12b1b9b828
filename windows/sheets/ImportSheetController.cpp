#include "ImportSheetController.h"

#include "CallListImport.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"

#include <QFile>
#include <QThread>

namespace quorvel {

ImportSheetController::ImportSheetController(
    QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent)
    : QObject(parent), m_store(store), m_location(std::move(location))
{
}

ImportSheetController::~ImportSheetController()
{
    if (m_thread)
        m_thread->wait();
}

void ImportSheetController::openImport()
{
    m_state.clear();
    emit importStateChanged(m_state);
}

QString ImportSheetController::stateTextForResult(int result, const QString &path)
{
    if (result == -1) {
        // A file that cannot be opened is no wrong kind of file; for any other the user learns
        // what the import reads (its own export, say, is not that).
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 %2").arg(tr_(QStringLiteral("import_unreadable")), path);
        return QStringLiteral("%1 %2\n%3").arg(tr_(QStringLiteral("import_error")), path,
            tr_(QStringLiteral("import_error_reason")));
    }
    if (result == -2)
        return tr_(QStringLiteral("import_busy"));
    return QStringLiteral("%1 %2").arg(tr_(QStringLiteral("import_success")), QString::number(result));
}

bool ImportSheetController::startImport(const QString &path)
{
    if (m_importing)
        return false;
    if (m_thread)
        m_thread->wait();
    m_importing = true;
    emit importingChanged(true);
    const QString profile = m_location ? m_location->activeProfile() : QString();
    m_thread.reset(QThread::create([this, path, profile] {
        const int result = profile.isEmpty() ? -1 : CallListImport::getCSVListFromHost(m_store, path, profile);
        // Worked out here: it may look at the file once more.
        const QString state = stateTextForResult(result, path);
        QMetaObject::invokeMethod(this, [this, result, state] { finishImport(result, state); });
    }));
    m_thread->start();
    return true;
}

void ImportSheetController::finishImport(int result, const QString &state)
{
    // A store that could not take the calls (a full disk) says why, not that the file is wrong.
    m_state = result == CallListImport::storeFailure && m_location
        ? CallListImport::lastFetchProblem(m_location->activeProfile())
        : state;
    m_importing = false;
    emit importStateChanged(m_state);
    if (result >= 0 && m_listReload)
        m_listReload();
    emit importingChanged(false);
    emit importFinished(result);
}

} // namespace quorvel
