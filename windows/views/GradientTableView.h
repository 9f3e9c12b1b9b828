#pragma once

#include "CallerlistMenu.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace quorvel {

// The side table: a blue-grey gradient background (grey while its window is not active), a
// gradient band behind the selected row, and a context menu for the selected row.
class GradientTableView : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GradientTableView)

public:
    using MenuProvider = std::function<CallerlistMenuItems(int selectedRow)>;
    using MenuHandler = std::function<void(CallerlistAction action, int selectedRow)>;

    struct GradientColors
    {
        QColor top;
        QColor bottom;
        bool operator==(const GradientColors &) const = default;
    };

    explicit GradientTableView(QWidget *parent = nullptr);
    ~GradientTableView() override;

    // In the palette's tones: the light look's blue-grey on a light palette, dark on a dark one.
    static GradientColors backgroundColors(const QPalette &palette, bool windowActive);
    static GradientColors selectionColors(const QPalette &palette, bool windowActive);
    // The titles' colour on the background or on the selection band.
    static QColor textColor(const QPalette &palette, bool windowActive, bool selected);

    // Off when the table lies on a panel that draws the gradient behind it.
    void setPaintsBackground(bool paints) { m_paintsBackground = paints; }

    void setMenuProvider(MenuProvider provider, MenuHandler handler);
    int selectedRow() const;
    void buildContextMenu(QMenu &menu);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    MenuProvider m_menuProvider;
    MenuHandler m_menuHandler;
    bool m_paintsBackground = true;
};

// The side table's icon and title cells: no highlight of their own (the table draws the
// selection band), text of enough contrast on the band and on the background.
class SideTableDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideTableDelegate)

public:
    explicit SideTableDelegate(QObject *parent = nullptr);
    ~SideTableDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The lists' pictures (the kinds of call among them) as large as their titles' text.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace quorvel
