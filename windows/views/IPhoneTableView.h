#pragma once

#include "CallListDelegate.h"
#include "CallerlistMenu.h"
#include "GroupRows.h"

#include <QTableView>

#include <functional>
#include <memory>

namespace quorvel {

class PinnedRowOverlay;
class ColumnHeaderModel;
class GroupRowPictures;

// The caller list's table: rows answered GroupRowRole are headers; the last header at or above
// the first visible row stays pinned at the top of the viewport, pushed up by the next one.
// Its context menu is built for the selected row (not the clicked one) by the menu provider.
class IPhoneTableView : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IPhoneTableView)

public:
    // The heights at the desktop's usual font; a larger font makes the rows taller.
    static constexpr int groupRowHeight = 27;
    static constexpr int callRowHeight = 24;
    int groupHeight() const;
    int callHeight() const;

    using MenuProvider = std::function<CallerlistMenuItems(int selectedRow)>;
    using MenuHandler = std::function<void(CallerlistAction action, int selectedRow)>;

    explicit IPhoneTableView(QWidget *parent = nullptr);
    ~IPhoneTableView() override;

    void setModel(QAbstractItemModel *model) override;
    void setMenuProvider(MenuProvider provider, MenuHandler handler);

    // The selected row, -1 without one.
    int selectedRow() const;
    // The header row shown pinned, -1 when none is; and where the pinned header is drawn.
    int pinnedRow() const;
    QRect pinnedRect() const;
    bool isGroupRow(int row) const;

    // The context menu the selected row gets (for tests and the right click).
    void buildContextMenu(QMenu &menu);

signals:
    // The pinned header was clicked (the paging row loads more from there too).
    void pinnedRowClicked(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void doItemsLayout() override;

private:
    friend class PinnedRowOverlay;
    // The group rows' height to rows first to last (all rows without them).
    void applyRowHeights(int first = 0, int last = -1);
    void updatePinnedRow();
    // What changed since the last layout, when it was only rows put in and rows that show other
    // texts: then only what they cover in the viewport is drawn again.
    void rowsCameFrom(int first);
    void rowsChanged(int first, int last);
    void layoutWhole();
    // A group row's shown cells in reading order, at their places in the viewport.
    QList<CallListDelegate::GroupCell> groupCells(int row) const;
    // Draws group row `row` whole over rect (its cells where they lie in the viewport).
    void paintGroupRow(QPainter &painter, int row, const QRect &rect);

    PinnedRowOverlay *m_overlay = nullptr;
    ColumnHeaderModel *m_columns = nullptr;
    const GroupRows *m_groupRows = nullptr;
    MenuProvider m_menuProvider;
    MenuHandler m_menuHandler;
    std::unique_ptr<GroupRowPictures> m_groupPictures;
    // Since the last layout: the first row put in (-1: none), and the rows that changed.
    int m_insertedFrom = -1;
    int m_changedFirst = -1;
    int m_changedLast = -1;
    bool m_layoutWhole = true;
};

} // namespace quorvel
