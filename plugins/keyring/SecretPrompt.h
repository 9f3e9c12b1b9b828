#pragma once

#include <QDBusVariant>
#include <QObject>

namespace quorvel {

// Receives how a prompt of the Secret Service ended (org.freedesktop.Secret.Prompt.Completed):
// the service's own dialog that asks the user, for example, to open a locked keyring.
class SecretPromptWatch final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isCompleted() const { return m_completed; }
    bool wasDismissed() const { return m_dismissed; }

signals:
    void finished();

public slots:
    void completed(bool dismissed, const QDBusVariant &result)
    {
        Q_UNUSED(result);
        m_completed = true;
        m_dismissed = dismissed;
        emit finished();
    }

private:
    bool m_completed = false;
    bool m_dismissed = true;
};

} // namespace quorvel
