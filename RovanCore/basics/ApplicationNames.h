#pragma once

#include <QString>

namespace quorvel {

// The application's name and folder, and the naming of its keyring items.
class ApplicationNames
{
public:
    static QString applicationBundleName();
    static QString keychainServicePrefix();
    static QString keychainAccountForKey(const QString &key);

    // $XDG_DATA_HOME/Quorvel: the database, scripts, definitions and temporary files live here.
    static QString applicationSupportFolder();
};

} // namespace quorvel
