#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quorvel {

class QVPreferencesController;

// The sheet that names the missing dialling values; the location is saved only after the user
// ticks that the values may stay missing.
class MissingValuesPanel final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MissingValuesPanel)

public:
    MissingValuesPanel(QVPreferencesController &controller, QWidget *parent);

    // Opens the panel (window-modal) naming the missing values.
    void openWithText(const QString &text);

private:
    QVPreferencesController &m_controller;
    QLabel *m_text;
    QCheckBox *m_accept;
    QPushButton *m_save;
};

} // namespace quorvel
