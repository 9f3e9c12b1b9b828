#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvel {

class ExportSheetController;
class TokenListWidget;

// The export sheet: fields, list, delimiter and enclosure of the CSV export, and the web-app
// export's switch, folder and script. A window-modal dialog over the caller-list window.
class ExportSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportSheet)

public:
    ExportSheet(ExportSheetController &controller, QWidget *parent);

    void openExport();
    void exportCSVFile();
    void chooseExportPath();
    void chooseExportScript();
    void closeExport();

    TokenListWidget *offeredTokens() const { return m_offered; }
    TokenListWidget *orderTokens() const { return m_order; }
    QComboBox *listChoice() const { return m_lists; }
    QLineEdit *delimiterField() const { return m_delimiter; }
    QLineEdit *enclosureField() const { return m_enclosure; }
    QCheckBox *iPhoneStateBox() const { return m_iPhoneState; }
    QLabel *pathField() const { return m_path; }
    QLabel *scriptField() const { return m_script; }
    QLabel *messageField() const { return m_message; }

private:
    void showController();

    ExportSheetController &m_controller;
    TokenListWidget *m_offered;
    TokenListWidget *m_order;
    QComboBox *m_lists;
    QLineEdit *m_delimiter;
    QLineEdit *m_enclosure;
    QCheckBox *m_iPhoneState;
    QLabel *m_path;
    QLabel *m_script;
    QLabel *m_message;
};

} // namespace quorvel
