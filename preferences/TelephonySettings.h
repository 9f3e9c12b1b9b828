#pragma once

#include "LocationRows.h"
#include "PhoneEntries.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

class CallByCallTableModel;
class ExtensionTableModel;
class HideCallsTableModel;
class LineFilterTableModel;
class QVPreferences;
class QVPreferencesController;

// The extension, call-monitor and call-by-call panes without widgets: the edited location's
// telephones, own numbers, announcement, call-monitor switches and call-by-call rules, with the
// four tables as models. Registers itself as the preferences controller's telephony pane.
//
// Extensions, own numbers and fax numbers are merged from the router on threads of the pool; a
// result is applied on the main thread only while the location it was read for is still edited
// and no later load of it started. Every edit goes into the edited location at once and marks
// the window changed.
class TelephonySettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TelephonySettings)

public:
    // How an incoming call is announced; the rows of the announcement choice.
    enum AnnouncementRow { CallMonitorWindow = 0, DesktopNotifier = 1, NotificationCentre = 2 };

    // The call-by-call sheet's values: hours and prefix as typed, pop-up items from 0.
    struct CallByCallDraft
    {
        QString from;
        QString to;
        int dayItem = 0;
        int zoneItem = 0;
        QString prefix;
    };

    explicit TelephonySettings(QVPreferencesController &controller, QObject *parent = nullptr);
    ~TelephonySettings() override;

    // The telephony seam of the controller.
    void fill(const std::shared_ptr<QVPreferences> &location, bool isNew);
    void load(const std::shared_ptr<QVPreferences> &location);

    std::shared_ptr<QVPreferences> location() const { return m_location; }
    const QList<ExtensionEntry> &extensions() const { return m_extensions; }
    const QList<LineEntry> &lines() const { return m_lines; }
    const QList<LineEntry> &linesOnline() const { return m_linesOnline; }
    QList<CallByCallRow> callByCallRows() const;
    // The edited location's dial port ("" without a location).
    QString dialPort() const;
    // True while the router's extensions or own numbers for the edited location are awaited;
    // their tables take no edits meanwhile, so an answer cannot undo one.
    bool isLoadingExtensions() const { return m_loadingExtensions > 0; }
    bool isLoadingLines() const { return m_loadingLines > 0; }
    // Router jobs still running on the pool.
    int runningJobs() const { return m_runningJobs; }

    ExtensionTableModel *extensionTable() const { return m_extensionTable; }
    HideCallsTableModel *hideCallsTable() const { return m_hideCallsTable; }
    LineFilterTableModel *filterTable() const { return m_filterTable; }
    CallByCallTableModel *callByCallTable() const { return m_callByCallTable; }

    // Loaders for the edited location (each on a pool thread).
    void loadExtensionsFromBoxAndMerge();
    void loadLinesFromBoxAndMerge();
    void loadFaxLinesFromBoxAndMerge();

    // Extensions.
    void toogleDefaultExtension(int row);
    void toogleExtension(int row);
    QString standardExtension() const { return m_standardExtension; }
    // The field's text as typed; used by the test ring when the location has no dial port.
    void setStandardExtension(const QString &text);
    // Rings the telephone of the dial port, then asks to end the ring.
    void testExtension();
    bool isTestingExtension() const { return m_testing; }

    // Own numbers.
    void toogleHideLine(int row);
    void toogleFilter(int row);

    // Announcement and call monitor.
    int callmonitorType() const { return m_callmonitorType; }
    bool isCallmonitorTypeEnabled(int row) const;
    void toogleCallmonitorType(int row);
    bool autoClose() const { return m_autoClose; }
    void toggleAutoclose(bool on);
    bool useCallmonitor() const { return m_useCallmonitor; }
    // The call-monitor switch: also opens or closes the feed of the current location.
    void toogleCallmonitor(bool on);
    // The use-call-monitor box: the hide-calls table takes clicks only while it is on.
    void toogleUseCallmonitor(bool on);
    bool hideCallsEnabled() const { return m_useCallmonitor; }

    // Call by call.
    bool cbcUse() const { return m_cbcUse; }
    void toogleUseCallByCall(bool on);
    int selectedCallByCall() const { return m_selectedRule; }
    void selectCallByCall(int row);
    void addCallByCall();
    void editCallByCall();
    // False (and the sheet stays) when the prefix holds anything but the dial alphabet.
    bool saveCallByCall(const CallByCallDraft &draft);
    void cancelCallByCall();
    void deleteCallByCall();
    bool isCallByCallSheetOpen() const { return m_sheetOpen; }
    CallByCallDraft callByCallDraft() const { return m_draft; }

    // Digits, "*", "#" and "+" only (empty allowed).
    static bool isDialPrefix(const QString &text);
    static QString dayText(int dayKind);
    static QString zoneText(int zone);
    // "<number> <kind>" with the localized internet or fixed-line kind.
    static QString lineText(const LineEntry &line);

signals:
    // The switches, announcement rows and the standard extension show anew.
    void controlsChanged();
    void callByCallSelectionChanged(int row);
    void callByCallSheetRequested();
    void callByCallSheetClosed();
    void testExtensionChanged(bool testing);
    void backgroundJobFinished();

private:
    bool isEdited(const std::shared_ptr<QVPreferences> &location, int loadNumber) const;
    // Runs work on a pool thread; apply follows on the main thread with its result.
    void startJob(std::function<std::function<void()>()> work);
    void markChanged();
    void setExtensions(const QList<ExtensionEntry> &extensions);
    void setLines(const QList<LineEntry> &lines);
    void setRules(const QList<CallByCallRow> &rules);
    // The working lists from the location, after something else changed them.
    void showStoredLists();
    void dialOnPool(const QString &action, const QString &port, std::function<void()> then);
    void showTestAlert(const std::shared_ptr<QVPreferences> &location, const QString &port);

    // The window's controller may go first (tests): nothing is handed to it then.
    QPointer<QVPreferencesController> m_controller;
    ExtensionTableModel *m_extensionTable;
    HideCallsTableModel *m_hideCallsTable;
    LineFilterTableModel *m_filterTable;
    CallByCallTableModel *m_callByCallTable;

    std::shared_ptr<QVPreferences> m_location;
    bool m_isNew = false;
    // Grows with every location shown and every load; results of an older one are dropped.
    int m_loadNumber = 0;
    int m_loadingExtensions = 0;
    int m_loadingLines = 0;
    int m_runningJobs = 0;
    bool m_closing = false;

    QList<ExtensionEntry> m_extensions;
    QList<LineEntry> m_lines;
    QList<LineEntry> m_linesOnline;
    QString m_standardExtension;
    bool m_testing = false;

    int m_callmonitorType = CallMonitorWindow;
    bool m_autoClose = false;
    bool m_useCallmonitor = false;
    bool m_cbcUse = false;

    int m_selectedRule = -1;
    bool m_sheetOpen = false;
    CallByCallDraft m_draft;
};

} // namespace quorvel
