#pragma once

#include "PhonebookXML.h"
#include "QVPreferences.h"
#include "adressbooksearch.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

namespace quorvel {

// The phone-book sheet without its widgets: one address-book person added to the router's
// phone book 0, or a whole group replacing it. Sends run on a thread of their own, one at a
// time; the outcome is shown as the sheet's message.
class PhonebookSheetController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhonebookSheetController)

public:
    // An item of the three number pop-ups: item 0 is "-" with no number.
    struct NumberItem
    {
        QString title;
        QString number;

        bool operator==(const NumberItem &) const = default;
    };

    explicit PhonebookSheetController(std::shared_ptr<QVPreferences> location, QObject *parent = nullptr);
    // The location the next opening works for (the current one may change between openings).
    void setLocation(std::shared_ptr<QVPreferences> location) { m_location = std::move(location); }
    // Waits for a running send.
    ~PhonebookSheetController() override;

    // The name-part keys the group's contact names are built from.
    static QStringList nameTokenKeys();
    // The format of a token order: each token's first key of that text takes its position;
    // tokens without a key are skipped.
    static ContactNameFormat formatForTokens(const QStringList &tokens);
    // The token texts of a format in the order of its positions.
    static QStringList tokensForFormat(const ContactNameFormat &format);

    void openPhonebook();
    void searchPeople(const QString &text);
    // Takes the person of a row into the fields; false for a row that is not there.
    bool choosePerson(int row);

    const NameSearchResult &people() const { return m_people; }
    QStringList offeredTokens() const { return m_offeredTokens; }
    QStringList orderTokens() const { return m_orderTokens; }
    void setOrderTokens(const QStringList &tokens) { m_orderTokens = tokens; }
    QStringList groupItems() const { return m_groups; }
    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index) { m_groupIndex = index; }

    QList<NumberItem> numberItems() const { return m_numberItems; }
    int homeIndex() const { return m_homeIndex; }
    int mobileIndex() const { return m_mobileIndex; }
    int workIndex() const { return m_workIndex; }
    void setHomeIndex(int index) { m_homeIndex = index; }
    void setMobileIndex(int index) { m_mobileIndex = index; }
    void setWorkIndex(int index) { m_workIndex = index; }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool important() const { return m_important; }
    void setImportant(bool on) { m_important = on; }
    int mainNumber() const { return m_mainNumber; }
    void setMainNumber(int row) { m_mainNumber = row; }
    QString quickDial() const { return m_quickDial; }
    void setQuickDial(const QString &text) { m_quickDial = text; }
    QString vanity() const { return m_vanity; }
    void setVanity(const QString &text) { m_vanity = text; }

    // The contact the fields describe.
    PhonebookXML::Contact contact() const;

    bool canSendContact() const { return m_personChosen && !m_sending; }
    bool canSendGroup() const { return !m_sending; }
    bool isSending() const { return m_sending; }
    QString message() const { return m_message; }

    // Adds the contact to the router's book: download, insert, upload. False when a send runs.
    bool exportContactToBox();
    // Replaces the router's book by the chosen group; stores the token order as
    // "exportContactFormat" first. A group without entries is not sent (its upload would empty
    // the router's book), and the replace is asked first (setConfirmReplace). False when nothing
    // was sent: a send runs, the group is gone or empty, or the user kept the router's book.
    bool exportGroupToBox();
    // Asked before the router's book is replaced: the number of entries that go up and the
    // group's title; false keeps the router's book. Unset, it is replaced without a question.
    void setConfirmReplace(std::function<bool(int entries, const QString &group)> confirm)
    {
        m_confirmReplace = std::move(confirm);
    }

signals:
    void peopleChanged();
    void changed();
    void sendingChanged(bool running);
    void messageChanged(const QString &text);
    void sendFinished(bool ok);

private:
    // Runs the work on the send thread; its value is the message shown when it succeeds.
    bool startSend(std::function<Result<QString>()> work);
    void showMessage(const QString &text);

    std::shared_ptr<QVPreferences> m_location;
    NameSearchResult m_people;
    QStringList m_offeredTokens;
    QStringList m_orderTokens;
    QStringList m_groups;
    int m_groupIndex = 0;
    QList<NumberItem> m_numberItems;
    int m_homeIndex = 0;
    int m_mobileIndex = 0;
    int m_workIndex = 0;
    QString m_name;
    bool m_important = false;
    int m_mainNumber = PhonebookXML::MainHome;
    QString m_quickDial;
    QString m_vanity;
    bool m_personChosen = false;
    bool m_sending = false;
    QString m_message;
    std::function<bool(int, const QString &)> m_confirmReplace;
    std::unique_ptr<QThread> m_thread;
};

} // namespace quorvel
