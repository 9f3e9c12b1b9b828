#include "ImportSheetController.h"

#include "CallListImport.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"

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
    if (result == -1)
        return QStringLiteral("%1 %2").arg(tr_(QStringLiteral("import_error")), path);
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
        QMetaObject::invokeMethod(this, [this, result, path] { finishImport(result, path); });
    }));
    m_thread->start();
    return true;
}

void ImportSheetController::finishImport(int result, const QString &path)
{
    // A store that could not take the calls (a full disk) says why, not that the file is wrong.
    m_state = result == CallListImport::storeFailure && m_location
        ? CallListImport::lastFetchProblem(m_location->activeProfile())
        : stateTextForResult(result, path);
    m_importing = false;
    emit importStateChanged(m_state);
    if (result >= 0 && m_listReload)
        m_listReload();
    emit importingChanged(false);
    emit importFinished(result);
}

} // namespace quorvel
