#pragma once

#include <QDBusAbstractInterface>
#include <QDBusVariant>

namespace quorvel {

// A prompt of the Secret Service (org.freedesktop.Secret.Prompt): the service's own dialog that
// asks the user, for example, to open a locked keyring. Completed tells how it ended.
class SecretPrompt final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    SecretPrompt(const QString &path, const QDBusConnection &connection, QObject *parent = nullptr)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.secrets"), path, "org.freedesktop.Secret.Prompt",
              connection, parent)
    {
    }

signals:
    void Completed(bool dismissed, const QDBusVariant &result);
};

} // namespace quorvel
