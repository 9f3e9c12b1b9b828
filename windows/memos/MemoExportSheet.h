#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace quorvel {

class QVMemoDataSource;
class TokenListWidget;

// The memo window's export sheet: the fields on offer, the chosen fields in order, the
// delimiter and the enclosing text of the CSV file. Window-modal over the memo window.
class MemoExportSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoExportSheet)

public:
    MemoExportSheet(QVMemoDataSource &source, QWidget *parent);

    // Both token rows get every field, in the offered order.
    void openExport();
    // Asks for the file and writes it; the sheet stays open.
    void exportCSVFile();
    void exportCSVFileToPath(const QString &path);

    TokenListWidget *offeredTokens() const { return m_offered; }
    TokenListWidget *orderTokens() const { return m_order; }
    QLineEdit *delimiterField() const { return m_delimiter; }
    QLineEdit *enclosureField() const { return m_enclosure; }
    QLabel *messageField() const { return m_message; }

private:
    QVMemoDataSource &m_source;
    TokenListWidget *m_offered;
    TokenListWidget *m_order;
    QLineEdit *m_delimiter;
    QLineEdit *m_enclosure;
    QLabel *m_message;
};

} // namespace quorvel
