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
// right. A group of one number is two rows high so that the name fits.
class SearchResultView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchResultView)

public:
    static constexpr int rowHeight = 20;

    explicit SearchResultView(QWidget *parent = nullptr);

    void setResultsController(PhoneEntriesController *controller);

    // Geometry over a list of entries; runs of entries of one person form a group.
    static int desiredHeight(const QList<PhoneBook::EntryPtr> &entries);
    static QRect rectForIndex(const QList<PhoneBook::EntryPtr> &entries, int index, int width);
    // The entry under a point: the entry before the first row that starts below the point (so the
    // lower half of a one-entry group is its entry), the last entry past the end, -1 without entries.
    static int indexForPosition(const QList<PhoneBook::EntryPtr> &entries, const QPoint &point);

    int desiredHeight() const;
    // Width of the enclosing scroll area, height the larger of the desired and the visible one.
    void resizeToFit();

signals:
    // A double click on an entry: choose it.
    void entryChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QList<PhoneBook::EntryPtr> entries() const;

    QPointer<PhoneEntriesController> m_controller;
};

} // namespace quorvel
