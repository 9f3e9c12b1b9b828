#pragma once

#include "AddContactSheetController.h"
#include "CallMonitorServices.h"
#include "CallinglistRef.h"
#include "CallmonitorDetails.h"
#include "CallmonitorTableModel.h"
#include "ContactTriple.h"
#include "MemoSheetController.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace quorvel {

class QVCallinglist;
class StreamListener;

// The call-monitor window without its widgets: which call is current, what the details pane
// shows, the buttons' actions, the memo and add-contact sheets and the closing sequence. The
// window (QVCallmonitorWindow) shows what this says and forwards the user's clicks.
//
// Buttons and sheets find their call by the UID it had when they were used, never by a row:
// the list changes under them while the router reports calls.
class QVCallmonitorController final : public QObject, public CallMonitorDisplay
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCallmonitorController)

public:
    using CallBackHook = std::function<void(const QString &number, const ContactTriple &contact)>;
    using MemoWindowHook = std::function<void(const QString &searchString, bool ifEmpty)>;
    using Hook = std::function<void()>;
    using LinkOpener = std::function<bool(const QString &link)>;

    // store may be nullptr (no caller-list store): then memos and the seen-calls mark are skipped.
    QVCallmonitorController(StreamListener &listener, CallinglistRef store, QObject *parent = nullptr);
    ~QVCallmonitorController() override;

    // The buttons' hooks, set by the shell; a button whose hook is unset is hidden.
    void setCallBack(CallBackHook hook) { m_callBack = std::move(hook); }
    void setOpenNewCallWindow(Hook hook) { m_openNewCallWindow = std::move(hook); }
    void setOpenCallinglistWindow(Hook hook) { m_openCallinglistWindow = std::move(hook); }
    void setOpenMemoWindow(MemoWindowHook hook) { m_openMemoWindow = std::move(hook); }
    bool hasCallBack() const { return bool(m_callBack); }
    bool hasNewCallWindow() const { return bool(m_openNewCallWindow); }
    bool hasCallinglistWindow() const { return bool(m_openCallinglistWindow); }
    bool hasMemoWindow() const { return bool(m_openMemoWindow); }
    // Opens "addressbook://" links; the desktop's handler unless a test sets another.
    void setLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }

    // CallMonitorDisplay: shows the window and starts the 1-second refresh.
    void openCallmonitorWindow() override;
    // On "UPDATECALLMONITORDETAILS": follows the newest ringing, dialled or starting call, or
    // closes the window on an answered or ended one when auto-close is on.
    void updateCallmonitor();
    // The user selected a row.
    void selectRow(int row);
    // The 1-second refresh.
    void refresh();

    // Actions on the current call.
    void actionButtonClicked();
    void cancelCall();
    void callBack();
    void openMemoWindow();
    void openNewCallWindow();
    void openCallinglistWindow();
    void closeCallmonitor();
    void toggleAutoclose(bool on);
    // The list toggle's button.
    void toggleExpanded();

    // Memo sheet.
    void openMemo();
    void closeMemo();
    MemoSheetController &memoSheet() { return m_memoSheet; }
    bool isMemoSheetOpen() const { return !m_memoUID.isEmpty(); }

    // Add-contact sheet and the show-contact button.
    void openContact();
    void addContactToAddressbook();
    void cancelAddContact();
    AddContactSheetController &contactSheet() { return m_contactSheet; }
    bool isContactSheetOpen() const { return !m_contactUID.isEmpty(); }

    bool isOpen() const { return m_open; }
    bool isExpanded() const { return m_expanded; }
    bool autoClose() const;
    bool alwaysOnTop() const;
    // Row of the current call, -1 when there is none.
    int currentCall() const;
    QString currentUID() const { return m_currentUID; }
    const CallmonitorDetails &details() const { return m_details; }
    CallmonitorTableModel &model() { return m_model; }
    bool isRefreshing() const { return m_timer.isActive(); }

signals:
    // The window shows itself; activate: bring the application to the front.
    void openRequested(bool activate, bool fadeIn);
    void closeRequested();
    void detailsChanged();
    void currentRowChanged(int row);
    void expandedChanged(bool expanded);
    void alwaysOnTopChanged(bool onTop);
    void autoCloseChanged(bool on);
    void memoSheetOpened();
    void memoSheetClosed();
    void contactSheetOpened();
    void contactSheetClosed();
    // The address book refused a new person or number.
    void contactNotSaved(const QString &message);

private:
    const MonitorCall *callForUID(const QString &uid) const;
    void setCurrent(const QString &uid);
    void showDetails();
    void setExpanded(bool expanded);
    void closeSheetsOfGoneCalls();
    QString activeProfile() const;

    StreamListener &m_listener;
    CallinglistRef m_store;
    CallmonitorTableModel m_model;
    MemoSheetController m_memoSheet;
    AddContactSheetController m_contactSheet;
    QTimer m_timer;
    CallmonitorDetails m_details;
    QString m_currentUID;
    // The newest call and its state when the selection last followed it: a later update of the
    // same call in the same state (a name found, a contact added) leaves the user's selection.
    QString m_followedUID;
    QString m_followedCmd;
    QString m_memoUID;
    QString m_contactUID;
    bool m_open = false;
    bool m_expanded = true;
    bool m_hangingUp = false;

    CallBackHook m_callBack;
    Hook m_openNewCallWindow;
    Hook m_openCallinglistWindow;
    MemoWindowHook m_openMemoWindow;
    LinkOpener m_openLink;
};

} // namespace quorvel
