#pragma once

#include <QObject>

class QCheckBox;
class QPushButton;
class QTableView;
class QWidget;

namespace quorvel {

class CallByCallSheet;
class TelephonySettings;

// The call-by-call pane ("Call-by-Call"): the switch and the table of provider rules with its
// add, delete and edit buttons; a rule is edited in a sheet.
class CallByCallPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallByCallPane)

public:
    CallByCallPane(QWidget *page, TelephonySettings &settings, QWidget *window, QObject *parent = nullptr);

    CallByCallSheet *sheet() const { return m_sheet; }
    QTableView *table() const { return m_table; }

private:
    void refresh();
    void showSelection(int row);

    TelephonySettings &m_settings;
    QCheckBox *m_useCallByCall;
    QTableView *m_table;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_edit;
    CallByCallSheet *m_sheet;
    bool m_selecting = false;
};

} // namespace quorvel
