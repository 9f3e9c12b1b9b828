#pragma once

#include <QTableView>

namespace quorvel {

// The smart-list editor's rule table: every row on a light grey, no selection highlight, and
// rows of one rule-row height.
class QVSmartTableView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVSmartTableView)

public:
    // The grey of white level 0.912 behind each row.
    static QColor rowColor(const QPalette &palette);

    explicit QVSmartTableView(QWidget *parent = nullptr);
    ~QVSmartTableView() override;
};

} // namespace quorvel
