#pragma once

#include <QObject>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QTableView;
class QWidget;

namespace quorvel {

class TelephonySettings;

// The call-monitor pane ("callmon"): how a call is announced, the call-monitor switch,
// auto-closing, the own numbers the call monitor ignores and those the caller lists leave out.
class CallMonitorPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallMonitorPane)

public:
    CallMonitorPane(QWidget *page, TelephonySettings &settings, QObject *parent = nullptr);

private:
    void refresh();

    TelephonySettings &m_settings;
    QButtonGroup *m_callmonitorType;
    QCheckBox *m_callmonitorSwitch;
    QCheckBox *m_autoClose;
    QCheckBox *m_useCallmonitor;
    QTableView *m_hideCallsTable;
    QTableView *m_filterTable;
};

} // namespace quorvel
