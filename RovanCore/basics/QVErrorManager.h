#pragma once

#include <QMutex>
#include <QString>

namespace quorvel {

// Receives the network-error text of a failed login in place of an alert.
class QVErrorDelegate
{
public:
    virtual ~QVErrorDelegate() = default;
    virtual void errorWithMessage(const QString &message) = 0;
};

class QVErrorManager
{
public:
    static QVErrorManager &sharedManager();

    QVErrorDelegate *delegate() const;
    void setDelegate(QVErrorDelegate *delegate);

    QVErrorManager(const QVErrorManager &) = delete;
    QVErrorManager &operator=(const QVErrorManager &) = delete;

private:
    QVErrorManager() = default;
    mutable QMutex m_mutex;
    QVErrorDelegate *m_delegate = nullptr;
};

} // namespace quorvel
