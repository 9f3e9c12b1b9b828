#pragma once

#include "AddContactSheetController.h"
#include "MemoSheetController.h"
#include "ReverseSearchMethods.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quorvel {

class QVCallinglistDataSource;

// The call a row of the caller list shows, as the row sheets take it: a call, a voicemail or
// fax entry, or a current call (then with its record's id).
struct CallerlistRowCall
{
    QString number;
    QString name;
    QDateTime date;
    QString uid; // the current call's record, "" otherwise
};

// The caller-list window's sheets that work on one row, without their widgets: filing the
// number in the address book, the reverse search of a number, and a new memo for the call.
// Main thread; the reverse searches run on threads of their own and report back here.
class CallerlistRowSheets final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallerlistRowSheets)

public:
    using ReverseSearch = std::function<ReverseSearchResult(const QString &number)>;
    using ContactForUID = std::function<void(const ContactTriple &contact, const QString &uid)>;

    // The data source, and its store, must outlive the sheets.
    explicit CallerlistRowSheets(QVCallinglistDataSource &source, QObject *parent = nullptr);
    // Waits for running searches.
    ~CallerlistRowSheets() override;

    // The call of a row of the list shown now; nothing for a day header or an empty row.
    static std::optional<CallerlistRowCall> callForRow(const QVCallinglistDataSource &source, int row);

    // Gives the data source's context menu and memo item their sheets; undone by the destructor.
    void attachHooks();

    // By default the program's reverse search, the call monitor's records and the address
    // book's own opener.
    void setReverseSearch(ReverseSearch search) { m_search = std::move(search); }
    void setContactForUID(ContactForUID setter) { m_contactForUID = std::move(setter); }
    void setOpenContactLink(std::function<bool(const QString &link)> opener) { m_openLink = std::move(opener); }

    // --- Add to address book ---
    AddContactSheetController &contactSheet() { return m_contactSheet; }
    bool isContactSheetOpen() const { return m_contactOpen; }
    // Opens the sheet for the one selected row; false when there is none.
    bool addContact();
    // Saves and ends the sheet; an existing person without a chosen result keeps it open.
    void addContactToAddressbook();
    void cancelAddContact();

    // --- Reverse search ---
    bool isReverseSearchOpen() const { return m_searchOpen; }
    // Takes the number of the one selected row, when there is one.
    void openReverseSearch();
    QString searchPhoneNumber() const { return m_searchNumber; }
    void setSearchPhoneNumber(const QString &number) { m_searchNumber = number; }
    QString reverseSearchResult() const { return m_searchResult; }
    // What the last search came to when it found no name ("" otherwise): no match, or no
    // search set up for the number.
    QString reverseSearchStatus() const { return m_searchStatus; }
    bool isSearching() const { return m_running > 0; }
    // Starts the search of the sheet's number; false (nothing started) below two characters.
    bool startReverseSearch();
    void closeReverseSearch();
    // The context menu's search, without a sheet.
    void threadReverseSearchForNumber(const QString &number);
    // For tests and shutdown: true when every search has finished.
    bool waitForSearches(int msecs);

    // --- Memo ---
    MemoSheetController &memoSheet() { return m_memoSheet; }
    bool isMemoSheetOpen() const { return m_memoOpen; }
    // Opens a new memo for the row's call, taking its number and date now.
    bool openMemo(int row);
    // Stores the memo and ends the sheet.
    void closeMemo();

signals:
    void contactSheetOpened();
    void contactSheetClosed();
    void contactNotSaved(const QString &error);
    void reverseSearchOpened();
    void reverseSearchClosed();
    void reverseSearchResultChanged(const QString &text);
    void reverseSearchStatusChanged(const QString &text);
    void searchingChanged(bool running);
    void memoSheetOpened();
    void memoSheetClosed();

private:
    int selectedRow() const;
    QString profile() const;
    void requeryList();
    void runSearch(const QString &number, bool forSheet);

    QVCallinglistDataSource &m_source;
    ReverseSearch m_search;
    ContactForUID m_contactForUID;
    std::function<bool(const QString &)> m_openLink;

    AddContactSheetController m_contactSheet;
    bool m_contactOpen = false;
    QString m_contactUID;

    bool m_searchOpen = false;
    QString m_searchNumber;
    QString m_searchResult;
    QString m_searchStatus;
    int m_running = 0;
    bool m_attached = false;

    MemoSheetController m_memoSheet;
    bool m_memoOpen = false;

    // Last member: destroyed first, so no search outlives what it reports to.
    QThreadPool m_searches;
};

} // namespace quorvel
