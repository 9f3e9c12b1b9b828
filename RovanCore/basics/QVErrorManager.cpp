/*
 * Holds the process-wide error delegate, which it never owns; the mutex keeps reading and
 * replacing that pointer consistent across threads.
 */
#include "QVErrorManager.h"

namespace quorvel {

QVErrorManager &QVErrorManager::sharedManager()
{
    static QVErrorManager manager;
    return manager;
}

QVErrorDelegate *QVErrorManager::delegate() const
{
    QMutexLocker lock(&m_mutex);
    return m_delegate;
}

void QVErrorManager::setDelegate(QVErrorDelegate *delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

} // namespace quorvel
