#pragma once

#include "ContactTriple.h"
#include "DialOutcome.h"
#include "DialStrings.h"
#include "LocationRows.h"
#include "TokenSearchFieldDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>

namespace quorvel {

class PhoneBook;
class PhoneBookEntry;
class PhoneEntriesController;
class StreamListener;

// One item of a pop-up of the dial window.
struct PopupItem
{
    QString title;
    // The extension's internal number, the line's or the provider's dial prefix.
    QString value;
    bool enabled = true;
    bool separator = false;
};

// The dial window's logic, without widgets: which extension rings, which line and provider the
// call leaves on, whether the own number is hidden, the number and contact shown, and placing
// the call through the router. The window (QVNewCallWindow) shows this state and passes the
// user's choices back; it follows the signals.
class QVNewCallController final : public QObject, public TokenSearchFieldDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVNewCallController)

public:
    // The program's controller, over the shared phone index and call monitor.
    static QVNewCallController &sharedController();

    explicit QVNewCallController(PhoneBook *phoneBook, StreamListener *listener, QObject *parent = nullptr);
    ~QVNewCallController() override;

    PhoneEntriesController &phoneEntriesController() const { return *m_phoneEntries; }

    // Filling and opening (run on the main thread).
    void openNewCallWindowVisible(bool visible);
    // Fills the window with a number and contact; shows it when the location confirms dialling,
    // dials at once otherwise.
    void openNewCallWindowWithNumber(const QString &number, const ContactTriple &contact);
    // The scripting entry: a line choice of 0 or more, else an own number given, picks the line;
    // an extension of 0 or more the extension rung; both in memory only.
    void openNewCallWindowWithNumber(const QString &number, const ContactTriple &contact, int useAutoline,
                                     const QString &useLine, int delegateTo);

    // The dial button: dials when there is a number.
    void dialAction();
    // Places the call; false (and the number shown for correction) when it cannot be dialled.
    bool dialNumber();
    // Waits for dial requests still running (tests, shutdown).
    bool waitForDials(int msecs);
    // Where the router requests run.
    QThreadPool &dialPool() { return m_dialPool; }

    void saveDefaultCallArt();
    void toogleHideOwnNumber(bool hide);
    // Shows or hides the options area and stores the choice.
    void toogleAdvancedSettings();
    // The manual call-by-call sheet: the provider prefix goes before the number.
    void actionCallByCallPanel(const QString &prefix);

    // A null name leaves the shown name as it is.
    void insertNumber(const QString &number, const QString &name);

    // The number field's token after the phone index changed.
    QStringList phoneBookDidChange(const QStringList &objectValue);

    // TokenSearchFieldDelegate
    ContactSearchPredicate searchPredicateForSearchString(const QString &text) override;
    QString displayStringForRepresentedObject(const QString &object) override;
    QList<TokenMenuItem> menuForRepresentedObject(const QString &object) override;
    void tokenMenuItemChosen(const TokenMenuItem &item) override;
    QString uniqueIDForNumber(const QString &number) override;
    void changeNumber(const QString &uniqueID);
    void insertPasteboard(const QString &number);
    // Where the search finds the names the call store knows beside the address book's: number
    // and name pairs, read on a worker each time the window opens. By default the shared store's.
    using KnownNames = std::function<QList<QPair<QString, QString>>()>;
    void setKnownNamesSource(KnownNames source) { m_knownNames = std::move(source); }
    // The search entries of such names; numbers the address book knows are left to its people.
    static QList<std::shared_ptr<PhoneBookEntry>> entriesForKnownNames(
        const QList<QPair<QString, QString>> &names, const QPointer<PhoneBook> &book, const QStringList &prefixis);
    // Where the token menu reads the clipboard (the window sets the system clipboard).
    void setClipboardText(std::function<QString()> clipboard) { m_clipboard = std::move(clipboard); }

    // The choices.
    const QList<PopupItem> &extensionItems() const { return m_extensionItems; }
    int extensionIndex() const { return m_extensionIndex; }
    void setExtensionIndex(int index);
    QList<PopupItem> lineItems() const;
    int lineIndex() const { return m_lineIndex; }
    void setLineIndex(int index);
    const QList<PopupItem> &cbcItems() const { return m_cbcItems; }
    int cbcIndex() const { return m_cbcIndex; }
    void setCbcIndex(int index);
    bool hideOwnNumber() const { return m_hideOwnNumber; }
    bool optionsShown() const { return m_optionsShown; }
    // Whether the pop-ups and the box can be used: only while the options are shown; the
    // call-by-call pop-up also needs call-by-call switched on.
    bool optionsEnabled() const { return m_optionsShown; }
    bool cbcEnabled() const { return m_optionsShown && m_cbcUse; }

    // The contents.
    QString phoneNumberValue() const { return m_phoneNumberValue; }
    QString marqueeText() const { return m_marqueeText; }
    // The grey line under the marquee: the number when a name is shown, or why a number was refused.
    QString contactNameText() const { return m_contactNameText; }
    bool contactNameIsWarning() const { return m_contactNameIsWarning; }
    QString toolTip() const { return m_toolTip; }
    QString personID() const { return m_personID; }

    // The dial string the current choices give for the cleaned number.
    QString dialStringForNumber(const QString &cleanedNumber) const;

signals:
    // The window comes to the front with an empty number field that has the focus.
    void windowShowRequested();
    void windowCloseRequested();
    // Brings the window back inside its screen and the program to the front.
    void windowPlacementRequested();
    void dialButtonFocusRequested();
    // A refused number is put into the number field for correction.
    void numberFieldTextRequested(const QString &text);
    void optionsFrameChanged(bool shown, bool animated);
    // Pop-ups, boxes and their enabling changed.
    void choicesChanged();
    // Number, name, picture or tool tip changed.
    void contentsChanged();

private:
    void dialFinished(const QString &uid, const DialOutcome &outcome);
    void loadKnownNames();
    void fillExtensions();
    void fillCallByCall();
    QString providerPrefixForDial() const;
    void showRefusedNumber(const QString &number);

    QPointer<PhoneBook> m_phoneBook;
    QPointer<StreamListener> m_listener;
    PhoneEntriesController *m_phoneEntries = nullptr;
    QThreadPool m_dialPool;
    std::function<QString()> m_clipboard;
    KnownNames m_knownNames;
    quint64 m_knownNamesGeneration = 0;

    QList<PopupItem> m_extensionItems;
    int m_extensionIndex = -1;
    QList<DialStrings::LineItem> m_lineItems;
    int m_lineIndex = 0;
    QList<CallByCallRow> m_cbcRows;
    QList<PopupItem> m_cbcItems;
    int m_cbcIndex = -1;
    bool m_cbcUse = false;
    bool m_hideOwnNumber = false;
    bool m_optionsShown = true;

    QString m_phoneNumberValue = QStringLiteral("");
    QString m_marqueeText;
    QString m_contactNameText;
    bool m_contactNameIsWarning = false;
    QString m_toolTip;
    QString m_personID;
    // The entry the token showed last, to follow it when the index changes.
    QString m_tokenEntryID;
};

} // namespace quorvel
