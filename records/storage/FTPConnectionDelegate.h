#pragma once

#include "AlertParams.h"

namespace quorvel {

// Told when a storage connection could not be made; the alert carries the reason.
class FTPConnectionDelegate
{
public:
    virtual ~FTPConnectionDelegate() = default;
    virtual void ftpErrorReceived(const AlertParams &alert) = 0;
};

// What a directory listing returns.
enum FTPListingMask : int {
    FTPListingDirectoriesAndFiles = 1,
    FTPListingDirectories = 2,
    FTPListingFiles = 3,
};

} // namespace quorvel
