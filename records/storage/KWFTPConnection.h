#pragma once

#include "FTPClient.h"
#include "FTPConnectionDelegate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// A connection to the router's storage. Remote paths are relative to the FTP root without a
// leading slash ("FRITZ/voicebox/meta0"); directory paths end in "/" and the root is "".
//
// One recursive lock serialises every operation; "STOPFTPTRANSFER", posted anywhere in the
// process, disconnects every connection once its running operation has ended.
class KWFTPConnection
{
public:
    KWFTPConnection();
    ~KWFTPConnection();
    KWFTPConnection(const KWFTPConnection &) = delete;
    KWFTPConnection &operator=(const KWFTPConnection &) = delete;

    // Connects with the location's storage settings. A location without host name answers
    // false at once and reports nothing; other failures go to the delegate as an alert.
    bool connectUsePreferences(QVPreferences &location, const QString &connID);
    // The same with the settings given; remoteAccess picks the texts of the failure alerts.
    bool connectWithSettings(const FTPClientSettings &settings, bool remoteAccess, const QString &connID);
    void disconnect();
    bool isConnected() const;

    // The file's bytes; nothing when it could not be read (missing folder or file, no session).
    std::optional<QByteArray> fetchFile(const QString &remotePath);
    // The same with empty bytes for a failure.
    QByteArray dataForFile(const QString &remotePath);
    // Writes the remote file to the local path (atomically). False when the remote file could
    // not be read (nothing is written then) or the local file not written.
    bool downloadFile(const QString &remotePath, const QString &localPath);
    bool uploadData(const QByteArray &data, const QString &directoryPath, const QString &fileName);
    bool deleteFile(const QString &fileName, const QString &directoryPath);
    // Subfolders as path + name + "/", files as path + name, as the mask selects.
    QStringList directoryListingForPath(const QString &path, int mask);
    // Whether the folder holds a subfolder matching the pattern.
    bool searchPath(const QString &path, const QString &pattern);

    // Why the last operation failed, as the server or the transfer said; empty without a session.
    QString errorText() const;
    // Why the last listing or search failed (a time-out, a refused listing); "" when it went
    // through, also when it found nothing.
    QString listingError() const;

    QString connID() const;
    void setConnID(const QString &connID);
    FTPConnectionDelegate *delegate() const;
    void setDelegate(FTPConnectionDelegate *delegate);

    // The alert text for a failed connect (exposed for tests).
    static QString failureMessage(int reason, const QString &errorText, const QString &host, bool remoteAccess);

    // The settings a location gives for its storage: host, storage user and password (the
    // router login when its user has storage rights), TLS with the router's pinned
    // certificate when it is reached from outside.
    static FTPClientSettings settingsForLocation(QVPreferences &location);

private:
    struct State;
    std::shared_ptr<State> m_state;
    quint64 m_observer = 0;
};

} // namespace quorvel
