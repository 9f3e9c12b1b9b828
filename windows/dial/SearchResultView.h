#pragma once

#include "PhoneBook.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quorvel {

class PhoneEntriesController;

// The contact search's result list, drawn by hand: the numbers grouped by person, each group with
// the person's picture and name on the left and one row per number (label and number) on the
// right. A group of one number is two rows high so that the name fits. Rows are 20 high at the
// desktop's usual font and grow with it, as do the picture and the columns.
class SearchResultView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchResultView)

public:
    static constexpr int standardRowHeight = 20;

    explicit SearchResultView(QWidget *parent = nullptr);

    void setResultsController(PhoneEntriesController *controller);

    // The texts, in proportion to a base font (the desktop's): at its usual 10 pt the name and
    // number are 12 pt, the label 10 pt.
    static QFont nameFont(const QFont &base);
    static QFont numberFont(const QFont &base);
    static QFont labelFont(const QFont &base);
    // The row height for a base font: the number and the label fit a row, a name line half a
    // one-number group; never below the standard 20.
    static int rowHeightForFont(const QFont &base);
    int rowHeight() const { return m_rowHeight; }

    // Geometry over a list of entries; runs of entries of one person form a group.
    static int desiredHeight(const QList<PhoneBook::EntryPtr> &entries, int rowHeight);
    static QRect rectForIndex(const QList<PhoneBook::EntryPtr> &entries, int index, int width, int rowHeight);
    // The entry under a point: the entry before the first row that starts below the point (so the
    // lower half of a one-entry group is its entry), the last entry past the end, -1 without entries.
    static int indexForPosition(const QList<PhoneBook::EntryPtr> &entries, const QPoint &point, int rowHeight);

    int desiredHeight() const;
    // Width of the enclosing scroll area, height the larger of the desired and the visible one.
    void resizeToFit();

signals:
    // A double click on an entry: choose it.
    void entryChosen();
    // The font changed the rows' height.
    void rowHeightChanged();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QList<PhoneBook::EntryPtr> entries() const;

    QPointer<PhoneEntriesController> m_controller;
    int m_rowHeight = standardRowHeight;
};

} // namespace quorvel
