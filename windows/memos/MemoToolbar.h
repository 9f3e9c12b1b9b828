#pragma once

#include "QVMemoDataSource.h"

#include <QStringList>
#include <QToolBar>

#include <array>

namespace quorvel {

// The memo window's toolbar ("memoList toolbar"): edit, delete, export and print. Its context
// menu shows or hides each item; the shown set is saved under the toolbar's identifier.
class MemoToolbar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoToolbar)

public:
    static inline const QString identifier = QStringLiteral("memoList toolbar");

    explicit MemoToolbar(QVMemoDataSource &source, QWidget *parent = nullptr);

    QAction *actionFor(MemoToolbarItem item) const { return m_actions[static_cast<size_t>(item)]; }
    QStringList shownIdentifiers() const { return m_shown; }
    static QStringList defaultItemIdentifiers();
    void setItemShown(MemoToolbarItem item, bool shown);
    QMenu *customizationMenu();
    // Enables every item as the selection allows.
    void validate();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutItems();

    QVMemoDataSource &m_source;
    std::array<QAction *, 4> m_actions {};
    QStringList m_shown;
    QMenu *m_customization = nullptr;
};

} // namespace quorvel
