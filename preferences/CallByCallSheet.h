#pragma once

#include "TelephonySettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvel {

// The sheet that edits one call-by-call rule: hours, days, zone and the provider's prefix.
// Window-modal over the preferences window; Save hands the values to the settings, which keep
// the sheet open while the prefix is refused.
class CallByCallSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallByCallSheet)

public:
    CallByCallSheet(TelephonySettings &settings, QWidget *parent);

    // Shows the settings' draft and opens the sheet without blocking.
    void openDraft();
    TelephonySettings::CallByCallDraft draft() const;

    void accept() override;
    void reject() override;

private:
    TelephonySettings &m_settings;
    TelephonySettings::CallByCallDraft m_shown;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QComboBox *m_day;
    QComboBox *m_zone;
    QLineEdit *m_prefix;
    QLabel *m_error;
    bool m_answering = false;
};

} // namespace quorvel
