#pragma once

#include "CallerlistToolbarItems.h"

#include <QToolBar>

#include <array>

class QToolButton;

namespace quorvel {

class QVCallinglistDataSource;

// The caller-list window's toolbar. Its context menu shows or hides each item; the shown set
// is saved under the toolbar's identifier. Items are enabled by the controller's validation.
class CallerlistToolbar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallerlistToolbar)

public:
    explicit CallerlistToolbar(QVCallinglistDataSource &source, QWidget *parent = nullptr);
    ~CallerlistToolbar() override;

    QAction *actionFor(ToolbarItem item) const { return m_actions[static_cast<size_t>(item)]; }
    QToolButton *refreshButton() const { return m_refresh; }
    QMenu *refreshMenu() const;
    // The identifiers shown, in order (spaces and separators included).
    QStringList shownIdentifiers() const { return m_shown; }
    void setItemShown(ToolbarItem item, bool shown);
    // The customisation menu: one checkable entry per item.
    QMenu *customizationMenu();

    // Enables every item as the selection allows.
    void validate();

    // The width the shown items take with their labels, and with their pictures alone. Where the
    // labels do not fit (a large desktop font, a small screen) the items show pictures alone, their
    // labels kept as tool tips and accessible names, so that none goes into the overflow menu.
    int labelledWidth() const { return m_labelledWidth; }
    int iconOnlyWidth() const { return m_iconOnlyWidth; }

signals:
    void printRequested();

signals:
    // The widths above changed (font, style or shown items).
    void widthsChanged();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutItems();
    void measure();
    void fitToWidth();

    QVCallinglistDataSource &m_source;
    std::array<QAction *, 11> m_actions {};
    QToolButton *m_refresh;
    QStringList m_shown;
    QMenu *m_customization = nullptr;
    int m_labelledWidth = 0;
    int m_iconOnlyWidth = 0;
    bool m_measuring = false;
};

} // namespace quorvel
