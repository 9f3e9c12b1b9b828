#pragma once

#include "CallMonitorServices.h"
#include "ContactTriple.h"

#include <QString>

namespace quorvel {

// The services the lower layers reach once the program is assembled: the call monitor's
// call-list import, memos and reverse search, the update of the reverse-search definitions, and
// the caller names of voicemail and fax entries. Registered for the object's lifetime.
class StartupRegistrations final
{
public:
    StartupRegistrations();
    ~StartupRegistrations();
    StartupRegistrations(const StartupRegistrations &) = delete;
    StartupRegistrations &operator=(const StartupRegistrations &) = delete;

    // The caller's name for a voicemail's or fax's number: the store's names, then the address book.
    static ContactTriple callerForNumber(const QString &number);

private:
    class Import final : public CallListImportStarter
    {
    public:
        void loadCSVListDatainBackground(const QString &path) override;
    };

    // The memos of the shared caller-list store.
    class Memos final : public MemoSource
    {
    public:
        QStringList getDetailMemoWithID(qint64 memoID) override;
    };

    class ReverseSearch final : public ReverseSearchStarter
    {
    public:
        void reverseSearchInBackground(const QString &connID, const QString &number) override;
    };

    Import m_import;
    Memos m_memos;
    ReverseSearch m_reverseSearch;
};

} // namespace quorvel
