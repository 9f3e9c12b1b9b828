#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace quorvel {

class TelephonySettings;

// The extensions pane ("extensions"): the router's telephones with their shown and default
// marks, the dialling telephone and its test ring.
class ExtensionsPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtensionsPane)

public:
    ExtensionsPane(QWidget *page, TelephonySettings &settings, QObject *parent = nullptr);

    QTableView *table() const { return m_table; }

private:
    void refresh();

    TelephonySettings &m_settings;
    QTableView *m_table;
    QLineEdit *m_standardExtension;
    QPushButton *m_testButton;
};

} // namespace quorvel
