#pragma once

#include <QTableView>

namespace quorvel {

// The smart-list editor's rule table: every row on a light grey, no selection highlight, and
// rows of one rule-row height: the standard 27, or a pop-up's height in a larger desktop font.
class QVSmartTableView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVSmartTableView)

public:
    // The grey of white level 0.912 behind each row.
    static QColor rowColor(const QPalette &palette);

    explicit QVSmartTableView(QWidget *parent = nullptr);
    ~QVSmartTableView() override;

    // The height of a rule's row in the table's font; the sheet grows by it per rule.
    int ruleRowHeight() const;

protected:
    void changeEvent(QEvent *event) override;
};

} // namespace quorvel
