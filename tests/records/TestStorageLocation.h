#pragma once

#include "FtpServer.h"
#include "QVPreferences.h"

namespace quorvel::testing {

// Points a location's router storage at the test server: its address at home and from afar, the
// pin of its certificate, the storage user, and all five answering machines read.
inline void useTestStorage(QVPreferences &location, const FtpServer &server)
{
    location.setHostName(server.host());
    location.setRemoteHostName(server.host());
    location.setRemoteCertSHA256(QString::fromLatin1(server.certificateSha256().toHex(':')));
    location.setFTPUsername(server.user());
    location.setFTPPassWord(server.password());
    location.setLoadVoicemails({ true, true, true, true, true });
}

} // namespace quorvel::testing
