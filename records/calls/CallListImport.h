#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

class QVCallinglist;

// One call line of the router's call list ("CallListCSV"), as read.
struct CallListLine
{
    int type = 0;
    QString dateText;
    bool hasNameField = false; // 7 or more fields
    QString name;
    QString number;
    QString extension;
    QString line; // own number
    QString duration;
};

// Takes a location's call list over into the store, from the router or from a CSV file.
class CallListImport
{
public:
    // Answers the Address Book's contact for a number as [id, name, label] (three empty texts
    // for nobody). Without one set, the shared address book is asked.
    using AddressBookSearch = std::function<QStringList(const QString &number, const QStringList &prefixis)>;
    static void setAddressBookSearch(AddressBookSearch search);

    // Imports the list of location `profile` from the file at path, or from the router when path
    // is empty. Answers the number of calls inserted; -1 when the text is not a call list; -2,
    // without reading anything, while an import of that location runs; storeFailure when the
    // store could not take the list (nothing of it kept; lastFetchProblem says why).
    static int getCSVListFromHost(QVCallinglist &store, const QString &path, const QString &profile);
    static constexpr int storeFailure = -3;
    // Why the last import of a location's call list brought no list or could not store it, as
    // the notification said it; empty once an import stored one (or none failed).
    static QString lastFetchProblem(const QString &profile);

    // The same import into the shared store for the current location, on the calling thread.
    static int loadCSVListData(const QString &path);
    // The same on a thread of its own; the result is dropped.
    static void loadCSVListDatainBackground(const QString &path);

    // A line of the list, or nothing when it is no call line (fewer than 6 fields, empty type).
    static std::optional<CallListLine> parseLine(const QString &text);
    // The call date of a date text ("dd.MM.yy HH:mm", or "dd.MM.yyyy HH:mm" with 16
    // characters) in local time; invalid when it does not parse. Two-digit years are 20xx.
    static QDateTime parseCallDate(const QString &text);
    // The index of the first call line of a list split into lines.
    static int firstCallLine(const QStringList &lines, bool fromRouter);
    // The badge text for the new calls and this import's missed calls, from the user defaults
    // "badgeNewCalls" and "badgeNewAbsentiaCalls"; empty for no badge.
    static QString badgeText(qint64 newCalls, int missed);
};

} // namespace quorvel
